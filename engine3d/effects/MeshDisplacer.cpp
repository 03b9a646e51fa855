/*
 * The source's texture coordinates select one height byte per vertex, and that byte scales the
 * vertex's position about the mesh origin. The lookup takes the nearest lower map cell without
 * blending between neighbours.
 */
#include "engine3d/effects/MeshDisplacer.h"

#include <cmath>
#include <memory>

#include "core/FloatConversion.h"
#include "engine3d/effects/MeshEffectCommon.h"
#include "engine3d/objects/Mesh.h"
#include "layers/surfaces/Layer8bpp.h"

int mapIndexOf(float coordinate, int size) {
  // Truncation keeps the sign, so -0.25 stays -0.25 here and becomes 0.75 below, which is index
  // 192 in a map of 256. A coordinate of 2.5 leaves 0.5 and index 128.
  float fraction = coordinate - std::trunc(coordinate);
  if (fraction < 0.0f) fraction += 1.0f;  // -0.0000001 + 1 rounds to 1: held below
  const int index = truncToInt(fraction * static_cast<float>(size));
  if (index < 0) return 0;
  return index < size ? index : size - 1;
}

MeshDisplacer::MeshDisplacer()
    : mesh_(declare("mesh", meshSymbol())),
      source_(declare("source", meshSymbol())),
      map_(declare("map", std::make_unique<LayerParameter<Layer8bpp>>("default_layer_symbol"))),
      intensity_(declare("intensity", rangedValue(1.0f, 0.0f, 9999.0f))) {
  map_.setDescription("heigtmap : 128 = neutral displacement");
}

void MeshDisplacer::execute(float time) {
  Mesh& target = mesh_.get();
  const Mesh& source = source_.get();
  const Layer8bpp& map = map_.get();
  const float intensity = intensity_.get(time);
  const int width = map.width, height = map.height;
  const int count = sharedVertexCount({source.nbrVerts, target.nbrVerts});
  for (int n = 0; n < count; ++n) {
    const MeshVertex& from = source.verts[n];
    const int column = mapIndexOf(from.u, width), row = mapIndexOf(from.v, height);
    const uint8_t h = map.pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
    // The difference is signed. With intensity 0.5 a byte of 192 gives a scale of 32, and 64 gives
    // -32, which puts the vertex on the opposite side of the origin.
    const float scale = static_cast<float>(static_cast<int>(h) - 128) * intensity;
    target.verts[n].position = from.position * scale;
  }
  refreshNormals(target);
}
