#pragma once
// Mesa's llvmpipe, through OSMesa, drawing the same camera-space triangles
// as our pipeline into a buffer shaped like a Layer32bpp (BGRA words, row 0
// at the top) with a 24-bit depth buffer. glFrustum(-1, 1, -1, 1, 1, far)
// over camera space seen down -z is our projection: x = z lands on the
// window's right edge, y = z on its top row. GL_NEAREST and GL_REPEAT with no
// mipmaps, back faces culled; flat as GL_FLAT, gouraud as GL_SMOOTH,
// textured as GL_REPLACE; the Z-buffer rows depth-test, the painter rows do not.
//
// llvmpipe fixes its thread count (LP_NUM_THREADS) when its first context is
// made, so every measurement runs in a child process of its own: the child
// sets the environment, makes the context, draws and reports each frame's
// time (glFinish inside, read-back outside) through a pipe.
#include <cstdint>
#include <string>
#include <vector>

// One vertex in camera space (x right, +y up, z along the line of sight),
// with map coordinates 0..1 and a colour 0..255 per channel.
struct ScenePoint {
  float x, y, z;
  float u, v;
  float red, green, blue;
};

// Triangles as index triples into `points`, corners counter-clockwise as the
// picture shows them (the winding our rasterizer draws, GL's front face).
struct BenchScene {
  std::vector<ScenePoint> points;
  std::vector<uint32_t> triangles;
};

enum class SceneShading { flat, gouraud, texture };

struct LlvmpipeRun {
  const BenchScene* scene = nullptr;
  SceneShading shading = SceneShading::flat;
  bool depthTest = false;
  int width = 0;
  int height = 0;
  int threads = 1;              // LP_NUM_THREADS; 0: every core the machine allows, even from a pinned process
  const uint32_t* texture = nullptr;  // 256 x 256 BGRA words for SceneShading::texture
  int frames = 1;
};

struct LlvmpipeTimes {
  std::string renderer;         // GL_RENDERER, empty when the child failed
  std::vector<double> seconds;  // one per frame
  std::vector<uint32_t> picture;  // the last frame (read back outside the timing)
};

// Runs `run` in a child process and collects its frame times and last picture.
LlvmpipeTimes measureLlvmpipe(const LlvmpipeRun& run);
