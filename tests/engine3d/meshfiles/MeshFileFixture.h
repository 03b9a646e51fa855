#pragma once
// Mesh file tests: a script fixture (an empty Repository, the log open in a
// fresh folder) with Materials stored by name and files written from text.
#include <memory>
#include <string>

#include "core/Resource.h"
#include "engine3d/meshfiles/GenMeshs.h"
#include "engine3d/objects/Material.h"
#include "support/ScriptFixture.h"

class MeshFileFixture : public ScriptFixture {
 protected:
  // A Material resource stored under `name`.
  Material* material(const std::string& name) {
    if (!repository().find(name)) repository().insert(std::make_unique<ResourceObject<Material>>(), name);
    return &repository().aquire<Material>(name);
  }
  std::unique_ptr<Mesh> loadWith(const std::string& name, const std::string& text, Material* given) {
    writeFile(name, text);
    return GenMeshs().loadMesh(name, given);
  }
  std::unique_ptr<Mesh> loadLinked(const std::string& name, const std::string& text) {
    writeFile(name, text);
    return GenMeshs().loadMeshMaterial(name);
  }
  // The error of loading `text` as `name` (with a Material, or linked).
  std::string loadError(const std::string& name, const std::string& text, bool linked = false) {
    writeFile(name, text);
    return errorOf([&] {
      if (linked)
        GenMeshs().loadMeshMaterial(name);
      else
        GenMeshs().loadMesh(name, material("given"));
    });
  }
  static int indexOf(const Mesh& mesh, const MeshVertex* vertex) { return static_cast<int>(vertex - mesh.verts); }
};
