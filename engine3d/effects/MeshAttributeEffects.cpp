/*
 * Rewrites colours, intensities and map coordinates directly in a mesh's vertex and polygon
 * arrays. The effects share the same few vertex fields: u and v serve as map coordinates or as red
 * and green, and j as a lightmap coordinate or as blue, while i is an intensity or a lightmap
 * coordinate. The effect that runs last therefore decides what those fields mean to the drawing
 * code.
 */
#include "engine3d/effects/MeshAttributeEffects.h"

#include <cmath>
#include <memory>

#include "engine3d/effects/MeshEffectCommon.h"
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/objects/Matrix3.h"
#include "engine3d/objects/Mesh.h"

namespace {
// The fractional part with the sign of the value: -1.25 gives -0.25.
float signedFraction(float value) { return value - std::trunc(value); }
}  // namespace

uint32_t colorComponentByte(float component) {
  // The range is tested before the cast because converting a float that does not fit the integer
  // type is undefined in C++. A component of 127.9 gives 127.
  if (component > 255.0f) return 255;
  if (component >= 0.0f) return static_cast<uint32_t>(component);
  return 0;
}

SetMeshColor::SetMeshColor()
    : mesh_(declare("mesh", meshSymbol())),
      color_(declare("color", rangedValue(Vector3(0, 0, 255), Vector3(0, 0, 0), Vector3(255, 255, 255)))),
      affectVertices_(declare("affect_vertices", std::make_unique<BooleanParameter>(false))) {}

void SetMeshColor::execute(float time) {
  Mesh& mesh = mesh_.get();
  const Vector3 color = color_.get(time);
  const uint32_t r = colorComponentByte(color.x), g = colorComponentByte(color.y), b = colorComponentByte(color.z);
  if (affectVertices_.value) {
    // The vertices get the truncated bytes turned back into floats, so both branches set the same
    // colour. The vertex's i is left alone, but map coordinates held in u and v are lost.
    const float red = static_cast<float>(r), green = static_cast<float>(g), blue = static_cast<float>(b);
    for (int n = 0; n < mesh.nbrVerts; ++n) {
      MeshVertex& vertex = mesh.verts[n];
      vertex.u = red;
      vertex.v = green;
      vertex.j = blue;
    }
  } else {
    // For example, (255, 128, 0) packs to 0xFF8000.
    const uint32_t packed = (r << 16) | (g << 8) | b;
    for (int n = 0; n < mesh.nbrPolys; ++n) mesh.polys[n].color = packed;
  }
}

SetMeshVerticesIntensity::SetMeshVerticesIntensity()
    : mesh_(declare("mesh", meshSymbol())), intensity_(declare("intensity", rangedValue(128, 0, 255))) {}

void SetMeshVerticesIntensity::execute(float time) {
  Mesh& mesh = mesh_.get();
  const float intensity = static_cast<float>(intensity_.get(time));
  for (int n = 0; n < mesh.nbrVerts; ++n) mesh.verts[n].i = intensity;
}

MeshTextureScrolling::MeshTextureScrolling()
    : mesh_(declare("mesh", meshSymbol())),
      source_(declare("source", meshSymbol())),
      material_(declare("material", std::make_unique<SymbolParameter<Material>>("default_symbol"))),
      offsetU_(declare("offset_u", std::make_unique<MoverParameter<float>>(0.0f))),
      offsetV_(declare("offset_v", std::make_unique<MoverParameter<float>>(0.0f))),
      modifyLightmap_(declare("modify_lightmap_ij", std::make_unique<BooleanParameter>(false))) {}

void MeshTextureScrolling::execute(float time) {
  Mesh& mesh = mesh_.get();
  source_.get();  // must exist, plays no further part
  // Polygons are matched by the address of their material, so another material with equal contents
  // does not count.
  const Material* material = &material_.get();
  // Whole units are dropped: an offset of 2.25 shifts by 0.25 and an offset of 3 shifts by
  // nothing.
  const float du = signedFraction(offsetU_.get(time));
  const float dv = signedFraction(offsetV_.get(time));
  const bool lightmap = modifyLightmap_.value;
  // Has to come before the loop, so that marks left by the previous execution no longer match and
  // each vertex can move again.
  stepFrameStamp();
  // The stamp as the vertex word holds it, read once rather than per corner.
  const int32_t stamp = static_cast<int32_t>(frameStamp());
  for (int p = 0; p < mesh.nbrPolys; ++p) {
    const MeshPolygon& polygon = mesh.polys[p];
    if (polygon.material != material) continue;
    for (int corner = 0; corner < polygon.count; ++corner) {
      MeshVertex& vertex = *polygon.vertices[corner];
      // Corners point to shared vertices; without this test a vertex used by four matching
      // polygons would move four times. A vertex also shared with a polygon of another material
      // still moves, and that polygon's mapping moves with it.
      if (vertex.stamp == stamp) continue;
      if (lightmap) {
        vertex.i += du;
        vertex.j += dv;
      } else {
        vertex.u += du;
        vertex.v += dv;
      }
      vertex.stamp = stamp;
    }
  }
}

EnvmapMesh::EnvmapMesh()
    : mesh_(declare("mesh", meshSymbol())),
      rotation_(declare("rotation", std::make_unique<MoverParameter<Vector3>>(0.0f, 0.0f, 1.0f))),
      modifyLightmap_(declare("modify_lightmap_ij", std::make_unique<BooleanParameter>(false))) {}

void EnvmapMesh::execute(float time) {
  Mesh& mesh = mesh_.get();
  // The matrix is built once for the whole mesh, and the flag below only selects which coordinate
  // pair receives the result.
  const Matrix3 turn = Matrix3::fromEuler(rotation_.get(time));
  if (modifyLightmap_.value)
    mesh.envmapLightmapUV(turn);
  else
    mesh.envmapUV(turn);
}
