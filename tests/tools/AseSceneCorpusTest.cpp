// Replays the scene fuzzer's corpus through its entry under the normal build
// (and so under ASan/UBSan in the sanitizer build): the seeds read as they
// should, and their truncations and bit flips end in a result.
#include <gtest/gtest.h>

#include "fuzz/AseSceneFuzzEntry.h"
#include "support/CorpusReplay.h"
#include "support/ScriptFixture.h"

namespace {
std::vector<uint8_t> bytesOf(const std::string& path) {
  const std::string text = readFile(path);
  return {text.begin(), text.end()};
}

class AseSceneCorpus : public ScriptFixture {};

TEST_F(AseSceneCorpus, SeedsRead) {
  for (const std::string& file : corpusFiles("ase_scene")) {
    const bool complete = file.find("oldhelper") == std::string::npos;  // that one ends inside a record start
    EXPECT_EQ(fuzzAseScene(bytesOf(file)), complete ? 0 : 1) << file;
  }
  fuzzAseScene(bytesOf(corpusFiles("ase_scene").front()));
  const AseSceneTables& tables = aseSceneTables();
  EXPECT_EQ(tables.cameraCount, 3);  // cameras.ase, first in name order
}

TEST_F(AseSceneCorpus, FullSceneReadsAsExported) {
  for (const std::string& file : corpusFiles("ase_scene")) {
    if (file.find("full.ase") == std::string::npos) continue;
    ASSERT_EQ(fuzzAseScene(bytesOf(file)), 0);
    const AseSceneTables& t = aseSceneTables();
    ASSERT_EQ(t.objectCount, 4);
    EXPECT_EQ(t.objects[0].name, "Box01");
    EXPECT_EQ(t.objects[0].position.count, 3);
    EXPECT_EQ(t.objects[0].rotation.count, 2);
    EXPECT_EQ(t.objects[0].scale.count, 2);
    EXPECT_EQ(t.objects[1].name, "Dummy #1");
    EXPECT_EQ(t.objects[1].parent, "Box01");
    EXPECT_EQ(t.objects[1].position.count, 2);
    EXPECT_EQ(t.objects[2].name, "Group01");
    EXPECT_EQ(t.objects[3].name, "Sphere01");
    EXPECT_EQ(t.objects[3].parent, "Group01");
    ASSERT_EQ(t.cameraCount, 1);
    EXPECT_EQ(t.cameras[0].fov.count, 2);
    EXPECT_EQ(t.cameras[0].position.count, 2);
    ASSERT_EQ(t.lightCount, 2);
    EXPECT_EQ(t.lights[0].type, "Omni");
    EXPECT_EQ(t.lights[0].position.count, 2);
  }
}

TEST_F(AseSceneCorpus, TruncationsAndBitFlipsEndInAResult) {
  for (const std::string& file : corpusFiles("ase_scene")) {
    SCOPED_TRACE(file);
    replayDamaged(bytesOf(file), 29, 120, [](std::span<const uint8_t> bytes) { fuzzAseScene(bytes); });
  }
}
}  // namespace
