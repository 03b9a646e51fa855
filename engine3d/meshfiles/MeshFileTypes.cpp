/*
 * Creates Mesh resources from script text: createMesh reads a file name and a second word, has
 * GenMeshs load the mesh, and hands it to a MeshResource with the names of the Materials in use.
 * The table at the end ties the type name to this function and its help text.
 */
#include "engine3d/meshfiles/MeshFileTypes.h"

#include <ostream>

#include "core/Repository.h"
#include "core/Tokenizer.h"
#include "engine3d/meshfiles/GenMeshs.h"

MeshResource::MeshResource(std::unique_ptr<Mesh> mesh, const std::vector<std::string>& materialNames)
    : mesh_(std::move(mesh)) {
  // Polygons hold plain Material pointers, so the resource keeps one reference per name beside the
  // mesh.
  for (const std::string& name : materialNames) {
    materials_.push_back(std::make_unique<SymbolReference>(""));
    materials_.back()->hold(name);
  }
}

std::unique_ptr<Resource> createMesh(Tokenizer& tokens) {
  tokens.expect("=");
  const std::string fileName = tokens.readToken();
  // A missing word reads as an empty name, which names no Material.
  std::string choice = tokens.readToken();
  if (tokens.atEnd()) choice.clear();
  std::vector<std::string> materialNames;
  std::unique_ptr<Mesh> mesh;
  GenMeshs loader;
  if (choice == "link_materials") {
    mesh = loader.loadMeshMaterial(fileName, &materialNames);
  } else {
    // The Material is looked up before the mesh file is read, so an error in its name is reported
    // first.
    Material& material = repository().aquire<Material>(choice);
    mesh = loader.loadMesh(fileName, &material);
    materialNames.push_back(choice);
  }
  // Runs whichever reader was used; load3d computes no normals of its own.
  mesh->computeFaceNormals();
  return std::make_unique<MeshResource>(std::move(mesh), materialNames);
}

namespace {
void documentMesh(std::ostream& out) {
  out << "polygonal object, use a Material\nsyntax: filename link_material or filename Material";
}

constexpr ResourceTypeEntry kMeshFileResourceTypes[] = {
    {"Mesh", &createMesh, &documentMesh},
};
}  // namespace

std::span<const ResourceTypeEntry> meshFileResourceTypes() { return kMeshFileResourceTypes; }
