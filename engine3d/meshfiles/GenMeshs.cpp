/*
 * Picks one of four mesh readers from the file name's extension and runs it with a MeshMaterials
 * that lives for that one reading. loadMesh puts the caller's Material in it; loadMeshMaterial
 * leaves it empty, so the reader links the Materials named in the file and their names are copied
 * out afterwards.
 */
#include "engine3d/meshfiles/GenMeshs.h"

#include <string_view>

#include "core/DemoPath.h"
#include "core/Error.h"
#include "engine3d/meshfiles/MeshFile3d.h"
#include "engine3d/meshfiles/MeshFileAsc.h"
#include "engine3d/meshfiles/MeshFileAse.h"
#include "engine3d/meshfiles/MeshFileMsh.h"

namespace {
constexpr std::string_view kExtensions[] = {"asc", "ase", "3d", "msh"};
using Reader = std::unique_ptr<Mesh> (*)(const std::string&, MeshMaterials&);
// Parallel to kExtensions, so both lists and k3d must change together: "3d" is index 2 and selects
// load3d.
constexpr Reader kReaders[] = {&loadAsc, &loadAse, &load3d, &loadMsh};
constexpr int k3d = 2;
}  // namespace

std::unique_ptr<Mesh> GenMeshs::loadMesh(const std::string& fileName, Material* material) {
  const int format = extensionIndex(fileName, kExtensions);
  if (format < 0) throw error("GenMeshs::loadMesh : unknow file extention : " + fileName);
  MeshMaterials materials(material);
  return kReaders[format](fileName, materials);
}

std::unique_ptr<Mesh> GenMeshs::loadMeshMaterial(const std::string& fileName, std::vector<std::string>* linkedNames) {
  const int format = extensionIndex(fileName, kExtensions);
  // load3d takes its Material only from given(), which is null here, so "3d" is refused.
  if (format < 0 || format == k3d) throw error("GenMeshs::loadMeshMaterial : unknow file extention : " + fileName);
  MeshMaterials materials;
  std::unique_ptr<Mesh> mesh = kReaders[format](fileName, materials);
  if (linkedNames) *linkedNames = materials.linkedNames();
  return mesh;
}
