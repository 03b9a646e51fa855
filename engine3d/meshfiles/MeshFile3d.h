#pragma once
// The "3d" mesh file: a first line skipped, the counts V and P, then V vertex
// lines (x y z s t) and P triangle lines (three vertex numbers from 0), each
// record on a line of its own, whatever follows its numbers ignored. A file
// point (x, y, z) becomes the position (x, z, y); the texture coordinates
// become u = s, v = -t. Every polygon takes the given Material.
#include <memory>
#include <string>

#include "engine3d/meshfiles/MeshFileText.h"
#include "engine3d/objects/Mesh.h"

std::unique_ptr<Mesh> load3d(const std::string& fileName, MeshMaterials& materials);
