// The scene object types in the registry, the manual and whole runs.
#include <sstream>
#include <string>

#include "core/ReferenceManual.h"
#include "engine3d/effects/SceneObjectTypes.h"
#include "engine3d/objects/Light.h"
#include "engine3d/objects/Material.h"
#include "engine3d/scene/Camera.h"
#include "support/ScriptFixture.h"

namespace {
// Adds nothing to the script fixture; it exists so that these tests run under a suite name of
// their own.
class SceneObjectTypesTest : public ScriptFixture {};

// The manual shows this one sentence for each of the five plain object types, in place of a
// parameter list.
const std::string kUninitialized = "a non initialized object: apply some Modifiers to fill the data structure";
// One parameter as the manual prints it. No newline is added at the end, so the text passed in
// must bring its own, as "boolean value\n    default boolean = false\n" does.
std::string param(const std::string& name, const std::string& text) { return "\n  - " + name + " : " + text; }
// The blank lines at both ends are part of the match. They tie the keyword to the start of a line
// and make the entry stop after the last listed parameter, so an additional one at the end would
// be noticed although the manual is searched by substring.
std::string effectEntry(const std::string& keyword, const std::string& line, const std::string& parameters) {
  return "\n\n" + keyword + " -> Effect: " + line + "\n  parameters :\n" + parameters + "\n\n\n";
}
}  // namespace

TEST_F(SceneObjectTypesTest, ObjectsAreCreatedEmptyWithTheirTypeNames) {
  // Each name serves twice, as the keyword that creates the object and as the typeName expected
  // back, so the two cannot drift apart unnoticed.
  for (const char* type : {"Material", "Camera", "Directlight", "Omnilight", "Spotlight"}) {
    create(std::string(type) + " object_" + type);
    EXPECT_EQ(repository().find(std::string("object_") + type)->typeName(), type);
  }
  // A new object already carries usable defaults before an effect has filled it. The camera's
  // (0,0,256) is also the default position that SetCameraTransformations documents, so changing
  // one calls for a look at the other.
  EXPECT_EQ(repository().aquire<Material>("object_Material").render, 32);
  EXPECT_EQ(repository().aquire<Camera>("object_Camera").position, Vector3(0, 0, 256));
  EXPECT_EQ(repository().aquire<Spotlight>("object_Spotlight").cone, 1.5f);
  EXPECT_EQ(repository().aquire<Omnilight>("object_Omnilight").position, Vector3(0, 0, 0));
  EXPECT_EQ(repository().aquire<Directlight>("object_Directlight").direction, Vector3(0, 0, 1));
  // The script number is part of the expected text: the loop's five creates come first and this
  // script is the sixth, hence s6.txt. Another create above would shift it.
  EXPECT_EQ(errorOf([&] { repository().modify(script("object_Camera { }")); }),
            "line 1 of s6.txt: call of modify not alowed on this Resource");
}

// Five objects and four effects make the nine. The whole repository is printed and each entry is
// searched for, so other registered types and the order of entries do not matter.
TEST_F(SceneObjectTypesTest, TheManualListsTheNineTypes) {
  std::ostringstream out;
  printRepository(out, repository());
  const std::string manual = out.str();
  // These shared texts end in a newline because param adds none.
  const std::string layer32 = "symbol of a Layer32bpp Resource\n    default symbol = default_layer_symbol\n";
  const std::string layer8 = "symbol of a Layer8bpp Resource\n    default symbol = default_layer_symbol\n";
  const std::string material =
      param("material", "symbol to the affected Material\n    default symbol = default_symbol\n");
  const std::string camera = param("camera", "symbol of a Camera Resource\n    default symbol = default_symbol\n");
  // Builds frame1 to frame8 in one piece. In name order the block falls between actual_frame and
  // material, which is where the AnimateTexture32bpp entry inserts it.
  std::string frames;
  for (int k = 1; k <= 8; ++k) frames += param("frame" + std::to_string(k), layer32);
  // The blank line before the name keeps Camera from matching inside a longer keyword such as
  // VertigoCamera.
  for (const char* object : {"Material", "Camera", "Directlight", "Omnilight", "Spotlight"})
    EXPECT_NE(manual.find("\n\n" + std::string(object) + " -> " + kUninitialized + "\n\n"), std::string::npos)
        << object;
  // Parameters must stand in name order, since each entry is searched for as one unbroken string.
  // On failure the expected entry is printed, which tells which of the four is missing.
  for (const std::string& expected : {
           effectEntry(
               "SetMaterial", "set a material with the given parameters",
               param("back32bpp", layer32) + param("back8bpp", layer8) +
                   param("doubleface", "boolean value\n    default boolean = false\n") + param("lightmap8bpp", layer8) +
                   param("lut32bpp", layer32) + param("lut8bpp", layer8) + param("map32bpp", layer32) +
                   param("map8bpp", layer8) + material +
                   param("render", "Mover<int> or constant value\n    default value = 32, range = [-9999,9999]\n") +
                   param("solid", "boolean value\n    default boolean = true\n") +
                   param("style", "string\n    default string = flatColor32bpp\n")),
           effectEntry(
               "AnimateTexture32bpp", "set the actual map32bpp or back32bpp of a material",
               param("actual_frame", "Mover<int> or constant value\n    default value = 1, range = [-9999,9999]\n") +
                   frames + material + param("nbr_frames", "number of frames\n    default value = 1, range = [1,8]\n")),
           effectEntry(
               "SetCameraTransformations", "set the position,lookat,roll,fov of a Camera",
               camera + param("fov", "in degree i.e. [35,90]\n    default value = 60, range = [12,120]\n") +
                   param("lookat",
                         "Mover<Vector3> or constant value\n    default value = (0,0,0), range = "
                         "[(-9999,-9999,-9999),(9999,9999,9999)]\n") +
                   param("position",
                         "Mover<Vector3> or constant value\n    default value = (0,0,256), range = "
                         "[(-9999,-9999,-9999),(9999,9999,9999)]\n") +
                   param("roll", "Mover<float> or constant value\n    default value = 0, range = [-9999,9999]\n")),
           effectEntry(
               "VertigoCamera",
               "modify the position and FOV of a camera (the shot of a music video where the singer keeps "
               "one size while the room behind stretches away)",
               camera +
                   param("focus", "Mover<float> or constant value\n    default value = 128, range = [-9999,9999]\n") +
                   param("intensity", "Mover<float> or constant value\n    default value = 0, range = [-9999,9999]\n")),
       })
    EXPECT_NE(manual.find(expected), std::string::npos) << expected;
}

// Covers the full life of the objects, including how a layer is released. The two effects that
// name tex are destroyed first, as their parameters refer to it. The material still holds tex as
// its map, so a last SetMaterial gives it the flatPattern32bpp style with pattern and no map32bpp;
// after that, destroying tex succeeds. Dropping one of these steps would leave a reference and end
// the run with an error.
TEST(SceneObjectRun, AScriptCreatesAndFillsTheObjects) {
  ScopedDemoDir dir;
  RunResult run = runScript(dir,
                            "create Material mat\n"
                            "create Layer32bpp tex = size 256 256\n"
                            "create Layer32bpp pattern = size 64 40\n"
                            "create SetMaterial setmat { material = mat style = \"texture32bpp\" map32bpp = tex }\n"
                            "create AnimateTexture32bpp anim { material = mat nbr_frames = const 2 frame1 = tex "
                            "frame2 = tex }\n"
                            "create Camera cam\n"
                            "create SetCameraTransformations setcam { camera = cam fov = const 90 }\n"
                            "create VertigoCamera vertigo { camera = cam intensity = const 1 }\n"
                            "create Directlight sun\n"
                            "create Omnilight bulb\n"
                            "create Spotlight spot\n"
                            "play setmat 0 1 0 1 0\n"
                            "play anim 0 1 0 1 1\n"
                            "play setcam 0 1 0 1 0\n"
                            "play vertigo 0 1 0 1 1\n"
                            "wait 0.1\n"
                            "destroy anim\n"
                            "destroy setmat\n"
                            "execute SetMaterial { material = mat style = \"flatPattern32bpp\" back32bpp = pattern }\n"
                            "destroy tex\n"
                            "end\n");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  // Order matters here: tex has to be gone before the demo reports its end, which shows that the
  // destroy was carried out and the script went on to its last line.
  EXPECT_TRUE(logHasInOrder({"destroy resource: tex", "message : end of demo"}));
}

// The style is an ordinary string to the script parser, so a bad keyword comes to light when
// SetMaterial is executed. The run then stops with status 1 and the offending word in the log.
TEST(SceneObjectRun, AWrongStyleKeywordEndsTheRun) {
  ScopedDemoDir dir;
  RunResult run = runScript(dir,
                            "create Material mat\n"
                            "execute SetMaterial { material = mat style = \"shiny\" }\n"
                            "end\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(logHasException("wrong Material::style keyword : shiny"));
}

// The counterpart of the successful run above: SetMaterial was executed without a name and is not
// destroyed by the script, yet the material it filled goes on counting as a user of tex. The
// destroy is therefore refused.
TEST(SceneObjectRun, DestroyingALayerAMaterialHoldsEndsTheRun) {
  ScopedDemoDir dir;
  RunResult run = runScript(dir,
                            "create Material mat\n"
                            "create Layer32bpp tex = size 256 256\n"
                            "execute SetMaterial { material = mat style = \"texture32bpp\" map32bpp = tex }\n"
                            "destroy tex\n"
                            "end\n");
  EXPECT_EQ(run.exitStatus, 1);
  // The log is checked as well as the status, because a status of 1 alone would not tell this
  // refusal from another error, such as a mistake in the script.
  EXPECT_TRUE(logHasException(
      "Repository::destroy: can not destroy tex: at least one Parameter currently reference this symbol"));
}
