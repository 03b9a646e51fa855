/*
 * Runs SetCameraTransformations and VertigoCamera from script text and compares the camera's
 * fields with worked values. SetUp creates one camera, cam, and the tests reach it through the
 * repository. Each run() creates a new effect, executes it once at time 0 and returns the error
 * text, "(no error)" on success. Runs within a test act on the same camera, and VertigoCamera
 * starts from the values it finds there, so the order of runs matters unless the camera is reset.
 */
#include <string>

#include "engine3d/effects/CameraModifiers.h"
#include "support/ScriptFixture.h"

namespace {
class CameraModifiersTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    create("Camera cam");
  }
  static Camera& camera() { return repository().aquire<Camera>("cam"); }
  std::string run(const std::string& type, const std::string& settings) {
    // The counter gives each effect its own name, e1, e2 and so on. Only execute() runs inside
    // errorOf, so a failure in create() is not returned as text.
    const std::string name = "e" + std::to_string(++effects_);
    create(type + " " + name + " { " + settings + " }");
    return errorOf([&] { repository().aquire<Modifier>(name).execute(0.0f); });
  }
  int effects_ = 0;
};
}  // namespace

TEST_F(CameraModifiersTest, TransformationsDefaultToTheNewCamera) {
  camera().position = {1, 2, 3};
  camera().lookat = {4, 5, 6};
  camera().fov = 0.1f;
  camera().roll = 0.2f;
  ASSERT_EQ(run("SetCameraTransformations", "camera = cam"), "(no error)");
  EXPECT_EQ(camera().position, Vector3(0, 0, 256));
  EXPECT_EQ(camera().lookat, Vector3(0, 0, 0));
  EXPECT_EQ(camera().fov, 1.0471976f);
  EXPECT_EQ(camera().roll, 0.0f);
}

TEST_F(CameraModifiersTest, AnglesAreDegreesAndTheFovIsLimited) {
  struct Case {
    const char* settings;
    float fov, roll;
  };
  // Angles go in as degrees and are stored as radians. The fov is held to 12..120 degrees: 150 is
  // stored as 2.094 (120) and 5 as 0.209 (12). Roll has no such limit here, and a fov left out
  // becomes 60 degrees.
  const Case cases[] = {
      {"fov = const 150", 2.0943952f, 0.0f},          {"fov = const 12", 0.20943952f, 0.0f},
      {"fov = const 5", 0.20943952f, 0.0f},           {"fov = const 90 roll = const 90", 1.5707964f, 1.5707964f},
      {"roll = const -180", 1.0471976f, -3.1415927f},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run("SetCameraTransformations", std::string("camera = cam ") + c.settings), "(no error)");
    EXPECT_EQ(camera().fov, c.fov) << c.settings;
    EXPECT_EQ(camera().roll, c.roll) << c.settings;
  }
  ASSERT_EQ(run("SetCameraTransformations", "camera = cam position = const (1,2,3) lookat = const (-4,5,-6)"),
            "(no error)");
  EXPECT_EQ(camera().position, Vector3(1, 2, 3));
  EXPECT_EQ(camera().lookat, Vector3(-4, 5, -6));
}

TEST_F(CameraModifiersTest, VertigoMovesAlongTheLineOfSightAndNarrowsTheFov) {
  // The position moves 64 towards lookat, 256 - 64 = 192, and the fov becomes 2 atan(128 tan(pi /
  // 6) / (128 + 64)), about 0.7348.
  ASSERT_EQ(run("VertigoCamera", "camera = cam focus = const 128 intensity = const 64"), "(no error)");
  EXPECT_EQ(camera().position, Vector3(0, 0, 192));
  EXPECT_EQ(camera().fov, 0.73484385f);
  EXPECT_EQ(camera().lookat, Vector3(0, 0, 0));
  // It starts again from the camera's values: a second run moves on.
  ASSERT_EQ(run("VertigoCamera", "camera = cam focus = const 128 intensity = const 64"), "(no error)");
  EXPECT_EQ(camera().position, Vector3(0, 0, 128));
}

TEST_F(CameraModifiersTest, VertigoCases) {
  struct Case {
    const char* settings;
    Vector3 position;
    float fov;
  };
  const Case cases[] = {
      {"intensity = const 0", {0, 0, 256}, 1.0471976f},
      {"intensity = const -128", {0, 0, 384}, 3.1415927f},  // focus + intensity = 0: fov pi
      {"intensity = const -64", {0, 0, 320}, 1.7141439f},   // backs away, widens: 2 atan(128 tan(pi / 6) / 64)
  };
  for (const Case& c : cases) {
    // Without this reset each case would start from the position and fov left by the case before.
    camera() = Camera{};
    ASSERT_EQ(run("VertigoCamera", std::string("camera = cam ") + c.settings), "(no error)");
    EXPECT_EQ(camera().position, c.position) << c.settings;
    EXPECT_NEAR(camera().fov, c.fov, 1e-6f) << c.settings;
  }
}

TEST_F(CameraModifiersTest, VertigoLeavesACameraWithoutALineOfSight) {
  // The first pair has no direction at all. The second lies 6e38 apart, more than a float can
  // hold, so the difference overflows to infinity.
  const Vector3 pairs[][2] = {{{5, 5, 5}, {5, 5, 5}}, {{0, 0, 3e38f}, {0, 0, -3e38f}}};
  for (const auto& pair : pairs) {
    camera().position = pair[0];
    camera().lookat = pair[1];
    camera().fov = 1.0f;
    ASSERT_EQ(run("VertigoCamera", "camera = cam intensity = const 10"), "(no error)");
    EXPECT_EQ(camera().position, pair[0]);
    EXPECT_EQ(camera().fov, 1.0f);
  }
}

TEST_F(CameraModifiersTest, FailedFetchesChangeNothing) {
  create("Material notacamera");
  EXPECT_EQ(run("SetCameraTransformations", "camera = nothing"), "Repository::aquire: resource not found : nothing");
  EXPECT_EQ(run("VertigoCamera", "camera = notacamera"),
            "Repository::aquire: type missmatch: notacamera is of type Material, expected type was Camera");
  // The position is valid but the fov mover is missing: the camera must stay at 256, so every
  // fetch has to come before the first write.
  EXPECT_EQ(run("SetCameraTransformations", "camera = cam position = const (1,1,1) fov = nomover"),
            "Repository::aquire: resource not found : nomover");
  EXPECT_EQ(camera().position, Vector3(0, 0, 256));
}
