#pragma once
// Effects that disturb the screen line by line or pixel by pixel, like a bad
// television picture: CanalPlus32bpp (a source with every line shifted right
// by a random amount), CanalPlusFilter32bpp (the same with a cosine shift),
// NoiseLines32bpp (random dashes on random lines), NoiseTvoff32bpp (grey
// noise) and BrantleBands32bpp (random horizontal bands).
//
// The first three own an engine built when the effect is created, sized from
// the layer `screen` names then (effects2d/EffectEngine.h); the per-line
// tables follow that layer's height, whatever it is. Render values that name
// no operation draw nothing; the bands, like Layer32bpp::fillRect, take the
// low byte of theirs.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "layers/pixels/RunFills.h"
#include "layers/surfaces/Layer32bpp.h"

// The line-shift geometry of both shift engines: the source centred on the
// screen (at normalized position x, y), its visible rows shifted one by one.
class LineShiftEngine {
 public:
  LineShiftEngine(int width, int height);
  virtual ~LineShiftEngine() = default;

  // Fills the shift of every visible source row.
  virtual void prepare(float value) = 0;
  // Copies each visible source row, shifted and cut, into its screen row
  // (`screen` holds width * height pixels); nothing else is touched.
  void draw(uint32_t* screen) const;

  // The source for the next prepare and draw.
  void setSource(const Layer32bpp& source);

  const int width;
  const int height;
  float x = 0.0f;
  float y = 0.0f;

  // The screen row of source row 0, and the visible source rows [first, last).
  int top() const;
  int left() const;
  int firstRow() const;
  int lastRow() const;
  // The shift of visible row `row` (first <= row < last).
  int shiftOf(int row) const { return shifts_[static_cast<size_t>(row - firstRow())]; }

 protected:
  std::vector<int> shifts_;  // one per screen row: never more rows are visible
  const uint32_t* source_ = nullptr;
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
};

// Random shifts from 0 to trunc(scale) - 1; a scale below 1 shifts nothing.
class CanalPlusEngine final : public LineShiftEngine {
 public:
  using LineShiftEngine::LineShiftEngine;
  void prepare(float scale) override;
};

// Shift of row i: trunc(cos(i * frequency + phase) * amplitude).
class CanalPlusFilterEngine final : public LineShiftEngine {
 public:
  using LineShiftEngine::LineShiftEngine;
  void prepare(float phase) override;
  float amplitude = 16.0f;
  float frequency = 0.01f;
};

// Random dashes on random lines; the line flags are drawn again once per period.
class NoiseLinesEngine {
 public:
  NoiseLinesEngine(int width, int height);

  void update(float t);
  // Draws every flagged line of `screen` (width * height pixels).
  void draw(uint32_t* screen);
  void drawLine(uint32_t* row);

  const int width;
  const int height;
  uint32_t color = 0;
  int render = 32;
  // Dashes of 4 to 32 pixels after gaps of 1 to 64; about one line in eight
  // (4096 out of 32767) carries dashes; new lines every 0.04 s.
  int lengthMin = 4;
  int lengthMax = 32;
  int gapMin = 1;
  int gapMax = 64;
  int threshold = 4096;
  float period = 0.04f;
  float lastTime = -100.0f;
  uint32_t seed = 0;
  std::vector<uint8_t> lineFlags;  // one per screen row

 private:
  uint32_t nextSeed() { return seed = (seed * 997u) & 0xFFFFu; }
  // Lay out one line's dashes in `dashes` (room for rowDashes_ of them) and
  // return how many: one step at a time (the reference), or in batches that
  // give the same dashes and seed; layOut picks by the pixel path.
  int layOutDashesStepwise(PixelRun* dashes);
  int layOutDashes(PixelRun* dashes);
  int layOut(PixelRun* dashes);
  void fillDashes(uint32_t* row, const PixelRun* dashes, int count);
  size_t rowDashes_;              // the most dashes a row holds, and a batch more
  std::vector<PixelRun> dashes_;  // two lines' dashes, rowDashes_ each
};

class CanalPlus32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "horizontal noise";
  CanalPlus32bpp();
  void setUpAfterBlock();
  void execute(float value) override;
  const CanalPlusEngine& engine() const { return *engine_; }

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  MoverParameter<float>& intensity_;
  std::unique_ptr<CanalPlusEngine> engine_;
};

class CanalPlusFilter32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "horizontal sinus distortion";
  CanalPlusFilter32bpp();
  void setUpAfterBlock();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  MoverParameter<float>& amplitude_;
  MoverParameter<float>& frequency_;
  std::unique_ptr<CanalPlusFilterEngine> engine_;
};

class NoiseLines32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "horizontal noise";
  NoiseLines32bpp();
  void setUpAfterBlock();
  void execute(float value) override;
  NoiseLinesEngine& engine() { return *engine_; }

 private:
  LayerParameter<Layer32bpp>& screen_;
  MoverParameter<Vector3>& color_;
  MoverParameter<int>& render_;
  std::unique_ptr<NoiseLinesEngine> engine_;
};

// The same grey pattern every frame, combined through `render`.
class NoiseTvoff32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "tv off white noise";
  NoiseTvoff32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  MoverParameter<int>& render_;
  std::vector<uint32_t> greys_;  // the pattern, made once per screen size
};

// Bands from `min` to `max` rows (at least one), each filled when its draw
// lies above `coverage`; the pattern changes once per whole unit of time.
class BrantleBands32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "transition effect made of random horizontal bands";
  BrantleBands32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  MoverParameter<int>& min_;
  MoverParameter<int>& max_;
  MoverParameter<Vector3>& color_;
  MoverParameter<int>& render_;
  MoverParameter<float>& coverage_;
};

// The line and noise effects' rows.
std::span<const ResourceTypeEntry> lineEffectResourceTypes();
