// The display of runs without a screen: frames are counted and, on request,
// written as PNG files; Escape is reported from a chosen frame on. In real
// time (no DEMOPLAYER_FPS) a present waits for the next 1/60 s tick, as a
// screen's refresh would pace it (RefreshPacer.h); deterministic runs go as
// fast as their frames are made.
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/Display.h"
#include "platform/PngWriter.h"
#include "platform/RefreshPacer.h"

namespace {
class HeadlessDisplay final : public Display {
 public:
  explicit HeadlessDisplay(const PlatformOptions& options) : options_(options) {
    if (!options.deterministic()) pacer_.emplace(steady_);
  }

  void open(const std::string&, int width, int height, bool) override {
    width_ = width;
    height_ = height;
  }

  void present(const uint32_t* pixels) override {
    if (!options_.captureDir.empty() && frame_ % options_.captureEvery == 0) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(frame_));
      if (!writePngRgb(options_.captureDir + name, pixels, width_, height_))
        throw PlatformError("could not write captured frame " + options_.captureDir + name);
    }
    ++frame_;
    if (pacer_) pacer_->waitForNextTick();
  }

  bool keyWaiting() override { return options_.escapeAtFrame >= 0 && frame_ >= options_.escapeAtFrame; }
  int readKey() override { return keyWaiting() ? 27 : -1; }
  bool isHeadless() const override { return true; }

 private:
  PlatformOptions options_;
  int width_ = 0;
  int height_ = 0;
  int64_t frame_ = 0;
  SteadyTimeSource steady_;
  std::optional<RefreshPacer> pacer_;
};
}  // namespace

std::unique_ptr<Display> makeHeadlessDisplay(const PlatformOptions& options) {
  return std::make_unique<HeadlessDisplay>(options);
}
