#pragma once
// The mesh file readers on untrusted bytes, in the current folder: the bytes
// become a file of the reader's extension, read once with a given Material
// and once with the Materials the file names (a few of the names exporters
// and the seeds use are stored as Materials), and each mesh read is written
// back in the "msh" form. Errors are the expected outcome of most inputs and
// are caught; a crash, a bad access or a hang is a fault. The libFuzzer
// targets call it, and the engine3d tests replay the corpus through it.
#include <cstdint>
#include <memory>
#include <sstream>
#include <span>
#include <string>

#include "core/Error.h"
#include "core/Repository.h"
#include "core/Resource.h"
#include "engine3d/meshfiles/GenMeshs.h"
#include "engine3d/objects/Material.h"
#include "fuzz/TextFuzzEntries.h"
#include "tools/DumpMsh.h"

// `extension` is "3d", "asc", "ase" or "msh". Returns the number of readings
// (of the two) that gave a mesh.
inline int fuzzMeshFile(const std::string& extension, std::span<const uint8_t> bytes) {
  const std::string name = "fuzz." + extension;
  writeFuzzFile(name, bytes);
  repository().resetForTests();
  for (const char* material : {"given", "default_mat", "Material #1", "hull", "glass <clear>", "mat0", "mat1"})
    repository().insert(std::make_unique<ResourceObject<Material>>(), material);
  Material* given = &repository().aquire<Material>("given");
  int good = 0;
  for (bool linked : {false, true}) {
    try {
      std::unique_ptr<Mesh> mesh = linked ? GenMeshs().loadMeshMaterial(name) : GenMeshs().loadMesh(name, given);
      mesh->computeFaceNormals();
      mesh->computeVertexNormals();
      std::ostringstream text;
      writeMshBody(text, *mesh, "mat", true);
      ++good;
    } catch (const error&) {
    }
  }
  repository().resetForTests();
  return good;
}
