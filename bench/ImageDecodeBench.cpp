// Decoding speed of the image readers on 640 x 480 pictures made here: the
// JPEG is written by libjpeg-turbo itself, the GIF and PCX by the netpbm tools
// (skipped when they are missing). libjpeg-turbo's own plain decode of the
// same JPEG (RGB rows, and 4-byte BGRX rows into the same buffer as ours, on
// a 32-byte boundary and 16 bytes past one) runs beside ours.
//
// Then 1920 x 1080 pictures: each reader decoding from memory beside a peer
// library reading the same bytes from memory (SDL's SDL_LoadBMP_RW, giflib's
// DGifSlurp, SDL2_image's IMG_LoadPCX_RW; a row whose peer is not built in
// is left out), and whole loads of the player (file, decode and layer) beside
// the netpbm and libjpeg-turbo tools converting the same file to /dev/null.
#include "bench/BenchRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <jpeglib.h>
#if DEMOPLAYER_HAVE_GIFLIB
#include <gif_lib.h>
#endif
#if DEMOPLAYER_HAVE_SDL2_IMAGE
#include <SDL_image.h>
#endif

#include "core/LayerManager.h"
#include "layers/images/BmpReader.h"
#include "layers/images/GifReader.h"
#include "layers/images/ImageLoader.h"
#include "layers/images/JpegDecoder.h"
#include "layers/images/PcxReader.h"
#include "layers/surfaces/Layer32bpp.h"
#include "tests/support/JpegTestWriter.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// RGB samples: soft gradients with rings, the kind of picture a demo shows.
std::vector<uint8_t> photoSamples() {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      double ring = std::sin(std::hypot(x - 320.0, y - 240.0) / 9.0);
      rgb.push_back(static_cast<uint8_t>(x * 255 / kWidth));
      rgb.push_back(static_cast<uint8_t>(127 + 120 * ring));
      rgb.push_back(static_cast<uint8_t>((x ^ y) & 0xFF));
    }
  return rgb;
}

std::vector<uint8_t> encodeJpeg() {
  JpegTestPicture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.samples = photoSamples();
  return writeTestJpeg(picture);
}

const std::vector<uint8_t>& jpegFile() {
  static const std::vector<uint8_t> bytes = encodeJpeg();
  return bytes;
}

// A 256-colour picture of rings written as a PPM, then converted by `tool`;
// empty when the tool is missing.
std::vector<uint8_t> toolFile(const std::string& tool) {
  const std::filesystem::path& dir = benchScratchFolder();
  std::string ppm = (dir / "rings.ppm").string(), out = (dir / "out").string();
  {
    std::ofstream file(ppm, std::ios::binary);
    file << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        int index = static_cast<int>(std::hypot(x - 300.0, y - 200.0) / 3.0 + (x / 80) * 17) & 0xFF;
        file.put(static_cast<char>(index)).put(static_cast<char>(255 - index)).put(static_cast<char>(index * 7));
      }
  }
  if (std::system((tool + " '" + ppm + "' >'" + out + "' 2>/dev/null").c_str()) != 0) return {};
  std::ifstream in(out, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void setPixelRate(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// A picture's pixels at a chosen distance from a 64-byte boundary: the
// argument of the Aligned benchmarks (0: on a 32-byte boundary, 16: 16 bytes
// past one), so both sides meet the same addresses.
class PlacedPixels {
 public:
  explicit PlacedPixels(size_t offsetBytes) : storage_(size_t(kWidth) * kHeight + 32) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(storage_.data());
    const size_t skip = (64 - address % 64) % 64 + offsetBytes;
    pixels_ = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(storage_.data()) + skip);
  }
  std::span<uint32_t> pixels() const { return {pixels_, size_t(kWidth) * kHeight}; }
  uint8_t* bytes() const { return reinterpret_cast<uint8_t*>(pixels_); }

 private:
  std::vector<uint32_t> storage_;
  uint32_t* pixels_ = nullptr;
};

void BM_JpegOurs(benchmark::State& state) {
  const std::vector<uint8_t>& file = jpegFile();
  PlacedPixels placed(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    JpegDecoder decoder;
    if (!decoder.readHeader(file) || !decoder.readPixels(placed.pixels())) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(placed.bytes());
  }
  setPixelRate(state);
}

// libjpeg-turbo alone, from memory, in rec_outbuf_height rows per call.
void libjpegPlain(benchmark::State& state, J_COLOR_SPACE space, int bytesPerPixel, uint8_t* out) {
  const std::vector<uint8_t>& file = jpegFile();
  for (auto _ : state) {
    readTestJpeg(file, space, bytesPerPixel, out);
    benchmark::DoNotOptimize(out);
  }
  setPixelRate(state);
}

void BM_JpegLibjpegTurboPlainRgb(benchmark::State& state) {
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
  libjpegPlain(state, JCS_RGB, 3, out.data());
}
// Into the same placed buffer as BM_JpegOurs with the same argument.
void BM_JpegLibjpegTurboPlainBgrx(benchmark::State& state) {
  PlacedPixels placed(static_cast<size_t>(state.range(0)));
  libjpegPlain(state, JCS_EXT_BGRX, 4, placed.bytes());
}

// Our GIF reader over `bytes`, a picture of `pixels` pixels, once a frame.
void decodeGifFrames(benchmark::State& state, const std::vector<uint8_t>& bytes, size_t pixels) {
  std::vector<uint8_t> indices(pixels);
  ColorTable colors;
  for (auto _ : state) {
    int width = 0, height = 0;
    if (get_size(bytes, width, height) != 0 || read_gif(bytes, indices, colors) != 0)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(indices.data());
  }
}

void BM_Gif(benchmark::State& state) {
  static const std::vector<uint8_t> file = toolFile("ppmtogif");
  if (file.empty()) return state.SkipWithError("ppmtogif is missing");
  decodeGifFrames(state, file, size_t(kWidth) * kHeight);
  setPixelRate(state);
}

void BM_Pcx(benchmark::State& state) {
  static const std::vector<uint8_t> file = toolFile("ppmtopcx -8bit");
  if (file.empty()) return state.SkipWithError("ppmtopcx is missing");
  for (auto _ : state) {
    PcxImage image;
    if (readPcx(file, image) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.pixels.data());
  }
  setPixelRate(state);
}
}  // namespace

BENCHMARK(BM_JpegOurs)->Arg(0)->Arg(16);
BENCHMARK(BM_JpegLibjpegTurboPlainRgb);
BENCHMARK(BM_JpegLibjpegTurboPlainBgrx)->Arg(0)->Arg(16);
BENCHMARK(BM_Gif);
BENCHMARK(BM_Pcx);

namespace {
constexpr int kFullWidth = 1920;
constexpr int kFullHeight = 1080;

void setFullPixelRate(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * int64_t{kFullWidth} * kFullHeight);
}

// A 1920 x 1080 picture as a binary PPM: `photo` soft gradients with rings
// (every pixel its own colour, as a photograph), else 256 colours of rings.
std::string fullPpm(bool photo) {
  std::string ppm = "P6\n" + std::to_string(kFullWidth) + " " + std::to_string(kFullHeight) + "\n255\n";
  ppm.reserve(ppm.size() + size_t(kFullWidth) * kFullHeight * 3);
  for (int y = 0; y < kFullHeight; ++y)
    for (int x = 0; x < kFullWidth; ++x) {
      if (photo) {
        const double ring = std::sin(std::hypot(x - 960.0, y - 540.0) / 9.0);
        ppm.push_back(static_cast<char>(x * 255 / kFullWidth));
        ppm.push_back(static_cast<char>(127 + 120 * ring));
        ppm.push_back(static_cast<char>((x ^ y) & 0xFF));
      } else {
        const int index = static_cast<int>(std::hypot(x - 900.0, y - 500.0) / 3.0 + (x / 240) * 17) & 0xFF;
        ppm.push_back(static_cast<char>(index));
        ppm.push_back(static_cast<char>(255 - index));
        ppm.push_back(static_cast<char>(index * 7));
      }
    }
  return ppm;
}

// The file `name` in the scratch folder, written once by `tool` from the
// picture; empty when the tool is missing or fails.
std::vector<uint8_t> fullToolFile(const std::string& tool, bool photo, const std::string& name) {
  const std::filesystem::path& dir = benchScratchFolder();
  const std::string ppm = (dir / (photo ? "full-photo.ppm" : "full-rings.ppm")).string(), out = (dir / name).string();
  std::ofstream(ppm, std::ios::binary) << fullPpm(photo);
  if (std::system((tool + " '" + ppm + "' >'" + out + "' 2>/dev/null").c_str()) != 0) return {};
  std::ifstream in(out, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 1920 x 1080 files, each made once: the BMPs by ppmtobmp, the GIF by
// ppmtogif, the PCX files by ppmtopcx, the JPEG by cjpeg at its defaults.
struct FullFile {
  const char* name;
  const char* tool;
  bool photo;
};
constexpr FullFile kBmp24 = {"full24.bmp", "ppmtobmp -bpp 24", true};
constexpr FullFile kBmp8 = {"full8.bmp", "ppmtobmp -bpp 8", false};
constexpr FullFile kGif = {"full.gif", "ppmtogif", false};
constexpr FullFile kPcx8 = {"full8.pcx", "ppmtopcx -8bit", false};
constexpr FullFile kPcx24 = {"full24.pcx", "ppmtopcx -24bit", true};
constexpr FullFile kJpeg = {"full.jpg", "cjpeg", true};

const std::vector<uint8_t>& fullFile(const FullFile& file) {
  static std::map<std::string, std::vector<uint8_t>> made;
  auto found = made.find(file.name);
  if (found == made.end()) found = made.emplace(file.name, fullToolFile(file.tool, file.photo, file.name)).first;
  return found->second;
}

const FullFile& bmpOfBits(int64_t bits) { return bits == 24 ? kBmp24 : kBmp8; }
const FullFile& pcxOfBits(int64_t bits) { return bits == 24 ? kPcx24 : kPcx8; }

// Skips the row when its file could not be made; true when it is there.
bool haveFile(benchmark::State& state, const FullFile& file) {
  if (!fullFile(file).empty()) return true;
  state.SkipWithError((std::string(file.tool) + " is missing").c_str());
  return false;
}

// As the loader reads a BMP: the header, then the pixels straight into a new
// buffer (the layer's), not cleared first.
void BM_BmpDecode(benchmark::State& state) {
  const FullFile& file = bmpOfBits(state.range(0));
  if (!haveFile(state, file)) return;
  for (auto _ : state) {
    BmpImage image;
    if (readBmpHeader(fullFile(file), file.name, image) != 0) return state.SkipWithError("decode failed");
    const size_t count = size_t(image.width) * size_t(image.height);
    std::unique_ptr<uint32_t[]> pixels(new uint32_t[count]);
    readBmpPixels(fullFile(file), image, {pixels.get(), count});
    benchmark::DoNotOptimize(pixels.get());
  }
  setFullPixelRate(state);
}

// An SDL surface as 32-bit pixels, what our readers deliver: the peers'
// surfaces of 24-bit rows (3 bytes a pixel) or of indices are converted, a
// 32-bit one is taken as it is.
SDL_Surface* asPixels32(SDL_Surface* surface) {
  if (!surface || surface->format->BytesPerPixel == 4) return surface;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(surface);
  return converted;
}

// SDL's own reader, from memory: its surface made 32-bit pixels (the same
// work as ours) or, `unconverted`, as it comes (24-bit rows stay 3 bytes a
// pixel, 8-bit ones indices: less work than ours, shown for scale).
void bmpDecodeSdl(benchmark::State& state, bool unconverted) {
  const FullFile& file = bmpOfBits(state.range(0));
  if (!haveFile(state, file)) return;
  const std::vector<uint8_t>& bytes = fullFile(file);
  for (auto _ : state) {
    SDL_Surface* surface = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!unconverted) surface = asPixels32(surface);
    if (!surface) return state.SkipWithError(SDL_GetError());
    benchmark::DoNotOptimize(surface->pixels);
    SDL_FreeSurface(surface);
  }
  setFullPixelRate(state);
}
void BM_BmpDecodeSdl(benchmark::State& state) { bmpDecodeSdl(state, false); }
void BM_BmpDecodeSdlUnconverted(benchmark::State& state) { bmpDecodeSdl(state, true); }

void BM_GifDecode(benchmark::State& state) {
  if (!haveFile(state, kGif)) return;
  decodeGifFrames(state, fullFile(kGif), size_t(kFullWidth) * kFullHeight);
  setFullPixelRate(state);
}

#if DEMOPLAYER_HAVE_GIFLIB
struct GifMemory {
  const std::vector<uint8_t>* bytes;
  size_t at;
};
int readGifMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* memory = static_cast<GifMemory*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(count), memory->bytes->size() - memory->at);
  std::memcpy(out, memory->bytes->data() + memory->at, n);
  memory->at += n;
  return static_cast<int>(n);
}

// giflib's whole-file read into its saved images, indices and colour maps.
void BM_GifDecodeGiflib(benchmark::State& state) {
  if (!haveFile(state, kGif)) return;
  for (auto _ : state) {
    GifMemory memory{&fullFile(kGif), 0};
    int failure = 0;
    GifFileType* gif = DGifOpen(&memory, readGifMemory, &failure);
    if (!gif || DGifSlurp(gif) != GIF_OK) return state.SkipWithError("giflib failed");
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &failure);
  }
  setFullPixelRate(state);
}
#endif

void BM_PcxDecode(benchmark::State& state) {
  const FullFile& file = pcxOfBits(state.range(0));
  if (!haveFile(state, file)) return;
  for (auto _ : state) {
    PcxImage image;
    if (readPcx(fullFile(file), image) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.pixels.data());
    benchmark::DoNotOptimize(image.colours.data());
  }
  setFullPixelRate(state);
}

#if DEMOPLAYER_HAVE_SDL2_IMAGE
// SDL2_image's reader, from memory: 24-bit files give 3 bytes a pixel and
// 8-bit ones indices, made 32-bit pixels as ours are.
void BM_PcxDecodeSdlImage(benchmark::State& state) {
  const FullFile& file = pcxOfBits(state.range(0));
  if (!haveFile(state, file)) return;
  const std::vector<uint8_t>& bytes = fullFile(file);
  for (auto _ : state) {
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* surface = asPixels32(IMG_LoadPCX_RW(source));
    SDL_RWclose(source);
    if (!surface) return state.SkipWithError(SDL_GetError());
    benchmark::DoNotOptimize(surface->pixels);
    SDL_FreeSurface(surface);
  }
  setFullPixelRate(state);
}
#endif

// A whole load of the player: the file read from disk, decoded and made a
// Layer32bpp from the screen-size pool, as a script's create does.
void loadWhole(benchmark::State& state, const FullFile& file) {
  if (!haveFile(state, file)) return;
  std::filesystem::current_path(benchScratchFolder());
  createLayerManager(4, 8, kFullWidth * kFullHeight);
  for (auto _ : state) {
    std::unique_ptr<Layer32bpp> layer = ImageLoader::LoadLayer32bpp(file.name);
    benchmark::DoNotOptimize(layer->pixels);
  }
  resetLayerManagerForTests();
  setFullPixelRate(state);
}

// The tool's whole run on the file, its picture written to /dev/null (a
// process start and a PPM written beside our load; timed in real time, the
// work being the child's).
void toolWhole(benchmark::State& state, const FullFile& file, std::vector<std::string> command) {
  if (!haveFile(state, file)) return;
  command.push_back((benchScratchFolder() / file.name).string());
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError((command[0] + " failed").c_str());
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  setFullPixelRate(state);
}

void BM_LoadBmp(benchmark::State& state) { loadWhole(state, bmpOfBits(state.range(0))); }
void BM_LoadBmpBmptoppm(benchmark::State& state) { toolWhole(state, bmpOfBits(state.range(0)), {"bmptoppm"}); }
void BM_LoadPcx(benchmark::State& state) { loadWhole(state, pcxOfBits(state.range(0))); }
void BM_LoadPcxPcxtoppm(benchmark::State& state) { toolWhole(state, pcxOfBits(state.range(0)), {"pcxtoppm"}); }
void BM_LoadGif(benchmark::State& state) { loadWhole(state, kGif); }
void BM_LoadGifGiftopnm(benchmark::State& state) { toolWhole(state, kGif, {"giftopnm"}); }
void BM_LoadJpeg(benchmark::State& state) { loadWhole(state, kJpeg); }
void BM_LoadJpegDjpeg(benchmark::State& state) { toolWhole(state, kJpeg, {"djpeg", "-pnm"}); }
}  // namespace

BENCHMARK(BM_BmpDecode)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpDecodeSdl)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpDecodeSdlUnconverted)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifDecode)->Unit(benchmark::kMillisecond);
#if DEMOPLAYER_HAVE_GIFLIB
BENCHMARK(BM_GifDecodeGiflib)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_PcxDecode)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
#if DEMOPLAYER_HAVE_SDL2_IMAGE
BENCHMARK(BM_PcxDecodeSdlImage)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_LoadBmp)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBmpBmptoppm)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadPcx)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPcxPcxtoppm)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGifGiftopnm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpegDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
