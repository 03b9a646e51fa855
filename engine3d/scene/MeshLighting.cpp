#include "engine3d/scene/MeshLighting.h"

#include <algorithm>

#include "core/FloatConversion.h"
#include "engine3d/objects/Light.h"
#include "engine3d/objects/Mesh.h"
#include "engine3d/scene/Node.h"
#include "layers/surfaces/Palette.h"

int32_t lightingIndex(float intensity) {
  float scaled = intensity * 254.0f + 1.0f;
  return static_cast<int32_t>(static_cast<uint32_t>(truncToIntOrMin(scaled)) & 0xFFu);
}

namespace {
// AnyLight is Light or one of its final kinds: for a final kind the
// intensity is called directly (and inlined where the header defines it).
template <class AnyLight>
uint32_t entryFor(const AnyLight& light, const Palette& table, const Vector3& point, const Vector3& normal) {
  return table.entries[lightingIndex(light.intensityAt(point, normal))].packed();
}

float addHeld(float channel, uint32_t amount) { return std::min(channel + static_cast<float>(amount), 255.0f); }

// The colour words added byte by byte, each byte held at 255, so that a red
// light and then a green one give yellow rather than a carry into the next channel.
uint32_t addBytesHeld(uint32_t color, uint32_t amount) {
  uint32_t sum = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t channel = ((color >> shift) & 0xFFu) + ((amount >> shift) & 0xFFu);
    sum |= std::min(channel, 255u) << shift;
  }
  return sum;
}

// Places the light in the node's mesh space and runs lightEach over the mesh
// with the light as its own kind where that is a directional light (whose
// intensity never reads the point), as a Light otherwise.
template <class LightEach>
void lightMesh(Node& node, Light& light, LightEach lightEach) {
  Mesh* mesh = node.mesh();
  if (!mesh) return;
  node.fillWorldIfNeverUpdated();  // lit before the scene's first render: as that render will place it
  light.placeInObjectSpace(node.worldPosition, node.worldPivot, node.worldMatrix);
  if (const auto* direct = dynamic_cast<const Directlight*>(&light))
    lightEach(*mesh, *direct);
  else
    lightEach(*mesh, static_cast<const Light&>(light));
}
}  // namespace

void lightPolygons(Node& node, Light& light, const Palette& table, bool set) {
  lightMesh(node, light, [&](Mesh& mesh, const auto& kind) {
    for (int32_t k = 0; k < mesh.nbrPolys; ++k) {
      MeshPolygon& polygon = mesh.polys[k];
      uint32_t e = entryFor(kind, table, polygon.vertices[0]->position, polygon.normal);
      polygon.color = set ? e : addBytesHeld(polygon.color, e);
    }
  });
}

void lightVertices(Node& node, Light& light, const Palette& table, bool set) {
  lightMesh(node, light, [&](Mesh& mesh, const auto& kind) {
    for (int32_t k = 0; k < mesh.nbrVerts; ++k) {
      MeshVertex& vertex = mesh.verts[k];
      uint32_t e = entryFor(kind, table, vertex.position, vertex.normal);
      uint32_t red = (e >> 16) & 0xFFu, green = (e >> 8) & 0xFFu, blue = e & 0xFFu;
      if (set) {
        vertex.u = static_cast<float>(red);
        vertex.v = static_cast<float>(green);
        vertex.j = static_cast<float>(blue);
      } else {
        vertex.u = addHeld(vertex.u, red);
        vertex.v = addHeld(vertex.v, green);
        vertex.j = addHeld(vertex.j, blue);
      }
    }
  });
}
