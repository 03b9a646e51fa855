#pragma once
// Block-grid warpers: a grid of nodes, one per corner of the 8- or 16-pixel
// blocks of a layer, each holding a texel coordinate (u, v) and a light level
// in 16.16 fixed point; the blocks are then filled by bilinear interpolation
// of their four corners (the expanders below). The kinds differ only in how
// they fill the grid: ClassicWarper ("warper"), StrellWarper, TwirlWarper,
// FreeWarper (five ray-cast scenes behind a kind number) and RotozoomWarper.
//
// The grid is sized from the target: (width / block + 1) x (height / block + 1)
// nodes. Only the whole blocks are drawn (cols * block columns, rows * block
// rows); the rest of the layer is left as it was. Node values keep only
// their low bits: the texel wraps at 256 in u and in v, the light at 256.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct WarpNode {
  int32_t u = 0;
  int32_t v = 0;
  int32_t light = 0;
};

// The four corners of one block: top-left, top-right, bottom-left, bottom-right.
struct WarpBlock {
  WarpNode tl, tr, bl, br;
};

// --- Block expanders -------------------------------------------------------
// Texture expanders fill an N x N block at `dst` (rows `pitch` elements apart)
// from a 256 x 256 texture indexed from its start: pixel (c, r) samples
// TL + r (BL - TL) / N + c (TR - TL) / N + r c ((BR - BL) - (TR - TL)) / N^2,
// the divisions carried as extra fraction bits (exact, no drift), and reads
// texel ((v >> 16) & 255) * 256 + ((u >> 16) & 255). Light expanders write
// bits 16 to 23 of the corners' light interpolated in 8.8 fixed point.
// The *Reference forms compute every pixel from the corners directly; the
// others step along the rows. Both give the same bytes.
template <int N, class Texel>
void warpBlock(Texel* dst, const WarpBlock& block, const Texel* texture, int pitch);
template <int N, class Texel>
void warpBlockReference(Texel* dst, const WarpBlock& block, const Texel* texture, int pitch);
template <int N>
void lightBlock(uint8_t* dst, const WarpBlock& block, int pitch);
template <int N>
void lightBlockReference(uint8_t* dst, const WarpBlock& block, int pitch);

inline void warpBlock8x8To32(uint32_t* dst, const WarpBlock& b, const uint32_t* texture, int pitch) {
  warpBlock<8>(dst, b, texture, pitch);
}
inline void warpBlock16x16To32(uint32_t* dst, const WarpBlock& b, const uint32_t* texture, int pitch) {
  warpBlock<16>(dst, b, texture, pitch);
}
inline void warpBlock8x8To8(uint8_t* dst, const WarpBlock& b, const uint8_t* texture, int pitch) {
  warpBlock<8>(dst, b, texture, pitch);
}
inline void warpBlock16x16To8(uint8_t* dst, const WarpBlock& b, const uint8_t* texture, int pitch) {
  warpBlock<16>(dst, b, texture, pitch);
}
inline void lightBlock8x8(uint8_t* dst, const WarpBlock& b, int pitch) { lightBlock<8>(dst, b, pitch); }
inline void lightBlock16x16(uint8_t* dst, const WarpBlock& b, int pitch) { lightBlock<16>(dst, b, pitch); }

// --- Warper ------------------------------------------------------------------
class Warper {
 public:
  // block 8 or 16; sizes of 0 give an empty grid of one node.
  Warper(int width, int height, int block);
  virtual ~Warper() = default;
  Warper(const Warper&) = delete;
  Warper& operator=(const Warper&) = delete;

  // Fills the grid for time t. The kinds work out each term that depends on
  // one column, one row or one diagonal once a frame (and what depends on
  // neither once, at creation) and keep per-node work for what needs both;
  // on the Reference path, and in computeReference, every node is computed
  // on its own by the plain formula. Both give the same nodes, bit for bit.
  void compute(float t);
  virtual void computeReference(float t) = 0;

  // Fill the whole blocks of a `width`-pitched target. `rowsHeld` is the number
  // of whole target rows the destination holds: block rows past it are left.
  void render32(uint32_t* dst, const uint32_t* texture, int rowsHeld) const;
  void render8(uint8_t* dst, const uint8_t* texture, int rowsHeld) const;
  void renderLight(uint8_t* dst, int rowsHeld) const;

  WarpNode& node(int k, int j) { return grid[static_cast<size_t>(j) * (cols + 1) + k]; }
  const WarpNode& node(int k, int j) const { return grid[static_cast<size_t>(j) * (cols + 1) + k]; }

  int cols;
  int rows;
  int block;
  int width;
  int height;
  std::vector<WarpNode> grid;

 protected:
  // The grid as compute fills it off the Reference path; a kind with nothing
  // to hoist computes it the plain way.
  virtual void computeTabled(float t) { computeReference(t); }
  // The per-frame and per-run terms of compute, sized at creation.
  std::vector<double> terms;

 private:
  template <class Fill>
  void walkBlocks(int rowsHeld, Fill&& fill) const;
};

// "warper": a waving rotozoom. Centre in 8-pixel node units, whatever the block.
class ClassicWarper final : public Warper {
 public:
  ClassicWarper(int width, int height, int block);
  void computeTabled(float t) override;
  void computeReference(float t) override;
  int centerX;
  int centerY;
};

// "strell": a wobbling plasma-like field.
class StrellWarper final : public Warper {
 public:
  StrellWarper(int width, int height, int block);
  void computeTabled(float t) override;
  void computeReference(float t) override;
};

// "twirl": the classic warper with a twisting amplitude, about the grid centre.
class TwirlWarper final : public Warper {
 public:
  TwirlWarper(int width, int height, int block);
  void computeTabled(float t) override;
  void computeReference(float t) override;
};

// The ray-cast kinds: 0 tunnel, 1 planes, 2 spherical tunnel, 3 rose tunnel,
// 4 warped floor; any other kind leaves the grid as it is.
class FreeWarper final : public Warper {
 public:
  FreeWarper(int width, int height, int block, int kind);
  void computeTabled(float t) override;
  void computeReference(float t) override;

  int kind;
  float angleA = 0.0f;
  float angleB = 0.0f;
  int32_t offsetU = 0;
  int32_t offsetV = 0;
  // The spherical tunnel's frame: nothing sets it, so the origin and the identity.
  std::array<float, 3> sphereCenter{0.0f, 0.0f, 0.0f};
  std::array<std::array<float, 3>, 3> axes{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
};

// A plain rotation and zoom about (centerX, centerY) pixels; 16-pixel blocks.
class RotozoomWarper final : public Warper {
 public:
  RotozoomWarper(int width, int height, int block = 16)
      : Warper(width, height, block), centerX(width >> 1), centerY(height >> 1) {}
  // Integer steps from one node to the next: nothing to hoist.
  void computeReference(float t) override;
  int centerX;
  int centerY;
  float angle = 0.0f;
  float zoom = 256.0f;
};

// For tests: while `values` is set, every double that a grid computation
// truncates to a node's u, v or light is appended to it (nullptr stops).
void logNodeValues(std::vector<double>* values);

// The bodies of the ray-cast kinds on one unit direction, for tests.
namespace freeBodies {
WarpNode planes(float nx, float ny, float nz);
WarpNode roseTunnel(float nx, float ny, float nz, float p, float m);
// The 16.16 light of a level L: 0 below `lowerBound`, 255 above 255.
int32_t lightFromLevel(float level, float lowerBound);
}  // namespace freeBodies
