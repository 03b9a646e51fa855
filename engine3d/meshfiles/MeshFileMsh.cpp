/*
 * Loads a mesh whose text already has the stored form, so values go in without axis swaps or
 * computed normals. The three counts come first and size the Mesh; vertices are read before
 * polygons and edges, which point into the vertex array. The labels between the values are
 * required words, so a record that falls out of step stops the reading at the next label instead
 * of shifting what follows.
 */
#include "engine3d/meshfiles/MeshFileMsh.h"

#include <algorithm>

#include "core/FloatConversion.h"
#include "core/LogStream.h"

namespace {
// The fraction is cut off before the clamp: 127.9 gives 127, 300 gives 255 and -4 gives 0.
uint32_t colourByte(float value) { return static_cast<uint32_t>(std::clamp(truncToInt(value), 0, 255)); }

int labelledCount(MeshFileText& file, const char* label, const char* what) {
  file.expect(label);
  return file.readCount(what);
}
}  // namespace

std::unique_ptr<Mesh> loadMsh(const std::string& fileName, MeshMaterials& materials) {
  MeshFileText file(fileName, "loadMsh");
  const int nbrVerts = labelledCount(file, "num_verts", "vertex count");
  const int nbrPolys = labelledCount(file, "num_polys", "polygon count");
  const int nbrEdges = labelledCount(file, "num_edges", "edge count");
  auto mesh = std::make_unique<Mesh>(nbrVerts, nbrPolys, nbrEdges);
  logStream() << "loadMsh: objet created" << std::endl;
  logStream() << nbrVerts << " verts - " << nbrPolys << " polys - " << nbrEdges << " edges" << std::endl;

  file.expect("verts_list");
  for (int k = 0; k < nbrVerts; ++k) {
    MeshVertex& vertex = mesh->verts[k];
    file.expect("p");
    vertex.position = file.readVector3();
    file.expect("uv");
    const Vector2 uv = file.readVector2();
    vertex.u = uv.x;
    vertex.v = uv.y;
    file.expect("i");
    vertex.i = file.readFloat();
    file.expect("n");
    vertex.normal = file.readVector3();
    vertex.stamp = 0;
  }

  file.expect("polys_list");
  for (int k = 0; k < nbrPolys; ++k) {
    MeshPolygon& polygon = mesh->polys[k];
    file.expect("edges");
    const int count = file.readInt();
    // Checked before a corner is stored, because the closing copy below goes to vertices[count],
    // one place past the last corner.
    if (count < 3 || count > kMaxPolygonCorners)
      file.fail("corner count out of range (3 to 8)", std::to_string(count));
    file.expect("refs");
    for (int corner = 0; corner < count; ++corner)
      polygon.vertices[corner] = &mesh->verts[file.readIndex(nbrVerts, "vertex index")];
    polygon.vertices[count] = polygon.vertices[0];
    polygon.count = count;
    file.expect("mat_id");
    // Read even when a Material is given, to reach the "n" label. name refers to the Tokenizer's
    // token, so link must use it before the next read.
    const std::string& name = file.token();
    if (file.atEnd()) file.fail("Material name missing", "end of file");
    polygon.material = materials.given() ? materials.given() : materials.link(name);
    file.expect("n");
    polygon.normal = file.readVector3();
    file.expect("c");
    const Vector3 colour = file.readVector3();
    // Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7: (255, 128, 0) gives
    // 0xFF8000.
    polygon.color = colourByte(colour.x) << 16 | colourByte(colour.y) << 8 | colourByte(colour.z);
  }

  file.expect("edges_list");
  for (int k = 0; k < nbrEdges; ++k) {
    file.expect("v1");
    MeshVertex* a = &mesh->verts[file.readIndex(nbrVerts, "vertex index")];
    file.expect("v2");
    MeshVertex* b = &mesh->verts[file.readIndex(nbrVerts, "vertex index")];
    mesh->edges[k] = {a, b};
  }
  logStream() << "loadMsh : well done" << std::endl;
  return mesh;
}
