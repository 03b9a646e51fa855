#pragma once
// Computed geometry drawn with the line drawer into a 32-bit layer, clipped
// to a Window: VorstTunnel32bpp, a perspective tunnel of rotating segments
// flying toward the viewer, and DynamicSystem32bpp, a chain of points along a
// time-varying curve joined by lines, with a glow sprite on every point.
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "core/HeldResource.h"
#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/Repository.h"
#include "core/SymbolParameter.h"
#include "layers/drawing/AntialiasedLine.h"
#include "layers/surfaces/Color32.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"

struct TunnelPoint {
  float x;
  float y;
  float z;
};

struct TunnelSegment {
  float x0, y0, x1, y1;
};

// The tunnel's engine, built afresh on the stack at every apply, so the
// picture is a function of t alone. Points pair up (2k, 2k + 1); a pair whose
// near point comes within depth 1 is sent back to the far end at the
// frame's angle, on a 128 x 128 ellipse with the frame's wobble offset.
struct TunnelLines {
  static constexpr int kMaxPoints = 512;

  // `count` points (negative counts as 0, above 512 as 512) at depths count - i.
  explicit TunnelLines(int count);
  // Shade k of 32 = trunc(colour * k / 32) per channel.
  void buildShades(Color32 colour);
  void update(float t);
  // segment(s) for each pair (2k + 1 to 2k) whose two depths are above 0,
  // projected onto a width x height layer; a pair still at the axis gives a
  // segment of length 0.
  template <class Segment>
  void forEachSegment(int width, int height, Segment segment) const {
    const float halfWidth = static_cast<float>(width / 2);
    const float halfHeight = static_cast<float>(height / 2);
    for (int k = 0; 2 * k + 1 < count; ++k) {
      const int near = 2 * k + 1;
      const int far = 2 * k;
      if (!(points[near].z > 0.0f && points[far].z > 0.0f)) continue;
      // Projections formed in double.
      auto project = [&](int i, float& px, float& py) {
        px = static_cast<float>(static_cast<double>(points[i].x) * focal / points[i].z + halfWidth + offsets[i].x);
        py = static_cast<float>(static_cast<double>(points[i].y) * focal / points[i].z + halfHeight + offsets[i].y);
      };
      TunnelSegment s;
      project(near, s.x0, s.y0);
      project(far, s.x1, s.y1);
      segment(s);
    }
  }
  // Nothing for render 0.
  void draw(Layer32bpp& target, const Window& window);

  int render = 32;
  int count;
  float previousTime = 0.0f;
  float timeScale = 0.5f;
  float focal = 64.0f;
  float radiusX = 128.0f;
  float radiusY = 128.0f;
  float wobbleX = 41.0f;
  float wobbleY = 42.0f;
  float spin = 0.25f;
  float spinGrowth = 0.001f;
  float wobbleRateX = 0.05f;
  float wobbleRateY = 0.05f;
  float depthSpeed = 4.0f;
  float arcOffset = 1.57f;
  float nearStep = 1.0f;
  float angle = 0.0f;
  float wobblePhaseX = 0.0f;
  float wobblePhaseY = 0.0f;
  TunnelPoint points[kMaxPoints];
  TunnelPoint offsets[kMaxPoints];
  Color32 shades[AntialiasedLine::kShadeCount];
};

struct TrailPoint {
  float x;
  float y;
};

// The curve trail's engine, built at creation and kept for the effect's life
// with its point count and glow layer.
class CurveTrail {
 public:
  CurveTrail(int count, float amplitude, const Layer32bpp& glow);

  // The points at time t on a width x height layer.
  void computePoints(float t, int width, int height);
  // segment(from, to) for each point after the first, each followed by
  // glow(point before it); then glow(last point).
  template <class Segment, class Glow>
  void forEachStroke(Segment segment, Glow glow) const {
    const int n = static_cast<int>(points.size());
    for (int i = 1; i < n; ++i) {
      segment(points[i - 1], points[i]);
      glow(points[i - 1]);
    }
    glow(points[n - 1]);
  }
  void draw(Layer32bpp& target, const Window& window, float t);

  int render = 32;
  float amplitude;
  std::vector<TrailPoint> points;
  const Color32* shades = nullptr;  // 32 colours, lent by the apply
  const Layer32bpp& glow;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
};

class VorstTunnel32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "wireframe tunnel";
  VorstTunnel32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  SymbolParameter<Window>& window_;
  MoverParameter<Vector3>& color_;
  MoverParameter<int>& render_;
  MoverParameter<int>& lines_;
};

// The glow layer and the point count are taken once, at creation: the layer
// is held (it cannot be destroyed while the effect lives, and a later
// `modify` of `glow` changes nothing); a count below 1 counts as 1.
class DynamicSystem32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "dancing flower";
  DynamicSystem32bpp();
  void setUpAfterBlock();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  SymbolParameter<Window>& window_;
  LayerParameter<Layer32bpp>& glow_;
  MoverParameter<Vector3>& colorBack_;
  MoverParameter<Vector3>& colorFront_;
  MoverParameter<int>& render_;
  MoverParameter<int>& points_;
  MoverParameter<Vector2>& position_;
  MoverParameter<float>& amplitude_;
  HeldResource<Layer32bpp> heldGlow_;
  std::unique_ptr<CurveTrail> trail_;
};

std::span<const ResourceTypeEntry> lineTunnelResourceTypes();
