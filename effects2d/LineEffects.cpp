#include "effects2d/LineEffects.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "animation/RandomGenerator.h"
#include "core/EffectAllocator.h"
#include "core/FloatConversion.h"
#include "effects2d/EffectEngine.h"
#include "effects2d/FilterKernels.h"
#include "layers/effects/LayerEffectParameters.h"
#include "layers/pixels/BulkOps.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/PixelWord4.h"
#include "layers/pixels/RenderOps.h"
#include "layers/pixels/RenderSpans.h"

LineShiftEngine::LineShiftEngine(int width, int height)
    : width(width), height(height), shifts_(static_cast<size_t>(std::max(height, 0))) {}

void LineShiftEngine::setSource(const Layer32bpp& source) {
  source_ = source.pixels;
  sourceWidth_ = source.width;
  sourceHeight_ = source.height;
}

int LineShiftEngine::top() const {
  return truncToInt(static_cast<float>(height >> 2) * y + static_cast<float>(height >> 1)) - (sourceHeight_ >> 1);
}

int LineShiftEngine::left() const {
  return truncToInt(static_cast<float>(width >> 2) * x + static_cast<float>(width >> 1)) - (sourceWidth_ >> 1);
}

int LineShiftEngine::firstRow() const { return std::max(0, -top()); }

int LineShiftEngine::lastRow() const {
  const int t = top();
  const int last = sourceHeight_ + t > height ? height - t : sourceHeight_;
  // Never more rows than the screen has (and so than the shifts hold).
  return std::max(firstRow(), std::min(last, firstRow() + height));
}

void LineShiftEngine::draw(uint32_t* screen) const {
  const int t = top();
  const int l = left();
  for (int i = firstRow(), last = lastRow(); i < last; ++i) {
    const int g = l + shiftOf(i);
    const int dstColumn = std::max(g, 0);
    const int srcColumn = std::max(-g, 0);
    const int run = std::min(sourceWidth_ - srcColumn, width - dstColumn);
    if (run <= 0) continue;
    copyBytes(screen + static_cast<size_t>(t + i) * width + dstColumn,
              source_ + static_cast<size_t>(i) * sourceWidth_ + srcColumn, static_cast<size_t>(run) * 4);
  }
}

void CanalPlusEngine::prepare(float scale) {
  // A scale below 1 (negative or not a number included) shifts nothing; a
  // negative one would otherwise wrap the unsigned product far to the right.
  RandomGenerator random(scale >= 1.0f ? scale : 0.0f, 0.0f);
  const int first = firstRow();
  for (int i = first, last = lastRow(); i < last; ++i) shifts_[static_cast<size_t>(i - first)] = random.getInt(0.0f);
}

void CanalPlusFilterEngine::prepare(float phase) {
  const int first = firstRow();
  for (int i = first, last = lastRow(); i < last; ++i) {
    const float angle = static_cast<float>(i) * frequency + phase;
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float shift = c * amplitude;
    shifts_[static_cast<size_t>(i - first)] = truncToInt(shift);
  }
}

namespace {
// The steps of a line's layout are drawn this many at a time (layOutDashes).
constexpr int kDashBatch = 16;
}  // namespace

NoiseLinesEngine::NoiseLinesEngine(int width, int height)
    : width(width), height(height), lineFlags(static_cast<size_t>(std::max(height, 0))),
      rowDashes_(static_cast<size_t>(std::max(width, 0)) / 2 + 1 + kDashBatch), dashes_(2 * rowDashes_) {}

void NoiseLinesEngine::update(float t) {
  if (t - lastTime < period) return;
  lastTime = t;
  seed = static_cast<uint32_t>(truncToIntOrMin(static_cast<double>(t) * 32767.0));
  for (int k = 0, n = std::max(width, height); k < n; ++k) {
    const uint32_t r = (nextSeed() * 32767u) >> 16;
    if (k < height) lineFlags[static_cast<size_t>(k)] = r < static_cast<uint32_t>(threshold) ? 1 : 0;
  }
}

// Each flagged line's dashes are laid out before the flagged line above is
// filled: the layout, a chain of steps that each wait for the last (through
// the seed), then runs beside the other line's stores. The lines are laid
// out in order, so the seeds and dashes are drawLine's.
void NoiseLinesEngine::draw(uint32_t* screen) {
  uint32_t* waitingRow = nullptr;  // the row laid out last, not yet filled
  const PixelRun* waitingDashes = nullptr;
  int waitingCount = 0;
  size_t half = 0;  // which half of dashes_ the next layout takes
  for (int y = 0; y < height; ++y) {
    if (!lineFlags[static_cast<size_t>(y)]) continue;
    PixelRun* dashes = dashes_.data() + half * rowDashes_;
    const int count = layOut(dashes);
    if (waitingRow != nullptr) fillDashes(waitingRow, waitingDashes, waitingCount);
    waitingRow = screen + static_cast<size_t>(y) * width;
    waitingDashes = dashes;
    waitingCount = count;
    half ^= 1;
  }
  if (waitingRow != nullptr) fillDashes(waitingRow, waitingDashes, waitingCount);
}

namespace {
// 997^k modulo 2^16 for the gap seeds (k = 1, 3, .., 2 * kDashBatch - 1), the
// dash seeds (k = 2, 4, .., 2 * kDashBatch) and the step past a batch: the
// seed k draws after s is s * 997^k modulo 2^16.
struct SeedPowers {
  alignas(16) uint16_t gap[kDashBatch];
  alignas(16) uint16_t dash[kDashBatch];
  uint16_t upTo[2 * kDashBatch + 1];  // 997^k for k = 0 .. 2 * kDashBatch
};
constexpr SeedPowers kSeedPowers = [] {
  SeedPowers powers{};
  uint32_t power = 1;
  for (int k = 0; k <= 2 * kDashBatch; ++k, power = (power * 997u) & 0xFFFFu) {
    powers.upTo[k] = static_cast<uint16_t>(power);
    if (k % 2 == 1) powers.gap[k / 2] = static_cast<uint16_t>(power);
    if (k % 2 == 0 && k > 0) powers.dash[k / 2 - 1] = static_cast<uint16_t>(power);
  }
  return powers;
}();
}  // namespace

void NoiseLinesEngine::drawLine(uint32_t* row) { fillDashes(row, dashes_.data(), layOut(dashes_.data())); }

int NoiseLinesEngine::layOut(PixelRun* dashes) {
  return referencePixelPath() ? layOutDashesStepwise(dashes) : layOutDashes(dashes);
}

void NoiseLinesEngine::fillDashes(uint32_t* row, const PixelRun* dashes, int count) {
  if (render == kRenderCopy) {
    fillRuns(row, dashes, count, color);
    return;
  }
  for (int i = 0; i < count; ++i) opColorSpan(row + dashes[i].x, color, dashes[i].length, render);
}

// One step: gap from the first seed, dash from the second; x moves past the
// gap (a dash that would start at or past the end ends the line), then past
// the dash, cut at the end of the row. Every gap and dash moves on by one
// pixel at least. x and the ends are 64-bit, so gap + dash cannot wrap.
int NoiseLinesEngine::layOutDashesStepwise(PixelRun* dashes) {
  int count = 0;
  int64_t x = 0;
  while (x < width) {
    const int gap = std::max(gapMin + static_cast<int>((static_cast<int64_t>(gapMax - gapMin) * nextSeed()) >> 16), 1);
    const int dash =
        std::max(lengthMin + static_cast<int>((static_cast<int64_t>(lengthMax - lengthMin) * nextSeed()) >> 16), 1);
    const int64_t start = x + gap;
    if (start >= width) break;
    const int64_t end = std::min(start + dash, static_cast<int64_t>(width));
    dashes[count++] = {static_cast<int>(start), static_cast<int>(end - start)};
    x = end;
  }
  return count;
}

#if defined(__x86_64__)
namespace {
// The batched layout (see layOutDashes, whose checks it relies on) eight
// steps at a time in AVX2: each step's gap and dash share a 32-bit lane, so
// one multiply draws the eight steps' seeds and one multiply-add their
// lengths. The running sums of a batch do not wait for x: the only chain
// from batch to batch is one add (and the seed's multiply), so the layout
// of one line runs alongside the stores of the line above. Writes eight
// dashes per batch, those past the row's end included. stepPower[k] is
// 997^k modulo 2^16 for k = 0 .. 32 (kSeedPowers.upTo).
__attribute__((target("avx2"))) int layOutEightStepsAvx2(uint32_t& seed, int width, int gapMin, int gapRange,
                                                        int lengthMin, int lengthRange, PixelRun* dashes,
                                                        const uint16_t* stepPower) {
  if (width <= 0) return 0;
  auto pairOf = [](int gap, int dash) {
    return static_cast<int>((static_cast<uint32_t>(dash) << 16) | (static_cast<uint32_t>(gap) & 0xFFFFu));
  };
  // 997^k for k = 1 .. 16: lane 2j holds the power of step j's gap seed, lane 2j + 1 its dash seed's.
  const __m256i powers = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stepPower + 1));
  const __m256i low = _mm256_set1_epi32(pairOf(gapMin, lengthMin));
  const __m256i span = _mm256_set1_epi32(pairOf(gapRange, lengthRange));
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i beforeEnd = _mm256_set1_epi32(width - 1);
  const __m256i lowHalfLast = _mm256_set_epi32(3, 3, 3, 3, 0, 0, 0, 0);
  const __m256i lastLane = _mm256_set1_epi32(7);
  __m256i x = _mm256_setzero_si256();
  uint32_t first = seed & 0xFFFFu;
  int count = 0;
  for (;;) {
    const __m256i seeds = _mm256_mullo_epi16(_mm256_set1_epi16(static_cast<int16_t>(first)), powers);
    // gap | dash << 16 per step, each at least 1 (below 2^14 either way).
    const __m256i steps = _mm256_max_epi16(_mm256_add_epi16(low, _mm256_mulhi_epu16(seeds, span)), one);
    const __m256i dash = _mm256_srli_epi32(steps, 16);
    __m256i sum = _mm256_madd_epi16(steps, one);  // gap + dash
    sum = _mm256_add_epi32(sum, _mm256_slli_si256(sum, 4));
    sum = _mm256_add_epi32(sum, _mm256_slli_si256(sum, 8));
    sum = _mm256_add_epi32(
        sum, _mm256_blend_epi32(_mm256_setzero_si256(), _mm256_permutevar8x32_epi32(sum, lowHalfLast), 0xF0));
    const __m256i ends = _mm256_add_epi32(x, sum);
    const __m256i starts = _mm256_sub_epi32(ends, dash);
    const __m256i front = _mm256_unpacklo_epi32(starts, dash), back = _mm256_unpackhi_epi32(starts, dash);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dashes + count), _mm256_permute2x128_si256(front, back, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dashes + count + 4), _mm256_permute2x128_si256(front, back, 0x31));
    const auto reached =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(ends, beforeEnd))));
    if (reached == 0) {
      count += 8;
      x = _mm256_permutevar8x32_epi32(ends, lastLane);
      first = (first * stepPower[16]) & 0xFFFFu;
      continue;
    }
    // Step k is the first to reach the row's end: its dash is drawn, cut at
    // the end, unless it starts there or past it. The line ends with it.
    const int k = __builtin_ctz(reached);
    const auto startsPast =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(starts, beforeEnd))));
    count += k;
    if (((startsPast >> k) & 1u) == 0) {
      dashes[count].length = width - dashes[count].x;
      ++count;
    }
    seed = (first * stepPower[2 * (k + 1)]) & 0xFFFFu;
    return count;
  }
}
}  // namespace
#endif

// The same steps kDashBatch at a time, when the ranges and minimums are
// small enough for 16 bits and the row is narrower than 2^30 (else step by
// step): a batch's seeds are the batch's first seed times the powers of 997
// (a 16-bit multiply), a gap is gapMin + the high half of seed * range
// (exactly (range * seed) >> 16 for a range of 0 or more), at least 1. Every
// gap and dash is at least 1, so the starts grow: a batch's ends are x plus
// the running sums of gap + dash (no wrap: x < 2^30, a batch adds less than
// 2^20), its starts the ends less the dashes, and its dashes are those that
// start inside the row; only the last of them can pass the row's end, and is
// cut there. Dashes are written four at a time, those past the row's end
// too (there is room for a batch past the most a row holds); the count
// takes those that start inside.
int NoiseLinesEngine::layOutDashes(PixelRun* dashes) {
#if DEMOPLAYER_HAVE_WORD4
  constexpr int kSmall = 1 << 14;
  auto small = [](int v) { return v > -kSmall && v < kSmall; };
  const int gapRange = gapMax - gapMin, lengthRange = lengthMax - lengthMin;
  if (!small(gapMin) || !small(lengthMin) || !small(gapMax) || !small(lengthMax) || gapRange < 0 ||
      lengthRange < 0 || width >= (1 << 30))
    return layOutDashesStepwise(dashes);
#if defined(__x86_64__)
  if (avx2PixelPath())
    return layOutEightStepsAvx2(seed, width, gapMin, gapRange, lengthMin, lengthRange, dashes, kSeedPowers.upTo);
#endif
  int count = 0;
  int x = 0;
  const __m128i one = _mm_set1_epi16(1);
  const __m128i gapLow = _mm_set1_epi16(static_cast<int16_t>(gapMin));
  const __m128i gapSpan = _mm_set1_epi16(static_cast<int16_t>(gapRange));
  const __m128i dashLow = _mm_set1_epi16(static_cast<int16_t>(lengthMin));
  const __m128i dashSpan = _mm_set1_epi16(static_cast<int16_t>(lengthRange));
  const __m128i rowEnd = _mm_set1_epi32(width);
  while (x < width) {
    const uint32_t first = seed & 0xFFFFu;
    const __m128i firstSeed = _mm_set1_epi16(static_cast<int16_t>(first));
    __m128i sum = _mm_set1_epi32(x);  // x plus the steps so far, in every lane
    int inside = 0;                    // the batch's dashes that start inside the row
    int lastEnd = 0;                   // where the last of them ends, uncut
    for (int j = 0; j < kDashBatch; j += 8) {
      auto draw = [&](const uint16_t* powers, __m128i low, __m128i span) {
        const __m128i seeds = _mm_mullo_epi16(firstSeed, _mm_load_si128(reinterpret_cast<const __m128i*>(powers + j)));
        return _mm_max_epi16(_mm_add_epi16(low, _mm_mulhi_epu16(seeds, span)), one);  // 1 .. 2^14 - 1
      };
      const __m128i gaps = draw(kSeedPowers.gap, gapLow, gapSpan);
      const __m128i lengths = draw(kSeedPowers.dash, dashLow, dashSpan);
      const __m128i steps = _mm_add_epi16(gaps, lengths);
      const __m128i zero = _mm_setzero_si128();
      for (int half = 0; half < 2; ++half) {
        __m128i step = half == 0 ? _mm_unpacklo_epi16(steps, zero) : _mm_unpackhi_epi16(steps, zero);
        const __m128i dash = half == 0 ? _mm_unpacklo_epi16(lengths, zero) : _mm_unpackhi_epi16(lengths, zero);
        step = _mm_add_epi32(step, _mm_slli_si128(step, 4));
        step = _mm_add_epi32(step, _mm_slli_si128(step, 8));
        const __m128i ends = _mm_add_epi32(sum, step);
        const __m128i starts = _mm_sub_epi32(ends, dash);
        sum = _mm_shuffle_epi32(ends, 0xFF);
        PixelRun* out = dashes + count + inside;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(starts, dash));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2), _mm_unpackhi_epi32(starts, dash));
        // The lanes that start inside are the first ones (the starts grow).
        const int startsInside = __builtin_ctz(
            ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(starts, rowEnd)))));
        if (startsInside > 0) {
          alignas(16) int32_t endLanes[4];
          _mm_store_si128(reinterpret_cast<__m128i*>(endLanes), ends);
          lastEnd = endLanes[startsInside - 1];
        }
        inside += startsInside;
        if (startsInside < 4) break;
      }
      if (inside < j + 8) break;
    }
    count += inside;
    if (inside == kDashBatch) {
      x = std::min(lastEnd, width);
      dashes[count - 1].length = x - dashes[count - 1].x;
      seed = (first * kSeedPowers.upTo[2 * kDashBatch]) & 0xFFFFu;
      continue;
    }
    // The step after the last dash inside starts past the row's end: the
    // line ends there, that step drawn, unless the last dash already reached
    // the end.
    const int steps = inside + (inside == 0 || lastEnd < width ? 1 : 0);
    if (inside > 0) dashes[count - 1].length = std::min(lastEnd, width) - dashes[count - 1].x;
    seed = (first * kSeedPowers.upTo[2 * steps]) & 0xFFFFu;
    x = width;
  }
  return count;
#else
  return layOutDashesStepwise(dashes);
#endif
}

namespace {
LayerParameter<Layer32bpp>& declareScreen(Modifier& effect) { return declareLayer<Layer32bpp>(effect, "screen", "screen"); }

MoverParameter<float>& declareFloat(Modifier& effect, std::string_view name, float value, float lo, float hi) {
  auto& p = effect.declare(name, std::make_unique<MoverParameter<float>>(value));
  p.min = lo;
  p.max = hi;
  return p;
}

MoverParameter<int>& declareInt(Modifier& effect, std::string_view name, int value) {
  return effect.declare(name, std::make_unique<MoverParameter<int>>(value));
}

// Default white; each channel limited to 0..255.
MoverParameter<Vector3>& declareWhite(Modifier& effect) {
  auto& color = effect.declare("color", std::make_unique<MoverParameter<Vector3>>(255.0f, 255.0f, 255.0f));
  color.min = Vector3(0.0f, 0.0f, 0.0f);
  color.max = Vector3(255.0f, 255.0f, 255.0f);
  return color;
}

template <class Engine>
std::unique_ptr<Engine> engineFor(LayerParameter<Layer32bpp>& screen) {
  return buildEngineForScreen(screen, [](const Layer32bpp& layer) {
    return std::make_unique<Engine>(layer.width, layer.height);
  });
}
}  // namespace

CanalPlus32bpp::CanalPlus32bpp()
    : screen_(declareScreen(*this)),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      intensity_(declareFloat(*this, "intensity", 10.0f, -9999.0f, 9999.0f)) {
  screen_.initializer = true;
}

void CanalPlus32bpp::setUpAfterBlock() { engine_ = engineFor<CanalPlusEngine>(screen_); }

void CanalPlus32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  const float intensity = intensity_.get(t);
  engine_->setSource(source);
  engine_->x = engine_->y = 0.0f;
  engine_->prepare(intensity);
  engine_->draw(screen.pixels);
}

CanalPlusFilter32bpp::CanalPlusFilter32bpp()
    : screen_(declareScreen(*this)),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      amplitude_(declareFloat(*this, "amplitude", 16.0f, 0.0f, 16.0f)),
      frequency_(declareFloat(*this, "frequency", 1.0f, 0.0f, 16.0f)) {}

void CanalPlusFilter32bpp::setUpAfterBlock() { engine_ = engineFor<CanalPlusFilterEngine>(screen_); }

void CanalPlusFilter32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  const float amplitude = amplitude_.get(t);
  const float frequency = frequency_.get(t);
  engine_->setSource(source);
  engine_->x = engine_->y = 0.0f;
  engine_->amplitude = amplitude;
  engine_->frequency = frequency;
  engine_->prepare(t);
  engine_->draw(screen.pixels);
}

NoiseLines32bpp::NoiseLines32bpp()
    : screen_(declareScreen(*this)), color_(declareWhite(*this)), render_(declareInt(*this, "render", kRenderCopy)) {}

void NoiseLines32bpp::setUpAfterBlock() { engine_ = engineFor<NoiseLinesEngine>(screen_); }

void NoiseLines32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  engine_->color = colorWord(color_.get(t));
  engine_->render = render_.get(t);
  engine_->update(t);
  if (isRenderOp(engine_->render)) engine_->draw(screen.pixels);
}

NoiseTvoff32bpp::NoiseTvoff32bpp()
    : screen_(declareScreen(*this)), render_(declareInt(*this, "render", kRenderCopy)) {}

void NoiseTvoff32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  const int render = render_.get(t);
  if (!isRenderOp(render)) return;
  const int n = commonElementCount(screen);
  // The pattern is the same at every run: made once (again only for a larger screen).
  if (greys_.size() < static_cast<size_t>(n)) {
    greys_.resize(static_cast<size_t>(n));
    noiseGreys(greys_.data(), n);
  }
  tvNoise(screen.pixels, greys_.data(), n, render);
}

BrantleBands32bpp::BrantleBands32bpp()
    : screen_(declareScreen(*this)),
      min_(declareInt(*this, "min", 4)),
      max_(declareInt(*this, "max", 64)),
      color_(declareWhite(*this)),
      render_(declareInt(*this, "render", kRenderCopy)),
      coverage_(declareFloat(*this, "coverage", 0.5f, 0.0f, 1.0f)) {}

void BrantleBands32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  const int minRows = min_.get(t);
  const int maxRows = max_.get(t);
  const uint32_t color = colorWord(color_.get(t));
  const int render = render_.get(t);
  const float coverage = std::min(coverage_.get(t), 1.0f);
  // The generator takes its place in the run's sequence of seeds even though
  // its own seed is the whole part of the time.
  RandomGenerator random(1.0f, 0.0f);
  random.setSeed(static_cast<uint32_t>(truncToIntOrMin(t)));
  const float span = static_cast<float>(maxRows - minRows);
  const float lowest = static_cast<float>(minRows);
  // Bands that follow one another are filled as one block (their rows are
  // disjoint, so the pixels are the same); the cursor ends at the last band.
  int blockStart = 0, blockRows = 0, lastBand = -1;
  auto fillBlock = [&] {
    if (blockRows == 0) return;
    screen.cursorX = 0;
    screen.cursorY = blockStart;
    screen.fillRect(screen.width, blockRows, color, render);
    screen.cursorY = lastBand;
    blockRows = 0;
  };
  for (int y = 0; y < screen.height;) {
    const float g1 = random.getFloat(0.0f);
    const float g2 = random.getFloat(0.0f);
    const float rows = g1 * span + lowest;
    // A band is one row at least, so the walk always reaches the bottom.
    const int h = std::min(std::max(truncToInt(rows), 1), screen.height - y);
    if (g2 > coverage) {
      if (blockRows == 0) blockStart = y;
      blockRows += h;
      lastBand = y;
    } else {
      fillBlock();
    }
    y += h;
  }
  fillBlock();
}

namespace {
constexpr ResourceTypeEntry kLineEffectTypes[] = {
    effectType<CanalPlus32bpp>("CanalPlus32bpp"),
    effectType<CanalPlusFilter32bpp>("CanalPlusFilter32bpp"),
    effectType<NoiseLines32bpp>("NoiseLines32bpp"),
    effectType<NoiseTvoff32bpp>("NoiseTvoff32bpp"),
    effectType<BrantleBands32bpp>("BrantleBands32bpp"),
};
}  // namespace

std::span<const ResourceTypeEntry> lineEffectResourceTypes() { return kLineEffectTypes; }
