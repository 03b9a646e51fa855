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
std::vector<double>* nodeValueLog = nullptr;  // set by tests only
[[gnu::noinline, gnu::cold]] void logNodeValue(double value) { nodeValueLog->push_back(value); }
// Node values keep only their low bits: out-of-range values give INT_MIN (low bits 0).
int32_t fixed(double value) {
  if (__builtin_expect(nodeValueLog != nullptr, 0)) logNodeValue(value);
  return truncToIntOrMin(value);
}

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

void logNodeValues(std::vector<double>* values) { nodeValueLog = values; }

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

void Warper::compute(float t) {
  if (referencePixelPath()) computeReference(t);
  else computeTabled(t);
}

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

// The single-precision walk of U and V: the first node, the steps along a row and down.
struct ClassicWalk {
  float du, dv, eu, ev, U0, V0;
};
ClassicWalk classicWalk(float t, const ClassicShape& shape) {
  const double T = t;
  const float A = f32(256.0 * std::sin(T * kPi / 512.0));
  const double Q = A * kPi / 128.0, R = (A + 64.0) * kPi / 128.0;
  const float du = f32(shape.B * std::cos(Q)), dv = f32(shape.C * std::sin(Q));
  const float eu = f32(shape.B * std::cos(R)), ev = f32(shape.C * std::sin(R));
  const float U0 = static_cast<float>(truncToInt(-(shape.centerX * du) - shape.centerY * eu));
  const float V0 = static_cast<float>(truncToInt(-(shape.centerX * dv) - shape.centerY * ev));
  return {du, dv, eu, ev, U0, V0};
}

void classicGridReference(Warper& w, float t, const ClassicShape& shape) {
  const double T = t;
  const ClassicWalk walk = classicWalk(t, shape);
  float rowU = walk.U0, rowV = walk.V0;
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
      U += walk.du;
      V += walk.dv;
    }
    rowU += walk.eu;
    rowV += walk.ev;
  }
}

// The size of a table of per-frame terms: `perColumn` terms for each of the
// cols + 1 columns, `perRow` for each row, and `perDiagonal` for each of the
// cols + rows + 1 diagonals j + k and each of the anti-diagonals k - j.
size_t termCount(int cols, int rows, int perColumn, int perRow, int perDiagonal) {
  return static_cast<size_t>(perColumn) * (cols + 1) + static_cast<size_t>(perRow) * (rows + 1) +
         static_cast<size_t>(2 * perDiagonal) * (cols + rows + 1);
}
size_t classicTermCount(int cols, int rows) { return termCount(cols, rows, 3, 3, 2); }

// The reference's node formulas with every sine and cosine looked up: each
// depends on k alone, j alone, j + k or k - j, and is computed here once by
// the very expression of the reference, so every node gets the same doubles.
// x + y and x - y are the exact multiples 8 (j + k) and 8 (k - j) (sums of
// small whole numbers), and j + k and k - j are int sums in the reference too.
void classicGrid(Warper& w, float t, const ClassicShape& shape, double* terms) {
  const double T = t;
  const ClassicWalk walk = classicWalk(t, shape);
  const int cols = w.cols, rows = w.rows;
  double* const sinK = terms;                      // sin((k + T) pi / 128)
  double* const cosK = sinK + (cols + 1);          // cos((k + T) pi / 128)
  double* const lightX = cosK + (cols + 1);        // cos((x + T) pi / 128)
  double* const cosJ = lightX + (cols + 1);        // cos((j + T) pi / 128)
  double* const sinJ = cosJ + (rows + 1);          // sin((j + T) pi / 128)
  double* const lightY = sinJ + (rows + 1);        // sin((y - T) pi / 128)
  double* const swirlU = lightY + (rows + 1);      // factorU sin((j + k + T) pi / 64), by j + k
  double* const lightSum = swirlU + (cols + rows + 1);       // cos((x + y + T) pi / 128), by j + k
  double* const swirlV = lightSum + (cols + rows + 1) + rows;  // factorV cos((k - j - T) pi / 64), by k - j
  double* const lightDiff = swirlV + (cols + rows + 1);        // 31 sin((T - (x - y)) pi / 128), by k - j
  for (int k = 0; k <= cols; ++k) {
    const double x = 8.0 * k;
    sinK[k] = std::sin((k + T) * kPi / 128.0);
    cosK[k] = std::cos((k + T) * kPi / 128.0);
    lightX[k] = std::cos((x + T) * kPi / 128.0);
  }
  for (int j = 0; j <= rows; ++j) {
    const double y = 8.0 * j;
    cosJ[j] = std::cos((j + T) * kPi / 128.0);
    sinJ[j] = std::sin((j + T) * kPi / 128.0);
    lightY[j] = std::sin((y - T) * kPi / 128.0);
  }
  for (int d = 0; d <= cols + rows; ++d) {
    const double xy = 8.0 * d;  // x + y, exactly
    swirlU[d] = shape.factorU * std::sin((d + T) * kPi / 64.0);
    lightSum[d] = std::cos((xy + T) * kPi / 128.0);
  }
  for (int e = -rows; e <= cols; ++e) {
    const double xy = 8.0 * e;  // x - y, exactly
    swirlV[e] = shape.factorV * std::cos((e - T) * kPi / 64.0);
    lightDiff[e] = 31.0 * std::sin((T - xy) * kPi / 128.0);
  }
  float rowU = walk.U0, rowV = walk.V0;
  for (int j = 0; j <= rows; ++j) {
    float U = rowU, V = rowV;
    WarpNode* const row = &w.node(0, j);
    for (int k = 0; k <= cols; ++k) {
      const int d = j + k, e = k - j;
      row[k].u = fixed(65536.0 * (64.0 * (sinK[k] + cosJ[j]) + swirlU[d] + U / 256.0));
      row[k].v = fixed(65536.0 * (64.0 * (cosK[k] + sinJ[j]) + swirlV[e] + V / 256.0));
      row[k].light = fixed(65536.0 * (lightDiff[e] + 32.0 * (lightY[j] + lightX[k] + lightSum[d]) + 128.0));
      U += walk.du;
      V += walk.dv;
    }
    rowU += walk.eu;
    rowV += walk.ev;
  }
}

ClassicShape classicShape(float t, int centerX, int centerY) {
  const double T = t;
  return {f32(1200.0 * std::cos(T * kPi / 128.0) + 400.0), f32(1200.0 * std::sin((T + 321.0) * kPi / 128.0) + 400.0),
          static_cast<double>(centerX), static_cast<double>(centerY), 128.0f, 128.0f};
}

ClassicShape twirlShape(float t, int cols, int rows) {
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
  return {f32(800.0 * std::cos(T * kPi / 128.0) + 600.0), f32(800.0 * std::sin((T + 321.0) * kPi / 128.0) + 600.0),
          f32(cols * 0.5), f32(rows * 0.5), f32(128.0 * X), f32(128.0 * Y)};
}
}  // namespace

ClassicWarper::ClassicWarper(int width, int height, int block)
    : Warper(width, height, block), centerX(width >> 4), centerY(height >> 4) {
  terms.resize(classicTermCount(cols, rows));
}

void ClassicWarper::computeTabled(float t) {
  classicGrid(*this, t, classicShape(t, centerX, centerY), terms.data());
}

void ClassicWarper::computeReference(float t) { classicGridReference(*this, t, classicShape(t, centerX, centerY)); }

TwirlWarper::TwirlWarper(int width, int height, int block) : Warper(width, height, block) {
  terms.resize(classicTermCount(cols, rows));
}

void TwirlWarper::computeTabled(float t) {
  classicGrid(*this, t, twirlShape(t, cols, rows), terms.data());
}

void TwirlWarper::computeReference(float t) { classicGridReference(*this, t, twirlShape(t, cols, rows)); }

// --- Strell ------------------------------------------------------------------

namespace {
// The centres of the strell's two fields and its time terms.
struct StrellShape {
  double cosT, sinT;
  float cu, cv, cu2, cv2;
};
StrellShape strellShape(float t) {
  const double T = t;
  return {std::cos(T), std::sin(T), f32(0.25 * std::cos(1.3 * T) + 0.5), f32(0.25 * std::cos(0.7 * T) + 0.5),
          f32(0.25 * std::sin(1.01 * T) + 0.5), f32(0.25 * std::sin(0.51 * T) + 0.5)};
}

// A column's (or row's) coordinates in the two fields: 2 (k / cols - centre),
// squared for the u field, and 2 (k / cols - centre2) for the v field.
struct StrellAxis {
  double square, field;
};
StrellAxis strellAxis(int i, int count, float centre, float centre2) {
  const float ratio = static_cast<float>(i) / static_cast<float>(count);
  const double X = 2.0 * (ratio - static_cast<double>(centre));
  return {X * X, 2.0 * (ratio - static_cast<double>(centre2))};
}
}  // namespace

StrellWarper::StrellWarper(int width, int height, int block) : Warper(width, height, block) {
  terms.resize(termCount(cols, rows, 5, 5, 1));
}

void StrellWarper::computeReference(float t) {
  const double T = t;
  const StrellShape shape = strellShape(t);
  const double cosT = shape.cosT, sinT = shape.sinT;
  const float cu = shape.cu, cv = shape.cv, cu2 = shape.cu2, cv2 = shape.cv2;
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

// The reference's formulas with every term of one column, one row or one
// diagonal computed once a frame by the reference's own expression; per node
// remain the square root and the arc tangent of the two fields, and the sums.
// The reference's sums group as written: cos t k (400 cos t + 30 cos(..j..)
// + 40 sin(..j..) + 8 k) / cols is ((cos t k) ((row part) + 8 k)) / cols,
// and likewise for v.
void StrellWarper::computeTabled(float t) {
  const double T = t;
  const StrellShape shape = strellShape(t);
  const double cosT = shape.cosT, sinT = shape.sinT;
  const double fc = cols, fr = rows;
  double* const squareX = terms.data();        // X^2 of the u field
  double* const fieldX = squareX + (cols + 1);  // X' of the v field
  double* const cosTk = fieldX + (cols + 1);    // cos t k
  double* const waveV = cosTk + (cols + 1);     // 300 sin t + 50 cos(9 k sin t / cols) + 20 sin(11 k sin t / cols)
  double* const lightX = waveV + (cols + 1);    // cos((x + t) c)
  double* const squareY = lightX + (cols + 1);  // Y^2
  double* const fieldY = squareY + (rows + 1);  // Y'
  double* const sinTj = fieldY + (rows + 1);    // sin t j
  double* const waveU = sinTj + (rows + 1);     // 400 cos t + 30 cos(13 j cos t / rows) + 40 sin(7 j cos t / rows)
  double* const lightY = waveU + (rows + 1);    // sin((y - t) c)
  double* const lightSum = lightY + (rows + 1);                 // cos((x + y + t) c), by j + k
  double* const lightDiff = lightSum + (cols + rows + 1) + rows;  // sin((t - (x - y)) c), by k - j
  const float c = f32(kPi / 128.0);
  for (int k = 0; k <= cols; ++k) {
    const StrellAxis axis = strellAxis(k, cols, shape.cu, shape.cu2);
    squareX[k] = axis.square;
    fieldX[k] = axis.field;
    cosTk[k] = cosT * k;
    waveV[k] = 300.0 * sinT + 50.0 * std::cos(9.0 * k * sinT / fc) + 20.0 * std::sin(11.0 * k * sinT / fc);
    const double x = 8.0 * k;
    lightX[k] = std::cos((x + T) * c);
  }
  for (int j = 0; j <= rows; ++j) {
    const StrellAxis axis = strellAxis(j, rows, shape.cv, shape.cv2);
    squareY[j] = axis.square;
    fieldY[j] = axis.field;
    sinTj[j] = sinT * j;
    waveU[j] = 400.0 * cosT + 30.0 * std::cos(13.0 * j * cosT / fr) + 40.0 * std::sin(7.0 * j * cosT / fr);
    const double y = 8.0 * j;
    lightY[j] = std::sin((y - T) * c);
  }
  for (int d = 0; d <= cols + rows; ++d) {
    const double xy = 8.0 * d;  // x + y, exactly
    lightSum[d] = std::cos((xy + T) * c);
  }
  for (int e = -rows; e <= cols; ++e) {
    const double xy = 8.0 * e;  // x - y, exactly
    lightDiff[e] = std::sin((T - xy) * c);
  }
  const double tenT = 10.0 * T;
  for (int j = 0; j <= rows; ++j) {
    WarpNode* const row = &node(0, j);
    for (int k = 0; k <= cols; ++k) {
      const float r = f32(std::sqrt(squareX[k] + squareY[j]));
      row[k].u = fixed(65536.0 * (8.0 * (f32(22.627633998020084 * r) + tenT) + cosTk[k] * (waveU[j] + 8.0 * k) / fc));
      row[k].light =
          fixed(65536.0 * (31.0 * (lightY[j] + lightX[k] + lightSum[j + k] + lightDiff[k - j]) + 128.0));
    }
    // The row's arc tangents back to back, apart from the sums above.
    for (int k = 0; k <= cols; ++k)
      row[k].v = fixed(65536.0 * (sinTj[j] * (waveV[k] + 8.0 * j) / fr +
                                  8.0 * f32(std::fabs(std::atan2(fieldY[j], fieldX[k])))));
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

// The ray through pixel (x, y) starts as (px, py, 1), px from the column and
// py from the row: the offset from the screen's centre, scaled.
float rayOffset(double position, int size, double scale, bool divide) {
  const double offset = position - size * 0.5;
  return divide ? f32(offset / scale) : f32(offset * scale);
}

// Turned by angleA about the vertical axis, it is (dx, py, d0): dx and d0
// depend on the column alone.
struct TurnedColumn {
  float dx, d0;
};
TurnedColumn turnColumn(float px, const Turn& turn) {
  return {f32(static_cast<double>(turn.ca) * px + turn.sa), f32(turn.ca - static_cast<double>(turn.sa) * px)};
}

// Then turned by angleB about the horizontal axis, from the products of the
// column's d0 and the row's py with its cosine and sine, and made unit.
__attribute__((always_inline)) inline Direction unitDirection(float dx, double d0sb, double d0cb, double cbpy,
                                                              double sbpy) {
  const float dy = f32(d0sb + cbpy);
  const float dz = f32(d0cb - sbpy);
  const float n = f32(1.0 / f32(std::sqrt(static_cast<double>(dy) * dy + static_cast<double>(dx) * dx +
                                          static_cast<double>(dz) * dz)));
  return {f32(static_cast<double>(n) * dx), f32(static_cast<double>(n) * dy), f32(static_cast<double>(n) * dz)};
}

// The unit direction of the ray through pixel (x, y), all from the node.
Direction rayThrough(double x, double y, const Warper& w, double scale, bool divide, const Turn& turn) {
  const float px = rayOffset(x, w.width, scale, divide), py = rayOffset(y, w.height, scale, divide);
  const TurnedColumn c = turnColumn(px, turn);
  return unitDirection(c.dx, static_cast<double>(c.d0) * turn.sb, static_cast<double>(c.d0) * turn.cb,
                       static_cast<double>(turn.cb) * py, static_cast<double>(turn.sb) * py);
}

// Distance along the ray to the cylinder of radius 256 about the z axis.
__attribute__((always_inline)) inline float tunnelDistance(const Direction& d) {
  const float a = f32(static_cast<double>(d.y) * d.y + static_cast<double>(d.x) * d.x);
  const double root = std::sqrt(262144.0 * a);
  const float t1 = f32(root / (2.0 * a + 0.000001));
  if (t1 > 0.0f) return t1;
  return f32(-root / (2.0 * a + 0.000001));
}

__attribute__((always_inline)) inline int32_t distanceLight(float distance, double scale, float lowerBound) {
  if (distance <= 0.000001f) return 0;
  return freeBodies::lightFromLevel(f32(scale / distance), lowerBound);
}

// Each body is cut where it calls an arc function, so that a row's calls can
// run one after another on values worked out beforehand: the stages below
// make up the bodies, node by node, and the rows of the tabled grid alike.

// The tunnel: u and light from the distance, v from the angle atan2(atY, atX).
struct TunnelHit {
  int32_t u, light;
  double atY, atX;
};
__attribute__((always_inline)) inline TunnelHit tunnelHit(const Direction& d) {
  const float T = tunnelDistance(d);
  return {fixed(std::fabs(f32(static_cast<double>(T) * d.z)) * 39321.6), distanceLight(T, 20000.0, 32.0f),
          static_cast<double>(f32(static_cast<double>(T) * d.y)),
          static_cast<double>(f32(static_cast<double>(T) * d.x))};
}
int32_t tunnelV(double angle) { return fixed(std::fabs(angle * 256.0 / kPi) * 65536.0); }

WarpNode tunnelBody(const Direction& d) {
  const TunnelHit hit = tunnelHit(d);
  return {hit.u, tunnelV(std::atan2(hit.atY, hit.atX)), hit.light};
}

// The spherical tunnel: the unit vector from the sphere's centre to the hit
// at distance T (the tunnel's), in the sphere's frame (R).
struct SphereHit {
  double R[3];
};
__attribute__((always_inline)) inline SphereHit sphereHit(const Direction& d, float T, const FreeWarper& w) {
  const double T64 = T;
  const float qx = f32(f32(T64 * d.x) - static_cast<double>(w.sphereCenter[0]));
  const float qy = f32(f32(T64 * d.y) - static_cast<double>(w.sphereCenter[1]));
  const float qz = f32(f32(T64 * d.z) - static_cast<double>(w.sphereCenter[2]));
  const float inv = f32(1.0 / f32(std::sqrt(static_cast<double>(qx) * qx + static_cast<double>(qy) * qy +
                                            static_cast<double>(qz) * qz)));
  const float hx = f32(static_cast<double>(qx) * inv), hy = f32(static_cast<double>(qy) * inv),
              hz = f32(static_cast<double>(qz) * inv);
  SphereHit hit;
  for (int i = 0; i < 3; ++i)
    hit.R[i] = static_cast<double>(hx) * w.axes[0][i] + static_cast<double>(hy) * w.axes[1][i] +
               static_cast<double>(hz) * w.axes[2][i];
  return hit;
}
// u from atan2(R0, R2), v from asin(R1).
int32_t sphereCoordinate(double arc) { return fixed(f32(1.570795 - arc) * 65536.0 * 0.1592356687898089); }

WarpNode sphericalBody(const Direction& d, const FreeWarper& w) {
  const float T = tunnelDistance(d);
  const SphereHit hit = sphereHit(d, T, w);
  return {sphereCoordinate(std::atan2(hit.R[0], hit.R[2])), sphereCoordinate(std::asin(hit.R[1])),
          distanceLight(T, 20000.0, 32.0f)};
}

// The rose tunnel: the ray's distance rho from the axis and its square, and
// the sine of its angle, ny / rho ...
struct RoseRay {
  float flat, rho;
  double sine;
};
__attribute__((always_inline)) inline RoseRay roseRay(float nx, float ny) {
  const float flat = f32(static_cast<double>(ny) * ny + static_cast<double>(nx) * nx);
  const float rho = f32(std::sqrt(static_cast<double>(flat)));
  return {flat, rho, ny / static_cast<double>(rho)};
}
// ... its angle turned p times, theta, from asin(sine) ...
double roseTheta(double arcSine, float p) { return static_cast<double>(f32(arcSine)) * p; }
// ... the distance T to the rose-shaped wall from sin(theta) ...
float roseDistance(double sineOfTheta, float m, const RoseRay& ray) {
  const float Rr = f32(sineOfTheta * m + 32.0);
  return f32(static_cast<double>(Rr) * ray.rho / ray.flat);
}
// ... and v from atan2(T nx, T ny).
int32_t roseV(double angle) { return fixed(std::fabs(angle) * 5340353.715440872); }

// The warped floor's point seen from the node, turned by angleA: X and Z0
// depend on the column alone (qx = W / 2 - x).
struct FloorColumn {
  float X, Z0;
};
FloorColumn floorColumn(float qx, const Turn& turn) {
  return {f32(static_cast<double>(turn.ca) * qx + turn.sa * 128.0),
          f32(turn.ca * 128.0 - static_cast<double>(turn.sa) * qx)};
}

// The warped floor's node from its column's X and the products of Z0 and the
// row's qy = H / 2 - y with angleB's cosine and sine; sinY and sinX are
// sin(y pi / 128) and sin(x pi / 128).
WarpNode floorNode(float X, double z0sb, double z0cb, double cbqy, double sbqy, double sinY, double sinX) {
  const float Y = f32(z0sb + cbqy);
  const float Z = f32(z0cb - sbqy);
  const float wave = f32(12.5 * (sinY + sinX) + Z);
  const float D = f32(wave + 180.0);
  WarpNode n;
  n.u = fixed((X * 400.0 / D + 128.0) * 65536.0);
  n.v = fixed((Y * 400.0 / D + 128.0) * 65536.0);
  const int level = truncToInt(wave * 0.6 + 64.0);
  n.light = level < 0 ? 0 : level > 255 ? 255 * 65536 : level * 65536;
  return n;
}

WarpNode warpedFloorBody(double x, double y, const Warper& w, const Turn& turn) {
  const float qx = f32(w.width * 0.5 - x), qy = f32(w.height * 0.5 - y);
  const FloorColumn c = floorColumn(qx, turn);
  return floorNode(c.X, static_cast<double>(c.Z0) * turn.sb, static_cast<double>(c.Z0) * turn.cb,
                   static_cast<double>(turn.cb) * qy, static_cast<double>(turn.sb) * qy, std::sin(y * kPi / 128.0),
                   std::sin(x * kPi / 128.0));
}

// The ray of kinds 0 to 3: the scale of px and py (a division by 120, or a product by 0.004).
constexpr bool kDividesBy120[4] = {true, true, true, false};
double rayScale(int kind) { return kDividesBy120[kind] ? 120.0 : 0.004; }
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
  const RoseRay ray = roseRay(nx, ny);
  const float T = roseDistance(std::sin(roseTheta(std::asin(ray.sine), p)), m, ray);
  WarpNode n;
  n.u = fixed(static_cast<double>(T) * nz * 65536.0);
  n.v = roseV(std::atan2(static_cast<double>(T) * nx, static_cast<double>(T) * ny));
  n.light = distanceLight(T, 4000.0, 0.0f);
  return n;
}

namespace {
Turn turnOf(float angleA, float angleB) {
  const double a = angleA, b = angleB;
  return {f32(std::cos(a)), f32(std::sin(a)), f32(std::cos(b)), f32(std::sin(b))};
}

// A texel coordinate moved by an offset, wrapping.
int32_t offsetBy(int32_t value, int32_t offset) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(offset));
}

void storeNode(WarpNode& n, const WarpNode& body, int32_t offsetU, int32_t offsetV) {
  n.u = offsetBy(body.u, offsetU);
  n.v = offsetBy(body.v, offsetV);
  n.light = body.light;
}

// The free kinds' terms. Per run, for each column: px (kinds 0 to 3) or qx
// (kind 4), and sin(x pi / 128); for each row: py or qy, and sin(y pi / 128).
// Per frame, for each column: dx or X, d0 sb or Z0 sb, d0 cb or Z0 cb; for
// each row: cb py or cb qy, sb py or sb qy. Then the values a row's stages
// hand on to the next, six a column.
constexpr int kFreeRowValues = 6;
struct FreeTerms {
  double *runX, *sinX, *first, *second, *third, *runY, *sinY, *cbY, *sbY, *values;
  FreeTerms(double* terms, int cols, int rows) {
    double** const columns[] = {&runX, &sinX, &first, &second, &third};
    for (double** column : columns) *column = terms, terms += cols + 1;
    double** const rowTerms[] = {&runY, &sinY, &cbY, &sbY};
    for (double** row : rowTerms) *row = terms, terms += rows + 1;
    values = terms;
  }
  double* value(int i, int cols) const { return values + static_cast<size_t>(i) * (cols + 1); }
};
}  // namespace

FreeWarper::FreeWarper(int width, int height, int block, int kind) : Warper(width, height, block), kind(kind) {
  if (kind < 0 || kind > 4) return;
  terms.resize(termCount(cols, rows, 5 + kFreeRowValues, 4, 0));
  const FreeTerms at(terms.data(), cols, rows);
  for (int k = 0; k <= cols; ++k) {
    const double x = 8.0 * k;
    at.runX[k] = kind == 4 ? f32(width * 0.5 - x) : rayOffset(x, width, rayScale(kind), kDividesBy120[kind]);
    at.sinX[k] = std::sin(x * kPi / 128.0);
  }
  for (int j = 0; j <= rows; ++j) {
    const double y = 8.0 * j;
    at.runY[j] = kind == 4 ? f32(height * 0.5 - y) : rayOffset(y, height, rayScale(kind), kDividesBy120[kind]);
    at.sinY[j] = std::sin(y * kPi / 128.0);
  }
}

void FreeWarper::computeReference(float t) {
  if (kind < 0 || kind > 4) return;
  angleA = f32(0.007 * t);
  angleB = f32(0.005 * t);
  const Turn turn = turnOf(angleA, angleB);
  const float p = f32(7.0 * std::sin(0.01 * angleA));
  for (int j = 0; j <= rows; ++j)
    for (int k = 0; k <= cols; ++k) {
      const double x = 8.0 * k, y = 8.0 * j;
      if (kind == 4) {
        storeNode(node(k, j), warpedFloorBody(x, y, *this, turn), offsetU, offsetV);
        continue;
      }
      const Direction d = rayThrough(x, y, *this, rayScale(kind), kDividesBy120[kind], turn);
      WarpNode body;
      switch (kind) {
        case 0: body = tunnelBody(d); break;
        case 1: body = freeBodies::planes(d.x, d.y, d.z); break;
        case 2: body = sphericalBody(d, *this); break;
        default: body = freeBodies::roseTunnel(d.x, d.y, d.z, p, 5.0f); break;
      }
      storeNode(node(k, j), body, offsetU, offsetV);
    }
}

// The reference's rays and floor points from their per-run column and row
// parts and per-frame turned parts (the very expressions of the reference,
// split where they meet); per node remain the sums that need both, the
// normalisation and the kind's body. The bodies run a row at a time, stage
// by stage, so that the arc functions of a row are called back to back.
void FreeWarper::computeTabled(float t) {
  if (kind < 0 || kind > 4) return;
  angleA = f32(0.007 * t);
  angleB = f32(0.005 * t);
  const Turn turn = turnOf(angleA, angleB);
  const float p = f32(7.0 * std::sin(0.01 * angleA));
  const FreeTerms at(terms.data(), cols, rows);
  for (int k = 0; k <= cols; ++k) {
    const float x = static_cast<float>(at.runX[k]);
    float d0;
    if (kind == 4) {
      const FloorColumn c = floorColumn(x, turn);
      at.first[k] = c.X;
      d0 = c.Z0;
    } else {
      const TurnedColumn c = turnColumn(x, turn);
      at.first[k] = c.dx;
      d0 = c.d0;
    }
    at.second[k] = static_cast<double>(d0) * turn.sb;
    at.third[k] = static_cast<double>(d0) * turn.cb;
  }
  for (int j = 0; j <= rows; ++j) {
    const float y = static_cast<float>(at.runY[j]);
    at.cbY[j] = static_cast<double>(turn.cb) * y;
    at.sbY[j] = static_cast<double>(turn.sb) * y;
  }
  const auto ray = [&](int k, int j) {
    return unitDirection(static_cast<float>(at.first[k]), at.second[k], at.third[k], at.cbY[j], at.sbY[j]);
  };
  double* const a = at.value(0, cols);
  double* const b = at.value(1, cols);
  double* const c = at.value(2, cols);
  double* const dx = at.value(3, cols);
  double* const dy = at.value(4, cols);
  double* const dz = at.value(5, cols);
  // The row's unit rays, and each back as floats.
  const auto rowRays = [&](int j) {
    for (int k = 0; k <= cols; ++k) {
      const Direction d = ray(k, j);
      dx[k] = d.x;
      dy[k] = d.y;
      dz[k] = d.z;
    }
  };
  const auto rayAt = [&](int k) {
    return Direction{static_cast<float>(dx[k]), static_cast<float>(dy[k]), static_cast<float>(dz[k])};
  };
  for (int j = 0; j <= rows; ++j) {
    WarpNode* const row = &node(0, j);
    if (kind < 4) rowRays(j);
    switch (kind) {
      case 0:
        for (int k = 0; k <= cols; ++k) {
          const TunnelHit hit = tunnelHit(rayAt(k));
          row[k].u = offsetBy(hit.u, offsetU);
          row[k].light = hit.light;
          a[k] = hit.atY;
          b[k] = hit.atX;
        }
        for (int k = 0; k <= cols; ++k) row[k].v = offsetBy(tunnelV(std::atan2(a[k], b[k])), offsetV);
        break;
      case 1:
        for (int k = 0; k <= cols; ++k) {
          const Direction d = rayAt(k);
          storeNode(row[k], freeBodies::planes(d.x, d.y, d.z), offsetU, offsetV);
        }
        break;
      case 2:
        for (int k = 0; k <= cols; ++k) {
          const float T = tunnelDistance(rayAt(k));
          row[k].light = distanceLight(T, 20000.0, 32.0f);
          a[k] = T;
        }
        for (int k = 0; k <= cols; ++k) {
          const SphereHit hit = sphereHit(rayAt(k), static_cast<float>(a[k]), *this);
          a[k] = hit.R[0];
          b[k] = hit.R[1];
          c[k] = hit.R[2];
        }
        for (int k = 0; k <= cols; ++k) {
          row[k].u = offsetBy(sphereCoordinate(std::atan2(a[k], c[k])), offsetU);
          row[k].v = offsetBy(sphereCoordinate(std::asin(b[k])), offsetV);
        }
        break;
      case 3:
        for (int k = 0; k <= cols; ++k) {
          const RoseRay rose = roseRay(static_cast<float>(dx[k]), static_cast<float>(dy[k]));
          a[k] = rose.sine;
          b[k] = rose.flat;
          c[k] = rose.rho;
        }
        for (int k = 0; k <= cols; ++k) a[k] = roseTheta(std::asin(a[k]), p);
        for (int k = 0; k <= cols; ++k) a[k] = std::sin(a[k]);
        for (int k = 0; k <= cols; ++k) {
          const float T = roseDistance(a[k], 5.0f, {static_cast<float>(b[k]), static_cast<float>(c[k]), 0.0});
          row[k].u = offsetBy(fixed(static_cast<double>(T) * dz[k] * 65536.0), offsetU);
          row[k].light = distanceLight(T, 4000.0, 0.0f);
          a[k] = static_cast<double>(T) * dx[k];
          b[k] = static_cast<double>(T) * dy[k];
        }
        for (int k = 0; k <= cols; ++k) row[k].v = offsetBy(roseV(std::atan2(a[k], b[k])), offsetV);
        break;
      default:
        for (int k = 0; k <= cols; ++k)
          storeNode(row[k],
                    floorNode(static_cast<float>(at.first[k]), at.second[k], at.third[k], at.cbY[j], at.sbY[j],
                              at.sinY[j], at.sinX[k]),
                    offsetU, offsetV);
        break;
    }
  }
}

// --- Rotozoom ----------------------------------------------------------------

void RotozoomWarper::computeReference(float) {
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
