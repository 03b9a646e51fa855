#pragma once
// The plain search of welding, the reference the grid search is held to:
// every vertex against every vertex kept before it, in order, the first match
// taken; then the same reference step as the tool's.
#include <cstdint>
#include <vector>

#include "tools/OptimizeMesh.h"

inline void weldVerticesPlain(Mesh& mesh) {
  if (mesh.nbrVerts <= 0) return;
  std::vector<int32_t> remap(static_cast<size_t>(mesh.nbrVerts));
  int32_t kept = 0;
  for (int32_t s = 0; s < mesh.nbrVerts; ++s) {
    int32_t match = -1;
    for (int32_t k = 0; k < kept && match < 0; ++k)
      if (weldMatch(mesh.verts[k], mesh.verts[s])) match = k;
    if (match >= 0) {
      remap[static_cast<size_t>(s)] = match;
      continue;
    }
    mesh.verts[kept] = mesh.verts[s];
    remap[static_cast<size_t>(s)] = kept++;
  }
  replaceVertexReferences(mesh, remap);
  mesh.nbrVerts = kept;
}
