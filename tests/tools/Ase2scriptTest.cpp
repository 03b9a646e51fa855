/*
 * Runs the Ase2script effect on small ASE scenes and checks the script text, log lines and error
 * messages that come out. Scene text mostly goes through converted(), which writes scene.ase,
 * executes the effect from a script and returns scene.txt; tests that need other file names or
 * expect an error call convert() themselves. Renamed and changed names are checked in the log as
 * well as in the text, so the loops that examine log lines case by case start the log anew before
 * each case. The clock is held still because the script's heading contains the conversion date.
 */
#include "tools/Ase2script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/WallClock.h"
#include "support/ScriptFixture.h"

namespace {
class Ase2scriptTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    // This many seconds is a number of whole days plus 32701 seconds, so the time of day is
    // 09:05:01 UTC. The byte-for-byte test expects that time in the script's heading, so the two
    // must be changed together.
    setWallClockForTests([] { return std::time_t{1614848701}; });
  }
  void TearDown() override {
    // Undone in reverse order of SetUp. The replacement clock is held outside the fixture object,
    // so left in place it would still be set for tests that run later in the same process.
    setWallClockForTests({});
    ScriptFixture::TearDown();
  }
  // Runs "execute Ase2script { <settings> }".
  void convert(const std::string& settings) { repository().execute(script("Ase2script { " + settings + " }"), 0.0f); }
  // Starts the log anew, for a case of its own.
  static void emptyLog() {
    // Without a fresh log, a line logged by an earlier case could satisfy logHas() for a later
    // one, or add itself to a list that is compared whole.
    logstream::instance().reset();
    logstream::instance().open();
  }
  // The log's lines that begin with `start`, in order.
  static std::vector<std::string> logLinesFrom(const std::string& start) {
    std::vector<std::string> lines;
    // rfind with position 0 can match only at the very start of the line, so this is a prefix
    // test; a line that holds the text further in is left out.
    for (const std::string& line : logLines())
      if (line.rfind(start, 0) == 0) lines.push_back(line);
    return lines;
  }
  // The script written for `scene` (as scene.ase) with `prefix`.
  std::string converted(const std::string& scene, const std::string& prefix = "") {
    // The names scene.ase and scene.txt are the effect's own defaults, which ManualEntry checks.
    // That is why only the prefix has to be set here; a changed default would make this helper
    // read or write the wrong file.
    writeFile("scene.ase", scene);
    convert("objects_prefix = \"" + prefix + "\"");
    return readFile("scene.txt");
  }
};

// Every entry gets a line feed, the last one too, so an empty string in the list stands for a
// blank line and the text ends with a line end.
std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& line : all) text += line + "\n";
  return text;
}

const std::string kDashes = "------------------------------------------------------------";
// The scene reader passes over the first line without looking at it, so scenes here start with
// this one. A record placed on the first line would be lost.
const std::string kHeader = "*3DSMAX_ASCIIEXPORT\t200\n";

// Covers the choices the converter makes between static values and keys. Box has a static position
// and three samples, and the samples win, so 0.1 2 1000000 must not show up in the script. Cam has
// two transforms: the first gives its position, the second its look-at point. Lamp has both a
// static position and two TCB keys.
const std::string kScene = kHeader +
                           "*GEOMOBJECT {\n"
                           "\t*NODE_NAME \"Box\"\n"
                           "\t*NODE_TM {\n"
                           "\t\t*TM_POS 0.1 2 1000000\n"
                           "\t\t*TM_ROTAXIS 0 0 1\n"
                           "\t\t*TM_ROTANGLE 0.5\n"
                           "\t\t*TM_SCALE 1 1 1\n"
                           "\t}\n"
                           "\t*TM_ANIMATION {\n"
                           "\t\t*CONTROL_POS_TRACK {\n"
                           "\t\t\t*CONTROL_POS_SAMPLE 0 0 0 0\n"
                           "\t\t\t*CONTROL_POS_SAMPLE 160 10 20 30\n"
                           "\t\t\t*CONTROL_POS_SAMPLE 320 10.5 0 -1\n"
                           "\t\t}\n"
                           "\t}\n"
                           "}\n"
                           "*CAMERAOBJECT {\n"
                           "\t*NODE_NAME \"Cam\"\n"
                           "\t*NODE_TM {\n"
                           "\t\t*TM_POS 0 -100 50\n"
                           "\t}\n"
                           "\t*NODE_TM {\n"
                           "\t\t*TM_POS 0 0 0\n"
                           "\t}\n"
                           "\t*CAMERA_SETTINGS {\n"
                           "\t\t*TIMEVALUE 0\n"
                           "\t\t*CAMERA_FOV 0.785398\n"
                           "\t}\n"
                           "}\n"
                           "*LIGHTOBJECT {\n"
                           "\t*NODE_NAME \"Lamp\"\n"
                           "\t*LIGHT_TYPE Omni\n"
                           "\t*NODE_TM {\n"
                           "\t\t*TM_POS 1 2 3\n"
                           "\t}\n"
                           "\t*TM_ANIMATION {\n"
                           "\t\t*CONTROL_POS_TRACK {\n"
                           "\t\t\t*CONTROL_TCB_POS_KEY 0 1 2 3 0 0 0 0 0\n"
                           "\t\t\t*CONTROL_TCB_POS_KEY 80 4 5 6 0 0 0 0 0\n"
                           "\t\t}\n"
                           "\t}\n"
                           "}\n";

// Written by hand: one object with three position keys, one camera with
// one fov key, one omni light with two position keys.
TEST_F(Ase2scriptTest, OneObjectCameraAndOmniLightByteForByte) {
  // Positions change from the file's x y z to x z y, so the sample 160 10 20 30 becomes { 160,
  // (10,30,20) }. Box's axis 0 0 1 times the angle 0.5 becomes the constant (0,0.5,0). The
  // camera's 0.785398 radians are just under 45 degrees and print as 45. Box's moving position
  // needs a keytrack and a mover, while tracks with a single key are written as constants. The
  // lamp has moving keys but gets no play line.
  const std::string expected = lines({
      "<",
      "\tGenerated script from the ASE file : scene.ase",
      "",
      "\tconversion date : Thu Mar  4 09:05:01 2021",
      "",
      "\t" + kDashes,
      ">",
      "",
      "create KeytrackVector3 Box_position = { 3, [",
      "{ 0, (0,0,0) },",
      "{ 160, (10,30,20) },",
      "{ 320, (10.5,-1,0) } ] }",
      "",
      "create SetNodeTransformations Box_transform {",
      "\tnode = Box_instance",
      "\tposition = create Vector3 Box_position_mover = keytrack [linear, Box_position, 1]",
      "\trotation = const (0,0.5,0)",
      "\tscale = const (1,1,1)",
      "}",
      "",
      "",
      "# " + kDashes,
      "",
      "create SetCameraTransformations Cam_transform {",
      "\tcamera = Cam",
      "\tposition = const (0,50,-100)",
      "\tlookat = const (0,0,0)",
      "\tfov = const 45",
      "\troll = const 180",
      "}",
      "",
      "",
      "# " + kDashes,
      "",
      "create KeytrackVector3 Lamp_position = { 2, [",
      "{ 0, (1,3,2) },",
      "{ 80, (4,6,5) } ] }",
      "",
      "create SetLightTransformations Lamp_transform {",
      "\ttype = \"omnilight\"",
      "\tomnilight = create Omnilight Lamp",
      "\tposition = create Vector3 Lamp_position_mover = keytrack [linear, Lamp_position, 1]",
      "}",
      "",
      "",
      "# " + kDashes,
      "",
      "",
      "",
      "# " + kDashes,
      "",
      "",
      "# finally our scene hiearchy definition:",
      "create Node scene",
      "",
      "# link the Meshs to the scene:",
      "create Node Box_instance",
      "execute LinkMeshToNode { node = Box_instance mesh = Box }",
      "execute LinkNodeToNode { parent = scene node = Box_instance }",
      "",
      "",
      "# link the Lights to the scene:",
      "",
      "",
      "create ScenePlayerPainter32bpp scene_player {",
      "\troot = scene",
      "\tcamera = create Camera Cam",
      "}",
      "",
      "# this comment block give the code wich play the scene as in max:",
      "<",
      "play Box_transform 0 999999 0 1 1",
      "play Cam_transform 0 999999 0 1 1",
      "play scene_player 0 999999 0 1 1",
      ">",
      "",
      "",
      "# end of conversion from scene.ase",
      "",
      "wait 999999",
  });
  // The comparison is on the whole text, so blank lines, separators and the order of blocks count
  // too. Names or keys kept from the first run would show in the second as renamed objects or
  // longer tracks.
  EXPECT_EQ(converted(kScene), expected);
  // A second conversion in the same run writes the same text.
  EXPECT_EQ(converted(kScene), expected);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Ase2scriptTest, StillObjectWithPrefixWritesConstantsOnly) {
  // The position 0.1 1 1000000 turns into (0.1,1e+06,1): y and z change places, and the large
  // number appears in exponent form. With no rotation or scale in the scene, both are written as
  // zero vectors.
  const std::string text = converted(kHeader + "*GEOMOBJECT {\n*NODE_NAME \"Box\"\n*TM_POS 0.1 1 1000000\n}\n", "P");
  EXPECT_FALSE(contains(text, "Keytrack"));
  EXPECT_TRUE(contains(text, "create SetNodeTransformations PBox_transform {\n\tnode = PBox_instance\n"
                             "\tposition = const (0.1,1e+06,1)\n\trotation = const (0,0,0)\n"
                             "\tscale = const (0,0,0)\n}\n"));
  // The prefix goes in front of the names the converter makes up as well as those from the scene,
  // so the root node and the player become Pscene and Pscene_player. With no camera in the scene,
  // the player's camera is named by the prefix alone, which is P here.
  EXPECT_TRUE(contains(text, "create Node Pscene\n"));
  EXPECT_TRUE(contains(text, "execute LinkMeshToNode { node = PBox_instance mesh = PBox }\n"
                             "execute LinkNodeToNode { parent = Pscene node = PBox_instance }\n"));
  EXPECT_TRUE(contains(text, "create ScenePlayerPainter32bpp Pscene_player {\n\troot = Pscene\n"
                             "\tcamera = create Camera P\n}\n"));
  // An object gets its play line even when it does not move.
  EXPECT_TRUE(contains(text, "<\nplay PBox_transform 0 999999 0 1 1\nplay Pscene_player 0 999999 0 1 1\n>\n"));
}

TEST_F(Ase2scriptTest, TwoFovKeysBecomeAFloatKeytrackAndMover) {
  const std::string text = converted(kHeader +
                                     "*CAMERAOBJECT {\n*NODE_NAME \"Cam\"\n"
                                     "*TIMEVALUE 0\n*CAMERA_FOV 0.785398\n*TIMEVALUE 10\n*CAMERA_FOV 0.1\n}\n",
                                     "P");
  // The fov keys are radians in the scene and degrees in the script: 0.1 times 57.29578 gives
  // 5.72958. Two keys are enough to make a keytrack, where the single fov key of the full scene
  // became a constant.
  EXPECT_TRUE(contains(text, "create KeytrackFloat PCam_fov = { 2, [\n{ 0, 45 },\n{ 10, 5.72958 } ] }\n\n"));
  EXPECT_TRUE(contains(text, "\tfov = create Float PCam_fov_mover = keytrack [linear, PCam_fov, 1]\n"
                             "\troll = const 180\n"));
  // The camera has no roll keys, so the constant 180 stands in the transform block and no roll
  // track may be created beside it.
  EXPECT_FALSE(contains(text, "PCam_roll"));
  EXPECT_TRUE(contains(text, "\tcamera = create Camera PCam\n"));
}

TEST_F(Ase2scriptTest, OnlyOmniLightsWriteABlock) {
  // The type is compared with its exact spelling: "omni" in lower case is passed over just like
  // "Target". Spot has two keys, so it would have a keytrack to write, yet not even its name may
  // appear.
  const std::string text = converted(kHeader + "*LIGHTOBJECT {\n*NODE_NAME \"Spot\"\n*LIGHT_TYPE Target\n"
                                               "*CONTROL_TCB_POS_KEY 0 1 2 3\n*CONTROL_TCB_POS_KEY 8 1 2 3\n}\n"
                                               "*LIGHTOBJECT {\n*NODE_NAME \"Small\"\n*LIGHT_TYPE omni\n}\n"
                                               "*LIGHTOBJECT {\n*NODE_NAME \"Lamp\"\n*LIGHT_TYPE Omni\n*TM_POS 1 2 3\n}\n");
  EXPECT_FALSE(contains(text, "Spot"));
  EXPECT_FALSE(contains(text, "Small"));
  // Lamp has only a static position, so its block holds a constant, with 1 2 3 turned into
  // (1,3,2). Lights add no play line, moving or not.
  EXPECT_TRUE(contains(text, "create SetLightTransformations Lamp_transform {\n\ttype = \"omnilight\"\n"
                             "\tomnilight = create Omnilight Lamp\n\tposition = const (1,3,2)\n}\n"));
  EXPECT_FALSE(contains(text, "play Lamp"));
  EXPECT_FALSE(contains(text, "color"));
}

TEST_F(Ase2scriptTest, SceneWithoutCameraAndEmptyPrefixNamesThePlayersCameraUnderscore) {
  const std::string text = converted(kHeader + "*GEOMOBJECT {\n*NODE_NAME \"Box\"\n}\n");
  EXPECT_TRUE(contains(text, "create ScenePlayerPainter32bpp scene_player {\n\troot = scene\n"
                             "\tcamera = create Camera _\n}\n"));
  // An empty prefix leaves the camera with no name at all, and an underscore takes its place. That
  // is reported by the message about the missing camera only; the message about empty names is for
  // names that come from the scene.
  EXPECT_TRUE(logHas("Ase2script: the scene has no camera; the script's camera is named : _"));
  EXPECT_FALSE(logHas("Ase2script: empty name written as : _"));
}

TEST_F(Ase2scriptTest, SceneWithoutCameraSaysWhatThePlayersCameraIsNamed) {
  // The camera's name has to give way to names the objects already hold. In the second case the
  // unnamed object becomes _, so the camera's own _ gets the ending _2 and reads __2. In the third
  // the object is the prefix P plus nothing, so it takes P and the camera becomes P_2; no empty
  // name is logged there, because the prefix fills it.
  struct Case {
    std::string objects;  // scene names of the objects, one per line
    std::string prefix;
    std::string camera;   // the name the player's camera is given
    std::vector<std::string> log;
  } cases[] = {
      {"Box", "P", "P", {}},
      {"", "", "__2", {"Ase2script: empty name written as : _", "Ase2script: repeated name renamed : _ -> __2"}},
      {"", "P", "P_2", {"Ase2script: repeated name renamed : P -> P_2"}},
  };
  for (const Case& c : cases) {
    emptyLog();
    const std::string text = converted(kHeader + "*GEOMOBJECT {\n*NODE_NAME \"" + c.objects + "\"\n}\n", c.prefix);
    EXPECT_TRUE(contains(text, "\tcamera = create Camera " + c.camera + "\n}\n")) << c.camera;
    std::vector<std::string> expected = c.log;
    // The missing-camera message carries the final name, after any renaming, and so comes last.
    // Comparing the whole list also fails on a message that is logged twice or not expected.
    expected.push_back("Ase2script: the scene has no camera; the script's camera is named : " + c.camera);
    EXPECT_EQ(logLinesFrom("Ase2script: "), expected) << c.camera;
  }
}

// Every name the script creates, inline creations included, and every mesh
// name it links: the script loads only when none of them repeats.
std::vector<std::string> repeatedScriptNames(const std::string& script) {
  std::vector<std::string> names;
  std::istringstream text(script);
  // Keeps a window of three words, so "create Vector3 Box_position_mover" is caught at its third
  // word even in the middle of a line, after "position =". Words must be parted by white space for
  // this to work. Plain references such as "node = Box_instance" are not collected, since using a
  // created name again is no repetition.
  for (std::string word, previous, beforePrevious; text >> word; beforePrevious = previous, previous = word) {
    if (beforePrevious == "create" && previous != "=" && word != "=") names.push_back(word);
    // A mesh name has no create of its own in the script, so it is taken from the link line. The
    // inner read moves on by one word, to the name after the equals sign.
    if (previous == "mesh" && word == "=" && (text >> word)) names.push_back(word);
  }
  std::set<std::string> seen;
  std::vector<std::string> repeated;
  // insert() reports false when the name is already in the set, so a name that occurs three times
  // is listed twice.
  for (const std::string& name : names)
    if (!seen.insert(name).second) repeated.push_back(name);
  return repeated;
}

// An object, camera or light block of the scene file, with `keys` position keys.
std::string objectBlock(const std::string& name, int keys = 0) {
  std::string block = "*GEOMOBJECT {\n*NODE_NAME \"" + name + "\"\n";
  // The frames run from 0 to keys - 1 and the value stays the same. The count alone matters: with
  // two keys the converter also writes the _position and _position_mover names, with none it does
  // not.
  for (int k = 0; k < keys; ++k) block += "*CONTROL_POS_SAMPLE " + std::to_string(k) + " 1 2 3\n";
  return block + "}\n";
}
std::string cameraBlock(const std::string& name) { return "*CAMERAOBJECT {\n*NODE_NAME \"" + name + "\"\n}\n"; }
std::string lightBlock(const std::string& name, const std::string& type) {
  return "*LIGHTOBJECT {\n*NODE_NAME \"" + name + "\"\n*LIGHT_TYPE " + type + "\n}\n";
}

TEST_F(Ase2scriptTest, DerivedNamesThatClashAreRenamedAndLogged) {
  const std::string renamed = "Ase2script: repeated name renamed : ";
  // An object b claims b, b_instance and b_transform, and with moving keys b_position and
  // b_position_mover as well. The later record gives way, even if its bare name is free: after an
  // object b_instance, b must become b_2, because its node would be b_instance. In the case with
  // two objects named a, a_2 is refused since its node would be a_2_instance, which is taken, and
  // a_3 is the first ending that fits.
  struct Case {
    std::string scene;
    std::vector<std::string> renames;  // the rename lines logged, in order
    std::string part;                  // a text the script holds
  } cases[] = {
      {objectBlock("b") + objectBlock("b_instance"), {renamed + "b_instance -> b_instance_2"},
       "execute LinkMeshToNode { node = b_instance_2_instance mesh = b_instance_2 }\n"},
      {objectBlock("b_instance") + objectBlock("b"), {renamed + "b -> b_2"},
       "execute LinkMeshToNode { node = b_2_instance mesh = b_2 }\n"},
      {objectBlock("b") + objectBlock("b_transform"), {renamed + "b_transform -> b_transform_2"},
       "create SetNodeTransformations b_transform_2_transform {\n"},
      {objectBlock("Box", 2) + objectBlock("Box_position") + objectBlock("Box_position_mover"),
       {renamed + "Box_position -> Box_position_2", renamed + "Box_position_mover -> Box_position_mover_2"},
       "mesh = Box_position_mover_2 }"},
      // The renamed name must be free with all its own derived names.
      {objectBlock("a") + objectBlock("a_2_instance") + objectBlock("a"), {renamed + "a -> a_3"},
       "create Node a_3_instance\n"},
      {objectBlock("b") + objectBlock("b_instance") + objectBlock("b_instance_2"),
       {renamed + "b_instance -> b_instance_2", renamed + "b_instance_2 -> b_instance_2_2"}, "mesh = b_instance_2_2 }"},
      {objectBlock("Cam_transform") + cameraBlock("Cam"), {renamed + "Cam -> Cam_2"},
       "\tcamera = create Camera Cam_2\n"},
      {objectBlock("Lamp_transform") + lightBlock("Lamp", "Omni"), {renamed + "Lamp -> Lamp_2"},
       "\tomnilight = create Omnilight Lamp_2\n"},
      // Names no block writes clash with nothing.
      {objectBlock("Spot_transform") + lightBlock("Spot", "Target"), {}, "mesh = Spot_transform }"},
      {objectBlock("Box") + objectBlock("Box_position"), {}, "mesh = Box_position }"},
  };
  for (const Case& c : cases) {
    emptyLog();
    const std::string script = converted(kHeader + c.scene);
    // This holds for the whole script, whatever names were picked, so it also catches a clash that
    // the single expected text of the case would miss.
    EXPECT_EQ(repeatedScriptNames(script), std::vector<std::string>{}) << c.scene;
    EXPECT_TRUE(contains(script, c.part)) << c.scene;
    EXPECT_EQ(logLinesFrom(renamed), c.renames) << c.scene;
  }
}

TEST_F(Ase2scriptTest, SceneFileNameKeepsTheCommentsWhole) {
  // The script's heading is a block comment that ends at > and its last comment is a # line that
  // ends with the line. A file name holding either character would end the comment early and leave
  // the rest to be read as script, so each such character is written as an underscore: c, line
  // feed, d>>.ase gives c_d__.ase. The file itself keeps its name.
  struct Case {
    std::string file;
    std::string quoted;  // as the script names it: a line break, whatever its line end, is a line feed
    std::string written;
  } cases[] = {{"x>y.ase", "x>y.ase", "x_y.ase"}, {"a\nb.ase", "a\nb.ase", "a_b.ase"}, {"c\nd>>.ase", "c\r\nd>>.ase", "c_d__.ase"}};
  for (const Case& c : cases) {
    emptyLog();
    writeFile(c.file, kHeader + objectBlock("Box"));
    convert("ase_filename = \"" + c.quoted + "\"");
    const std::vector<std::string> script = readLines("scene.txt");
    // The checks below index from both ends of the script, so a shorter one has to stop the test
    // here. The closing comment is third from the end, before a blank line and the final wait.
    ASSERT_GE(script.size(), 3u);
    EXPECT_EQ(script[1], "\tGenerated script from the ASE file : " + c.written);
    EXPECT_EQ(script[script.size() - 3], "# end of conversion from " + c.written);
    EXPECT_TRUE(logHas("Ase2script: the scene file's name is written in the script's comments as : " + c.written));
    EXPECT_TRUE(logHas("# Model Info : Box")) << "the file read is the one named";
  }
}

TEST_F(Ase2scriptTest, SceneThatHoldsNothingIsLoggedAndWritten) {
  // An empty file, a header alone and a file of other text are not errors. The converter logs the
  // lack and still writes the frame of the script, with its root node.
  for (const std::string& scene : {std::string(), kHeader, kHeader + "create Node n\nwait 1\n"}) {
    emptyLog();
    const std::string script = converted(scene);
    EXPECT_TRUE(logHas("Ase2script: the scene holds no object, camera or light : scene.ase")) << scene;
    EXPECT_TRUE(contains(script, "create Node scene\n")) << scene;
  }
  emptyLog();
  // A light that is not written still counts as content of the scene, so the message must stay
  // away here.
  converted(kHeader + lightBlock("Spot", "Target"));
  EXPECT_FALSE(logHas("Ase2script: the scene holds no object, camera or light : scene.ase"));
}

TEST_F(Ase2scriptTest, NamesBecomeSingleTokens) {
  // Names are first cleaned character by character, then joined to the prefix, and only then
  // compared. "Box 1" turns into Box_1 and takes p_Box_1, so the object really named Box_1 ends as
  // p_Box_1_2. The object named scene meets the root node p_scene. The empty name becomes just p_,
  // the cleaned prefix.
  const std::string text = converted(kHeader +
                                     "*GEOMOBJECT {\n*NODE_NAME \"Box 1\"\n}\n"
                                     "*GEOMOBJECT {\n*NODE_NAME \"Box_1\"\n}\n"
                                     "*GEOMOBJECT {\n*NODE_NAME \"a{b}=c,d()[]:;\t\"\n}\n"
                                     "*GEOMOBJECT {\n*NODE_NAME \"Material #5 <x>\"\n}\n"
                                     "*GEOMOBJECT {\n*NODE_NAME \"\"\n}\n"
                                     "*GEOMOBJECT {\n*NODE_NAME \"scene\"\n}\n",
                                     "p;");
  (void)text;
  EXPECT_TRUE(logHas("Ase2script: name changed to a script token : p; -> p_"));
  EXPECT_TRUE(logHas("Ase2script: name changed to a script token : Box 1 -> Box_1"));
  EXPECT_TRUE(logHas("Ase2script: repeated name renamed : p_Box_1 -> p_Box_1_2"));
  EXPECT_TRUE(logHas("Ase2script: name changed to a script token : Material #5 <x> -> Material__5__x_"));
  EXPECT_TRUE(logHas("Ase2script: repeated name renamed : p_scene -> p_scene_2"));
  EXPECT_TRUE(logHas("Ase2script: name changed to a script token : a{b}=c,d()[]:;\t -> a_b__c_d_______"));
  const std::string script = readFile("scene.txt");
  // In the name with many brackets, the seven characters after d each become one underscore; the
  // eighth belongs to the ending _instance.
  for (const char* name : {"p_Box_1_instance", "p_Box_1_2_instance", "p_Material__5__x__instance", "p__instance", "p_a_b__c_d________instance",
                           "p_scene_2_instance"})
    EXPECT_TRUE(contains(script, std::string("create Node ") + name + "\n")) << name;
}

TEST_F(Ase2scriptTest, MissingSceneLeavesTheOutputUntouched) {
  writeFile("scene.txt", "old");
  // The old text must survive, so the output may not be emptied before the scene has been opened.
  EXPECT_EQ(errorOf([&] { convert("ase_filename = \"none.ase\""); }), "Could not open file none.ase on disk");
  EXPECT_EQ(readFile("scene.txt"), "old");
}

TEST_F(Ase2scriptTest, ReaderErrorLeavesTheOutputAsItWas) {
  writeFile("scene.ase", kHeader + "*GEOMOBJECT {\n*TM_POS\n");
  const std::string message = "line 3 of scene.ase: expected token is '*NODE_NAME' the token was '*TM_POS'";
  EXPECT_EQ(errorOf([&] { convert(""); }), message);
  // Checked both without and with an earlier output: a scene that fails halfway may neither create
  // the file nor change the one that is there.
  EXPECT_FALSE(std::filesystem::exists("scene.txt"));
  writeFile("scene.txt", "old");
  EXPECT_EQ(errorOf([&] { convert(""); }), message);
  EXPECT_EQ(readFile("scene.txt"), "old");
}

TEST_F(Ase2scriptTest, RefusedOutputsLeaveFilesUnchanged) {
  writeFile("scene.ase", kScene);
  std::filesystem::create_directory("sub");
  writeFile("sub/scene.txt", "kept");
  // A hard link is the same file under a second name, so the refusal cannot rest on comparing
  // paths; writing to hard.ase would destroy the scene.
  std::filesystem::create_hard_link("scene.ase", "hard.ase");
  std::string dots;  // too long for the system's path calls, not for the folder walk
  // Gives 4200 characters, more than the 4096 that Linux takes for a path, while the path still
  // leads to scene.ase.
  for (int i = 0; i < 2100; ++i) dots += "./";
  struct Refused {
    std::string setting;
    std::string message;
  };
  // The second case starts inside the demo folder, but its two steps up lead out of it again. The
  // last one stays inside and names a folder that does not exist, so it fails only when the file
  // is created.
  const Refused cases[] = {
      {"out_filename = \"/tmp/scene.txt\"",
       "Ase2script::execute: file name outside the demo folder : /tmp/scene.txt"},
      {"out_filename = \"sub/../../scene.txt\"",
       "Ase2script::execute: file name outside the demo folder : sub/../../scene.txt"},
      {"out_filename = \"logfile.txt\"", "Ase2script::execute: will not overwrite the log : logfile.txt"},
      {"out_filename = \"./logfile.txt\"", "Ase2script::execute: will not overwrite the log : ./logfile.txt"},
      {"out_filename = \"scene.ase\"", "Ase2script::execute: will not overwrite the scene it reads : scene.ase"},
      {"out_filename = \"./scene.ase\"", "Ase2script::execute: will not overwrite the scene it reads : ./scene.ase"},
      {"out_filename = \"hard.ase\"", "Ase2script::execute: will not overwrite the scene it reads : hard.ase"},
      {"out_filename = \"" + dots + "scene.ase\"",
       "Ase2script::execute: will not overwrite the scene it reads : " + dots + "scene.ase"},
      {"out_filename = \"missing/scene.txt\"", "Ase2script::execute: could not create file : missing/scene.txt"},
  };
  const std::string log = readFile("logfile.txt");
  for (const Refused& c : cases) {
    EXPECT_EQ(errorOf([&] { convert(c.setting); }), c.message) << c.setting.substr(0, 60);
    EXPECT_EQ(readFile("scene.ase"), kScene);
    EXPECT_EQ(readFile("sub/scene.txt"), "kept");
  }
  // Only the beginning is compared, because the log may grow while the refused runs are made; what
  // it held before them has to be still there.
  EXPECT_EQ(readFile("logfile.txt").compare(0, log.size(), log), 0);
}

TEST_F(Ase2scriptTest, ManualEntry) {
  std::ostringstream manual;
  documentEffect<Ase2script>(manual);
  // The defaults listed here are the file names that converted() relies on.
  EXPECT_EQ(manual.str(),
            "Effect: utility: write a script coresponding to the content of a ASE file\n"
            "  parameters :\n\n"
            "  - ase_filename : string\n"
            "    default string = scene.ase\n\n"
            "  - objects_prefix : string\n"
            "    default string = \n\n"
            "  - out_filename : string\n"
            "    default string = scene.txt\n\n");
}
}  // namespace

// The fixture and helpers above remain visible after their unnamed namespace is closed, so this
// test can use them from outside it.
TEST_F(Ase2scriptTest, APlayBlockPastTheInterpretersEntriesIsLogged) {
  // The play block holds one line per object and camera and one for the
  // player; the interpreter keeps at most 128 play entries live.
  const std::string camera = "*CAMERAOBJECT {\n\t*NODE_NAME \"Cam\"\n}\n";
  // The limit is met exactly twice without a message: 127 objects and the player make 128 lines,
  // as do 126 objects, a camera and the player. One more of either kind gives 129. 128 objects are
  // also the most the scene reader takes, so the last case adds the camera to reach 130.
  struct Case {
    int objects;
    bool withCamera;
    int lines;  // 0: nothing logged
  } cases[] = {{127, false, 0}, {126, true, 0}, {127, true, 129}, {128, false, 129}, {128, true, 130}};
  for (const Case& c : cases) {
    std::string scene = kHeader;
    // Numbered names keep the converter from renaming the objects.
    for (int i = 0; i < c.objects; ++i) scene += "*GEOMOBJECT {\n\t*NODE_NAME \"o" + std::to_string(i) + "\"\n}\n";
    if (c.withCamera) scene += camera;
    emptyLog();
    converted(scene);
    std::vector<std::string> logged;
    // Searches the whole line, so the message is found even if its beginning changes, and the
    // comparison then fails on the wording. Comparing lists also requires that it is logged once.
    for (const std::string& line : logLines())
      if (line.find("the play block") != std::string::npos) logged.push_back(line);
    const std::string line = "Ase2script::execute: the play block of scene.txt has " + std::to_string(c.lines) +
                             " play lines, more than the 128 live play entries a script may hold";
    EXPECT_EQ(logged, c.lines ? std::vector<std::string>{line} : std::vector<std::string>{}) << c.objects;
  }
}
