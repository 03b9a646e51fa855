// A whole headless run: a sphere lit by two lights, one LightMesh32bpp each,
// the second adding to the first, drawn flat and read back from a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "support/ImageFiles.h"
#include "support/TestSupport.h"

namespace {
// An "msh" sphere of `stacks` bands and `slices` sectors: triangles at the
// poles, quads between, every polygon's normal pointing out.
std::string sphereMsh(int stacks, int slices, float radius) {
  struct Point {
    double x, y, z;
  };
  std::vector<Point> points;
  points.push_back({0, -radius, 0});
  for (int s = 1; s < stacks; ++s) {
    const double phi = M_PI * s / stacks - M_PI / 2;
    for (int k = 0; k < slices; ++k) {
      const double theta = 2 * M_PI * k / slices;
      points.push_back({radius * std::cos(phi) * std::cos(theta), radius * std::sin(phi),
                        radius * std::cos(phi) * std::sin(theta)});
    }
  }
  points.push_back({0, radius, 0});
  auto ring = [&](int s, int k) { return 1 + (s - 1) * slices + (k % slices); };
  std::vector<std::vector<int>> polygons;
  for (int k = 0; k < slices; ++k) {
    polygons.push_back({0, ring(1, k + 1), ring(1, k)});
    for (int s = 1; s + 1 < stacks; ++s) polygons.push_back({ring(s, k), ring(s, k + 1), ring(s + 1, k + 1), ring(s + 1, k)});
    polygons.push_back({static_cast<int>(points.size()) - 1, ring(stacks - 1, k), ring(stacks - 1, k + 1)});
  }
  auto unit = [](Point p) {
    const double l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return Point{p.x / l, p.y / l, p.z / l};
  };
  std::ostringstream out;
  out << "num_verts " << points.size() << " num_polys " << polygons.size() << " num_edges 0\nverts_list\n";
  for (const Point& p : points) {
    const Point n = unit(p);
    out << "p (" << p.x << "," << p.y << "," << p.z << ") uv (0,0) i 0 n (" << n.x << "," << n.y << "," << n.z << ")\n";
  }
  out << "polys_list\n";
  for (const std::vector<int>& polygon : polygons) {
    Point centre{0, 0, 0};
    out << "edges " << polygon.size() << " refs";
    for (int v : polygon) {
      out << " " << v;
      centre = {centre.x + points[v].x, centre.y + points[v].y, centre.z + points[v].z};
    }
    const Point n = unit(centre);
    out << " mat_id mat0 n (" << n.x << "," << n.y << "," << n.z << ") c (0,0,0)\n";
  }
  out << "edges_list\nend\n";
  return out.str();
}

// A lighting table whose 256 entries are all `colour`, so that every
// polygon the light reaches, whatever its angle, takes that colour.
void writeTable(const std::string& name, uint32_t colour) {
  ColorTable colours{};
  colours.fill(colour);
  const std::vector<uint8_t> indices(16, 0);
  writeBytes(name, pcxFile(4, 4, indices, colours));
}
}  // namespace

TEST(MeshLightingRun, ARedLightThenAnAddedGreenOneGiveYellow) {
  ScopedDemoDir dir;
  writeFile("sphere.msh", sphereMsh(12, 16, 1.0f));
  writeTable("red.pcx", 0xFA0000);
  writeTable("green.pcx", 0x00FA00);
  DemoConfig config;
  config.polys = 1000;
  config.verts = 2000;
  config.edges = 2000;
  config.flags = "NOSOUND\n";
  writeConfig(config);
  writeFile("main.txt",
            "create Material flat\n"
            "execute SetMaterial { material = flat style = \"flatColor32bpp\" }\n"
            "create Mesh ball = sphere.msh flat\n"
            "create Node root\n"
            "create Node ball_node\n"
            "execute LinkMeshToNode { node = ball_node mesh = ball }\n"
            "execute LinkNodeToNode { parent = root node = ball_node }\n"
            "create Camera camera\n"
            "execute SetCameraTransformations { camera = camera position = const ( 0 , 0 , -6 ) "
            "lookat = const ( 0 , 0 , 0 ) fov = const 60 }\n"
            "create Directlight red_light\n"
            "create Directlight green_light\n"
            "execute SetLightTransformations { type = \"directlight\" directlight = red_light "
            "position = const ( 0 , 0 , -6 ) lookat = const ( 0 , 0 , 0 ) }\n"
            "execute SetLightTransformations { type = \"directlight\" directlight = green_light "
            "position = const ( 6 , 0 , 0 ) lookat = const ( 0 , 0 , 0 ) }\n"
            "create Palette red_table = red.pcx\n"
            "create Palette green_table = green.pcx\n"
            "create LightMesh32bpp red_pass { node = ball_node type = \"directlight\" directlight = red_light "
            "palette = red_table }\n"
            "create LightMesh32bpp green_pass { node = ball_node type = \"directlight\" directlight = green_light "
            "palette = green_table add = true }\n"
            "create Layer32bpp glow = size 4 4\n"  // the scene players' vertex sprite, unused here
            "create ScenePlayerPainter32bpp scene { root = root }\n"
            "play red_pass 0 10 0 1 0\n"
            "play green_pass 0 10 0 1 1\n"
            "play scene 0 10 0 1 2\n"
            "wait 10\n");
  const RunResult run = runCapturingFrames(dir, 3);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const PngImage frame = readCapturedFrame(2);
  ASSERT_EQ(frame.width, 64);
  // The screen layer is rows 4 to 43 of the 64 x 48 display: its centre.
  EXPECT_EQ(frame.at(32, 24), 0xFAFA00u) << std::hex << frame.at(32, 24);
  // Off the sphere the screen stays black.
  EXPECT_EQ(frame.at(1, 5), 0u);
}
