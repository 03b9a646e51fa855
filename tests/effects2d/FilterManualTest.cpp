// The reference manual's entries of the pixel filters and of the line and noise effects.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/ReferenceManual.h"
#include "core/Repository.h"
#include "support/ScriptFixture.h"

namespace {
// These prefixes stop just before the default, so the caller appends the value, any range and the
// closing newline.
const std::string kLayer = "symbol of a Layer32bpp Resource\n    default symbol = ";
const std::string kLayer8 = "symbol of a Layer8bpp Resource\n    default symbol = ";
const std::string kInt = "Mover<int> or constant value\n    default value = ";
const std::string kFloat = "Mover<float> or constant value\n    default value = ";
// Unlike the prefixes above, this text is complete, with its default, range and newline, so
// nothing may be appended to it.
const std::string kWhite =
    "Mover<Vector3> or constant value\n    default value = (255,255,255), range = [(0,0,0),(255,255,255)]\n";

// The newlines on both sides are part of the searched text, so an additional parameter before the
// first or after the last one breaks the match just as one in the middle does.
std::string entry(const std::string& keyword, const std::string& line, const std::string& parameters) {
  return "\n\n" + keyword + " -> Effect: " + line + "\n  parameters :\n" + parameters + "\n\n\n";
}
// The leading newline makes the blank line before each parameter, including the one between
// "parameters :" and the first of them.
std::string param(const std::string& name, const std::string& text) { return "\n  - " + name + " : " + text; }
}  // namespace

class FilterManualTest : public ScriptFixture {};

// Each entry is searched for as one contiguous string, so spelling, spacing and parameter order
// must match exactly, while the order of the entries within the manual is not checked. Parameters
// are listed alphabetically by name, not in the order a script would give them: BrantleBands32bpp
// has color, coverage, max, min, render, screen.
TEST_F(FilterManualTest, ElevenEntries) {
  std::ostringstream out;
  printRepository(out, repository());
  // The whole manual is printed once and then searched for every entry.
  const std::string manual = out.str();
  const std::string render = param("render", kInt + "32, range = [-9999,9999]\n");
  // This fits effects whose screen may change after creation. CanalPlus32bpp spells out its own
  // version below, because there the text carries the extra "initializer : " mark.
  const std::string screen = param("screen", kLayer + "screen\n");
  const std::string source = param("source", kLayer + "default_layer_symbol\n");
  // The loop uses EXPECT, so one run reports all the entries that differ.
  for (const std::string& expected : {
           entry("FuzzifyFilter32bpp", "pixel scrambling",
                 param("max", kInt + "8, range = [0,16]\n") + param("min", kInt + "0, range = [0,16]\n") + screen +
                     source),
           entry("PixelizeFilter32bpp", "pixelisation strength guided by a 8bpp pattern",
                 param("pattern", kLayer8 + "default_layer_symbol\n") + screen + source),
           entry("ColorFilter32bpp", "channels swapping/merging filters",
                 screen + source +
                     param("type",
                           "swapBGR|swapRBG|invertRGB|invertR|invertG|invertB|desaturate|invert_desaturate\n"
                           "    default string = swapBGR\n")),
           entry("HighlightFilter32bpp", "draw a littlt glow on higlights",
                 param("glow", kLayer + "default_layer_symbol\n") + render + screen +
                     param("window", "symbol of a Window Resource\n    default symbol = screen_window\n")),
           entry("KelvaneDither32bpp", "dithering by pixels swapping", screen),
           entry("OstrulTreshold32bpp", "black n white rendering with jittered treshold",
                 param("color", kWhite) + param("pattern", kLayer8 + "default_layer_symbol\n") + screen),
           entry("CanalPlus32bpp", "horizontal noise",
                 param("intensity", kFloat + "10, range = [-9999,9999]\n") +
                     param("screen", "initializer : " + kLayer + "screen\n") + source),
           entry("CanalPlusFilter32bpp", "horizontal sinus distortion",
                 param("amplitude", kFloat + "16, range = [0,16]\n") +
                     param("frequency", kFloat + "1, range = [0,16]\n") + screen + source),
           entry("NoiseLines32bpp", "horizontal noise", param("color", kWhite) + render + screen),
           entry("NoiseTvoff32bpp", "tv off white noise", render + screen),
           entry("BrantleBands32bpp", "transition effect made of random horizontal bands",
                 param("color", kWhite) + param("coverage", kFloat + "0.5, range = [0,1]\n") +
                     param("max", kInt + "64, range = [-9999,9999]\n") +
                     param("min", kInt + "4, range = [-9999,9999]\n") + render + screen),
       })
    EXPECT_NE(manual.find(expected), std::string::npos) << expected;
}
