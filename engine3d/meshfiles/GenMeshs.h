#pragma once
// Turns a mesh file into a Mesh. The reader is chosen by the extension, the
// text after the first "." of the whole name, compared exactly with "asc",
// "ase", "3d" and "msh" (so cube.3D and ship.old.asc are refused). The file
// is read through the script Tokenizer: from the archive in archive mode, its
// comments allowed. Every error ends the reading and the partly read mesh is
// deleted.
#include <memory>
#include <string>
#include <vector>

#include "engine3d/objects/Mesh.h"

class Material;

class GenMeshs {
 public:
  // Every polygon takes `material`.
  // "GenMeshs::loadMesh : unknow file extention : <name>".
  std::unique_ptr<Mesh> loadMesh(const std::string& fileName, Material* material);
  // The polygons take the Material resources the file names; `linkedNames`,
  // when given, receives each of their names once. "3d" files name none.
  // "GenMeshs::loadMeshMaterial : unknow file extention : <name>".
  std::unique_ptr<Mesh> loadMeshMaterial(const std::string& fileName,
                                         std::vector<std::string>* linkedNames = nullptr);
};
