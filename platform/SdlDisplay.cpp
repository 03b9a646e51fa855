// The window backend: an SDL2 window with a streaming texture that each
// present fills from the player's frame. A present waits for the display's
// refresh where the renderer offers it (no torn frames, no core spun on frames
// nobody sees); where it does not, a real-time run waits for the next 1/60 s
// tick instead, and a deterministic one (DEMOPLAYER_FPS) presents as fast as
// its frames are made, as before.
// What SDL's video drivers print while SDL tries them is held back and shown
// only when a screen opens: without one, the player's "no display" line says it.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "platform/Display.h"
#include "platform/HeldBackStderr.h"
#include "platform/NoScreenDriver.h"
#include "platform/RefreshPacer.h"
#include "platform/RendererChoice.h"
#include "platform/SdlLibrary.h"
#include "platform/TerminalText.h"

namespace {
class SdlDisplay final : public Display {
 public:
  SdlDisplay(const SdlLibrary& sdl, const PlatformOptions& options) : sdl_(sdl), options_(options) {}

  ~SdlDisplay() override {
    if (texture_) sdl_.SDL_DestroyTexture(texture_);
    if (renderer_) sdl_.SDL_DestroyRenderer(renderer_);
    if (window_) sdl_.SDL_DestroyWindow(window_);
    sdl_.SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void open(const std::string& title, int width, int height, bool windowed) override {
    width_ = width;
    height_ = height;
    Uint32 flags = windowed ? SDL_WINDOW_SHOWN : (SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    window_ = sdl_.SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) throw PlatformError(std::string("SDL_CreateWindow failed: ") + sdl_.SDL_GetError());
    const ChosenRenderer chosen = chooseRenderer(
        [&](Uint32 rendererFlags) { return sdl_.SDL_CreateRenderer(window_, -1, rendererFlags); },
        [&](SDL_Renderer* renderer) {
          SDL_RendererInfo info{};
          return sdl_.SDL_GetRendererInfo(renderer, &info) == 0 ? info.flags : Uint32{0};
        });
    renderer_ = chosen.renderer;
    if (!renderer_) throw PlatformError(std::string("SDL_CreateRenderer failed: ") + sdl_.SDL_GetError());
    if (!chosen.waitsForRefresh && !options_.deterministic()) pacer_.emplace(steady_);
    sdl_.SDL_RenderSetLogicalSize(renderer_, width, height);
    texture_ = sdl_.SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) throw PlatformError(std::string("SDL_CreateTexture failed: ") + sdl_.SDL_GetError());
    if (!windowed) sdl_.SDL_ShowCursor(SDL_DISABLE);
  }

  void present(const uint32_t* pixels) override {
    sdl_.SDL_UpdateTexture(texture_, nullptr, pixels, width_ * 4);
    sdl_.SDL_RenderClear(renderer_);
    sdl_.SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    sdl_.SDL_RenderPresent(renderer_);
    ++frame_;
    if (pacer_) pacer_->waitForNextTick();
  }

  bool keyWaiting() override {
    pump();
    return !keys_.empty();
  }

  int readKey() override {
    pump();
    if (keys_.empty()) return -1;
    int key = keys_.front();
    keys_.pop_front();
    return key;
  }

  bool isHeadless() const override { return false; }

 private:
  void pump() {
    SDL_Event event;
    while (sdl_.SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) keys_.push_back(27);
      if (event.type == SDL_KEYDOWN) {
        SDL_Keycode sym = event.key.keysym.sym;
        keys_.push_back(sym == SDLK_ESCAPE ? 27 : sym == SDLK_SPACE ? 32 : static_cast<int>(sym & 0xFFFF));
      }
    }
    if (options_.escapeAtFrame >= 0 && frame_ >= options_.escapeAtFrame && keys_.empty()) keys_.push_back(27);
  }

  const SdlLibrary& sdl_;
  PlatformOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int64_t frame_ = 0;
  std::deque<int> keys_;
  SteadyTimeSource steady_;
  std::optional<RefreshPacer> pacer_;
};

// Starts SDL's video on a driver that shows a screen; otherwise leaves it
// stopped and gives the reason. The destructor of the held-back lines drops
// them when there is no screen.
std::optional<std::string> startVideoOnAScreen(const SdlLibrary& sdl) {
  HeldBackStderr probeLines;
  if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string(sdl.SDL_GetError());
  std::optional<std::string> noScreen = noScreenReason(sdl.SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"));
  if (noScreen) {
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return noScreen;
  }
  probeLines.release();
  return std::nullopt;
}

std::unique_ptr<Display> headlessForNoDisplay(const PlatformOptions& options, const std::string& reason) {
  printMessage("no display (" + reason + "), running headless");
  return makeHeadlessDisplay(options);
}
}  // namespace

std::unique_ptr<Display> makeDisplay(const PlatformOptions& options) {
  if (options.headless) return makeHeadlessDisplay(options);
  const SdlLibrary* sdl = sdlLibrary();
  if (!sdl) return headlessForNoDisplay(options, sdlLibraryFailure());
  if (std::optional<std::string> noScreen = startVideoOnAScreen(*sdl)) return headlessForNoDisplay(options, *noScreen);
  return std::make_unique<SdlDisplay>(*sdl, options);
}
