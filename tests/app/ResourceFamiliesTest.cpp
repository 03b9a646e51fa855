/*
 * Checks the registration table at three levels: the order array itself, the family rows walked
 * against it, and the repository and printed manual filled from those rows. The plain tests read
 * `resourceFamilies()` directly, while those on `RegistryTest` use the script fixture's
 * repository, which also holds the fixture's own `Probe` type. Two orders are in play: rows follow
 * `kRegistrationOrder`, but the repository's types and its manual come out sorted by keyword.
 */
#include "app/ResourceFamilies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "core/ReferenceManual.h"
#include "support/ScriptFixture.h"

namespace {
// A keyword missing from the order gives -1, which is not above even the starting `last` of the
// row walk, so an unknown row fails there just as a misplaced one does.
int positionOf(std::string_view keyword) {
  for (int i = 0; i < kScriptTypeCount; ++i)
    if (kRegistrationOrder[i] == keyword) return i;
  return -1;
}

// Fills the create slot of rows that are registered only to be listed; printing the manual needs
// their documentation function alone.
std::unique_ptr<Resource> createNothing(Tokenizer&) { return nullptr; }

std::string manualOf(const Repository& types) {
  std::ostringstream out;
  printRepository(out, types);
  return out.str();
}

class RegistryTest : public ScriptFixture {};
}  // namespace

TEST(ResourceRegistry, TheOrderHas128DistinctKeywords) {
  // A repeated keyword collapses in the set and lowers its size. The three pinned positions catch
  // shifts: a keyword inserted before index 56 would push "Integer" to 57.
  std::set<std::string_view> distinct(std::begin(kRegistrationOrder), std::end(kRegistrationOrder));
  EXPECT_EQ(distinct.size(), 128u);
  EXPECT_EQ(kRegistrationOrder[0], "Interpreter");
  EXPECT_EQ(kRegistrationOrder[56], "Integer");
  EXPECT_EQ(kRegistrationOrder[127], "BumpLightmap8bpp");
}

TEST(ResourceRegistry, FamilyRowsComeInTheOrderAndNoneTwice) {
  std::vector<std::string_view> visited;
  forEachResourceTypeInOrder(resourceFamilies(), [&](const ResourceTypeEntry& entry) { visited.push_back(entry.keyword); });
  int last = -1;
  for (std::string_view keyword : visited) {
    int at = positionOf(keyword);
    EXPECT_GT(at, last) << keyword;  // also fails for a keyword visited twice
    last = at;
  }
  // If no row were visited, the loop above would pass without comparing anything; these keywords
  // rule that out.
  for (std::string_view keyword : {"Interpreter", "Integer", "Float", "Vector2", "Vector3"})
    EXPECT_NE(std::find(visited.begin(), visited.end(), keyword), visited.end()) << keyword;
}

TEST_F(RegistryTest, EveryRowIsRegistered) {
  std::vector<std::string> registered;
  for (const auto& [keyword, allocator] : repository().types()) registered.push_back(keyword);
  std::vector<std::string> expected;
  forEachResourceTypeInOrder(resourceFamilies(), [&](const ResourceTypeEntry& entry) { expected.emplace_back(entry.keyword); });
  expected.push_back("Probe");  // the fixture's own
  std::sort(expected.begin(), expected.end());
  // `registered` is left in the repository's own iteration order while `expected` is sorted, so
  // this also holds `types()` to byte order. Comparing whole vectors catches extra keywords as
  // well as missing ones.
  EXPECT_EQ(registered, expected);
}

TEST_F(RegistryTest, TheManualListsTypesInByteOrder) {
  repository().resetForTests();
  // The keywords go in unsorted, and two are prefixes of others: "Mesh" must come before
  // "MeshBlobbyfier" and "Zbuffer" before "Zbuffer2Alphamap".
  for (const char* keyword : {"MeshBlobbyfier", "Zbuffer2Alphamap", "Mesh", "Zbuffer", "AlphaLut", "Window"})
    repository().registerResource(keyword,
                                  std::make_unique<TableAllocator>(ResourceTypeEntry{keyword, &createNothing, &documentUninitialized}));
  std::string dashes = kDashLine;
  std::string text = "a non initialized object: apply some Modifiers to fill the data structure";
  std::string expected = "Repository : registered resources listing :\n" + dashes + "\n\n";
  for (const char* keyword : {"AlphaLut", "Mesh", "MeshBlobbyfier", "Window", "Zbuffer", "Zbuffer2Alphamap"})
    expected += std::string(keyword) + " -> " + text + "\n\n";
  expected += "\nEnd of Repository resources-listing\n" + dashes + "\n\n";
  EXPECT_EQ(manualOf(repository()), expected);
  EXPECT_EQ(manualOf(repository()), expected);  // nothing in it depends on a run
}

TEST_F(RegistryTest, MoverAndEffectEntries) {
  std::string manual = manualOf(repository());
  // The leading blank line ties the match to the start of an entry, so a longer keyword ending in
  // "Float" can't satisfy it; the closing newlines show that no further syntax line follows.
  EXPECT_NE(manual.find("\n\nFloat -> \n"
                        "        pivot syntax : [value]\n"
                        "        linear syntax : [begin,end,(float)speed]\n"
                        "        coslerp syntax : [begin,end,(float)speed]\n"
                        "        sigmoid syntax : [begin,end,(float)speed]\n"
                        "        sound syntax : [begin,end]\n"
                        "        sinus syntax: [source,axis,(float)speed]\n"
                        "        lissajou syntax: [pulseC,pulseS,amplC,amplS,phase]\n"
                        "        random syntax: [min,max(up bound never reached),period]\n"
                        "        keytrack syntax: [interpolation_method,keytrack_symbol,(float)speed]\n"
                        "        clip syntax: [min, max, mover, clamp/wrap/none]\n"
                        "        moverslist syntax: [(mover symbol,weight),...]\n"
                        "\n\n"),
            std::string::npos)
      << manual;
  // The effect entry shows the constructor's defaults, "initializer : " only where set.
  EXPECT_NE(manual.find("\n\nProbe -> Effect: records its executions\n"
                        "  parameters :\n"
                        "\n"
                        "  - amount : Mover<float> or constant value\n"
                        "    default value = 0, range = [-9999,9999]\n"
                        "\n"
                        "  - label : initializer : string\n"
                        "    default string = probe\n"
                        "\n\n\n"),
            std::string::npos)
      << manual;
}

// The 2D effects are the last 44 keywords of the order; every one has its row,
// and the manual lists them among the others in byte order.
TEST_F(RegistryTest, Every2dEffectHasItsRow) {
  constexpr int kFirst2dEffect = 84;
  EXPECT_EQ(kRegistrationOrder[kFirst2dEffect], "ShadingLut");
  std::set<std::string_view> rows;
  forEachResourceTypeInOrder(resourceFamilies(), [&](const ResourceTypeEntry& entry) { rows.insert(entry.keyword); });
  for (int i = kFirst2dEffect; i < kScriptTypeCount; ++i)
    EXPECT_TRUE(rows.count(kRegistrationOrder[i])) << kRegistrationOrder[i];
  EXPECT_EQ(kScriptTypeCount - kFirst2dEffect, 44);

  std::string manual = manualOf(repository());
  std::vector<std::string> sorted(std::begin(kRegistrationOrder) + kFirst2dEffect, std::end(kRegistrationOrder));
  std::sort(sorted.begin(), sorted.end());
  size_t at = 0;
  for (const std::string& keyword : sorted) {
    size_t found = manual.find("\n\n" + keyword + " -> ", at);
    // This has to stop the test: `npos + 1` wraps to 0, and the next search would start again from
    // the top of the manual.
    ASSERT_NE(found, std::string::npos) << keyword;
    // Moving past the start of this match forces the next keyword to be found later in the text,
    // so two entries in the wrong order leave the second one unfound.
    at = found + 1;
  }
}
