#pragma once
// The "asc" mesh file, the text export of one triangle mesh:
//   Tri-mesh, Vertices: V Faces: P
//   Mapped                      (present when the vertices carry U and V)
//   Vertex list:
//   Vertex 0: X: x Y: y Z: z [U: s V: t]
//   Face list:
//   Face 0: A: a B: b C: c AB: 1 BC: 1 CA: 0
//   Material: "name"            (any lines may follow a face line)
// Only the first "Tri-mesh" object is read. A file point (x, y, z) becomes
// the position (x, z, y), the texture coordinates u = s, v = -t. Each
// non-zero edge flag appends that edge of the face. Without a given Material
// every face takes the Material resource its "Material" line names, and a
// face without one is refused.
#include <memory>
#include <string>

#include "engine3d/meshfiles/MeshFileText.h"
#include "engine3d/objects/Mesh.h"

std::unique_ptr<Mesh> loadAsc(const std::string& fileName, MeshMaterials& materials);
