// The two scene players run through scripts, in process, on meshes made by
// the test builder and inserted into the Repository. The default camera
// stands at (0, 0, 256) looking at the origin with a 60 degree field of
// view: k = 1.7320508, and on a 320 x 200 screen (aspect 1.6 folded into y)
// a point (x, y) at distance z lands at sx = 160 + 160 k x / z,
// Y = 100 + 160 k y / z (world +y is drawn downward by that camera's up rule).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/CommandInterpreter.h"
#include "core/Modifier.h"
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/objects/Material.h"
#include "engine3d/objects/Mesh.h"
#include "engine3d/raster/PolygonBuffers.h"
#include "engine3d/scene/Camera.h"
#include "engine3d/scene/FustrumPool.h"
#include "engine3d/scene/Node.h"
#include "engine3d/scene/ScenePlayerTypes.h"
#include "engine3d/scene/SceneRenderer.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"
#include "layers/surfaces/Zbuffer.h"
#include "support/HeapAllocationCount.h"
#include "support/MeshBuilder.h"
#include "support/ScenePools.h"
#include "support/ScriptFixture.h"

namespace {
// Moves the camera named "camera" to `position` when executed: stands for
// the camera modifiers of a demo.
class MoveCamera final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "moves the camera";
  MoveCamera() : position_(declare("position", std::make_unique<MoverParameter<Vector3>>(0.0f, 0.0f, 256.0f))) {}
  void execute(float time) override { repository().aquire<Camera>("camera").position = position_.get(time); }

 private:
  MoverParameter<Vector3>& position_;
};

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint32_t kBackground = 0x00A0A0A0;
constexpr uint32_t kLeft = 0x00000011;
constexpr uint32_t kRight = 0x00002200;

class ScenePlayer : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    layers_ = std::make_unique<ScopedLayerManager>(8, 4, kWidth * kHeight);
    pools_ = std::make_unique<ScopedScenePools>(256, 1024, 256);
    repository().registerResource("MoveCamera", std::make_unique<TableAllocator>(effectType<MoveCamera>("MoveCamera")));
    // Columns 0..126 of the map hold kLeft, 127..255 kRight.
    for (int row = 0; row < 256; ++row)
      for (int column = 0; column < 256; ++column) map_[row * 256 + column] = column < 127 ? kLeft : kRight;
    insertLayer("screen", screen_.data(), kWidth, kHeight);
    insertLayer("texture", map_.data(), 256, 256);
    insertLayer("glow", glow_.data(), 4, 4);
    repository().insert(std::make_unique<ResourceObject<Window>>(0, kHeight, 0, kWidth),
                        "screen_window");
    repository().insert(std::make_unique<ResourceObject<Camera>>(), "camera");
    repository().insert(std::make_unique<ResourceObject<Material>>(), "textured");
    material_ = &repository().aquire<Material>("textured");
  }
  void TearDown() override {
    ScriptFixture::TearDown();
    layers_.reset();
    pools_.reset();
  }

  static void insertLayer(const std::string& name, uint32_t* pixels, int width, int height) {
    repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(pixels, width, height)),
                        name);
  }
  // The texture32bpp Material over the split map.
  Material& texturedMaterial() {
    material_->style = MaterialStyle::texture32bpp;
    material_->render = 32;
    material_->map.hold<Layer32bpp>("texture");
    return *material_;
  }
  // The builder's polygons run counter-clockwise seen from outside, with
  // outward normals; the engine submits a polygon when the camera lies on
  // the side its normal points away from (the sign test of the node walk),
  // so each polygon is flipped to be seen from outside.
  void insertMesh(const std::string& name, std::unique_ptr<Mesh> mesh) {
    for (int k = 0; k < mesh->nbrPolys; ++k) Mesh::flipPolygon(mesh->polys[k]);
    repository().insert(std::make_unique<ResourceOwner<Mesh>>(std::move(mesh)), name);
  }
  // Lines of "create ..." and "execute ..." commands.
  void run(const std::string& text) {
    const std::string failure = errorOf([&] { runLines(text); });
    ASSERT_EQ(failure, "(no error)");
  }
  void runLines(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      if (line.rfind("create ", 0) == 0)
        repository().create(script(line.substr(7)));
      else if (line.rfind("execute ", 0) == 0)
        repository().execute(script(line.substr(8)), 0.0f);
      else if (!line.empty())
        FAIL() << "unexpected " << line;
    }
  }
  void play(const std::string& name, float time = 0.0f) {
    const std::string failure = errorOf([&] { repository().aquire<Modifier>(name).execute(time); });
    ASSERT_EQ(failure, "(no error)");
  }

  uint32_t at(int x, int y) const { return screen_[static_cast<size_t>(y) * kWidth + x]; }
  // The cube of half size 64 seen from the default camera: its front face,
  // at distance 192, spans sx 67.62 to 252.38 and Y 7.62 to 192.38, so it
  // covers columns 68..251 and rows 8..191. The map's u runs 0..256 across
  // it and is sampled at each column itself: texel 127 is first reached at
  // column 160 (u = 128; column 159 has 126.6).
  void expectCubeFront() const {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool covered = x >= 68 && x < 252 && y >= 8 && y < 192;
        ASSERT_EQ(at(x, y), covered ? (x < 160 ? kLeft : kRight) : kBackground) << "pixel " << x << ", " << y;
      }
  }

  std::vector<uint32_t> screen_ = std::vector<uint32_t>(kWidth * kHeight, kBackground);
  std::vector<uint32_t> map_ = std::vector<uint32_t>(256 * 256);
  std::vector<uint32_t> glow_ = std::vector<uint32_t>(16, 0x00FFFFFF);
  Material* material_ = nullptr;
  std::unique_ptr<ScopedLayerManager> layers_;
  std::unique_ptr<ScopedScenePools> pools_;
};
}  // namespace

TEST_F(ScenePlayer, TexturedCubeBeforeTheDefaultCamera) {
  insertMesh("cube", makeCubeMesh(64.0f, {&texturedMaterial(), 0}));
  run("create Node root\n"
      "execute LinkMeshToNode { node = root mesh = cube }\n"
      "create Zbuffer zbuffer = 320 200\n"
      "create ScenePlayerPainter32bpp painter { }\n"
      "create ScenePlayerZbuffer32bpp zbuffered { }\n");
  play("painter");
  expectCubeFront();
  std::fill(screen_.begin(), screen_.end(), kBackground);
  run("execute UpdateZbuffer { }");
  play("zbuffered");
  expectCubeFront();
}

namespace {
// A flat Material (the defaults: flatColor32bpp, render 32) named "flat".
void insertFlatMaterial() { repository().insert(std::make_unique<ResourceObject<Material>>(), "flat"); }
}  // namespace

TEST_F(ScenePlayer, ANearCubeHidesAFarOneWhateverTheirOrder) {
  insertFlatMaterial();
  Material& flat = repository().aquire<Material>("flat");
  // The near cube (half 32 at z = 64) shows its front face at distance 160,
  // sx 104.57..215.43 (columns 105..214); the far one (half 96 at z = -128)
  // at 288, sx 67.62..252.38 (columns 68..251), around it.
  insertMesh("nearCube", makeCubeMesh(32.0f, {&flat, 0x0000FF00}));
  insertMesh("farCube", makeCubeMesh(96.0f, {&flat, 0x00FF0000}));
  run("create Node root\n"
      "create Zbuffer zbuffer = 320 200\n"
      "create ScenePlayerPainter32bpp painter { }\n"
      "create ScenePlayerZbuffer32bpp zbuffered { }\n");
  for (bool nearFirst : {true, false}) {
    SCOPED_TRACE(nearFirst ? "near cube linked first" : "far cube linked first");
    const std::string suffix = nearFirst ? "1" : "2";
    run("create Node near" + suffix + "\ncreate Node far" + suffix + "\n" +
        "execute LinkMeshToNode { node = near" + suffix + " mesh = nearCube }\n" +
        "execute LinkMeshToNode { node = far" + suffix + " mesh = farCube }\n" +
        "execute SetNodeTransformations { node = near" + suffix + " position = const ( 0 , 0 , 64 ) }\n" +
        "execute SetNodeTransformations { node = far" + suffix + " position = const ( 0 , 0 , -128 ) }\n");
    // Children are visited in list order, the last linked first.
    const std::string first = nearFirst ? "far" : "near";
    const std::string second = nearFirst ? "near" : "far";
    run("execute LinkNodeToNode { parent = root node = " + first + suffix + " }\n" +
        "execute LinkNodeToNode { parent = root node = " + second + suffix + " }\n");
    for (const char* player : {"painter", "zbuffered"}) {
      SCOPED_TRACE(player);
      std::fill(screen_.begin(), screen_.end(), kBackground);
      run("execute UpdateZbuffer { }");
      play(player);
      EXPECT_EQ(at(160, 100), 0x0000FF00u);
      EXPECT_EQ(at(105, 100), 0x0000FF00u);
      EXPECT_EQ(at(214, 100), 0x0000FF00u);
      EXPECT_EQ(at(104, 100), 0x00FF0000u);
      EXPECT_EQ(at(215, 100), 0x00FF0000u);
      EXPECT_EQ(at(68, 100), 0x00FF0000u);
      EXPECT_EQ(at(67, 100), kBackground);
    }
    run("execute UnlinkNode { node = near" + suffix + " }\nexecute UnlinkNode { node = far" + suffix + " }\n");
  }
}

TEST_F(ScenePlayer, OrthographicDrawsWithoutPerspective) {
  // The view still folds k into x and k x 1.6 into y: the front face x, y =
  // +-64 lands at sx = 160 +- 0.5 k 64 = 104.57..215.43 and Y = 100 -+ 0.3125
  // x 1.6 k 64 = 44.57..155.43 wherever the cube stands: columns 105..214,
  // rows 45..154.
  insertFlatMaterial();
  insertMesh("cube", makeCubeMesh(64.0f, {&repository().aquire<Material>("flat"), 0x00123456}));
  run("create Node root\n"
      "execute LinkMeshToNode { node = root mesh = cube }\n"
      "create ScenePlayerPainter32bpp painter { orthographic = true }\n");
  for (const char* z : {"0", "-300"}) {
    SCOPED_TRACE(z);
    std::fill(screen_.begin(), screen_.end(), kBackground);
    run(std::string("execute SetNodeTransformations { node = root position = const ( 0 , 0 , ") + z + " ) }");
    play("painter");
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool covered = x >= 105 && x < 215 && y >= 45 && y < 155;
        ASSERT_EQ(at(x, y), covered ? 0x00123456u : kBackground) << "pixel " << x << ", " << y;
      }
  }
}

TEST_F(ScenePlayer, EdgesShadeThroughTheRamp) {
  // color_back black and color_front white: entry k is trunc(k x 7.96875)
  // in each channel, entry 31 247 and not 255; every edge pixel is one of them.
  std::fill(screen_.begin(), screen_.end(), 0u);
  insertFlatMaterial();
  insertMesh("cube", makeCubeMesh(64.0f, {&repository().aquire<Material>("flat"), 0x00123456}));
  run("create Node root\n"
      "execute LinkMeshToNode { node = root mesh = cube }\n"
      "execute SetNodeDrawmode { node = root draw_polys = false draw_edges = true }\n"
      "create ScenePlayerPainter32bpp painter { render = const 32 color_back = const ( 0 , 0 , 0 ) "
      "color_front = const ( 255 , 255 , 255 ) }\n");
  play("painter");
  std::vector<uint32_t> shades;
  for (int k = 0; k < 32; ++k) {
    const uint32_t grey = static_cast<uint32_t>(k * 7.96875);
    shades.push_back(grey * 0x010101u);
  }
  int drawn = 0;
  for (uint32_t pixel : screen_) {
    ASSERT_NE(std::find(shades.begin(), shades.end(), pixel), shades.end()) << std::hex << pixel;
    drawn += pixel != 0;
  }
  EXPECT_GT(drawn, 4 * 184);  // at least the front face's outline
  const Color32* ramp = scenePlayerRampForTests(false);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(ramp[k].packed(), shades[k]) << k;
  EXPECT_EQ(ramp[31].packed(), 0x00F7F7F7u);
  // Each type keeps its own ramp: the Z-buffer type's is untouched.
  EXPECT_EQ(scenePlayerRampForTests(true)[31].packed(), 0u);
}

TEST_F(ScenePlayer, RenderZeroKeepsThePixelsUnderEdgesAndVertexSprites) {
  insertFlatMaterial();
  insertMesh("cube", makeCubeMesh(64.0f, {&repository().aquire<Material>("flat"), 0x00123456}));
  run("create Node root\n"
      "execute LinkMeshToNode { node = root mesh = cube }\n"
      "execute SetNodeDrawmode { node = root draw_polys = false draw_edges = true draw_verts = true }\n"
      "create ScenePlayerPainter32bpp keep { render = const 0 }\n"
      "create ScenePlayerPainter32bpp copy { render = const 32 }\n");
  play("keep");
  for (uint32_t pixel : screen_) ASSERT_EQ(pixel, kBackground);
  play("copy");
  EXPECT_NE(std::count(screen_.begin(), screen_.end(), kBackground), kWidth * kHeight);
}

TEST_F(ScenePlayer, TheZbufferTypeDrawsVertexSpritesWithoutWritingDepth) {
  // The sprite at the front face's corner (64, 64, 64), distance 192, reaches
  // 160 x 4 / 192 = 3.3 columns and 100 x 4 / 192 = 2.1 rows around sx
  // 252.38, Y 192.38: pixel (253, 192) lies on it and outside the cube.
  insertFlatMaterial();
  insertMesh("cube", makeCubeMesh(64.0f, {&repository().aquire<Material>("flat"), 0x00123456}));
  run("create Node root\n"
      "execute LinkMeshToNode { node = root mesh = cube }\n"
      "execute SetNodeDrawmode { node = root draw_verts = true }\n"
      "create Zbuffer zbuffer = 320 200\n"
      "create ScenePlayerZbuffer32bpp zbuffered { render = const 32 }\n"
      "execute UpdateZbuffer { }\n");
  play("zbuffered");
  const Zbuffer& zbuffer = repository().aquire<Zbuffer>("zbuffer");
  const uint32_t* depth = zbuffer.depth.pixels;
  EXPECT_EQ(at(253, 192), 0x00FFFFFFu);
  EXPECT_EQ(depth[192 * kWidth + 253], 0u);
  // The cube's face wrote its depth (tag 1, 2^24 / 192 rounded).
  EXPECT_EQ(at(160, 100), 0x00123456u);
  EXPECT_EQ(depth[100 * kWidth + 160], 0x01000000u | 87381u);
}

TEST_F(ScenePlayer, ASmallDepthLayerIsRefusedBeforeDrawing) {
  insertFlatMaterial();
  insertMesh("cube", makeCubeMesh(64.0f, {&repository().aquire<Material>("flat"), 0x00123456}));
  run("create Node root\n"
      "execute LinkMeshToNode { node = root mesh = cube }\n"
      "create Zbuffer small = 320 199\n"
      "create Zbuffer large = 320 201\n"
      "create ScenePlayerZbuffer32bpp refused { zbuffer = small }\n"
      "create ScenePlayerZbuffer32bpp drawn { zbuffer = large }\n");
  EXPECT_EQ(errorOf([&] { repository().aquire<Modifier>("refused").execute(0.0f); }),
            "wrong Layer dimensions when aquiring small");
  for (uint32_t pixel : screen_) ASSERT_EQ(pixel, kBackground);
  play("drawn");
  EXPECT_EQ(at(160, 100), 0x00123456u);
}

TEST_F(ScenePlayer, MissingResourcesAreTheRepositoryErrors) {
  run("create Node root\n"
      "create ScenePlayerPainter32bpp noCamera { camera = elsewhere }\n"
      "create ScenePlayerPainter32bpp notANode { root = camera }\n");
  EXPECT_EQ(errorOf([&] { repository().aquire<Modifier>("noCamera").execute(0.0f); }),
            "Repository::aquire: resource not found : elsewhere");
  EXPECT_EQ(errorOf([&] { repository().aquire<Modifier>("notANode").execute(0.0f); }),
            "Repository::aquire: type missmatch: camera is of type Camera, expected type was Node");
}

TEST_F(ScenePlayer, AFrameAllocatesNothing) {
  insertMesh("cube", makeCubeMesh(64.0f, {&texturedMaterial(), 0}));
  run("create Node root\n"
      "execute LinkMeshToNode { node = root mesh = cube }\n"
      "execute SetNodeDrawmode { node = root draw_edges = true draw_verts = true }\n"
      "create Zbuffer zbuffer = 320 200\n"
      "create ScenePlayerPainter32bpp painter { }\n"
      "create ScenePlayerZbuffer32bpp zbuffered { }\n"
      "create ScenePlayerPainter32bpp ortho { orthographic = true }\n");
  Modifier& painter = repository().aquire<Modifier>("painter");
  Modifier& zbuffered = repository().aquire<Modifier>("zbuffered");
  Modifier& ortho = repository().aquire<Modifier>("ortho");
  painter.execute(0.0f);
  zbuffered.execute(0.0f);
  ortho.execute(0.0f);
  const long before = heapAllocations().load();
  for (int frame = 1; frame <= 3; ++frame) {
    painter.execute(static_cast<float>(frame));
    zbuffered.execute(static_cast<float>(frame));
    ortho.execute(static_cast<float>(frame));
  }
  EXPECT_EQ(heapAllocations().load() - before, 0);
}

TEST_F(ScenePlayer, ManualEntries) {
  const std::string shared =
      "\n  - camera : symbol of a Camera Resource\n    default symbol = camera\n"
      "\n  - color_back : Mover<Vector3> or constant value\n    default value = (128,128,128), range = [(0,0,0),(255,255,255)]\n"
      "\n  - color_front : Mover<Vector3> or constant value\n    default value = (255,255,255), range = [(0,0,0),(255,255,255)]\n"
      "\n  - flare : symbol of a Layer32bpp Resource\n    default symbol = glow\n"
      "\n  - flare_radius : Mover<float> or constant value\n    default value = 4, range = [-9999,9999]\n"
      "\n  - orthographic : boolean value\n    default boolean = false\n"
      "\n  - render : Mover<int> or constant value\n    default value = 33, range = [-9999,9999]\n"
      "\n  - root : symbol of a Node Resource\n    default symbol = root\n"
      "\n  - screen : symbol of a Layer32bpp Resource\n    default symbol = screen\n"
      "\n  - window : symbol of a Window Resource\n    default symbol = screen_window\n";
  std::ostringstream painter;
  documentEffect<ScenePlayerPainter32bpp>(painter);
  EXPECT_EQ(painter.str(), "Effect: draw a scene with the painter algorithm\n  parameters :\n" + shared + "\n");
  std::ostringstream zbuffered;
  documentEffect<ScenePlayerZbuffer32bpp>(zbuffered);
  EXPECT_EQ(zbuffered.str(), "Effect: draw a scene with the zbuffer algorithm\n  parameters :\n" + shared +
                                 "\n  - zbuffer : symbol of a Zbuffer Resource\n    default symbol = zbuffer\n\n");
}

TEST_F(ScenePlayer, ACameraMovedEarlierInTheFrameIsSeenFromItsNewPlace) {
  // The mover plays with order 0, the players with order 1: in the frame at
  // t = 0.5 the camera already stands at (0, 0, 448), so the cube's front
  // face at distance 384 spans sx 160 +- 46.19: columns 114..205, rows 54..145.
  insertFlatMaterial();
  insertMesh("cube", makeCubeMesh(64.0f, {&repository().aquire<Material>("flat"), 0x00123456}));
  run("create Node root\n"
      "execute LinkMeshToNode { node = root mesh = cube }\n"
      "create Zbuffer zbuffer = 320 200\n");
  for (const char* player : {"ScenePlayerPainter32bpp", "ScenePlayerZbuffer32bpp"}) {
    SCOPED_TRACE(player);
    std::fill(screen_.begin(), screen_.end(), kBackground);
    repository().aquire<Camera>("camera").position = Vector3(0.0f, 0.0f, 256.0f);
    const std::string suffix = player[11] == 'P' ? "P" : "Z";
    const std::string name = "timeline" + suffix + ".txt";
    writeFile(name, std::string("create ") + player + " scene" + suffix + " { }\n" +
                        "create MoveCamera move" + suffix + " { position = const ( 0 , 0 , 448 ) }\n" +
                        "play scene" + suffix + " 0 10 0 1 1\n" +
                        "play move" + suffix + " 0 10 0 1 0\n" +
                        "execute UpdateZbuffer { }\n"
                        "wait 10\n");
    const std::string failure = errorOf([&] {
      CommandInterpreter timeline(name);
      timeline.step(0.5f);
    });
    ASSERT_EQ(failure, "(no error)");
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool covered = x >= 114 && x < 206 && y >= 54 && y < 146;
        ASSERT_EQ(at(x, y), covered ? 0x00123456u : kBackground) << "pixel " << x << ", " << y;
      }
  }
}

TEST_F(ScenePlayer, EdgesAreDrawnOverThePolygonsWhateverTheDepthBufferHolds) {
  // The front face's left edge runs down sx = 67.62: the line covers
  // columns 67 and 68, over the face's first column, in both players.
  insertFlatMaterial();
  insertMesh("cube", makeCubeMesh(64.0f, {&repository().aquire<Material>("flat"), 0x00123456}));
  run("create Node root\n"
      "execute LinkMeshToNode { node = root mesh = cube }\n"
      "execute SetNodeDrawmode { node = root draw_visible_edges = true }\n"
      "create Zbuffer zbuffer = 320 200\n"
      "create ScenePlayerPainter32bpp painter { render = const 32 }\n"
      "create ScenePlayerZbuffer32bpp zbuffered { render = const 32 }\n");
  for (const char* player : {"painter", "zbuffered"}) {
    SCOPED_TRACE(player);
    std::fill(screen_.begin(), screen_.end(), kBackground);
    run("execute UpdateZbuffer { }");
    play(player);
    EXPECT_EQ(at(160, 100), 0x00123456u);
    EXPECT_NE(at(68, 100), 0x00123456u);
    EXPECT_NE(at(68, 100), kBackground);
    // Grey ramp from 128 to 255: every channel equal.
    const uint32_t edge = at(68, 100);
    EXPECT_EQ(edge & 0xFF, (edge >> 8) & 0xFF);
    EXPECT_EQ(edge & 0xFF, (edge >> 16) & 0xFF);
  }
}
