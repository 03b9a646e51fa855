/*
 * Fills a PlatformOptions from environment variables, treating an empty variable as unset and
 * keeping the default where a number is out of range.
 */
#include "platform/PlatformOptions.h"

#include <cstdlib>

namespace {
const char* env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}
}  // namespace

PlatformOptions PlatformOptions::fromEnvironment() {
  PlatformOptions options;
  if (const char* v = env("DEMOPLAYER_HEADLESS")) options.headless = std::string(v) != "0";
  if (const char* v = env("DEMOPLAYER_FPS")) {
    double fps = std::strtod(v, nullptr);
    // Text without a number reads as 0 and is refused, as is NaN, which fails both comparisons;
    // the clock then stays in real time.
    if (fps > 0.0 && fps < 1e6) options.framesPerSecond = fps;
  }
  if (const char* v = env("DEMOPLAYER_FRAMES")) {
    long long frames = std::strtoll(v, nullptr, 10);
    if (frames >= 0) options.escapeAtFrame = frames;
  }
  if (const char* v = env("DEMOPLAYER_CAPTURE")) options.captureDir = v;
  if (const char* v = env("DEMOPLAYER_CAPTURE_EVERY")) {
    long every = std::strtol(v, nullptr, 10);
    // The range is checked on the long, before the cast could cut it down to an int.
    if (every >= 1 && every <= 1000000) options.captureEvery = static_cast<int>(every);
  }
  if (const char* v = env("DEMOPLAYER_CAPTURE_THREADS")) {
    long threads = std::strtol(v, nullptr, 10);
    if (threads >= 1 && threads <= 1024) options.captureThreads = static_cast<int>(threads);
  }
  if (const char* v = env("DEMOPLAYER_FRAME_TIMES")) options.frameTimesFile = v;
  return options;
}
