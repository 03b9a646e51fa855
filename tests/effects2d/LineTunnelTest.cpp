#include "effects2d/LineTunnel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "layers/LayerEffectFixture.h"

namespace {
std::vector<TunnelSegment> segmentsAt(int n, float t, int width = 640, int height = 480) {
  TunnelLines tunnel(n);
  tunnel.update(t);
  std::vector<TunnelSegment> out;
  tunnel.forEachSegment(width, height, [&](const TunnelSegment& s) { out.push_back(s); });
  return out;
}

std::set<std::pair<int, int>> drawn(const Layer32bpp& layer) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < layer.height; ++y)
    for (int x = 0; x < layer.width; ++x)
      if (layer.pixels[y * layer.width + x] != 0) out.insert({x, y});
  return out;
}

class LineTunnelTest : public LayerEffectFixture {};
}  // namespace

TEST(TunnelLines, AtTimeZeroOnlyTheNearestPairIsRecycled) {
  // Point 23 (depth 1) goes to depth 24 at angle 0, point 22 to depth 26 at
  // angle 1.57, both offset by (sin 0 * 41, cos 0 * 42) = (0, 42).
  const std::vector<TunnelSegment> s = segmentsAt(24, 0.0f);
  ASSERT_EQ(s.size(), 12u);
  for (size_t k = 0; k + 1 < s.size(); ++k) {  // not recycled: x = y = 0, one point
    EXPECT_EQ(s[k].x0, 320.0f);
    EXPECT_EQ(s[k].y0, 240.0f);
    EXPECT_EQ(s[k].x1, 320.0f);
    EXPECT_EQ(s[k].y1, 240.0f);
  }
  const TunnelSegment& last = s.back();
  EXPECT_NEAR(last.x0, 128.0 * 64 / 24 + 320, 1e-3);  // 661.33: right of a 640-wide screen
  EXPECT_NEAR(last.y0, 240.0 + 42, 1e-3);
  EXPECT_NEAR(last.x1, std::cos(1.57) * 128 * 64 / 26 + 320, 1e-3);
  EXPECT_NEAR(last.y1, std::sin(1.57) * 128 * 64 / 26 + 240 + 42, 1e-3);
}

TEST(TunnelLines, RecycledPairsShareTheFramesAngle) {
  TunnelLines tunnel(24);
  tunnel.update(3.0f);  // dz = 6: pairs whose near point came within depth 1
  const double angle = 1.5f * (1.5f * 0.001f + 0.25f);
  int recycled = 0;
  for (int k = 0; 2 * k + 1 < 24; ++k) {
    const TunnelPoint& near = tunnel.points[2 * k + 1];
    if (near.x == 0.0f && near.y == 0.0f) continue;
    ++recycled;
    EXPECT_NEAR(near.x, std::cos(angle) * 128, 1e-3);
    EXPECT_NEAR(near.y, std::sin(angle) * 128, 1e-3);
    EXPECT_NEAR(tunnel.points[2 * k].x, std::cos(angle + 1.57) * 128, 1e-3);
    EXPECT_NEAR(tunnel.offsets[2 * k].x, std::sin(1.5 * 0.05) * 41, 1e-3);
  }
  EXPECT_EQ(recycled, 4);  // near depths 1, 3, 5 and 7 (points 23 .. 17) fall to 1 or below
}

TEST(TunnelLines, PairsAtDepthZeroOrBelowAreSkipped) {
  // From t = n / 2 on the near pairs reach depth 0 or less even after recycling.
  for (float t : {12.0f, 12.5f, 40.0f, 1e6f}) {
    TunnelLines tunnel(24);
    tunnel.update(t);
    int expected = 0;
    for (int k = 0; k < 12; ++k) expected += tunnel.points[2 * k].z > 0.0f && tunnel.points[2 * k + 1].z > 0.0f;
    std::vector<TunnelSegment> s;
    tunnel.forEachSegment(640, 480, [&](const TunnelSegment& seg) { s.push_back(seg); });
    EXPECT_EQ(static_cast<int>(s.size()), expected) << t;
    for (const TunnelSegment& seg : s) EXPECT_TRUE(std::isfinite(seg.x0) && std::isfinite(seg.y1)) << t;
  }
}

TEST(TunnelLines, LineCountsAreHeldToTheArrays) {
  EXPECT_EQ(TunnelLines(600).count, 512);
  EXPECT_EQ(TunnelLines(-5).count, 0);
  EXPECT_TRUE(segmentsAt(1, 0.0f).empty());
  EXPECT_TRUE(segmentsAt(0, 0.0f).empty());
  EXPECT_EQ(segmentsAt(25, 0.0f).size(), 12u);  // the odd last point takes no part
  EXPECT_EQ(segmentsAt(9999, 0.0f).size(), 256u);
}

TEST(TunnelLines, ShadesDarkenTheColour) {
  TunnelLines tunnel(2);
  tunnel.buildShades(Color32(255, 64, 31));
  EXPECT_EQ(tunnel.shades[0].packed(), 0u);
  EXPECT_EQ(tunnel.shades[16].packed(), 0x7F200Fu);  // trunc(c * 16 / 32)
  EXPECT_EQ(tunnel.shades[31].packed(), 0xF73E1Eu);  // trunc(c * 31 / 32)
}

TEST_F(LineTunnelTest, TheFirstFrameShowsTheClippedSegment) {
  window("screen_window", 0, 480, 0, 640);
  Layer32bpp& screen = layer32("screen", 640, 480);
  run("VorstTunnel32bpp tunnel { render = const 32 }");
  // The segment from (661.3, 282) to (320.3, 597.1), clipped to the screen:
  // from x = 639 (y = 301.5) to y = 479 (x = 447.4).
  const auto pixels = drawn(screen);
  ASSERT_FALSE(pixels.empty());
  for (auto [x, y] : pixels) {
    EXPECT_GE(x, 446);
    EXPECT_GE(y, 300);
    // On the line: y - 282 = (661.33 - x) * 315.08 / 341.08, within two pixels.
    EXPECT_NEAR(y, 282 + (661.333 - x) * 315.077 / 341.083, 2.5) << x;
  }
  // Render 0, and values that name no operation, draw nothing.
  Layer32bpp& other = layer32("other", 640, 480);
  for (const char* render : {"0", "36", "-1", "9999"})
    run(std::string("VorstTunnel32bpp off") + render + " { screen = other render = const " + render + " }");
  EXPECT_TRUE(drawn(other).empty());
}

TEST(CurveTrail, StrokesAndGlowsInDrawingOrder) {
  Layer32bpp glow(nullptr, 0, 0);
  for (int n : {1, 2, 16}) {
    CurveTrail trail(n, 1.0f, glow);
    trail.computePoints(0.0f, 64, 40);
    std::vector<std::string> order;
    trail.forEachStroke([&](TrailPoint, TrailPoint) { order.push_back("line"); }, [&](TrailPoint) { order.push_back("glow"); });
    std::vector<std::string> expected;
    for (int i = 1; i < n; ++i) expected.insert(expected.end(), {"line", "glow"});
    expected.push_back("glow");
    EXPECT_EQ(order, expected) << n;  // 15 lines and 16 glows for 16
  }
  EXPECT_EQ(CurveTrail(0, 1.0f, glow).points.size(), 1u);
  EXPECT_EQ(CurveTrail(-7, 1.0f, glow).points.size(), 1u);
}

TEST(CurveTrail, PointsFollowTheCurve) {
  Layer32bpp glow(nullptr, 0, 0);
  CurveTrail trail(3, 100.0f, glow);
  trail.offsetX = 5.0f;
  trail.offsetY = -2.0f;
  trail.computePoints(0.0f, 64, 40);
  // t = 0: a = A = B = 0, so x = sin u cos u amp + s amp cos u + 32 + 5 and
  // y = cos^2 u amp + 20 - 2, with s = 0.03 i + 1.5 = u.
  for (int i = 0; i < 3; ++i) {
    const double s = 0.03 * i + 1.5;
    EXPECT_NEAR(trail.points[i].x, std::sin(s) * std::cos(s) * 100 + s * 100 * std::cos(s) + 37, 1e-3);
    EXPECT_NEAR(trail.points[i].y, std::cos(s) * std::cos(s) * 100 + 18, 1e-3);
  }
  trail.amplitude = 0.0f;
  trail.computePoints(7.5f, 64, 40);
  for (const TrailPoint& p : trail.points) {
    EXPECT_EQ(p.x, 37.0f);
    EXPECT_EQ(p.y, 18.0f);
  }
}

TEST_F(LineTunnelTest, OnePointDrawsOneGlowAndNoLine) {
  window("screen_window", 0, 40, 0, 64);
  Layer32bpp& screen = layer32("screen", 64, 40);
  layer32("glow", 1, 1, {0x00FF00});
  run("DynamicSystem32bpp one { glow = glow nbr_points = const 1 render = const 32 }");
  // Point 0 at t = 0: (sin 1.5 cos 1.5 100 + 150 cos 1.5 + 32, cos^2 1.5 100 + 20) = (49.67, 20.50).
  EXPECT_EQ(drawn(screen), (std::set<std::pair<int, int>>{{49, 20}}));
  EXPECT_EQ(at(screen, 49, 20), 0x00FF00u);
}

TEST_F(LineTunnelTest, TheGlowIsHeldFromCreation) {
  window("screen_window", 0, 40, 0, 64);
  Layer32bpp& screen = layer32("screen", 64, 40);
  layer32("glow", 1, 1, {0x00FF00});
  layer32("other", 1, 1, {0x0000FF});
  const std::string name = create("DynamicSystem32bpp trail { glow = glow nbr_points = const 0 render = const 32 amplitude = const 0 }");
  repository().modify(script("trail { glow = other }"));
  repository().aquire<Modifier>(name).execute(0.0f);
  EXPECT_EQ(at(screen, 32, 20), 0x00FF00u);  // one point (0 counts as 1) at the centre
  EXPECT_EQ(drawn(screen).size(), 1u);
  const std::string refused = errorOf([&] { repository().destroy("glow"); });
  EXPECT_EQ(refused.rfind("Repository::destroy: can not destroy glow", 0), 0u) << refused;
  repository().destroy("trail");
  repository().destroy("glow");
}

TEST_F(LineTunnelTest, CreationChecksScreenAndGlow) {
  layer32("screen", 64, 40);
  layer32("glow", 9000, 1);
  EXPECT_EQ(runError("DynamicSystem32bpp a { glow = glow }"), "wrong Layer dimensions when aquiring glow");
  EXPECT_EQ(runError("DynamicSystem32bpp b { screen = nowhere }"), "Repository::aquire: resource not found : nowhere");
  EXPECT_EQ(repository().find("a"), nullptr);
}

TEST_F(LineTunnelTest, AmplitudeZeroPutsEveryPointAtTheCentrePlusPosition) {
  window("screen_window", 0, 40, 0, 64);
  Layer32bpp& screen = layer32("screen", 64, 40);
  layer32("glow", 1, 1, {0x010101});
  run("DynamicSystem32bpp all { glow = glow amplitude = const 0 position = const ( 3 , -4 ) render = const 35 }");
  // 16 glows added on one pixel, the 15 lines of length 0 draw nothing.
  EXPECT_EQ(drawn(screen), (std::set<std::pair<int, int>>{{35, 16}}));
  EXPECT_EQ(at(screen, 35, 16), 0x101010u);
}
