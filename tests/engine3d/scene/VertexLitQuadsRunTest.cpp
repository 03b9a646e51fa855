// Whole headless runs: the sample's torus (all quads) lit per vertex and
// drawn gouraud32bpp, against the same torus cut into the triangles
// (0, 1, 2) and (0, 2, 3) of every quad. A quad whose lit corners do not lie
// on one plane is drawn as that fan, so the two frames agree, in the
// painter and in the Z-buffer player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "support/ImageFiles.h"
#include "support/SampleTimeline.h"
#include "support/TestSupport.h"

namespace {
// The msh text with every "edges 4 refs a b c d ..." polygon line written
// as the two triangles "edges 3 refs a b c ..." and "edges 3 refs a c d ...",
// and the polygon count in the header doubled.
std::string cutIntoTriangles(const std::string& msh) {
  std::istringstream in(msh);
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("num_verts", 0) == 0) {
      std::istringstream words(line);
      std::string key, verts, polysKey;
      int polys = 0;
      words >> key >> verts >> polysKey >> polys;
      std::string rest;
      std::getline(words, rest);
      out << key << " " << verts << " " << polysKey << " " << 2 * polys << rest << "\n";
    } else if (line.rfind("edges 4 refs ", 0) == 0) {
      std::istringstream words(line.substr(13));
      int a = 0, b = 0, c = 0, d = 0;
      words >> a >> b >> c >> d;
      std::string rest;
      std::getline(words, rest);
      out << "edges 3 refs " << a << " " << b << " " << c << rest << "\n";
      out << "edges 3 refs " << a << " " << c << " " << d << rest << "\n";
    } else {
      out << line << "\n";
    }
  }
  return out.str();
}

// A lighting table whose channels run apart: red rises with the intensity,
// green falls, blue is 0 over the dark half and then rises to 254.
void writeRamp(const std::string& name) {
  ColorTable colours{};
  for (int n = 0; n < 256; ++n) {
    const uint32_t blue = n < 128 ? 0 : static_cast<uint32_t>(2 * n - 256);
    colours[n] = static_cast<uint32_t>(n) << 16 | static_cast<uint32_t>(255 - n) << 8 | blue;
  }
  const std::vector<uint8_t> indices(16, 0);
  writeBytes(name, pcxFile(4, 4, indices, colours));
}

constexpr int kWidth = 192;
constexpr int kHeight = 144;

// The torus file `mesh` lit per vertex by one directional light and drawn by
// `player` from `camera`; frame 3 of the run.
PngImage litTorusFrame(const std::string& mesh, bool zbuffer, const std::string& camera, const std::string& light) {
  ScopedDemoDir dir;
  const std::string torus = readFile(kSampleDir + "/scene_torus.msh");
  writeFile("torus.msh", mesh == "quads" ? torus : cutIntoTriangles(torus));
  writeRamp("ramp.pcx");
  DemoConfig config;
  config.sizex = kWidth;
  config.sizey = kHeight;
  config.height = kHeight;
  config.heightOffset = 0;
  config.screenSlots = 8;
  config.polys = 2000;
  config.verts = 4000;
  config.edges = 100;
  config.flags = "NOSOUND\n";
  writeConfig(config);
  const std::string size = std::to_string(kWidth) + " " + std::to_string(kHeight);
  writeFile("main.txt",
            "create Material shaded\n"
            "execute SetMaterial { material = shaded style = \"gouraud32bpp\" }\n"
            "create Mesh torus = torus.msh shaded\n"
            "create Node root\n"
            "create Node torus_node\n"
            "execute LinkMeshToNode { node = torus_node mesh = torus }\n"
            "execute LinkNodeToNode { parent = root node = torus_node }\n"
            "execute SetNodeTransformations { node = torus_node rotation = const ( 0 , 0 , 1.5708 ) }\n"
            "create Camera camera\n"
            "execute SetCameraTransformations { camera = camera position = const " +
                camera +
                " lookat = const ( 0 , 0 , 0 ) fov = const 60 }\n"
                "create Directlight sun\n"
                "execute SetLightTransformations { type = \"directlight\" directlight = sun "
                "position = const " +
                light +
                " lookat = const ( 0 , 0 , 0 ) }\n"
                "create Palette ramp = ramp.pcx\n"
                "create LightMesh32bpp light { node = torus_node type = \"directlight\" directlight = sun "
                "palette = ramp vertex_lighting = true }\n"
                "create Layer32bpp glow = size 4 4\n" +
                (zbuffer ? "create Zbuffer zbuffer = " + size +
                               "\n"
                               "create UpdateZbuffer depth { }\n"
                               "create ScenePlayerZbuffer32bpp scene { root = root }\n"
                               "play depth 0 10 0 1 0\n"
                         : std::string("create ScenePlayerPainter32bpp scene { root = root }\n")) +
                "play light 0 10 0 1 1\n"
                "play scene 0 10 0 1 2\n"
                "wait 10\n");
  const RunResult run = runCapturingFrames(dir, 4);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;

  return readCapturedFrame(3);
}

struct TorusView {
  const char* name;
  bool zbuffer;
  const char* camera;
  const char* light;
};
// The painter looks down the torus's axis, where no two front faces cover
// one pixel, so the order in which it draws them decides nothing; the
// Z-buffer player looks at it aslant, where the torus hides parts of itself.
const TorusView kViews[] = {
    {"painter, down the axis", false, "( 0 , 0 , -240 )", "( -120 , 80 , 250 )"},
    {"z-buffer, aslant", true, "( 0 , -150 , -200 )", "( -80 , 160 , 220 )"},
};
}  // namespace

TEST(VertexLitQuadsRun, TheTorusDrawsAsTheTorusCutIntoTriangles) {
  for (const TorusView& view : kViews) {
    SCOPED_TRACE(view.name);
    const PngImage quads = litTorusFrame("quads", view.zbuffer, view.camera, view.light);
    const PngImage triangles = litTorusFrame("triangles", view.zbuffer, view.camera, view.light);
    ASSERT_EQ(quads.width, kWidth);
    ASSERT_EQ(triangles.width, kWidth);
    // The torus fills a good part of the frame with many shades.
    std::set<uint32_t> shades;
    int covered = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        shades.insert(quads.at(x, y));
        covered += quads.at(x, y) != 0;
      }
    EXPECT_GT(covered, kWidth * kHeight / 8);
    EXPECT_GT(shades.size(), 500u);
    // Every quad lit unevenly is drawn as its triangles are. A quad whose
    // corners fit one plane (four corners of one shade, or shades that
    // step evenly across it) is drawn whole, as before, and its spans, linear
    // between their own two ends, may put a pixel a step or two apart from
    // its triangles' in a channel where the shade changes fast. Drawn whole,
    // the unevenly lit quads put over half the torus's pixels apart, up to
    // 255 steps.
    int differing = 0, worst = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t a = quads.at(x, y), b = triangles.at(x, y);
        int steps = 0;
        for (int shift : {0, 8, 16})
          steps = std::max(steps, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
        differing += steps > 0;
        worst = std::max(worst, steps);
      }
    EXPECT_LE(worst, 2);
    EXPECT_LT(differing, covered / 100);
  }
}
