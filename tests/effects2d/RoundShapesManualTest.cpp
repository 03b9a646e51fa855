// The manual entries of the disc, outline and line-drawn effects.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/ResourceRegistry.h"
#include "support/ScriptFixture.h"

namespace {
// Adds nothing to ScriptFixture; it only gives the two tests below a suite name of their own.
class RoundShapesManualTest : public ScriptFixture {};

// Builds the expected text of a numeric parameter. The value and range are pasted in as given, so
// they must be spelled exactly as document() prints them: "(0,0)" without spaces, "16" for a
// float. mover("float", "16", "[0,9999]") gives "Mover<float> or constant value", then an indented
// "default value = 16, range = [0,9999]". The closing newline is part of the text and the loop
// below relies on it.
std::string mover(const std::string& type, const std::string& value, const std::string& range) {
  return "Mover<" + type + "> or constant value\n    default value = " + value + ", range = " + range + "\n";
}
}  // namespace

// Compares each manual entry as one whole string, so a changed default, range, description or
// spacing fails, and so does a parameter added, dropped or moved.
TEST_F(RoundShapesManualTest, EntriesOfTheSevenTypes) {
  const std::string screen = "symbol of a Layer32bpp Resource\n    default symbol = screen\n";
  // The prefixed and the plain form are not interchangeable: Circle32bpp expects the plain screen
  // text, Disc32bpp the prefixed one. The nbr_points entry gets the same prefix by hand.
  const std::string initialScreen = "initializer : " + screen;
  const std::string window = "symbol of a Window Resource\n    default symbol = screen_window\n";
  const std::string glow = "symbol of a Layer32bpp Resource\n    default symbol = default_layer_symbol\n";
  const std::string channels = "[(0,0,0),(255,255,255)]";
  const std::string white = mover("Vector3", "(255,255,255)", channels);
  const std::string grey = mover("Vector3", "(128,128,128)", channels);
  const std::string black = mover("Vector3", "(0,0,0)", channels);
  const std::string position = mover("Vector2", "(0,0)", "[(-9999,-9999),(9999,9999)]");
  // Shared only where default and range both agree. The two blur_radius entries are spelled out
  // because their ranges differ: from -9999 for Corona32bpp, from 0 for Disc32bpp.
  const std::string radius = mover("float", "16", "[0,9999]");
  const std::string render = mover("int", "33", "[-9999,9999]");
  struct Entry {
    const char* keyword;
    const char* line;
    std::vector<std::pair<std::string, std::string>> parameters;  // in name order
  };
  const std::vector<Entry> entries = {
      {"BigDiscs32bpp", "discs dancing on screen",
       {{"color", black}, {"nbr_discs", mover("int", "1", "[0,9999]")}, {"screen", initialScreen}}},
      {"Circle32bpp", "antialiased circle",
       {{"color_back", grey},
        {"color_front", white},
        {"nbr_edges", mover("int", "16", "[3,9999]")},
        {"position", position},
        {"radius", radius},
        {"render", render},
        {"screen", screen},
        {"window", window}}},
      {"Corona32bpp", "antialiased brush",
       {{"blur_radius", mover("float", "1", "[-9999,9999]")},
        {"color", grey},
        {"position", position},
        {"radius", radius},
        {"screen", initialScreen},
        {"thickness", mover("float", "8", "[0,9999]")}}},
      {"DashedCircle32bpp", "antialiased dashed circle",
       {{"color_back", grey},
        {"color_front", white},
        {"dash_ratio", mover("float", "0.5", "[0,1]")},
        {"nbr_dashs", mover("int", "16", "[0,9999]")},
        {"position", position},
        {"radius", radius},
        {"render", render},
        {"rotation", mover("float", "0", "[-9999,9999]")},
        {"screen", screen},
        {"window", window}}},
      {"Disc32bpp", "antialiased brush",
       {{"blur_radius", mover("float", "1", "[0,9999]")},
        {"color", grey},
        {"position", position},
        {"radius", radius},
        {"screen", initialScreen}}},
      {"DynamicSystem32bpp", "dancing flower",
       {{"amplitude", mover("float", "100", "[-9999,9999]")},
        {"color_back", black},
        {"color_front", white},
        {"glow", glow},
        {"nbr_points", "initializer : " + mover("int", "16", "[-9999,9999]")},
        {"position", position},
        {"render", render},
        {"screen", screen},
        {"window", window}}},
      {"VorstTunnel32bpp", "wireframe tunnel",
       {{"color", white},
        {"nbr_lines", mover("int", "24", "[-9999,9999]")},
        {"render", render},
        {"screen", screen},
        {"window", window}}},
  };
  for (const Entry& e : entries) {
    std::string expected = std::string("Effect: ") + e.line + "\n  parameters :\n";
    // Each text already ends in a newline and each item starts with one, so a blank line stands
    // before every parameter, the first included.
    for (const auto& [name, text] : e.parameters) expected += "\n  - " + name + " : " + text;
    std::ostringstream out;
    repository().types().at(e.keyword)->document(out);
    // The added newline makes the entry end with a blank line too.
    EXPECT_EQ(out.str(), expected + "\n") << e.keyword;
  }
}

// Inserting or removing a row ahead of these in kRegistrationOrder shifts their numbers and fails
// here.
TEST_F(RoundShapesManualTest, TheSevenRowsAreRegisteredAtTheirNumbers) {
  // Registration numbers 101 to 104 and 124 to 126.
  const std::pair<const char*, int> rows[] = {{"Circle32bpp", 101},   {"DashedCircle32bpp", 102},
                                              {"Disc32bpp", 103},     {"Corona32bpp", 104},
                                              {"BigDiscs32bpp", 124}, {"DynamicSystem32bpp", 125},
                                              {"VorstTunnel32bpp", 126}};
  for (const auto& [keyword, number] : rows) {
    // Numbers count from 1 and the array from 0, so Circle32bpp, number 101, is read at index 100.
    EXPECT_EQ(kRegistrationOrder[number - 1], keyword);
    // A place in the order table does not show that the type can be found by its keyword, hence
    // this second check.
    EXPECT_EQ(repository().types().count(keyword), 1u) << keyword;
  }
}
