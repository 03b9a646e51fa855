/*
 * Draws two effects out of antialiased lines: a tunnel of segments that come nearer and are sent
 * back to the far end, and a curve through computed points with a sprite stamped along it. Each
 * effect's execute reads its parameters at t, builds a shade table, hands both to a drawing
 * object, and lets that object compute its points and draw them through the shared drawLine. The
 * tunnel object is made anew for each run, while the trail is built once in setUpAfterBlock, which
 * therefore has to come before execute. In both, the shades must be set before draw.
 */
#include "effects2d/LineTunnel.h"

#include <algorithm>
#include <new>
#include <string>

#include "core/EffectAllocator.h"
#include "core/FloatConversion.h"
#include "layers/drawing/Sprite.h"
#include "layers/effects/LayerEffectParameters.h"
#include "effects2d/Circles.h"

namespace {
constexpr int kRenderAddSaturated = 33;

void drawLine(Layer32bpp& target, const Window& window, const Color32* shades, int render, float x0, float y0, float x1,
              float y1) {
  AntialiasedLine line;
  line.shades = shades;
  line.render = render;
  line.x0 = x0;
  line.y0 = y0;
  line.x1 = x1;
  line.y1 = y1;
  line.drawClipped(target, window);
}

Color32 colorOf(const Vector3& v) { return Color32(v.x, v.y, v.z); }
}  // namespace

// Clamping count first keeps the loops within the fixed arrays. Depths fall from count to 1: with
// n = 24, point 0 starts at 24 and point 23 at 1. Every x and y is 0 until update recycles the
// pair.
TunnelLines::TunnelLines(int n) : count(std::clamp(n, 0, kMaxPoints)) {
  for (int i = 0; i < count; ++i) {
    points[i] = {0.0f, 0.0f, static_cast<float>(count - i)};
    offsets[i] = {0.0f, 0.0f, 0.0f};
  }
}

void TunnelLines::buildShades(Color32 colour) {
  for (int k = 0; k < AntialiasedLine::kShadeCount; ++k) {
    // Shade k is k/32 of the colour, cut to whole numbers: a red of 255 gives 0 at k = 0 and 127
    // at k = 16.
    const double f = k / 32.0;
    shades[k] = Color32(static_cast<float>(truncToInt(colour.red() * f)), static_cast<float>(truncToInt(colour.green() * f)),
                        static_cast<float>(truncToInt(colour.blue() * f)));
  }
}

// Advances the tunnel to time t. The step dt is measured from the previous call, so the result
// depends on the calls before it as well as on t.
void TunnelLines::update(float t) {
  const float T = t * timeScale;
  const float dt = T - previousTime;
  previousTime = T;
  spin = dt * spinGrowth + spin;
  // The angle is the whole time multiplied by the current spin, not a running sum, so spin has to
  // be brought up to date first.
  angle = T * spin;
  wobblePhaseX = T * wobbleRateX;
  wobblePhaseY = T * wobbleRateY;
  const float dz = dt * depthSpeed;
  // Every pair recycled in this frame takes the same angle and offset.
  const double a = angle;
  // Both ends lie on the same ellipse, arcOffset apart in angle. Their z of 0 is unused, as
  // recycling computes each point's own depth.
  const TunnelPoint nearEnd{static_cast<float>(std::cos(a) * radiusX), static_cast<float>(std::sin(a) * radiusY), 0.0f};
  const double b = static_cast<double>(angle) + arcOffset;
  const TunnelPoint farEnd{static_cast<float>(std::cos(b) * radiusX), static_cast<float>(std::sin(b) * radiusY), 0.0f};
  const TunnelPoint wobble{static_cast<float>(std::sin(static_cast<double>(wobblePhaseX)) * wobbleX),
                           static_cast<float>(std::cos(static_cast<double>(wobblePhaseY)) * wobbleY), 0.0f};
  const float depth = static_cast<float>(count);
  // Points go in pairs, far one at the even index. With an odd count the last point has no partner
  // and stays where it is.
  for (int k = 0; 2 * k + 1 < count; ++k) {
    TunnelPoint& farPoint = points[2 * k];
    TunnelPoint& nearPoint = points[2 * k + 1];
    farPoint.z -= dz;
    nearPoint.z -= dz;
    // The near point alone decides for the pair, so a segment is never split between the two ends
    // of the tunnel.
    if (nearPoint.z > 1.0f) continue;
    // Adding the depth instead of assigning it keeps the overshoot: with count = 24, a far point
    // at 1.5 goes to 25.5.
    nearPoint = {nearEnd.x, nearEnd.y, nearPoint.z + depth - nearStep};
    farPoint = {farEnd.x, farEnd.y, farPoint.z + depth};
    offsets[2 * k] = offsets[2 * k + 1] = wobble;
  }
}

void TunnelLines::draw(Layer32bpp& target, const Window& window) {
  if (render == 0) return;
  AntialiasedLine::resetRowTable();
  forEachSegment(target.width, target.height,
                 [&](const TunnelSegment& s) { drawLine(target, window, shades, render, s.x0, s.y0, s.x1, s.y1); });
}

VorstTunnel32bpp::VorstTunnel32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      window_(declare("window", std::make_unique<SymbolParameter<Window>>("screen_window"))),
      color_(declareColor(*this, "color", 255.0f)),
      render_(declare("render", std::make_unique<MoverParameter<int>>(kRenderAddSaturated))),
      lines_(declare("nbr_lines", std::make_unique<MoverParameter<int>>(24))) {}

void VorstTunnel32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  const Window& window = window_.get();
  const Color32 colour = colorOf(color_.get(t));
  const int render = render_.get(t);
  const int n = lines_.get(t);
  // A new tunnel for each run carries no spin or previous time over from the last one, so its
  // points follow from t and n alone.
  TunnelLines tunnel(n);
  tunnel.buildShades(colour);
  tunnel.render = render;
  tunnel.update(t);
  tunnel.draw(screen, window);
}

CurveTrail::CurveTrail(int count, float amplitude, const Layer32bpp& glow)
    : amplitude(amplitude), points(static_cast<size_t>(std::max(count, 1))), glow(glow) {}

// Recomputes every point from t, the amplitude and the offsets, with nothing kept from the last
// call, so times may come in any order.
void CurveTrail::computePoints(float t, int width, int height) {
  const float a = 0.03f * t;
  const float A = 0.1f * a;
  const float B = 0.05f * a;
  const double cosA = std::cos(static_cast<double>(A));
  const double sinA = std::sin(static_cast<double>(A));
  const double cosB = std::cos(static_cast<double>(B));
  // Integer halves, so the centre is a whole pixel: a width of 321 gives 160.
  const double halfWidth = width / 2;
  const double halfHeight = height / 2;
  const double amp = amplitude;
  for (size_t i = 0; i < points.size(); ++i) {
    // s, u and v in single precision, as the sines and cosines' results; the
    // products and sums between them formed in double.
    const float s = static_cast<float>(0.03 * static_cast<double>(i) + 1.5);
    const float u = a + s;
    // The phase step between neighbouring points grows with time: at t = 0 every v is 0, at t =
    // 100 (a = 3) neighbours differ by 0.09.
    const float v = a * s;
    const float sinU = static_cast<float>(std::sin(static_cast<double>(u)));
    const float cosU = static_cast<float>(std::cos(static_cast<double>(u)));
    const float sinV = static_cast<float>(std::sin(static_cast<double>(v)));
    const float cosV = static_cast<float>(std::cos(static_cast<double>(v)));
    const float fcosA = static_cast<float>(cosA), fsinA = static_cast<float>(sinA), fcosB = static_cast<float>(cosB);
    const double x = (static_cast<double>(sinU) * cosU * amp * fcosB + s * amp * cosU * cosV) * fcosA +
                     amp * cosV * sinU * fsinA + halfWidth + offsetX;
    const double y = (static_cast<double>(cosU) * cosU * amp * fcosB + s * amp * cosU * sinV) * fcosA +
                     amp * cosV * cosU * fsinA + halfHeight + offsetY;
    points[i] = {static_cast<float>(x), static_cast<float>(y)};
  }
}

void CurveTrail::draw(Layer32bpp& target, const Window& window, float t) {
  computePoints(t, target.width, target.height);
  AntialiasedLine::resetRowTable();
  Sprite32bpp sprite(glow);
  sprite.render = render;
  forEachStroke(
      [&](TrailPoint from, TrailPoint to) { drawLine(target, window, shades, render, from.x, from.y, to.x, to.y); },
      [&](TrailPoint at) {
        // The position is cut to a whole pixel first, then converted, because the sprite is placed
        // in normalized coordinates.
        sprite.place(target.toNormalizedX(truncToInt(at.x)), target.toNormalizedY(truncToInt(at.y)), target);
        sprite.draw(target, window);
      });
}

DynamicSystem32bpp::DynamicSystem32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      window_(declare("window", std::make_unique<SymbolParameter<Window>>("screen_window"))),
      glow_(declareLayer<Layer32bpp>(*this, "glow")),
      colorBack_(declareColor(*this, "color_back", 0.0f)),
      colorFront_(declareColor(*this, "color_front", 255.0f)),
      render_(declare("render", std::make_unique<MoverParameter<int>>(kRenderAddSaturated))),
      points_(declare("nbr_points", std::make_unique<MoverParameter<int>>(16))),
      position_(declare("position", std::make_unique<MoverParameter<Vector2>>(0.0f, 0.0f))),
      amplitude_(declare("amplitude", std::make_unique<MoverParameter<float>>(100.0f))) {
  points_.initializer = true;
}

void DynamicSystem32bpp::setUpAfterBlock() {
  screen_.get();
  Layer32bpp& glow = glow_.get();
  // The number of points is read here, at time 0, and fixes the size of the trail; execute does
  // not read it again.
  const int count = points_.get(0.0f);
  // The trail goes on drawing from this layer in later runs, so its symbol is handed to heldGlow_
  // before the trail is built.
  heldGlow_.hold(glow_.symbol());
  try {
    trail_ = std::make_unique<CurveTrail>(count, 1.0f, glow);
  } catch (const std::bad_alloc&) {
    // Turns a failed allocation into the effect's own error, which names the requested count.
    throw error("out of memory for the " + std::to_string(count) + " points of a curve trail");
  }
}

void DynamicSystem32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  const Window& window = window_.get();
  const Vector2 p = position_.get(t);
  const float amplitude = amplitude_.get(t);
  const int render = render_.get(t);
  const Color32 back = colorOf(colorBack_.get(t));
  const Color32 front = colorOf(colorFront_.get(t));
  // This table lives on the stack, so the trail borrows it for one draw and its pointer is cleared
  // afterwards.
  Color32 shades[AntialiasedLine::kShadeCount];
  fillLineShades(shades, back, front);
  trail_->shades = shades;
  trail_->amplitude = amplitude;
  trail_->offsetX = p.x;
  trail_->offsetY = p.y;
  trail_->render = render;
  trail_->draw(screen, window, t);
  trail_->shades = nullptr;
}

namespace {
constexpr ResourceTypeEntry kLineTunnelTypes[] = {
    effectType<DynamicSystem32bpp>("DynamicSystem32bpp"),
    effectType<VorstTunnel32bpp>("VorstTunnel32bpp"),
};
}  // namespace

// The span points into a table with static storage, so it stays valid after the return.
std::span<const ResourceTypeEntry> lineTunnelResourceTypes() { return kLineTunnelTypes; }
