#pragma once
// The antialiased outlines: Circle32bpp (a closed polygon of `nbr_edges`
// lines) and DashedCircle32bpp (`nbr_dashs` straight dashes, each one chord),
// drawn with the line drawer into a 32-bit layer clipped to a Window. Both
// shade their lines with the 32-entry ramp from `color_back` (no coverage)
// toward `color_front` (nearly full coverage) and combine through `render`
// (only 0..35 draw). Their records live on the stack: every run sets every field.
#include <cmath>
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/Repository.h"
#include "core/SymbolParameter.h"
#include "layers/drawing/AntialiasedLine.h"
#include "layers/surfaces/Color32.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"

// The lines' ramp: shades[i] = back + i * (front - back) / 32 per channel
// (accumulated in single precision, truncated): shade 0 is `back`, shade 31
// one step short of `front`.
void fillLineShades(Color32 (&shades)[AntialiasedLine::kShadeCount], Color32 back, Color32 front);

struct OutlinePoint {
  float x;
  float y;
};

// A circle as `edges` segments, in pixels.
struct CircleOutline {
  int edges = 16;
  float radiusX = 32.0f;
  float radiusY = 32.0f;
  float centreX = 0.0f;
  float centreY = 0.0f;

  // segment(from, to) for each edge, going round from angle 0 (right of the
  // centre) by steps of f32(2 pi / edges) summed in single precision.
  template <class Segment>
  void forEachSegment(Segment segment) const {
    const float step = static_cast<float>(6.283185307179586 / edges);
    OutlinePoint from{centreX + radiusX, centreY};
    float angle = 0.0f;
    for (int i = 0; i < edges; ++i) {
      angle += step;
      const OutlinePoint to = pointAt(angle);
      segment(from, to);
      from = to;
    }
  }
  OutlinePoint pointAt(float angle) const {
    const double a = angle;
    return {static_cast<float>(std::cos(a) * radiusX + centreX), static_cast<float>(std::sin(a) * radiusY + centreY)};
  }
};

// A circle as dashes: chords from angle a to a + dash, a growing by dash +
// gap, from `start` until a full turn.
struct DashedCircleOutline {
  float radiusX = 32.0f;
  float radiusY = 32.0f;
  float centreX = 0.0f;
  float centreY = 0.0f;
  float dashAngle = 0.01f;
  float gapAngle = 0.01f;
  float startAngle = 0.0f;
  int dashes = 0;  // the count the run asked for; at most dashes + 1 are drawn

  // Period f32(2 pi) / count, the dash `ratio` of it and the gap the rest.
  void setDashes(int count, float ratio, float rotation);

  // segment(from, to) for each dash; nothing for a count of 0.
  template <class Segment>
  void forEachSegment(Segment segment) const {
    if (dashes <= 0) return;
    const CircleOutline ellipse{0, radiusX, radiusY, centreX, centreY};
    float a = startAngle;
    // The turn is measured in double; the sums that move along it stay in
    // single precision, so at a huge start angle they may not move at all:
    // the count caps the walk.
    for (int drawn = 0; drawn <= dashes; ++drawn) {
      const float b = a + dashAngle;
      segment(ellipse.pointAt(a), ellipse.pointAt(b));
      a = b + gapAngle;
      if (static_cast<double>(a) - startAngle >= 6.283185307179586) break;
    }
  }
};

// Shared by the two outlines: the target, window, colours, centre, radius and render.
struct OutlineParameters {
  explicit OutlineParameters(Modifier& effect);
  // Fetches the target, window, render and `count`, fills the shades, lets
  // setUp(outline, count) fill the outline's own fields, places it and draws it.
  template <class Outline, class SetUp>
  void draw(float t, MoverParameter<int>& count, SetUp setUp);

  LayerParameter<Layer32bpp>& screen;
  SymbolParameter<Window>& window;
  MoverParameter<Vector3>& colorFront;
  MoverParameter<Vector3>& colorBack;
  MoverParameter<Vector2>& position;
  MoverParameter<float>& radius;
  MoverParameter<int>& render;
};

class Circle32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "antialiased circle";
  Circle32bpp();
  void execute(float value) override;

 private:
  OutlineParameters outline_;
  MoverParameter<int>& edges_;
};

class DashedCircle32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "antialiased dashed circle";
  DashedCircle32bpp();
  void execute(float value) override;

 private:
  OutlineParameters outline_;
  MoverParameter<int>& dashes_;
  MoverParameter<float>& dashRatio_;
  MoverParameter<float>& rotation_;
};

std::span<const ResourceTypeEntry> circleResourceTypes();
