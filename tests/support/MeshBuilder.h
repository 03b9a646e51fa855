#pragma once
// Small meshes made in code for the 3D tests and benchmarks. Every builder
// fills positions, unit vertex normals, texture coordinates (u, v in 0 .. 1;
// i, j equal to them), the polygons' corners with the repeat of corner 0,
// outward face normals, the given Material and colour word, and stamps 0.
#include <cstdint>
#include <memory>

#include "engine3d/objects/Mesh.h"

class Material;

struct MeshLook {
  Material* material = nullptr;
  uint32_t color = 0x00FFFFFF;
};

// One square polygon in the plane z = 0, corners (-h, -h), (h, -h), (h, h),
// (-h, h) with u, v (0, 0), (1, 0), (1, 1), (0, 1), facing +z; its 4 edges.
std::unique_ptr<Mesh> makeQuadMesh(float halfSize = 1.0f, MeshLook look = {});

// A cube centred on the origin: 6 square faces of 4 vertices each (24
// vertices, each face with its own normal and u, v as the quad's), 12 edges.
std::unique_ptr<Mesh> makeCubeMesh(float halfSize = 1.0f, MeshLook look = {});

// A sphere of exactly `triangles` triangles (even, at least 6): `stacks`
// bands between the poles and `slices` around, triangles = 2 * slices *
// (stacks - 1), with the band count chosen near half the slice count. One
// vertex per pole; the ring vertices repeat at the seam so u runs 0 .. 1.
// Normals are the exact unit directions from the centre; no edges.
std::unique_ptr<Mesh> makeSphereMesh(int triangles, float radius = 1.0f, MeshLook look = {});
