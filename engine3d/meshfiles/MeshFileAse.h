#pragma once
// The first geometry object of an ASE scene file as a mesh: its triangles,
// visible edges, texture coordinates, vertex colours (as intensities), file
// normals and the names of the Materials its faces use.
//
// Face f owns the vertices 3f, 3f + 1 and 3f + 2 as its corners 0, 1, 2, so
// every corner carries its own texture coordinates, intensity and normal.
// A file point (x, y, z) becomes (x, z, y), a file normal (-x, -z, -y), a
// texture vertex (u, v) becomes (u, 1 - v) and a vertex colour the intensity
// (0.33 r + 0.59 g + 0.11 b) x 255, kept as it is (white gives 262.65).
//
// The Material names come from the Material list: entry 0 of a 16-entry table
// starts as "default_mat"; the object's own Material (its *MATERIAL_REF) fills
// its entry, or, for a "Multi/Sub-Object" Material, its sub-materials fill
// theirs. Without a given Material each face takes the resource named by the
// entry of its *MESH_MTLID.
//
// Refused, with the position: counts out of range, a list before its count,
// face numbers and table indices outside their tables, a *MESH_MTLID outside
// the table, and a face never given.
#include <memory>
#include <string>

#include "engine3d/meshfiles/MeshFileText.h"
#include "engine3d/objects/Mesh.h"

std::unique_ptr<Mesh> loadAse(const std::string& fileName, MeshMaterials& materials);
