#pragma once
// All the player knows about a screen: open it, present a frame of 32-bit
// 0x00RRGGBB words, and poll keys (27 Escape, 32 Space). Closing the window
// counts as Escape.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/PlatformOptions.h"

// A failure of the display layer itself; it is reported on standard error and
// ends the run with exit status 1.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Display {
 public:
  virtual ~Display() = default;
  // Throws PlatformError when the display cannot be opened.
  virtual void open(const std::string& title, int width, int height, bool windowed) = 0;
  // Copies the frame; the caller keeps the pixels (width * height words).
  // Returns once the next frame may start: after the display's refresh
  // (vsync) or, in a real-time run that nothing else paces, at the next
  // 1/60 s tick (RefreshPacer.h).
  virtual void present(const uint32_t* pixels) = 0;
  // Returns once every frame presented so far is out: the frames a capture
  // still writes are written. Throws PlatformError when one cannot be.
  virtual void finishFrames() {}
  virtual bool keyWaiting() = 0;
  // The oldest waiting key's code, removed from the queue; -1 when none waits.
  virtual int readKey() = 0;
  virtual bool isHeadless() const = 0;
};

// A window through SDL2 unless the options ask for headless; when SDL finds no
// display (its video does not start, or starts only on its offscreen or dummy
// driver without SDL_VIDEODRIVER asking for it) the headless backend is used
// instead, after one "no display" line on standard error.
std::unique_ptr<Display> makeDisplay(const PlatformOptions& options);
std::unique_ptr<Display> makeHeadlessDisplay(const PlatformOptions& options);
