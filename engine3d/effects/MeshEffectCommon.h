#pragma once
// What every mesh effect shares: the vertex count a loop may run over, and
// the normal refresh after the positions changed.
//
// Scripts may pair meshes whose vertex counts differ (a key from another
// file, a source that OptimizeMesh shortened later). A loop that reads one
// mesh and writes another runs over the smallest count, so it never leaves
// either array; the extra vertices of the longer mesh keep what they hold.
#include <algorithm>
#include <initializer_list>
#include <memory>

#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "engine3d/objects/Mesh.h"

// The mesh inputs of these effects all default to "default_symbol".
inline std::unique_ptr<SymbolParameter<Mesh>> meshSymbol() {
  return std::make_unique<SymbolParameter<Mesh>>("default_symbol");
}

// A number input with its default and its range [lo, hi].
template <class T>
std::unique_ptr<MoverParameter<T>> rangedValue(T defaultValue, T lo, T hi) {
  auto parameter = std::make_unique<MoverParameter<T>>(defaultValue);
  parameter->min = lo;
  parameter->max = hi;
  return parameter;
}

// The smallest of the counts, and never below 0.
inline int sharedVertexCount(std::initializer_list<int> counts) {
  int shared = std::min(counts);
  return shared > 0 ? shared : 0;
}

// Face normals, then vertex normals from them (the Mesh class gives a
// normal of length 0 the zero vector, so degenerate polygons stay finite).
inline void refreshNormals(Mesh& mesh) {
  mesh.computeFaceNormals();
  mesh.computeVertexNormals();
}
