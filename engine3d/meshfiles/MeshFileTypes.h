#pragma once
// The script type Mesh: a named mesh read from a mesh file.
//   create Mesh ship = ship.asc link_materials   (the Materials the file names)
//   create Mesh cube = cube.3d chrome            (the Material chrome everywhere)
// The polygon normals are computed after reading; the vertex normals stay as
// the reader made them. The resource holds a counted reference to every
// Material its polygons were given, so none of them can be destroyed while the
// mesh lives. `modify` is refused.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Resource.h"
#include "core/SymbolReference.h"
#include "engine3d/objects/Mesh.h"

class MeshResource final : public ResourceOf<Mesh> {
 public:
  // `mesh` must not be null; a reference is counted for each name.
  MeshResource(std::unique_ptr<Mesh> mesh, const std::vector<std::string>& materialNames);
  Mesh& get() override { return *mesh_; }

 private:
  std::vector<std::unique_ptr<SymbolReference>> materials_;
  std::unique_ptr<Mesh> mesh_;
};

// Reads the text after the resource name ("=", the file, "link_materials" or
// a Material name) and loads the mesh.
std::unique_ptr<Resource> createMesh(Tokenizer& tokens);

// The row of the type Mesh.
std::span<const ResourceTypeEntry> meshFileResourceTypes();
