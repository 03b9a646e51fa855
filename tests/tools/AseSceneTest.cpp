/*
 * Reads short ASE scenes with readAseScene() and checks the tables it fills, the summary it logs
 * and the errors it throws. The scene text is put together from a header line and record blocks,
 * written to scene.ase and read into one set of tables that belongs to the test. The tests follow
 * the rules that turn file values into keys: the change of axes, static values giving way to
 * samples, running sums for rotation, and keys going to the record that is open. The last part
 * covers the tables' capacities, the positions in error messages and quoted names.
 */
#include "tools/AseScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ScriptFixture.h"

namespace {
class AseSceneTest : public ScriptFixture {
 protected:
  // Reads `text` as scene.ase into the test's tables.
  const AseSceneTables& read(const std::string& text) {
    // The result refers to the test's one set of tables, so a second call changes what an earlier
    // reference shows. Check the first reading before starting the next.
    writeFile("scene.ase", text);
    readAseScene("scene.ase", *tables_);
    return *tables_;
  }
  std::string readError(const std::string& text) {
    writeFile("scene.ase", text);
    return errorOf([&] { readAseScene("scene.ase", *tables_); });
  }

  // GoogleTest builds a new fixture object for each test, so tables are shared by the readings
  // within a test but not between tests.
  std::unique_ptr<AseSceneTables> tables_ = std::make_unique<AseSceneTables>();
};

const std::string kHeader = "*3DSMAX_ASCIIEXPORT\t200\n";

// With an empty body a record takes three lines: its start, its name and the closing brace. The
// line numbers expected in the error cases are counted from this layout.
std::string object(const std::string& name, const std::string& body) {
  return "*GEOMOBJECT {\n\t*NODE_NAME \"" + name + "\"\n" + body + "}\n";
}

TEST_F(AseSceneTest, FirstLineIsNeverExamined) {
  // The first line holds the start of a whole record, yet Hidden must not be found. Box names no
  // parent and gets "root".
  const AseSceneTables& t = read("*GEOMOBJECT { *NODE_NAME \"Hidden\"\n" + object("Box", ""));
  ASSERT_EQ(t.objectCount, 1);
  EXPECT_EQ(t.objects[0].name, "Box");
  EXPECT_EQ(t.objects[0].parent, "root");
}

TEST_F(AseSceneTest, StaticPositionAloneIsOneKeyInEngineAxes) {
  const AseSceneTables& t = read(kHeader + object("Box", "\t*NODE_TM {\n\t\t*TM_POS 1.0 2.0 3.0\n\t}\n"));
  const AseObject& box = t.objects[0];
  EXPECT_EQ(box.position.count, 1);
  // The file's y and z change places, so 1 2 3 is stored as (1,3,2). Rotation and scale, which the
  // scene does not give, still count one key each, with a zero value.
  EXPECT_EQ(box.position.values[0], Vector3(1, 3, 2));
  EXPECT_EQ(box.rotation.count, 1);
  EXPECT_EQ(box.scale.count, 1);
  EXPECT_EQ(box.rotation.values[0], Vector3());
}

TEST_F(AseSceneTest, FirstPositionSampleReplacesTheStaticPosition) {
  // The static 9 9 9 must not remain as a key before the samples: five samples make five keys, the
  // first of them in the slot the static position held.
  std::string body = "\t*TM_POS 9 9 9\n\t*TM_ANIMATION {\n\t\t*CONTROL_POS_TRACK {\n";
  for (int i = 0; i < 5; ++i)
    body += "\t\t\t*CONTROL_POS_SAMPLE " + std::to_string(i * 160) + " " + std::to_string(i) + " 0.5 -1\n";
  body += "\t\t}\n\t}\n";
  const AseObject& box = read(kHeader + object("Box", body)).objects[0];
  ASSERT_EQ(box.position.count, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(box.position.frames[i], i * 160);
    // The sample i 0.5 -1 is stored as (i,-1,0.5), and its frame number is kept as it stands in
    // the file.
    EXPECT_EQ(box.position.values[i], Vector3(static_cast<float>(i), -1, 0.5f));
  }
}

TEST_F(AseSceneTest, RotationKeysAreRunningSumsInEngineAxes) {
  const AseObject& box = read(kHeader + object("Box",
                                               "\t*CONTROL_ROT_SAMPLE 0 0 0 1 0.5\n"
                                               "\t*CONTROL_TCB_ROT_KEY 160 0 0 1 0.25 0 0 0 0 0\n"))
                             .objects[0];
  ASSERT_EQ(box.rotation.count, 2);
  // Each rotation key in the file is a turn added to the one before, while the table holds the
  // total: 0.5, then 0.5 + 0.25 = 0.75. Both key forms continue the same sum. The file's z axis
  // lands in the second component.
  EXPECT_EQ(box.rotation.values[0], Vector3(0, 0.5f, 0));
  EXPECT_EQ(box.rotation.values[1], Vector3(0, 0.75f, 0));
  EXPECT_EQ(box.rotation.frames[1], 160);
}

TEST_F(AseSceneTest, StaticRotationIsAxisTimesAngle) {
  const AseObject& box = read(kHeader + object("Box", "\t*TM_ROTAXIS 1 0 0\n\t*TM_ROTANGLE 2\n")).objects[0];
  EXPECT_EQ(box.rotation.count, 1);
  // Rotation does not follow the position's change of axes. A turn about the file's x axis goes to
  // the third component, so 1 0 0 with the angle 2 is stored as (0,0,2), where a position would
  // have kept x first.
  EXPECT_EQ(box.rotation.values[0], Vector3(0, 0, 2));
}

TEST_F(AseSceneTest, ScaleKeysAndParent) {
  const AseObject& box = read(kHeader + object("Box",
                                               "\t*NODE_PARENT \"Base\"\n\t*TM_SCALE 1 2 3\n"
                                               "\t*CONTROL_BEZIER_SCL_KEY 10 4 5 6 0 0 0 0\n"
                                               "\t*CONTROL_TCB_SCL_KEY 20 7 8 9 0 0 0 0\n"))
                             .objects[0];
  EXPECT_EQ(box.parent, "Base");
  // The static 1 2 3 is replaced by the first key, and Bezier and TCB keys fill one track in file
  // order. Scale changes axes as position does: 4 5 6 becomes (4,6,5).
  ASSERT_EQ(box.scale.count, 2);
  EXPECT_EQ(box.scale.values[0], Vector3(4, 6, 5));
  EXPECT_EQ(box.scale.values[1], Vector3(7, 9, 8));
  EXPECT_EQ(box.scale.frames[1], 20);
}

// The two transforms belong to the camera and its target. The three settings blocks give two fov
// keys: the second repeats frame 0 and is dropped with its 1.5. *CAMERA_NEAR stands between a time
// value and its fov, so the reader has to scan past it.
const std::string kCamera =
    "*CAMERAOBJECT {\n\t*NODE_NAME \"Cam\"\n\t*CAMERA_TYPE Target\n"
    "\t*NODE_TM {\n\t\t*TM_POS 1 2 3\n\t}\n\t*NODE_TM {\n\t\t*TM_POS 4 5 6\n\t}\n"
    "\t*CAMERA_SETTINGS {\n\t\t*TIMEVALUE 0\n\t\t*CAMERA_NEAR 1\n\t\t*CAMERA_FOV 0.785398\n\t}\n"
    "\t*CAMERA_SETTINGS {\n\t\t*TIMEVALUE 0\n\t\t*CAMERA_FOV 1.5\n\t}\n"
    "\t*CAMERA_SETTINGS {\n\t\t*TIMEVALUE 320\n\t\t*CAMERA_FOV 1\n\t}\n}\n";

TEST_F(AseSceneTest, CameraPositionLookatAndFov) {
  // The second camera has its positions without any *NODE_TM around them. The order of the *TM_POS
  // lines alone decides: first the position, then the look-at point.
  const AseSceneTables& t = read(kHeader + kCamera + "*CAMERAOBJECT {\n\t*NODE_NAME \"Cam2\"\n"
                                 "\t*TM_POS 7 8 9\n\t*TM_POS 10 11 12\n}\n");
  ASSERT_EQ(t.cameraCount, 2);
  const AseCamera& cam = t.cameras[0];
  EXPECT_EQ(cam.position.count, 1);
  EXPECT_EQ(cam.position.values[0], Vector3(1, 3, 2));
  EXPECT_EQ(cam.lookat.count, 1);
  EXPECT_EQ(cam.lookat.values[0], Vector3(4, 6, 5));
  ASSERT_EQ(cam.fov.count, 2);  // the repeated frame 0 gives no second key
  // 0.785398 is a quarter of pi cut to six digits, so the angle falls slightly short of 45 degrees
  // and is compared with a tolerance.
  EXPECT_NEAR(cam.fov.values[0], 45.0f, 1e-4f);
  EXPECT_EQ(cam.fov.frames[1], 320);
  EXPECT_FLOAT_EQ(cam.fov.values[1], static_cast<float>(57.29577951308232));
  EXPECT_EQ(cam.roll.count, 0);
  EXPECT_EQ(t.cameras[1].position.values[0], Vector3(7, 9, 8));
  EXPECT_EQ(t.cameras[1].lookat.values[0], Vector3(10, 12, 11));
  EXPECT_EQ(t.cameras[1].fov.count, 0);
}

TEST_F(AseSceneTest, CameraSamplesGoToPositionThenLookatAfterTheRotationTrack) {
  // The rotation track marks the change: samples before it move the camera, samples after it move
  // its target. The rotation sample itself adds no key to either. Sample and TCB forms are both
  // accepted, as the last two lines show.
  const AseCamera& cam = read(kHeader +
                              "*CAMERAOBJECT {\n\t*NODE_NAME \"Cam\"\n\t*NODE_PARENT \"Rig\"\n"
                              "\t*CONTROL_POS_SAMPLE 0 1 2 3\n\t*CONTROL_POS_SAMPLE 10 4 5 6\n"
                              "\t*CONTROL_ROT_TRACK {\n\t*CONTROL_ROT_SAMPLE 0 1 0 0 1\n\t}\n"
                              "\t*CONTROL_POS_SAMPLE 0 7 8 9\n\t*CONTROL_TCB_POS_KEY 5 1 1 2\n}\n")
                             .cameras[0];
  EXPECT_EQ(cam.parent, "Rig");
  ASSERT_EQ(cam.position.count, 2);
  EXPECT_EQ(cam.position.values[1], Vector3(4, 6, 5));
  ASSERT_EQ(cam.lookat.count, 2);
  EXPECT_EQ(cam.lookat.values[0], Vector3(7, 9, 8));
  EXPECT_EQ(cam.lookat.values[1], Vector3(1, 2, 1));
  EXPECT_EQ(cam.lookat.frames[1], 5);
}

TEST_F(AseSceneTest, LightKeepsItsFirstStaticPositionAndItsTcbKeys) {
  const AseSceneTables& t = read(kHeader +
                                 "*LIGHTOBJECT {\n\t*NODE_NAME \"Sun\"\n\t*LIGHT_TYPE Omni\n"
                                 "\t*TM_POS 1 2 3\n\t*TM_POS 4 5 6\n}\n"
                                 "*LIGHTOBJECT {\n\t*NODE_NAME \"Spot\"\n\t*LIGHT_TYPE Target\n"
                                 "\t*CONTROL_POS_SAMPLE 0 1 1 1\n\t*CONTROL_TCB_POS_KEY 0 1 2 3 0 0 0 0 0\n"
                                 "\t*CONTROL_TCB_POS_KEY 8 4 5 6 0 0 0 0 0\n}\n");
  ASSERT_EQ(t.lightCount, 2);
  EXPECT_EQ(t.lights[0].type, "Omni");
  EXPECT_EQ(t.lights[0].position.count, 1);
  // The second *TM_POS must not replace the first; unlike a camera, a light here has no look-at
  // key for it to fill.
  EXPECT_EQ(t.lights[0].position.values[0], Vector3(1, 3, 2));
  EXPECT_EQ(t.lights[1].type, "Target");
  // Lights take their keys from TCB lines only. The sample 0 1 1 1 is passed over, so the count is
  // 2 and not 3.
  ASSERT_EQ(t.lights[1].position.count, 2);
  EXPECT_EQ(t.lights[1].position.values[1], Vector3(4, 6, 5));
  EXPECT_EQ(t.lights[1].color.count, 0);
}

// A helper as exporters write it: its parent and transform are its own, the
// class line starts nothing.
TEST_F(AseSceneTest, HelperObjectsAsExportersWriteThem) {
  // Both ways to start a helper are here: *HELPEROBJECT, and *HELPER_CLASS followed by a brace.
  // Inside the first record *HELPER_CLASS is followed by a quoted word and must not open a record,
  // or the count would rise to 5.
  const AseSceneTables& t = read(kHeader + object("Box", "\t*TM_POS 1 1 1\n") +
                                 "*HELPEROBJECT {\n\t*NODE_NAME \"Dummy01\"\n\t*NODE_PARENT \"Box\"\n"
                                 "\t*HELPER_CLASS \"Dummy\"\n\t*NODE_TM {\n\t\t*TM_POS 5 6 7\n\t}\n"
                                 "\t*CONTROL_POS_SAMPLE 0 1 2 3\n\t*CONTROL_POS_SAMPLE 8 2 3 4\n}\n" +
                                 "*HELPER_CLASS {\n\t*NODE_NAME \"Old\"\n\t*TM_POS 2 3 4\n}\n" +
                                 object("Ball", ""));
  ASSERT_EQ(t.objectCount, 4);
  EXPECT_EQ(t.objects[0].parent, "root");
  EXPECT_EQ(t.objects[0].position.values[0], Vector3(1, 1, 1));
  EXPECT_EQ(t.objects[1].name, "Dummy01");
  EXPECT_EQ(t.objects[1].parent, "Box");
  EXPECT_EQ(t.objects[1].position.count, 2);
  EXPECT_EQ(t.objects[1].position.values[1], Vector3(2, 4, 3));
  EXPECT_EQ(t.objects[2].name, "Old");
  EXPECT_EQ(t.objects[2].position.values[0], Vector3(2, 4, 3));
  EXPECT_EQ(t.objects[3].name, "Ball");
}

// Shapes, groups and materials are passed over: their transforms and keys
// never land in the record before them.
TEST_F(AseSceneTest, ForeignBlocksCloseTheRecordBeforeThem) {
  // The camera is in the list because it opens a record of its own: its keys go there, and Box has
  // to stay as it was all the same. Ball comes after each block to show that the next object
  // starts empty and that reading resumes.
  for (const char* block : {"*SHAPEOBJECT {", "*GROUP \"g\" {", "*MATERIAL_LIST {", "*CAMERAOBJECT {"}) {
    std::string foreign = std::string(block) + "\n\t*NODE_NAME \"C\"\n\t*TM_POS 9 9 9\n"
                          "\t*CONTROL_POS_SAMPLE 0 9 9 9\n\t*CONTROL_TCB_SCL_KEY 0 9 9 9\n}\n";
    const AseSceneTables& t = read(kHeader + object("Box", "\t*TM_POS 1 2 3\n") + foreign + object("Ball", ""));
    ASSERT_EQ(t.objectCount, 2) << block;
    EXPECT_EQ(t.objects[0].position.count, 1) << block;
    EXPECT_EQ(t.objects[0].position.values[0], Vector3(1, 3, 2)) << block;
    EXPECT_EQ(t.objects[0].scale.values[0], Vector3()) << block;
    EXPECT_EQ(t.objects[1].position.values[0], Vector3()) << block;
  }
}

TEST_F(AseSceneTest, KeysBeforeTheFirstRecordArePassedOver) {
  // With a camera open, *TIMEVALUE makes the reader scan on to the next *CAMERA_FOV. There is none
  // here, so acting on the line outside a record would run to the end of the text and lose Box.
  const AseSceneTables& t = read(kHeader + "*TM_POS 1 2 3\n*NODE_PARENT \"x\"\n*TIMEVALUE 0\n" + object("Box", ""));
  EXPECT_EQ(t.objects[0].position.values[0], Vector3());
  EXPECT_EQ(t.objects[0].parent, "root");
}

TEST_F(AseSceneTest, SummaryLinesForEveryRecord) {
  read(kHeader + object("Box", "\t*CONTROL_POS_SAMPLE 0 1 2 3\n\t*CONTROL_POS_SAMPLE 1 1 2 3\n") + kCamera +
       "*LIGHTOBJECT {\n\t*NODE_NAME \"Sun\"\n\t*LIGHT_TYPE Omni\n}\n");
  // The counts follow the same rules as the tables. Box has no rotation or scale and still shows 1
  // for each, and Sun shows one position although none is given. Tracks such as roll, color and
  // radius start at 0.
  EXPECT_TRUE(logHasInOrder({"# Model Info : Box", "# ------------------------------", "# Num Pos 2",
                             "# Num Rot 1", "# Num Scl 1", "# Parent object root", "# Camera Info : Cam",
                             "# ------------------------------", "# Num Pos 1", "# Num Lkt 1", "# Num Roll 0",
                             "# Num Fov 2", "# Parent object root", "# Light Info : Sun",
                             "# ------------------------------", "# Num Pos 1", "# Num Lkt 0", "# Num Roll 0",
                             "# Num Fov 0", "# Num Color 0", "# Num Radius 0", "# Parent object root"}));
}

TEST_F(AseSceneTest, SceneWithoutCameraOrLightLogsOnlyModels) {
  const AseSceneTables& t = read(kHeader + object("Box", "") + object("Ball", ""));
  EXPECT_EQ(t.cameraCount, 0);
  EXPECT_EQ(t.lightCount, 0);
  int models = 0;
  for (const std::string& line : logLines()) {
    EXPECT_EQ(line.find("# Camera Info"), std::string::npos);
    EXPECT_EQ(line.find("# Light Info"), std::string::npos);
    // The comparison adds 1 for each line that begins with the text.
    models += line.rfind("# Model Info : ", 0) == 0;
  }
  EXPECT_EQ(models, 2);
}

TEST_F(AseSceneTest, SecondReadingGivesTheSameTables) {
  const std::string big = kHeader + object("A", "\t*CONTROL_POS_SAMPLE 0 1 2 3\n\t*CONTROL_POS_SAMPLE 1 1 2 3\n") +
                          object("B", "") + kCamera;
  // The larger scene comes first so that leftovers have somewhere to show: a second object, a
  // second position key and a camera with fov keys.
  read(big);
  read(kHeader + object("Box", "\t*TM_POS 1 2 3\n"));
  const AseSceneTables& t = read(kHeader + object("Box", "\t*TM_POS 1 2 3\n"));
  EXPECT_EQ(t.objectCount, 1);
  EXPECT_EQ(t.cameraCount, 0);
  EXPECT_EQ(t.objects[0].position.count, 1);
  // Looks past the counts on purpose. Slot 1 held a key of object A after the first reading, so
  // correct counts alone would not prove that the tables were emptied.
  EXPECT_EQ(t.objects[0].position.values[1], Vector3());
  EXPECT_EQ(t.objects[0].position.frames[1], 0);
  EXPECT_EQ(t.cameras[0].name, "");
  EXPECT_EQ(t.cameras[0].fov.count, 0);
}

std::string manyObjects(int n) {
  std::string text = kHeader;
  for (int i = 0; i < n; ++i) text += object("o" + std::to_string(i), "");
  return text;
}

std::string manyKeys(const char* key, int n, const char* extra) {
  std::string body;
  // Gives key i the frame i and the value 1 2 3. extra holds what the key form needs after that,
  // such as the angle of a rotation sample.
  for (int i = 0; i < n; ++i) body += std::string("\t") + key + " " + std::to_string(i) + " 1 2 3" + extra + "\n";
  return body;
}

TEST_F(AseSceneTest, TablesFullToTheirCapacityRead) {
  // The last count that must still be accepted; the error cases below go one further, to 129
  // objects and 513 keys.
  EXPECT_EQ(read(manyObjects(128)).objectCount, 128);
  EXPECT_EQ(read(kHeader + object("Box", manyKeys("*CONTROL_POS_SAMPLE", 512, ""))).objects[0].position.count, 512);
}

// what labels the case in a failure report and takes no part in the reading.
struct BadScene {
  const char* what;
  std::string text;
  std::string message;
};

TEST_F(AseSceneTest, BadScenesEndInPositionedErrors) {
  std::string lights = kHeader;
  for (int i = 0; i < 33; ++i) lights += "*LIGHTOBJECT {\n*NODE_NAME \"L\"\n*LIGHT_TYPE Omni\n}\n";
  std::string cameras = kHeader;
  for (int i = 0; i < 9; ++i) cameras += "*CAMERAOBJECT {\n*NODE_NAME \"C" + std::to_string(i) + "\"\n}\n";
  const BadScene cases[] = {
      {"helper class not followed by a brace", kHeader + std::string("*HELPER_CLASS Dummy\n"),
       "line 2 of scene.ase: expected token is '{' the token was 'Dummy'"},
      {"object without a name", kHeader + std::string("*GEOMOBJECT {\n*NODE_TM {\n"),
       "line 3 of scene.ase: expected token is '*NODE_NAME' the token was '*NODE_TM'"},
      {"light without a type", kHeader + std::string("*LIGHTOBJECT {\n*NODE_NAME \"L\"\n*NODE_TM\n"),
       "line 4 of scene.ase: expected token is '*LIGHT_TYPE' the token was '*NODE_TM'"},
      {"light type at the end", kHeader + std::string("*LIGHTOBJECT {\n*NODE_NAME \"L\"\n*LIGHT_TYPE"),
       "line 4 of scene.ase: expecting a word, the token was 'end of file'"},
      {"position not a number", kHeader + object("Box", "*TM_POS 1 x 3\n"),
       "line 4 of scene.ase: expecting float, the token was 'x'"},
      {"value cut by the end of the text", kHeader + object("Box", "") + "*GEOMOBJECT {\n*NODE_NAME \"B\"\n*TM_POS 1 2",
       "line 7 of scene.ase: expecting float, the token was 'end of file'"},
      {"frame cut by the end of the text", kHeader + std::string("*GEOMOBJECT {\n*NODE_NAME \"B\"\n*CONTROL_POS_SAMPLE"),
       "line 4 of scene.ase: expecting int, the token was 'end of file'"},
      {"fov scan reaches the end",
       kHeader + std::string("*CAMERAOBJECT {\n*NODE_NAME \"C\"\n*TIMEVALUE 0\n*CAMERA_NEAR 1\n}\n"),
       "line 6 of scene.ase: expected token is '*CAMERA_FOV' the token was 'end of file'"},
      {"129 objects", manyObjects(129), "line 387 of scene.ase: readAseScene: more than 128 objects in the scene : o128"},
      {"9 cameras", cameras, "line 27 of scene.ase: readAseScene: more than 8 cameras in the scene : C8"},
      {"33 lights", lights, "line 132 of scene.ase: readAseScene: more than 32 lights in the scene : L"},
      {"513 position keys", kHeader + object("Box", manyKeys("*CONTROL_POS_SAMPLE", 513, "")),
       "line 516 of scene.ase: readAseScene: more than 512 keys in the position track of : Box"},
      {"513 rotation keys", kHeader + object("Box", manyKeys("*CONTROL_ROT_SAMPLE", 513, " 1")),
       "line 516 of scene.ase: readAseScene: more than 512 keys in the rotation track of : Box"},
  };
  // Positions are the Tokenizer's: the line of the token at fault, or of the
  // last token when the text ends.
  for (const BadScene& c : cases) {
    // All cases read into the same tables, so each one also starts from what a failed reading left
    // behind.
    EXPECT_EQ(readError(c.text), c.message) << c.what;
  }
}

TEST_F(AseSceneTest, MissingSceneIsTheOpenError) {
  EXPECT_EQ(errorOf([&] { readAseScene("none.ase", *tables_); }), "Could not open file none.ase on disk");
}
}  // namespace

namespace {
// Exporters' default names hold comment marks; between quotes they are part
// of the name, and the keys after them are still read.
TEST_F(AseSceneTest, QuotedNamesKeepCommentMarks) {
  // In this format # begins a comment that runs to the end of the line and < one that runs to the
  // next >. Taken as a comment, the # in "Dummy #1" would swallow the closing quote, and the < in
  // "Map <1", which no > follows, would swallow the rest of the scene.
  const AseSceneTables& t = read(kHeader +
                                 "*HELPEROBJECT {\n\t*NODE_NAME \"Dummy #1\"\n\t*NODE_PARENT \"Map <1\"\n"
                                 "\t*HELPER_CLASS \"Dummy <\"\n\t*TM_POS 1 2 3\n}\n" +
                                 object("Material #5", "\t*TM_POS 4 5 6\n"));
  ASSERT_EQ(t.objectCount, 2);
  EXPECT_EQ(t.objects[0].name, "Dummy #1");
  EXPECT_EQ(t.objects[0].parent, "Map <1");
  // This position stands after all three quoted marks of its record, so it proves that reading
  // went on normally behind them.
  EXPECT_EQ(t.objects[0].position.values[0], Vector3(1, 3, 2));
  EXPECT_EQ(t.objects[1].name, "Material #5");
  EXPECT_EQ(t.objects[1].position.values[0], Vector3(4, 6, 5));
}
}  // namespace
