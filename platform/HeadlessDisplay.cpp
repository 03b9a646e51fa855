// The display of runs without a screen: frames are counted and, on request,
// written as PNG files (FrameCapture.h); Escape is reported from a chosen
// frame on. In real time (no DEMOPLAYER_FPS) a present waits for the next
// 1/60 s tick, as a screen's refresh would pace it (RefreshPacer.h);
// deterministic runs go as fast as their frames are made.
#include <optional>
#include <vector>

#include "platform/Display.h"
#include "platform/FrameCapture.h"
#include "platform/RefreshPacer.h"

namespace {
class HeadlessDisplay final : public Display {
 public:
  explicit HeadlessDisplay(const PlatformOptions& options) : options_(options) {
    if (!options.deterministic()) pacer_.emplace(steady_);
  }

  void open(const std::string&, int width, int height, bool) override {
    if (!options_.captureDir.empty())
      capture_ = std::make_unique<FrameCapture>(options_.captureDir, width, height,
                                                captureWriterCount(options_.captureThreads));
  }

  void present(const uint32_t* pixels) override {
    if (capture_ && frame_ % options_.captureEvery == 0) capture_->capture(pixels, frame_);
    ++frame_;
    if (pacer_) pacer_->waitForNextTick();
  }

  void finishFrames() override {
    if (capture_) capture_->finish();
  }

  bool keyWaiting() override { return options_.escapeAtFrame >= 0 && frame_ >= options_.escapeAtFrame; }
  int readKey() override { return keyWaiting() ? 27 : -1; }
  bool isHeadless() const override { return true; }

 private:
  PlatformOptions options_;
  std::unique_ptr<FrameCapture> capture_;
  int64_t frame_ = 0;
  SteadyTimeSource steady_;
  std::optional<RefreshPacer> pacer_;
};
}  // namespace

std::unique_ptr<Display> makeHeadlessDisplay(const PlatformOptions& options) {
  return std::make_unique<HeadlessDisplay>(options);
}
