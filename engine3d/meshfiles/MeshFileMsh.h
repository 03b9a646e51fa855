#pragma once
// The "msh" mesh file, the player's own text form of a mesh (tools/DumpMsh
// writes it):
//   num_verts V num_polys P num_edges E
//   verts_list
//   p (x,y,z) uv (u,v) i I n (nx,ny,nz)                          V lines
//   polys_list
//   edges K refs r1 ... rK mat_id NAME n (nx,ny,nz) c (r,g,b)    P lines
//   edges_list
//   v1 a v2 b                                                    E lines
//   end
// Positions, texture coordinates, intensities and normals are stored as
// written; each colour component becomes a byte (saturated to 0 to 255, the
// fraction dropped). Nothing after the last edge is read. Corner counts
// outside 3 to 8 and vertex numbers outside the vertex list are refused.
#include <memory>
#include <string>

#include "engine3d/meshfiles/MeshFileText.h"
#include "engine3d/objects/Mesh.h"

std::unique_ptr<Mesh> loadMsh(const std::string& fileName, MeshMaterials& materials);
