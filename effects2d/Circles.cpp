/*
 * Draws whole or dashed circles as runs of antialiased straight lines whose ends lie on the
 * circle. Each effect's execute hands its count parameter and a small lambda to the shared
 * OutlineParameters::draw, which evaluates the parameters at time t and builds a shade ramp and an
 * outline record on the stack. The record then emits its segments one by one, and each becomes a
 * line clipped to the window.
 */
#include "effects2d/Circles.h"

#include <algorithm>

#include "core/EffectAllocator.h"
#include "layers/effects/LayerEffectParameters.h"
#include "layers/surfaces/Palette.h"

namespace {
constexpr int kRenderAddSaturated = 33;

MoverParameter<float>& declareFloat(Modifier& effect, std::string_view name, float value, float min, float max) {
  auto& p = effect.declare(name, std::make_unique<MoverParameter<float>>(value));
  p.min = min;
  p.max = max;
  return p;
}

// The count starts at 16 for both effects and gets a lower limit but no upper one here.
MoverParameter<int>& declareCount(Modifier& effect, std::string_view name, int min) {
  auto& p = effect.declare(name, std::make_unique<MoverParameter<int>>(16));
  p.min = min;
  return p;
}

// What both outlines fetch after their count, in the order they fetch it.
struct OutlineRun {
  Layer32bpp& screen;
  const Window& window;
  int render;
};

void fillShades(Color32 (&shades)[AntialiasedLine::kShadeCount], const Vector3& back, const Vector3& front) {
  fillLineShades(shades, Color32(back.x, back.y, back.z), Color32(front.x, front.y, front.z));
}

template <class Outline>
void drawOutline(const Outline& outline, Layer32bpp& screen, const Window& window, const Color32* shades, int render) {
  // Reset once per outline, ahead of its first segment and not between segments.
  AntialiasedLine::resetRowTable();
  outline.forEachSegment([&](OutlinePoint from, OutlinePoint to) {
    AntialiasedLine line;
    // The line borrows the caller's ramp, so that array has to stay alive until the last segment
    // is drawn.
    line.shades = shades;
    line.render = render;
    line.x0 = from.x;
    line.y0 = from.y;
    line.x1 = to.x;
    line.y1 = to.y;
    line.drawClipped(screen, window);
  });
}

// The centre pixel of `position` and the radius, in both outlines' records.
template <class Outline>
void placeOutline(Outline& outline, const Layer32bpp& screen, const Vector2& position, float radius) {
  outline.centreX = static_cast<float>(screen.toPixelX(position.x));
  outline.centreY = static_cast<float>(screen.toPixelY(position.y));
  // One pixel radius serves both axes, so the outline stays round whatever the layer's
  // proportions.
  outline.radiusX = outline.radiusY = radius;
}
}  // namespace

void fillLineShades(Color32 (&shades)[AntialiasedLine::kShadeCount], Color32 back, Color32 front) {
  Palette::gradient(shades, 0, AntialiasedLine::kShadeCount, back, front);
}

OutlineParameters::OutlineParameters(Modifier& effect)
    : screen(declareLayer<Layer32bpp>(effect, "screen", "screen")),
      window(effect.declare("window", std::make_unique<SymbolParameter<Window>>("screen_window"))),
      colorFront(declareColor(effect, "color_front", 255.0f)),
      colorBack(declareColor(effect, "color_back", 128.0f)),
      position(effect.declare("position", std::make_unique<MoverParameter<Vector2>>(0.0f, 0.0f))),
      radius(declareFloat(effect, "radius", 16.0f, 0.0f, 9999.0f)),
      render(effect.declare("render", std::make_unique<MoverParameter<int>>(kRenderAddSaturated))) {}

template <class Outline, class SetUp>
void OutlineParameters::draw(float t, MoverParameter<int>& count, SetUp setUp) {
  Layer32bpp& target = screen.get();
  const Window& clip = window.get();
  const int op = render.get(t);
  const int n = count.get(t);
  Color32 shades[AntialiasedLine::kShadeCount];
  fillShades(shades, colorBack.get(t), colorFront.get(t));
  Outline outline;
  // setUp runs before the placing: it can't read the final centre or radius, and whatever it wrote
  // to those fields would be overwritten.
  setUp(outline, n);
  placeOutline(outline, target, position.get(t), radius.get(t));
  drawOutline(outline, target, clip, shades, op);
}

Circle32bpp::Circle32bpp() : outline_(*this), edges_(declareCount(*this, "nbr_edges", 3)) {}

void Circle32bpp::execute(float t) {
  // The clamp holds the lower limit at the point of use too. Two edges would only draw the same
  // chord out and back.
  outline_.draw<CircleOutline>(t, edges_, [](CircleOutline& outline, int edges) { outline.edges = std::max(edges, 3); });
}

void DashedCircleOutline::setDashes(int count, float ratio, float rotation) {
  dashes = count;
  startAngle = rotation;
  // This also guards the division below. The angles keep their defaults, which does no harm
  // because forEachSegment tests the count first.
  if (count <= 0) return;  // no period: nothing is drawn
  // For example, count 8 and ratio 0.25 give a period of about 0.785 radians, a dash of 0.196 and
  // a gap of 0.589. Ratio 1 leaves no gap, so the chords join into a polygon.
  const float period = 6.2831854820251465f / static_cast<float>(count);
  dashAngle = period * ratio;
  gapAngle = (1.0f - ratio) * period;
}

DashedCircle32bpp::DashedCircle32bpp()
    : outline_(*this),
      dashes_(declareCount(*this, "nbr_dashs", 0)),
      dashRatio_(declareFloat(*this, "dash_ratio", 0.5f, 0.0f, 1.0f)),
      rotation_(declareFloat(*this, "rotation", 0.0f, -9999.0f, 9999.0f)) {}

// The rotation is passed on unchanged as the angle, in radians, at which the first dash starts.
void DashedCircle32bpp::execute(float t) {
  outline_.draw<DashedCircleOutline>(t, dashes_, [&](DashedCircleOutline& outline, int dashes) {
    const float ratio = dashRatio_.get(t);
    const float rotation = rotation_.get(t);
    outline.setDashes(dashes, ratio, rotation);
  });
}

namespace {
constexpr ResourceTypeEntry kCircleTypes[] = {
    effectType<Circle32bpp>("Circle32bpp"),
    effectType<DashedCircle32bpp>("DashedCircle32bpp"),
};
}  // namespace

std::span<const ResourceTypeEntry> circleResourceTypes() { return kCircleTypes; }
