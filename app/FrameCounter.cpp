/*
 * Counts frames between marks and shows the count as the rate; show() updates before it writes, so
 * the line is current.
 */
#include "app/FrameCounter.h"

#include <ostream>

#include "core/FloatConversion.h"
#include "layers/drawing/TextConsole.h"

void FrameCounter::updateRate(float t) {
  // Negated, so a NaN time changes nothing.
  if (!(rateMark + 1.0f < t)) return;
  shownRate = frameCount;
  frameCount = 0;
  rateMark = t;
}

void FrameCounter::writeLine(std::ostream& out, float t) const {
  out << truncToInt(t) << "  " << shownRate << " FPS" << '\0';
}

void FrameCounter::show(float t, TextConsole& console, Layer32bpp& screen, const Window& window) {
  updateRate(t);
  console.clear();
  writeLine(console.lineStream(console.currentLine), t);
  console.draw(screen, window);
}
