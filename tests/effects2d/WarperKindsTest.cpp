// Every warper kind's grid against a second, plain reading of its formulas:
// node by node, in double between the values rounded to single precision.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>

#include "effects2d/Warpers.h"

namespace {
const double PI = 3.141592653589793;
// Marks each place where a value is held in single precision. Grids are compared bit for bit, so
// adding or dropping one F can change a node's last bits.
float F(double x) { return static_cast<float>(x); }
int32_t T(double x) {  // trunc, keeping only the low bits (0 for what no int holds)
  // The negated range also catches NaN, for which both comparisons are false; casting such values
  // to int would be undefined. The lower bound lets -2147483648.5 through, since it truncates to a
  // valid int.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT_MIN;
  return static_cast<int32_t>(x);
}
// Gives a level in 16.16: with low = 32, 31.9 becomes 0, 100.5 becomes 6586368, and 300 is held at
// 255 * 65536.
int32_t lightOf(float L, float low) { return L < low ? 0 : L > 255.0f ? 255 * 65536 : T(L * 65536.0); }

using NodeFormula = std::function<WarpNode(int k, int j)>;

// Call compute on the warper first. Both loops include the end value because blocks need corners
// on their far edges: 9 x 5 blocks have 10 x 6 nodes. A failed ASSERT leaves this function, not
// the calling test.
void expectGrid(const Warper& w, const NodeFormula& formula, const char* name, float t) {
  for (int j = 0; j <= w.rows; ++j)
    for (int k = 0; k <= w.cols; ++k) {
      const WarpNode want = formula(k, j), got = w.node(k, j);
      ASSERT_EQ(got.u, want.u) << name << " t=" << t << " node " << k << "," << j;
      ASSERT_EQ(got.v, want.v) << name << " t=" << t << " node " << k << "," << j;
      ASSERT_EQ(got.light, want.light) << name << " t=" << t << " node " << k << "," << j;
    }
}

// The classic and twirl grids: U and V accumulated along each row.
struct Classic {
  float B, C;
  double cx, cy, fu, fv;
  double t;  // every sum in double
  int cols;
  WarpNode operator()(int k, int j) const {
    // Angles here count 256 to a full turn, and A swings between -256 and 256. The 64 added below
    // is a quarter turn, which makes the row step (eu, ev) perpendicular to the column step when B
    // equals C.
    const double A = F(256 * sin(t * PI / 512));
    const float du = F(B * cos(A * PI / 128)), dv = F(C * sin(A * PI / 128));
    const float eu = F(B * cos((A + 64) * PI / 128)), ev = F(C * sin((A + 64) * PI / 128));
    // Starts the grid so that node (cx, cy) comes out near zero. The cut to a whole number happens
    // before any step is added.
    float U = static_cast<float>(static_cast<int>(-(cx * du) - cy * eu));
    float V = static_cast<float>(static_cast<int>(-(cx * dv) - cy * ev));
    // Steps are added one at a time, since j * eu would round once where the sum rounds at every
    // step.
    for (int r = 0; r < j; ++r) U += eu, V += ev;  // the row starts step by eu, ev
    float Ur = U, Vr = V;
    for (int c = 0; c < k; ++c) Ur += du, Vr += dv;
    // The factor stays 8 for 16-pixel blocks too, so x and y follow the node number, not the pixel
    // position.
    const double x = 8 * k, y = 8 * j;
    WarpNode n;
    n.u = T(65536 * (64 * (sin((k + t) * PI / 128) + cos((j + t) * PI / 128)) + fu * sin((j + k + t) * PI / 64) + Ur / 256.0));
    n.v = T(65536 * (64 * (cos((k + t) * PI / 128) + sin((j + t) * PI / 128)) + fv * cos((k - j - t) * PI / 64) + Vr / 256.0));
    // The waves add up to at most 31 + 3 * 32 = 127, so the level stays within 1 to 255 and needs
    // no clamp.
    n.light = T(65536 * (31 * sin((t - (x - y)) * PI / 128) +
                         32 * (sin((y - t) * PI / 128) + cos((x + t) * PI / 128) + cos((x + y + t) * PI / 128)) + 128));
    return n;
  }
};

struct Ray {
  float nx, ny, nz;
};
// Turns a pixel into a unit direction: its offset from the centre with depth 1 is rotated by
// angleA in x and z, then by angleB in y and z. f is ignored when divide is set; the two scalings
// stay separate because they can round differently.
Ray ray(double x, double y, int W, int H, double f, bool divide, float angleA, float angleB) {
  const float ca = F(cos(angleA)), sa = F(sin(angleA)), cb = F(cos(angleB)), sb = F(sin(angleB));
  const float px = divide ? F((x - W * 0.5) / 120) : F((x - W * 0.5) * f);
  const float py = divide ? F((y - H * 0.5) / 120) : F((y - H * 0.5) * f);
  const float dx = F((double)ca * px + sa), d0 = F(ca - (double)sa * px);
  const float dy = F((double)d0 * sb + (double)cb * py), dz = F((double)d0 * cb - (double)sb * py);
  const float n = F(1 / F(sqrt((double)dy * dy + (double)dx * dx + (double)dz * dz)));
  return {F((double)n * dx), F((double)n * dy), F((double)n * dz)};
}
// Distance along the ray to a cylinder around the z axis; with a = 1 it is 512 / 2.000001, about
// 256. The small addend avoids 0 / 0 for a ray along the axis, which gives zero and is then lit as
// 0 by the callers.
float tunnelT(const Ray& r) {
  const float a = F((double)r.ny * r.ny + (double)r.nx * r.nx);
  const float t1 = F(sqrt(262144.0 * a) / (2.0 * a + 0.000001)), t2 = F(-sqrt(262144.0 * a) / (2.0 * a + 0.000001));
  return t1 > 0 ? t1 : t2;
}
}  // namespace

TEST(WarperKinds, GridsMatchTheirFormulasAtTwoTimes) {
  // Both sizes are multiples of 8 but not of 16, so blocks of 8 fit exactly (9 x 5) while blocks
  // of 16 (4 x 2) leave 8 pixels over.
  const int W = 72, H = 40;
  for (int block : {8, 16})
    for (float t : {0.75f, 41.3f}) {
      {
        ClassicWarper w(W, H, block);
        w.compute(t);
        const float B = F(1200 * cos(t * PI / 128) + 400), C = F(1200 * sin((double(t) + 321) * PI / 128) + 400);
        // The centre is node (4, 2) for both block sizes, as it comes from the screen size. Twirl
        // below uses half the node counts instead, unrounded: 4.5 for 9 columns.
        expectGrid(w, Classic{B, C, double(W >> 4), double(H >> 4), 128, 128, t, w.cols}, "warper", t);
      }
      {
        TwirlWarper w(W, H, block);
        w.compute(t);
        const float a = F(0.03f * (double)t), b = F(0.00015f * (double)t + 1.5), s = a + b;
        const float c = F(cos((double)a * b)), cs = F(cos(s)), sn = F(sin(s)), r = F(0.5 * cos(0.05 * a));
        const float q = F(F(0.5 * b) * (double)cs), h = F(0.5 * c);
        const double c01 = F(cos(0.1 * a)), s01 = F(sin(0.1 * a));
        // X and Y replace the classic warper's fixed 128 as wave strengths that change with time.
        // The nested F calls follow the intermediate products, so regrouping the terms can change
        // the result.
        const float X = F(((double)F((double)sn * cs) * r + (double)q * c) * c01 + (double)F((double)h * sn) * s01);
        const float Y = F(((double)F((double)cs * cs) * r + (double)q * F(sin((double)a * b))) * c01 +
                          (double)F((double)h * cs) * s01);
        const float B = F(800 * cos(t * PI / 128) + 600), C = F(800 * sin((double(t) + 321) * PI / 128) + 600);
        expectGrid(w, Classic{B, C, F(w.cols * 0.5), F(w.rows * 0.5), F(128.0 * X), F(128.0 * Y), t, w.cols}, "twirl", t);
      }
      {
        StrellWarper w(W, H, block);
        w.compute(t);
        const int cols = w.cols, rows = w.rows;
        expectGrid(w, [&](int k, int j) {
          // Positions are fractions of the grid, so the last column is 1 whether it is node 9 or
          // node 4.
          const double kc = F((float)k / (float)cols), jr = F((float)j / (float)rows);
          const double X = 2 * (kc - F(0.25 * cos(1.3 * t) + 0.5)), Y = 2 * (jr - F(0.25 * cos(0.7 * t) + 0.5));
          const float r = F(sqrt(X * X + Y * Y));
          // A second moving centre supplies the angle for v, while the distance r from the first
          // one supplies u. Taking the angle's absolute value mirrors the halves and avoids a jump
          // between -pi and pi.
          const double X2 = 2 * (kc - F(0.25 * sin(1.01 * t) + 0.5)), Y2 = 2 * (jr - F(0.25 * sin(0.51 * t) + 0.5));
          const double x = 8 * k, y = 8 * j, cc = F(PI / 128);
          WarpNode n;
          n.u = T(65536 * (8 * (F(22.627633998020084 * r) + 10.0 * t) +
                           cos(t) * k * (400 * cos(t) + 30 * cos(13.0 * j * cos(t) / rows) + 40 * sin(7.0 * j * cos(t) / rows) + 8.0 * k) / cols));
          n.v = T(65536 * (sin(t) * j * (300 * sin(t) + 50 * cos(9.0 * k * sin(t) / cols) + 20 * sin(11.0 * k * sin(t) / cols) + 8.0 * j) / rows +
                           8 * F(fabs(atan2(Y2, X2)))));
          n.light = T(65536 * (31 * (sin((y - t) * cc) + cos((x + t) * cc) + cos((x + y + t) * cc) + sin((t - (x - y)) * cc)) + 128));
          return n;
        }, "strell", t);
      }
      const float angleA = F(0.007 * t), angleB = F(0.005 * t);
      // Array positions are the kind numbers passed to FreeWarper, so this order and that of names
      // must change together.
      const NodeFormula free[5] = {
          [&](int k, int j) {  // tunnel
            const Ray r = ray(8 * k, 8 * j, W, H, 0, true, angleA, angleB);
            const float Tt = tunnelT(r);
            // The angle's absolute value maps half a turn onto 256 texels, and the other half
            // mirrors it. Light fades with distance: 20000 / 625 = 32 is the last level shown, and
            // anything farther is black.
            return WarpNode{T(fabs(F((double)Tt * r.nz)) * 39321.6),
                            T(fabs(atan2(F((double)Tt * r.ny), F((double)Tt * r.nx)) * 256 / PI) * 65536),
                            Tt <= 0.000001f ? 0 : lightOf(F(20000 / Tt), 32)};
          },
          [&](int k, int j) {  // planes
            const Ray r = ray(8 * k, 8 * j, W, H, 0, true, angleA, angleB);
            // The sign follows ny, so the distance is positive for rays up and down alike: ny =
            // 0.5 and ny = -0.5 both give 1300.
            const float kk = F((r.ny > 0 ? 650.0 : -650.0) / r.ny);
            const float hx = F((double)kk * r.nx), hz = F((double)kk * r.nz);
            const float d = F((double)hz * hz + (double)hx * hx);
            return WarpNode{T(fabs(hx) * 0.3 * 65536), T(fabs(hz) * 0.3 * 65536),
                            d <= 0.000001f ? 0 : lightOf(F(80000 / sqrt(d)), 32)};
          },
          [&](int k, int j) {  // spherical tunnel about the origin, identity axes
            const Ray r = ray(8 * k, 8 * j, W, H, 0, true, angleA, angleB);
            const float Tt = tunnelT(r);
            const float qx = F((double)Tt * r.nx), qy = F((double)Tt * r.ny), qz = F((double)Tt * r.nz);
            const float inv = F(1 / F(sqrt((double)qx * qx + (double)qy * qy + (double)qz * qz)));
            const double Rx = F((double)qx * inv), Ry = F((double)qy * inv), Rz = F((double)qz * inv);
            // Keep the shortened constants: exact values of pi would shift the fixed-point
            // results.
            const float U = F(1.570795 - atan2(Rx, Rz)), V = F(1.570795 - asin(Ry));
            return WarpNode{T(U * 65536 * 0.1592356687898089), T(V * 65536 * 0.1592356687898089),
                            Tt <= 0.000001f ? 0 : lightOf(F(20000 / Tt), 32)};
          },
          [&](int k, int j) {  // rose tunnel
            const Ray r = ray(8 * k, 8 * j, W, H, 0.004, false, angleA, angleB);
            const float p = F(7 * sin(0.01 * angleA));
            const float flat = F((double)r.ny * r.ny + (double)r.nx * r.nx);
            const float rho = F(sqrt(flat));
            const double theta = (double)F(asin(r.ny / (double)rho)) * p;
            // The radius waves between 27 and 37 around the axis, with p setting how fast it
            // changes with the angle.
            const float Rr = F(sin(theta) * 5.0 + 32);
            const float Tt = F((double)Rr * rho / flat);
            return WarpNode{T((double)Tt * r.nz * 65536), T(fabs(atan2((double)Tt * r.nx, (double)Tt * r.ny)) * 5340353.715440872),
                            Tt <= 0.000001f ? 0 : lightOf(F(4000 / Tt), 0)};
          },
          [&](int k, int j) {  // warped floor
            const double x = 8 * k, y = 8 * j;
            const float ca = F(cos(angleA)), sa = F(sin(angleA)), cb = F(cos(angleB)), sb = F(sin(angleB));
            // The offset is centre minus pixel, opposite in sign to ray, and the rotated point is
            // not normalised.
            const float qx = F(W * 0.5 - x), qy = F(H * 0.5 - y);
            const float X = F((double)ca * qx + sa * 128.0), Z0 = F(ca * 128.0 - (double)sa * qx);
            const float Y = F((double)Z0 * sb + (double)cb * qy), Z = F((double)Z0 * cb - (double)sb * qy);
            const float w = F(12.5 * (sin(y * PI / 128) + sin(x * PI / 128)) + Z);
            const float D = F(w + 180.0);
            // The level is cut to a whole number before clamping, so the light has no fraction: w
            // = 0 gives 64 * 65536.
            const int l = static_cast<int>(w * 0.6 + 64);
            return WarpNode{T((X * 400.0 / D + 128) * 65536), T((Y * 400.0 / D + 128) * 65536),
                            l < 0 ? 0 : l > 255 ? 255 * 65536 : l * 65536};
          }};
      const char* names[5] = {"freeTunnel", "freePlanes", "freeSphericalTunnel", "freeRosace", "freeWarpedFloor"};
      for (int kind = 0; kind < 5; ++kind) {
        FreeWarper w(W, H, block, kind);
        w.compute(t);
        expectGrid(w, free[kind], names[kind], t);
      }
      {
        RotozoomWarper w(W, H, block);
        // compute reads these fields, so they are set first. Neither centre is a multiple of 16:
        // 41 >> 4 = 2 and 13 >> 4 = 0 put the zero texel at node (2, 0).
        w.centerX = 41;
        w.centerY = 13;
        w.angle = 0.3f + t;
        w.zoom = 300.0f;
        w.compute(t);
        const double a = w.angle, z = w.zoom;
        // Steps are cut to whole numbers before they are multiplied by k and j, so the fraction
        // lost is repeated at every node. The grid carries no light.
        const int c1 = (int)(cos(a) * z), s1 = (int)(sin(a) * z), c2 = (int)(cos(a + PI / 2) * z), s2 = (int)(sin(a + PI / 2) * z);
        const int U0 = -((41 >> 4) * c1 + (13 >> 4) * c2), V0 = -((41 >> 4) * s1 + (13 >> 4) * s2);
        expectGrid(w, [&](int k, int j) { return WarpNode{(U0 + k * c1 + j * c2) * 256, (V0 + k * s1 + j * s2) * 256, 0}; },
                   "rotozoom", t);
      }
    }
}
