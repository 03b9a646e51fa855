#include "effects2d/Warpers.h"

#include <algorithm>
#include <cmath>

#include "core/FloatConversion.h"
#include "layers/pixels/PixelPath.h"

// Where a formula leaves a rounding point open, the products and sums are
// computed in double between the values rounded to single precision (f32).

namespace {
constexpr double kPi = 3.141592653589793;

float f32(double value) { return static_cast<float>(value); }
// Node values keep only their low bits: out-of-range values give INT_MIN (low bits 0).
int32_t fixed(double value) { return truncToIntOrMin(value); }

template <int N>
constexpr int log2Of() {
  static_assert(N == 8 || N == 16, "blocks are 8 or 16 pixels");
  return N == 8 ? 3 : 4;
}

// The corner differences of one texture coordinate, scaled by N^2 (unsigned:
// only the low bits reach the texel).
struct Axis {
  uint32_t start;  // TL * N^2
  uint32_t down;   // N (BL - TL), per row
  uint32_t step;   // N (TR - TL), per pixel
  uint32_t grow;   // (BR - BL) - (TR - TL), per row and pixel
};
template <int N>
Axis axisOf(int32_t tl, int32_t tr, int32_t bl, int32_t br) {
  const uint32_t TL = static_cast<uint32_t>(tl), TR = static_cast<uint32_t>(tr);
  const uint32_t BL = static_cast<uint32_t>(bl), BR = static_cast<uint32_t>(br);
  return {TL * (N * N), (BL - TL) * N, (TR - TL) * N, (BR - BL) - (TR - TL)};
}

// The 8.8 light steps of one block.
struct LightSteps {
  uint32_t start, down, one, two, growOne, growTwo;
};
template <int N>
LightSteps lightStepsOf(const WarpBlock& b) {
  constexpr int k = log2Of<N>();
  const uint32_t TL = static_cast<uint32_t>(b.tl.light), TR = static_cast<uint32_t>(b.tr.light);
  const uint32_t BL = static_cast<uint32_t>(b.bl.light), BR = static_cast<uint32_t>(b.br.light);
  const uint32_t two = (TR - TL) >> (7 + k);
  const uint32_t growOne = ((BR - BL) - (TR - TL)) >> (8 + 2 * k);
  return {TL >> 8, (BL - TL) >> (8 + k), two >> 1, two, growOne, growOne * 2};
}
}  // namespace

template <int N, class Texel>
void warpBlockReference(Texel* dst, const WarpBlock& b, const Texel* texture, int pitch) {
  constexpr int shift = 16 + 2 * log2Of<N>();
  const Axis u = axisOf<N>(b.tl.u, b.tr.u, b.bl.u, b.br.u);
  const Axis v = axisOf<N>(b.tl.v, b.tr.v, b.bl.v, b.br.v);
  for (uint32_t r = 0; r < N; ++r)
    for (uint32_t c = 0; c < N; ++c) {
      const uint32_t uu = u.start + r * u.down + c * u.step + r * c * u.grow;
      const uint32_t vv = v.start + r * v.down + c * v.step + r * c * v.grow;
      dst[static_cast<size_t>(r) * pitch + c] = texture[((vv >> shift) & 255u) << 8 | ((uu >> shift) & 255u)];
    }
}

template <int N, class Texel>
void warpBlock(Texel* dst, const WarpBlock& b, const Texel* texture, int pitch) {
  constexpr int shift = 16 + 2 * log2Of<N>();
  const Axis u = axisOf<N>(b.tl.u, b.tr.u, b.bl.u, b.br.u);
  const Axis v = axisOf<N>(b.tl.v, b.tr.v, b.bl.v, b.br.v);
  uint32_t rowU = u.start, rowV = v.start, stepU = u.step, stepV = v.step;
  for (int r = 0; r < N; ++r) {
    uint32_t uu = rowU, vv = rowV;
    Texel* out = dst;
    for (int c = 0; c < N; ++c) {
      out[c] = texture[((vv >> shift) & 255u) << 8 | ((uu >> shift) & 255u)];
      uu += stepU;
      vv += stepV;
    }
    rowU += u.down;
    rowV += v.down;
    stepU += u.grow;
    stepV += v.grow;
    dst += pitch;
  }
}

template <int N>
void lightBlockReference(uint8_t* dst, const WarpBlock& b, int pitch) {
  const LightSteps s = lightStepsOf<N>(b);
  for (uint32_t r = 0; r < N; ++r)
    for (uint32_t c = 0; c < N; ++c) {
      const uint32_t value =
          s.start + r * s.down + (c & 1u ? s.one + r * s.growOne : 0u) + (c >> 1) * (s.two + r * s.growTwo);
      dst[static_cast<size_t>(r) * pitch + c] = static_cast<uint8_t>(value >> 8);
    }
}

template <int N>
void lightBlock(uint8_t* dst, const WarpBlock& b, int pitch) {
  LightSteps s = lightStepsOf<N>(b);
  for (int r = 0; r < N; ++r) {
    uint32_t even = s.start, odd = s.start + s.one;
    for (int c = 0; c < N; c += 2) {
      dst[c] = static_cast<uint8_t>(even >> 8);
      dst[c + 1] = static_cast<uint8_t>(odd >> 8);
      even += s.two;
      odd += s.two;
    }
    s.start += s.down;
    s.one += s.growOne;
    s.two += s.growTwo;
    dst += pitch;
  }
}

template void warpBlock<8, uint32_t>(uint32_t*, const WarpBlock&, const uint32_t*, int);
template void warpBlock<16, uint32_t>(uint32_t*, const WarpBlock&, const uint32_t*, int);
template void warpBlock<8, uint8_t>(uint8_t*, const WarpBlock&, const uint8_t*, int);
template void warpBlock<16, uint8_t>(uint8_t*, const WarpBlock&, const uint8_t*, int);
template void warpBlockReference<8, uint32_t>(uint32_t*, const WarpBlock&, const uint32_t*, int);
template void warpBlockReference<16, uint32_t>(uint32_t*, const WarpBlock&, const uint32_t*, int);
template void warpBlockReference<8, uint8_t>(uint8_t*, const WarpBlock&, const uint8_t*, int);
template void warpBlockReference<16, uint8_t>(uint8_t*, const WarpBlock&, const uint8_t*, int);
template void lightBlock<8>(uint8_t*, const WarpBlock&, int);
template void lightBlock<16>(uint8_t*, const WarpBlock&, int);
template void lightBlockReference<8>(uint8_t*, const WarpBlock&, int);
template void lightBlockReference<16>(uint8_t*, const WarpBlock&, int);

// --- Warper ------------------------------------------------------------------

Warper::Warper(int w, int h, int b)
    : cols(std::max(w, 0) / b), rows(std::max(h, 0) / b), block(b), width(w), height(h),
      grid(static_cast<size_t>(cols + 1) * (rows + 1)) {}

template <class Fill>
void Warper::walkBlocks(int rowsHeld, Fill&& fill) const {
  const int blockRows = std::min(rows, std::max(rowsHeld, 0) / block);
  for (int j = 0; j < blockRows; ++j)
    for (int k = 0; k < cols; ++k) {
      const WarpBlock corners{node(k, j), node(k + 1, j), node(k, j + 1), node(k + 1, j + 1)};
      fill(static_cast<size_t>(j) * block * width + static_cast<size_t>(k) * block, corners);
    }
}

namespace {
// One body for the texture renderers: block size and path chosen once per call.
template <class Texel, class Walk>
void renderTexture(const Walk& walk, int block, Texel* dst, const Texel* texture, int pitch) {
  const bool reference = referencePixelPath();
  walk([&](size_t at, const WarpBlock& corners) {
    if (block == 16)
      (reference ? warpBlockReference<16, Texel> : warpBlock<16, Texel>)(dst + at, corners, texture, pitch);
    else
      (reference ? warpBlockReference<8, Texel> : warpBlock<8, Texel>)(dst + at, corners, texture, pitch);
  });
}
}  // namespace

void Warper::render32(uint32_t* dst, const uint32_t* texture, int rowsHeld) const {
  renderTexture([&](auto&& fill) { walkBlocks(rowsHeld, fill); }, block, dst, texture, width);
}

void Warper::render8(uint8_t* dst, const uint8_t* texture, int rowsHeld) const {
  renderTexture([&](auto&& fill) { walkBlocks(rowsHeld, fill); }, block, dst, texture, width);
}

void Warper::renderLight(uint8_t* dst, int rowsHeld) const {
  const bool reference = referencePixelPath();
  walkBlocks(rowsHeld, [&](size_t at, const WarpBlock& corners) {
    if (block == 16)
      (reference ? lightBlockReference<16> : lightBlock<16>)(dst + at, corners, width);
    else
      (reference ? lightBlockReference<8> : lightBlock<8>)(dst + at, corners, width);
  });
}

// --- Classic and twirl -------------------------------------------------------

namespace {
struct ClassicShape {
  float B, C;              // the amplitudes of the column and row steps
  double centerX, centerY; // in node units
  float factorU, factorV;  // of the u and v swirl terms
};

void classicGrid(Warper& w, float t, const ClassicShape& shape) {
  const double T = t;
  const float A = f32(256.0 * std::sin(T * kPi / 512.0));
  const double Q = A * kPi / 128.0, R = (A + 64.0) * kPi / 128.0;
  const float du = f32(shape.B * std::cos(Q)), dv = f32(shape.C * std::sin(Q));
  const float eu = f32(shape.B * std::cos(R)), ev = f32(shape.C * std::sin(R));
  const float U0 = static_cast<float>(truncToInt(-(shape.centerX * du) - shape.centerY * eu));
  const float V0 = static_cast<float>(truncToInt(-(shape.centerX * dv) - shape.centerY * ev));
  float rowU = U0, rowV = V0;
  for (int j = 0; j <= w.rows; ++j) {
    float U = rowU, V = rowV;
    for (int k = 0; k <= w.cols; ++k) {
      const double x = 8.0 * k, y = 8.0 * j;
      WarpNode& n = w.node(k, j);
      n.u = fixed(65536.0 * (64.0 * (std::sin((k + T) * kPi / 128.0) + std::cos((j + T) * kPi / 128.0)) +
                             shape.factorU * std::sin((j + k + T) * kPi / 64.0) + U / 256.0));
      n.v = fixed(65536.0 * (64.0 * (std::cos((k + T) * kPi / 128.0) + std::sin((j + T) * kPi / 128.0)) +
                             shape.factorV * std::cos((k - j - T) * kPi / 64.0) + V / 256.0));
      n.light = fixed(65536.0 * (31.0 * std::sin((T - (x - y)) * kPi / 128.0) +
                                 32.0 * (std::sin((y - T) * kPi / 128.0) + std::cos((x + T) * kPi / 128.0) +
                                         std::cos((x + y + T) * kPi / 128.0)) +
                                 128.0));
      U += du;
      V += dv;
    }
    rowU += eu;
    rowV += ev;
  }
}
}  // namespace

void ClassicWarper::compute(float t) {
  const double T = t;
  classicGrid(*this, t,
              {f32(1200.0 * std::cos(T * kPi / 128.0) + 400.0), f32(1200.0 * std::sin((T + 321.0) * kPi / 128.0) + 400.0),
               static_cast<double>(centerX), static_cast<double>(centerY), 128.0f, 128.0f});
}

void TwirlWarper::compute(float t) {
  const double T = t;
  const float a = f32(0.03f * T), b = f32(0.00015f * T + 1.5);
  const float s = a + b;
  const float c = f32(std::cos(static_cast<double>(a) * b));
  const float cs = f32(std::cos(static_cast<double>(s))), sn = f32(std::sin(static_cast<double>(s)));
  const float r = f32(0.5 * std::cos(0.05 * a));
  const float q = f32(f32(0.5 * b) * static_cast<double>(cs));
  const float h = f32(0.5 * c);
  const float cos01 = f32(std::cos(0.1 * a)), sin01 = f32(std::sin(0.1 * a));
  const float X = f32((static_cast<double>(f32(static_cast<double>(sn) * cs)) * r + static_cast<double>(q) * c) * cos01 +
                      static_cast<double>(f32(static_cast<double>(h) * sn)) * sin01);
  const float Y = f32((static_cast<double>(f32(static_cast<double>(cs) * cs)) * r +
                       static_cast<double>(q) * f32(std::sin(static_cast<double>(a) * b))) *
                          cos01 +
                      static_cast<double>(f32(static_cast<double>(h) * cs)) * sin01);
  classicGrid(*this, t,
              {f32(800.0 * std::cos(T * kPi / 128.0) + 600.0), f32(800.0 * std::sin((T + 321.0) * kPi / 128.0) + 600.0),
               f32(cols * 0.5), f32(rows * 0.5), f32(128.0 * X), f32(128.0 * Y)});
}

// --- Strell ------------------------------------------------------------------

void StrellWarper::compute(float t) {
  const double T = t;
  const double cosT = std::cos(T), sinT = std::sin(T);
  const float cu = f32(0.25 * std::cos(1.3 * T) + 0.5), cv = f32(0.25 * std::cos(0.7 * T) + 0.5);
  const float cu2 = f32(0.25 * std::sin(1.01 * T) + 0.5), cv2 = f32(0.25 * std::sin(0.51 * T) + 0.5);
  const double fc = cols, fr = rows;
  for (int j = 0; j <= rows; ++j)
    for (int k = 0; k <= cols; ++k) {
      const float kr = static_cast<float>(k) / static_cast<float>(cols);
      const float jr = static_cast<float>(j) / static_cast<float>(rows);
      const double X = 2.0 * (kr - static_cast<double>(cu)), Y = 2.0 * (jr - static_cast<double>(cv));
      const float r = f32(std::sqrt(X * X + Y * Y));
      WarpNode& n = node(k, j);
      n.u = fixed(65536.0 * (8.0 * (f32(22.627633998020084 * r) + 10.0 * T) +
                             cosT * k * (400.0 * cosT + 30.0 * std::cos(13.0 * j * cosT / fr) +
                                         40.0 * std::sin(7.0 * j * cosT / fr) + 8.0 * k) /
                                 fc));
      const double X2 = 2.0 * (kr - static_cast<double>(cu2)), Y2 = 2.0 * (jr - static_cast<double>(cv2));
      n.v = fixed(65536.0 * (sinT * j * (300.0 * sinT + 50.0 * std::cos(9.0 * k * sinT / fc) +
                                         20.0 * std::sin(11.0 * k * sinT / fc) + 8.0 * j) /
                                 fr +
                             8.0 * f32(std::fabs(std::atan2(Y2, X2)))));
    }
  const float c = f32(kPi / 128.0);
  for (int j = 0; j <= rows; ++j)
    for (int k = 0; k <= cols; ++k) {
      const double x = 8.0 * k, y = 8.0 * j;
      node(k, j).light = fixed(65536.0 * (31.0 * (std::sin((y - T) * c) + std::cos((x + T) * c) +
                                                  std::cos((x + y + T) * c) + std::sin((T - (x - y)) * c)) +
                                          128.0));
    }
}

// --- Free kinds --------------------------------------------------------------

namespace {
struct Turn {
  float ca, sa, cb, sb;
};
struct Direction {
  float x, y, z;
};

// The unit direction of the ray through pixel (x, y): (px, py, 1) turned by
// angleA about the vertical axis, then by angleB about the horizontal one.
Direction rayThrough(double x, double y, const Warper& w, double scale, bool divide, const Turn& turn) {
  const double ox = x - w.width * 0.5, oy = y - w.height * 0.5;
  const float px = divide ? f32(ox / scale) : f32(ox * scale);
  const float py = divide ? f32(oy / scale) : f32(oy * scale);
  const float dx = f32(static_cast<double>(turn.ca) * px + turn.sa);
  const float d0 = f32(turn.ca - static_cast<double>(turn.sa) * px);
  const float dy = f32(static_cast<double>(d0) * turn.sb + static_cast<double>(turn.cb) * py);
  const float dz = f32(static_cast<double>(d0) * turn.cb - static_cast<double>(turn.sb) * py);
  const float n = f32(1.0 / f32(std::sqrt(static_cast<double>(dy) * dy + static_cast<double>(dx) * dx +
                                          static_cast<double>(dz) * dz)));
  return {f32(static_cast<double>(n) * dx), f32(static_cast<double>(n) * dy), f32(static_cast<double>(n) * dz)};
}

// Distance along the ray to the cylinder of radius 256 about the z axis.
float tunnelDistance(const Direction& d) {
  const float a = f32(static_cast<double>(d.y) * d.y + static_cast<double>(d.x) * d.x);
  const double root = std::sqrt(262144.0 * a);
  const float t1 = f32(root / (2.0 * a + 0.000001)), t2 = f32(-root / (2.0 * a + 0.000001));
  return t1 > 0.0f ? t1 : t2;
}

int32_t distanceLight(float distance, double scale, float lowerBound) {
  if (distance <= 0.000001f) return 0;
  return freeBodies::lightFromLevel(f32(scale / distance), lowerBound);
}

WarpNode tunnelBody(const Direction& d) {
  const float T = tunnelDistance(d);
  WarpNode n;
  n.u = fixed(std::fabs(f32(static_cast<double>(T) * d.z)) * 39321.6);
  n.v = fixed(std::fabs(std::atan2(static_cast<double>(f32(static_cast<double>(T) * d.y)),
                                   static_cast<double>(f32(static_cast<double>(T) * d.x))) *
                        256.0 / kPi) *
              65536.0);
  n.light = distanceLight(T, 20000.0, 32.0f);
  return n;
}

WarpNode sphericalBody(const Direction& d, const FreeWarper& w) {
  const float T = tunnelDistance(d);
  const double T64 = T;
  const float qx = f32(f32(T64 * d.x) - static_cast<double>(w.sphereCenter[0]));
  const float qy = f32(f32(T64 * d.y) - static_cast<double>(w.sphereCenter[1]));
  const float qz = f32(f32(T64 * d.z) - static_cast<double>(w.sphereCenter[2]));
  const float inv = f32(1.0 / f32(std::sqrt(static_cast<double>(qx) * qx + static_cast<double>(qy) * qy +
                                            static_cast<double>(qz) * qz)));
  const float hx = f32(static_cast<double>(qx) * inv), hy = f32(static_cast<double>(qy) * inv),
              hz = f32(static_cast<double>(qz) * inv);
  double R[3];
  for (int i = 0; i < 3; ++i)
    R[i] = static_cast<double>(hx) * w.axes[0][i] + static_cast<double>(hy) * w.axes[1][i] +
           static_cast<double>(hz) * w.axes[2][i];
  const float U = f32(1.570795 - std::atan2(R[0], R[2]));
  const float V = f32(1.570795 - std::asin(R[1]));
  WarpNode n;
  n.u = fixed(U * 65536.0 * 0.1592356687898089);
  n.v = fixed(V * 65536.0 * 0.1592356687898089);
  n.light = distanceLight(T, 20000.0, 32.0f);
  return n;
}

WarpNode warpedFloorBody(double x, double y, const Warper& w, const Turn& turn) {
  const float qx = f32(w.width * 0.5 - x), qy = f32(w.height * 0.5 - y);
  const float X = f32(static_cast<double>(turn.ca) * qx + turn.sa * 128.0);
  const float Z0 = f32(turn.ca * 128.0 - static_cast<double>(turn.sa) * qx);
  const float Y = f32(static_cast<double>(Z0) * turn.sb + static_cast<double>(turn.cb) * qy);
  const float Z = f32(static_cast<double>(Z0) * turn.cb - static_cast<double>(turn.sb) * qy);
  const float wave = f32(12.5 * (std::sin(y * kPi / 128.0) + std::sin(x * kPi / 128.0)) + Z);
  const float D = f32(wave + 180.0);
  WarpNode n;
  n.u = fixed((X * 400.0 / D + 128.0) * 65536.0);
  n.v = fixed((Y * 400.0 / D + 128.0) * 65536.0);
  const int level = truncToInt(wave * 0.6 + 64.0);
  n.light = level < 0 ? 0 : level > 255 ? 255 * 65536 : level * 65536;
  return n;
}
}  // namespace

int32_t freeBodies::lightFromLevel(float level, float lowerBound) {
  if (level < lowerBound) return 0;
  if (level > 255.0f) return 255 * 65536;
  return fixed(level * 65536.0);
}

WarpNode freeBodies::planes(float nx, float ny, float nz) {
  const double s = ny > 0.0f ? 650.0 : -650.0;
  const float k = f32(s / ny);
  const float hx = f32(static_cast<double>(k) * nx), hz = f32(static_cast<double>(k) * nz);
  WarpNode n;
  n.u = fixed(std::fabs(hx) * 0.3 * 65536.0);
  n.v = fixed(std::fabs(hz) * 0.3 * 65536.0);
  const float d = f32(static_cast<double>(hz) * hz + static_cast<double>(hx) * hx);
  n.light = d <= 0.000001f ? 0 : lightFromLevel(f32(80000.0 / std::sqrt(static_cast<double>(d))), 32.0f);
  return n;
}

WarpNode freeBodies::roseTunnel(float nx, float ny, float nz, float p, float m) {
  const float flat = f32(static_cast<double>(ny) * ny + static_cast<double>(nx) * nx);
  const float rho = f32(std::sqrt(static_cast<double>(flat)));
  const double theta = static_cast<double>(f32(std::asin(ny / static_cast<double>(rho)))) * p;
  const float Rr = f32(std::sin(theta) * m + 32.0);
  const float T = f32(static_cast<double>(Rr) * rho / flat);
  WarpNode n;
  n.u = fixed(static_cast<double>(T) * nz * 65536.0);
  n.v = fixed(std::fabs(std::atan2(static_cast<double>(T) * nx, static_cast<double>(T) * ny)) * 5340353.715440872);
  n.light = distanceLight(T, 4000.0, 0.0f);
  return n;
}

void FreeWarper::compute(float t) {
  if (kind < 0 || kind > 4) return;
  angleA = f32(0.007 * t);
  angleB = f32(0.005 * t);
  const double a = angleA, b = angleB;
  const Turn turn{f32(std::cos(a)), f32(std::sin(a)), f32(std::cos(b)), f32(std::sin(b))};
  const float p = f32(7.0 * std::sin(0.01 * angleA));
  for (int j = 0; j <= rows; ++j)
    for (int k = 0; k <= cols; ++k) {
      const double x = 8.0 * k, y = 8.0 * j;
      WarpNode body;
      switch (kind) {
        case 0: body = tunnelBody(rayThrough(x, y, *this, 120.0, true, turn)); break;
        case 1: {
          const Direction d = rayThrough(x, y, *this, 120.0, true, turn);
          body = freeBodies::planes(d.x, d.y, d.z);
          break;
        }
        case 2: body = sphericalBody(rayThrough(x, y, *this, 120.0, true, turn), *this); break;
        case 3: {
          const Direction d = rayThrough(x, y, *this, 0.004, false, turn);
          body = freeBodies::roseTunnel(d.x, d.y, d.z, p, 5.0f);
          break;
        }
        default: body = warpedFloorBody(x, y, *this, turn); break;
      }
      WarpNode& n = node(k, j);
      n.u = static_cast<int32_t>(static_cast<uint32_t>(body.u) + static_cast<uint32_t>(offsetU));
      n.v = static_cast<int32_t>(static_cast<uint32_t>(body.v) + static_cast<uint32_t>(offsetV));
      n.light = body.light;
    }
}

// --- Rotozoom ----------------------------------------------------------------

void RotozoomWarper::compute(float) {
  const double a = angle, z = zoom;
  const uint32_t c1 = static_cast<uint32_t>(truncToIntOrMin(std::cos(a) * z));
  const uint32_t s1 = static_cast<uint32_t>(truncToIntOrMin(std::sin(a) * z));
  const uint32_t c2 = static_cast<uint32_t>(truncToIntOrMin(std::cos(a + 1.5707963267948966) * z));
  const uint32_t s2 = static_cast<uint32_t>(truncToIntOrMin(std::sin(a + 1.5707963267948966) * z));
  const uint32_t cx = static_cast<uint32_t>(centerX >> 4), cy = static_cast<uint32_t>(centerY >> 4);
  const uint32_t U0 = 0u - (cx * c1 + cy * c2), V0 = 0u - (cx * s1 + cy * s2);
  for (int j = 0; j <= rows; ++j)
    for (int k = 0; k <= cols; ++k) {
      const uint32_t K = static_cast<uint32_t>(k), J = static_cast<uint32_t>(j);
      WarpNode& n = node(k, j);
      n.u = static_cast<int32_t>((U0 + K * c1 + J * c2) << 8);
      n.v = static_cast<int32_t>((V0 + K * s1 + J * s2) << 8);
    }
}
