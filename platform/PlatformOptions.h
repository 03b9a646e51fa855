#pragma once
// How the player meets the machine, read once from the environment:
//   DEMOPLAYER_HEADLESS=1        no window and no sound device (music is mixed unheard)
//   DEMOPLAYER_FPS=R             virtual clock: exactly 1/R s per presented frame,
//                                and 1/R s of music mixed per frame, unheard
//   DEMOPLAYER_FRAMES=N          Escape is reported from frame N on
//   DEMOPLAYER_CAPTURE=DIR       presented frames go to DIR/frame-NNNNNN.png and,
//                                without a sound device, the music to DIR/audio.wav
//                                (no audio.wav under NOSOUND)
//   DEMOPLAYER_CAPTURE_EVERY=K   keep one frame in K (default 1)
//   DEMOPLAYER_CAPTURE_THREADS=N write the frames on N threads (default one per
//                                processor of the process's affinity mask); with
//                                1 each frame is written as it is presented, on
//                                the render thread; with more the render loop
//                                hands them over and waits only while N + 2 frames
//                                are in flight
//   DEMOPLAYER_FRAME_TIMES=FILE  one line a presented frame in FILE: its number,
//                                its demo time and the milliseconds of its work
//                                (capture excluded), after a "#" header line
// With no display available the player also runs headless.
#include <cstdint>
#include <string>

struct PlatformOptions {
  bool headless = false;
  double framesPerSecond = 0.0;  // 0: real time
  int64_t escapeAtFrame = -1;    // -1: never
  std::string captureDir;        // empty: no capture
  int captureEvery = 1;
  int captureThreads = 0;  // 0: one per processor the process may run on
  std::string frameTimesFile;    // empty: no frame-time report

  bool deterministic() const { return framesPerSecond > 0.0; }
  static PlatformOptions fromEnvironment();
};
