// A captured frame's PNG on one core, on frames of the sample demo: its lit
// tunnel 2 s into its flight (12 s into the demo) and its 3D scene 2 s in
// (32 s), each at 640 x 480 (the sample's own size) and at 1920 x 1080 (the
// sample's files with its screen, tunnel table and depth buffer made that
// size). The frames are drawn once per run by the player itself, headless in
// a child process, and read back from their captured files.
//
// Ours (BM_PngFrame, platform/PngEncoder.h) beside its plain reference, the
// libpng writer captures once used (BM_PngFrameLibpng: level 1, libpng's
// adaptive filters, a row at a time), and beside ffmpeg's PNG encoder through
// libavcodec (BM_PngFrameFfmpeg: one thread, level 1, the sub prediction),
// which is handed the RGB rows ready, outside the time it is measured; ours
// and libpng start from the frame's 0x00RRGGBB words. Each row counts the
// file's bytes.
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Player.h"
#include "bench/BenchRun.h"
#include "platform/PngEncoder.h"
#include "platform/PngWriter.h"

#if defined(DEMOPLAYER_HAVE_AVCODEC)
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}
#endif

namespace {
struct SampleFrame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The sample's folder copied for a screen of `width` by `height`: the screen
// layer keeps the sample's 40-in-480 black bands in proportion.
std::filesystem::path sampleCopy(int width, int height) {
  const std::filesystem::path folder =
      benchScratchFolder() / ("sample-" + std::to_string(width) + "x" + std::to_string(height));
  if (std::filesystem::exists(folder)) return folder;
  std::filesystem::copy(DEMOPLAYER_SOURCE_DIR "/demos/sample", folder, std::filesystem::copy_options::recursive);
  const int band = height / 12, layerHeight = height - 2 * band;
  std::string config = readText(folder / "config.txt");
  replaceAll(config, "sizex = 640", "sizex = " + std::to_string(width));
  replaceAll(config, "sizey = 480", "sizey = " + std::to_string(height));
  replaceAll(config, "height = 400", "height = " + std::to_string(layerHeight));
  replaceAll(config, "height_offset = 40", "height_offset = " + std::to_string(band));
  writeText(folder / "config.txt", config);
  const std::string screen = std::to_string(width) + " " + std::to_string(layerHeight);
  for (const char* script : {"tunnel.txt", "scene3d.txt"}) {
    std::string text = readText(folder / script);
    replaceAll(text, "= 640 400", "= " + screen);
    replaceAll(text, "size 640 400", "size " + screen);
    writeText(folder / script, text);
  }
  return folder;
}

// The third frame of the sub-script `script` played from `seconds` in, at
// 100 frames a second, drawn and captured by the player in a child process.
SampleFrame drawSampleFrame(const char* script, int width, int height) {
  const std::filesystem::path folder = sampleCopy(width, height);
  writeText(folder / "main.txt", std::string("create Interpreter part { filename = \"") + script +
                                     "\" }\nplay part 0 99 2 1 0\nwait 99\nend\n");
  const std::filesystem::path capture = folder / (std::string("capture-") + script);
  std::filesystem::create_directories(capture);
  const pid_t child = fork();
  if (child == 0) {
    int status = 1;
    if (chdir(folder.c_str()) == 0) {
      PlatformOptions options;
      options.headless = true;
      options.framesPerSecond = 100.0;
      options.escapeAtFrame = 3;
      options.captureDir = capture.string();
      options.captureThreads = 1;
      resetPlayerForTests();
      status = runPlayer(options);
    }
    _exit(status);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(std::string("the sample's ") + script + " could not be drawn");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string file = (capture / "frame-000002.png").string();
  if (!png_image_begin_read_from_file(&image, file.c_str())) throw std::runtime_error("cannot read " + file);
  image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
  SampleFrame frame;
  frame.width = static_cast<int>(image.width);
  frame.height = static_cast<int>(image.height);
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  if (!png_image_finish_read(&image, nullptr, frame.pixels.data(), 0, nullptr))
    throw std::runtime_error("cannot read " + file);
  for (uint32_t& pixel : frame.pixels) pixel &= 0xFFFFFFu;
  return frame;
}

// Each frame drawn once per run, on first use.
const SampleFrame& sampleFrame(const char* script, int width, int height) {
  static std::map<std::string, SampleFrame> frames;
  const std::string key = std::string(script) + " " + std::to_string(width);
  auto found = frames.find(key);
  if (found == frames.end()) found = frames.emplace(key, drawSampleFrame(script, width, height)).first;
  return found->second;
}

void countFile(benchmark::State& state, const SampleFrame& frame, size_t fileBytes) {
  state.counters["file_bytes"] = static_cast<double>(fileBytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * frame.width * frame.height * 4);
}

void pngFrameOurs(benchmark::State& state, const char* script, int width, int height) {
  const SampleFrame& frame = sampleFrame(script, width, height);
  PngEncoder encoder;
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = encoder.encode(frame.pixels.data(), frame.width, frame.height).size();
    benchmark::ClobberMemory();
  }
  countFile(state, frame, bytes);
}

void pngFrameLibpng(benchmark::State& state, const char* script, int width, int height) {
  const SampleFrame& frame = sampleFrame(script, width, height);
  std::vector<uint8_t> file;
  file.reserve(static_cast<size_t>(frame.width) * frame.height * 4);
  for (auto _ : state) {
    if (!encodePngWithLibpng(frame.pixels.data(), frame.width, frame.height, file)) state.SkipWithError("libpng failed");
    benchmark::ClobberMemory();
  }
  countFile(state, frame, file.size());
}

#if defined(DEMOPLAYER_HAVE_AVCODEC)
void pngFrameFfmpeg(benchmark::State& state, const char* script, int width, int height) {
  const SampleFrame& frame = sampleFrame(script, width, height);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVFrame* picture = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  auto release = [&] {
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&context);
  };
  if (!context || !picture || !packet) {
    release();
    state.SkipWithError("no PNG encoder in libavcodec");
    return;
  }
  context->width = frame.width;
  context->height = frame.height;
  context->pix_fmt = AV_PIX_FMT_RGB24;
  context->time_base = AVRational{1, 60};
  context->thread_count = 1;
  context->compression_level = 1;
  av_opt_set(context->priv_data, "pred", "sub", 0);
  picture->format = AV_PIX_FMT_RGB24;
  picture->width = frame.width;
  picture->height = frame.height;
  if (avcodec_open2(context, codec, nullptr) < 0 || av_frame_get_buffer(picture, 0) < 0) {
    release();
    state.SkipWithError("libavcodec's PNG encoder would not open");
    return;
  }
  for (int y = 0; y < frame.height; ++y) {
    uint8_t* row = picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0];
    for (int x = 0; x < frame.width; ++x) {
      const uint32_t pixel = frame.pixels[static_cast<size_t>(y) * frame.width + x];
      row[3 * x] = static_cast<uint8_t>(pixel >> 16);
      row[3 * x + 1] = static_cast<uint8_t>(pixel >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(pixel);
    }
  }
  size_t bytes = 0;
  for (auto _ : state) {
    if (avcodec_send_frame(context, picture) < 0 || avcodec_receive_packet(context, packet) < 0) {
      state.SkipWithError("libavcodec's PNG encoder failed");
      break;
    }
    bytes = static_cast<size_t>(packet->size);
    av_packet_unref(packet);
  }
  release();
  countFile(state, frame, bytes);
}
#endif

const struct {
  const char* name;
  const char* script;
} kScenes[] = {{"tunnel", "tunnel.txt"}, {"scene3d", "scene3d.txt"}};
const struct {
  int width, height;
} kSizes[] = {{1920, 1080}, {640, 480}};

const bool kRegistered = [] {
  for (const auto& scene : kScenes)
    for (const auto& size : kSizes) {
      const std::string arguments =
          std::string("/") + scene.name + "/" + std::to_string(size.width) + "x" + std::to_string(size.height);
      benchrun::registerRow("BM_PngFrame" + arguments, pngFrameOurs, scene.script, size.width, size.height)
          ->Unit(benchmark::kMillisecond);
      benchrun::registerRow("BM_PngFrameLibpng" + arguments, pngFrameLibpng, scene.script, size.width, size.height)
          ->Unit(benchmark::kMillisecond);
#if defined(DEMOPLAYER_HAVE_AVCODEC)
      benchrun::registerRow("BM_PngFrameFfmpeg" + arguments, pngFrameFfmpeg, scene.script, size.width, size.height)
          ->Unit(benchmark::kMillisecond);
#endif
    }
  return true;
}();
}  // namespace
