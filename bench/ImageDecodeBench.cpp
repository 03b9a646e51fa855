// Decoding speed of the image readers on 640 x 480 pictures made here: the
// JPEG is written by libjpeg-turbo itself, the GIF and PCX by the netpbm tools
// (skipped when they are missing). libjpeg-turbo's own plain decode of the
// same JPEG (RGB rows, and 4-byte BGRX rows into the same buffer as ours, on
// a 32-byte boundary and 16 bytes past one) runs beside ours.
#include "bench/BenchRun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "layers/images/GifReader.h"
#include "layers/images/JpegDecoder.h"
#include "layers/images/PcxReader.h"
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

void BM_Gif(benchmark::State& state) {
  static const std::vector<uint8_t> file = toolFile("ppmtogif");
  if (file.empty()) return state.SkipWithError("ppmtogif is missing");
  std::vector<uint8_t> indices(size_t(kWidth) * kHeight);
  ColorTable colors;
  for (auto _ : state) {
    int width = 0, height = 0;
    if (get_size(file, width, height) != 0 || read_gif(file, indices, colors) != 0)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(indices.data());
  }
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
