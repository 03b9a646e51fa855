#pragma once
// The frame-rate line that COUNTERS shows: the whole seconds of the demo
// time, two blanks, the frames of the last second and " FPS", drawn with the
// text console in the top left of the screen after the timeline's effects.
//
// Every frame is counted. With COUNTERS, once the demo time is more than 1.0
// past the last mark, the frames counted since then (this one included)
// become the shown rate, the count starts again and the mark moves to that
// time; until the first such frame the rate reads 0. A time that jumps back
// waits until it passes the old mark plus 1.0, the count growing meanwhile.
#include <iosfwd>

class Layer32bpp;
class TextConsole;
class Window;

class FrameCounter {
 public:
  void countFrame() { ++frameCount; }
  // The rate update at demo time t.
  void updateRate(float t);
  // "<t truncated>  <rate> FPS" and the line's end mark.
  void writeLine(std::ostream& out, float t) const;
  // The rate update, then the console cleared, the line written into its
  // current line and the console drawn onto `screen` within `window`.
  void show(float t, TextConsole& console, Layer32bpp& screen, const Window& window);

  int frameCount = 0;
  int shownRate = 0;
  float rateMark = 0.0f;
};
