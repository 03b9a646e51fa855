/*
 * Reads a triangle list line by line into a Mesh sized from the two counts at the top, with no
 * edges and no normals computed.
 */
#include "engine3d/meshfiles/MeshFile3d.h"

#include "core/LogStream.h"

std::unique_ptr<Mesh> load3d(const std::string& fileName, MeshMaterials& materials) {
  MeshFileText file(fileName, "load3d");
  Tokenizer& tokens = file.tokens();
  tokens.skipLine();
  const int nbrVerts = file.readCount("vertex count");
  const int nbrPolys = file.readCount("polygon count");
  auto mesh = std::make_unique<Mesh>(nbrVerts, nbrPolys, 0);
  logStream() << "load3d : objet created" << std::endl;
  logStream() << nbrVerts << " verts - " << nbrPolys << " polys" << std::endl;

  for (int k = 0; k < nbrVerts; ++k) {
    // Leaves what remains of the previous record, so each record starts on a fresh line; the first
    // call leaves the line of the counts.
    tokens.skipLine();
    MeshVertex& vertex = mesh->verts[k];
    // Read one by one because C++ leaves the evaluation order of constructor arguments
    // unspecified; (1, 2, 3) becomes (1, 3, 2).
    const float x = file.readFloat();
    const float y = file.readFloat();
    const float z = file.readFloat();
    vertex.position = Vector3(x, z, y);
    vertex.u = file.readFloat();
    vertex.v = -file.readFloat();
    vertex.stamp = 0;
  }
  for (int k = 0; k < nbrPolys; ++k) {
    tokens.skipLine();
    MeshPolygon& polygon = mesh->polys[k];
    polygon.count = 3;
    for (int corner = 0; corner < 3; ++corner)
      polygon.vertices[corner] = &mesh->verts[file.readIndex(nbrVerts, "vertex index")];
    // The first corner is repeated after the last, so that corner k + 1 exists for each side of
    // the triangle.
    polygon.vertices[3] = polygon.vertices[0];
    polygon.material = materials.given();
  }
  logStream() << "load3d : well done" << std::endl;
  return mesh;
}
