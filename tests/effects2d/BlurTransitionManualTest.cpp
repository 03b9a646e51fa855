// The reference manual's entries of the blurs and transitions, whole.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/ReferenceManual.h"
#include "support/ScriptFixture.h"

namespace {
// The fixture's repository has to hold the effects' keywords before any script runs, because the
// test creates no object and only prints what the repository knows.
class BlurTransitionManual : public ScriptFixture {};

// Each piece both starts and ends with a line break, so pieces joined with a plain + have one
// empty line between them. A changed break here makes the entries that hold parameters fail
// together.
std::string param(const std::string& name, const std::string& description, const std::string& defaults) {
  return "\n  - " + name + " : " + description + "\n    " + defaults + "\n";
}
// The parameters stand between the fixed head and the closing empty lines, so a found entry is a
// whole one: an extra, lost or reordered parameter breaks the match.
std::string entry(const std::string& keyword, const std::string& description, const std::string& parameters) {
  return "\n\n" + keyword + " -> Effect: " + description + "\n  parameters :\n" + parameters + "\n\n\n";
}

const std::string kFloat = "Mover<float> or constant value";
// Usable only where the description is exactly this one; PatternTransition32bpp spells its screen
// out because its text begins with "initializer :".
const std::string kScreen = param("screen", "symbol of a Layer32bpp Resource", "default symbol = screen");
const std::string kSource = param("source", "symbol of a Layer32bpp Resource", "default symbol = default_layer_symbol");
}  // namespace

// Parameters are joined in the order they must print, for example intensity, position, screen,
// smoothness for the radial blur.
TEST_F(BlurTransitionManual, EntriesListTheParametersInNameOrder) {
  std::ostringstream manual;
  printRepository(manual, repository());
  const std::string expected[] = {
      entry("Radialblur32bpp", "you know",
            param("intensity", kFloat, "default value = 1, range = [0,1]") +
                param("position", "Mover<Vector2> or constant value",
                      "default value = (0,0), range = [(-9999,-9999),(9999,9999)]") +
                kScreen + param("smoothness", kFloat, "default value = 1, range = [1,8]")),
      entry("Linearblur32bpp", "horizontal or vertical blur",
            param("intensity", "Mover<int> or constant value", "default value = 1, range = [-9999,9999]") + kScreen +
                kSource + param("vertical", "boolean value", "default boolean = false") +
                param("wrapping", "boolean value", "default boolean = false")),
      entry("KernelBlurFilter32bpp", "3x3 kernel blur", kScreen + kSource),
      entry("ParticleBlurFilter32bpp", "the pixels of a sprite explode",
            param("intensity", kFloat, "default value = 16, range = [0,9999]") + kScreen + kSource),
      entry("Antialiasing32bpp", "apply an edge detection filter, then blur the pixels of the edges", kScreen + kSource),
      entry("EcouleImage32bpp", "remake of a good old transition hardware effect",
            param("direction", "transition direction: left|right|up|down", "default string = down") + kScreen),
      entry("PatternTransition32bpp", "transition effect based on a pattern (greyscale image)",
            param("palette", "used by the additive transition type", "default symbol = default_symbol") +
                param("pattern", "symbol of a Layer8bpp Resource", "default symbol = default_layer_symbol") +
                param("radius", kFloat, "default value = 32, range = [-9999,9999]") +
                param("screen", "initializer : symbol of a Layer32bpp Resource", "default symbol = screen") + kSource +
                param("type", "select the type of transition: bool|add|alpha", "default string = bool")),
  };
  // A search rather than a comparison of the whole manual, so other entries may stand around these
  // and their order among themselves is not checked.
  for (const std::string& text : expected)
    EXPECT_NE(manual.str().find(text), std::string::npos) << text << "\nnot in the manual";
}
