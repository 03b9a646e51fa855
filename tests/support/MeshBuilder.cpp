#include "support/MeshBuilder.h"

#include <cmath>
#include <stdexcept>

namespace {

void setVertex(MeshVertex& vertex, const Vector3& position, const Vector3& normal, float u, float v) {
  vertex.stamp = 0;
  vertex.position = position;
  vertex.normal = normal;
  vertex.u = u;
  vertex.v = v;
  vertex.i = u;
  vertex.j = v;
}

void setPolygon(MeshPolygon& polygon, const MeshLook& look, std::initializer_list<MeshVertex*> corners) {
  polygon.material = look.material;
  polygon.color = look.color;
  polygon.count = static_cast<int32_t>(corners.size());
  int k = 0;
  for (MeshVertex* corner : corners) polygon.vertices[k++] = corner;
  polygon.vertices[k] = polygon.vertices[0];
  Mesh::polygonNormal(polygon);
}

// The four corners of a square face: centre c, in-plane axes a and b (the
// face turns counter-clockwise from a to b seen from outside), normal n.
void setSquareFace(MeshVertex* four, const Vector3& c, const Vector3& a, const Vector3& b, const Vector3& n) {
  setVertex(four[0], c - a - b, n, 0.0f, 0.0f);
  setVertex(four[1], c + a - b, n, 1.0f, 0.0f);
  setVertex(four[2], c + a + b, n, 1.0f, 1.0f);
  setVertex(four[3], c - a + b, n, 0.0f, 1.0f);
}

}  // namespace

std::unique_ptr<Mesh> makeQuadMesh(float halfSize, MeshLook look) {
  auto mesh = std::make_unique<Mesh>(4, 1, 4);
  MeshVertex* v = mesh->verts;
  setSquareFace(v, {0, 0, 0}, {halfSize, 0, 0}, {0, halfSize, 0}, {0, 0, 1});
  setPolygon(mesh->polys[0], look, {&v[0], &v[1], &v[2], &v[3]});
  for (int k = 0; k < 4; ++k) mesh->edges[k] = {&v[k], &v[(k + 1) % 4]};
  return mesh;
}

std::unique_ptr<Mesh> makeCubeMesh(float halfSize, MeshLook look) {
  auto mesh = std::make_unique<Mesh>(24, 6, 12);
  const float h = halfSize;
  // Faces +z, -z, +x, -x, +y, -y: normal, and two axes turning counter-clockwise around it.
  const Vector3 faces[6][3] = {
      {{0, 0, 1}, {h, 0, 0}, {0, h, 0}},  {{0, 0, -1}, {0, h, 0}, {h, 0, 0}}, {{1, 0, 0}, {0, h, 0}, {0, 0, h}},
      {{-1, 0, 0}, {0, 0, h}, {0, h, 0}}, {{0, 1, 0}, {0, 0, h}, {h, 0, 0}},  {{0, -1, 0}, {h, 0, 0}, {0, 0, h}},
  };
  for (int f = 0; f < 6; ++f) {
    MeshVertex* four = mesh->verts + 4 * f;
    setSquareFace(four, faces[f][0] * h, faces[f][1], faces[f][2], faces[f][0]);
    setPolygon(mesh->polys[f], look, {&four[0], &four[1], &four[2], &four[3]});
  }
  // The +z face's four sides, the -z face's four, and the four joining them
  // (each +z corner to the -z corner below it).
  MeshVertex* top = mesh->verts;
  MeshVertex* bottom = mesh->verts + 4;
  for (int k = 0; k < 4; ++k) {
    mesh->edges[k] = {&top[k], &top[(k + 1) % 4]};
    mesh->edges[4 + k] = {&bottom[k], &bottom[(k + 1) % 4]};
    for (int b = 0; b < 4; ++b)
      if (bottom[b].position.x == top[k].position.x && bottom[b].position.y == top[k].position.y)
        mesh->edges[8 + k] = {&top[k], &bottom[b]};
  }
  return mesh;
}

std::unique_ptr<Mesh> makeSphereMesh(int triangles, float radius, MeshLook look) {
  if (triangles < 6 || triangles % 2 != 0) throw std::invalid_argument("makeSphereMesh: an even count of at least 6");
  // triangles / 2 = slices * bands, bands = stacks - 1: the largest divisor
  // not above sqrt(triangles / 4) keeps the cells about square.
  const int half = triangles / 2;
  int bands = 1;
  for (int d = 1; d * d * 4 <= triangles; ++d)
    if (half % d == 0) bands = d;
  const int slices = half / bands;
  if (slices < 3) throw std::invalid_argument("makeSphereMesh: too few slices");
  const int stacks = bands + 1;
  const int ringVerts = slices + 1;
  const int rings = stacks - 1;
  auto mesh = std::make_unique<Mesh>(2 + rings * ringVerts, triangles, 0);
  const double pi = 3.14159265358979323846;
  MeshVertex* north = &mesh->verts[0];
  MeshVertex* south = &mesh->verts[1];
  setVertex(*north, {0, radius, 0}, {0, 1, 0}, 0.5f, 0.0f);
  setVertex(*south, {0, -radius, 0}, {0, -1, 0}, 0.5f, 1.0f);
  auto ring = [&](int r, int s) { return &mesh->verts[2 + r * ringVerts + s]; };
  for (int r = 0; r < rings; ++r) {
    const double theta = pi * (r + 1) / stacks;  // from the north pole
    for (int s = 0; s <= slices; ++s) {
      const double phi = 2.0 * pi * s / slices;
      const Vector3 n{static_cast<float>(std::sin(theta) * std::cos(phi)), static_cast<float>(std::cos(theta)),
                      static_cast<float>(-std::sin(theta) * std::sin(phi))};
      setVertex(*ring(r, s), n * radius, n, static_cast<float>(s) / slices, static_cast<float>(r + 1) / stacks);
    }
  }
  // Seen from outside, the corners of each triangle turn counter-clockwise.
  int p = 0;
  for (int s = 0; s < slices; ++s) {
    setPolygon(mesh->polys[p++], look, {north, ring(0, s), ring(0, s + 1)});
    setPolygon(mesh->polys[p++], look, {south, ring(rings - 1, s + 1), ring(rings - 1, s)});
  }
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < slices; ++s) {
      setPolygon(mesh->polys[p++], look, {ring(r, s), ring(r + 1, s), ring(r + 1, s + 1)});
      setPolygon(mesh->polys[p++], look, {ring(r, s), ring(r + 1, s + 1), ring(r, s + 1)});
    }
  return mesh;
}
