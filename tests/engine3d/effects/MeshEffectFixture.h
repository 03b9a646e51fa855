#pragma once
// In-process fixture for the mesh effects: the registered script types, a
// fresh Repository, and small meshes made in code and inserted under names,
// whose records the tests then read.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/objects/Material.h"
#include "engine3d/objects/Mesh.h"
#include "layers/LayerEffectFixture.h"

class MeshEffectFixture : public LayerEffectFixture {
 protected:
  // A mesh of the given vertex positions and polygons (corner indices, with
  // the repeat of corner 0 added), every polygon drawn by `material`. Vertex
  // texture coordinates and attributes start at 0, stamps at 0.
  Mesh& mesh(const std::string& name, const std::vector<Vector3>& positions,
             const std::vector<std::vector<int>>& polygons = {}, Material* material = nullptr) {
    auto made = std::make_unique<Mesh>(static_cast<int>(positions.size()), static_cast<int>(polygons.size()), 0);
    for (size_t n = 0; n < positions.size(); ++n) {
      made->verts[n] = MeshVertex{};
      made->verts[n].position = positions[n];
    }
    for (size_t p = 0; p < polygons.size(); ++p) {
      MeshPolygon& polygon = made->polys[p];
      polygon = MeshPolygon{};
      polygon.material = material;
      polygon.count = static_cast<int>(polygons[p].size());
      for (size_t k = 0; k <= polygons[p].size(); ++k)
        polygon.vertices[k] = &made->verts[polygons[p][k % polygons[p].size()]];
    }
    Mesh& stored = *made;
    repository().insert(std::make_unique<ResourceOwner<Mesh>>(std::move(made)), name);
    return stored;
  }
  // A Material with its defaults.
  Material& material(const std::string& name) {
    auto resource = std::make_unique<ResourceObject<Material>>();
    Material& stored = resource->get();
    repository().insert(std::move(resource), name);
    return stored;
  }
  // A triangle fan over the vertices in order (0, k, k + 1), so every vertex
  // has a polygon and normals are defined.
  static std::vector<std::vector<int>> fan(int vertices) {
    std::vector<std::vector<int>> polygons;
    for (int k = 1; k + 1 < vertices; ++k) polygons.push_back({0, k, k + 1});
    return polygons;
  }

  static std::vector<Vector3> positionsOf(const Mesh& m) {
    std::vector<Vector3> out;
    for (int n = 0; n < m.nbrVerts; ++n) out.push_back(m.verts[n].position);
    return out;
  }
  // Every position and normal component of the mesh is a number.
  static bool allFinite(const Mesh& m) {
    for (int n = 0; n < m.nbrVerts; ++n) {
      const MeshVertex& v = m.verts[n];
      for (float c : {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z})
        if (!std::isfinite(c)) return false;
    }
    for (int p = 0; p < m.nbrPolys; ++p)
      for (float c : {m.polys[p].normal.x, m.polys[p].normal.y, m.polys[p].normal.z})
        if (!std::isfinite(c)) return false;
    return true;
  }
  Modifier& effect(const std::string& text) { return repository().aquire<Modifier>(create(text)); }
};

// Vector3 equality within `tolerance` per component, for results that pass
// through sin and sqrt.
inline ::testing::AssertionResult near(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
  if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}
