/*
 * Scans forward to the first Tri-mesh header, sizes the Mesh from its counts, then fills vertices,
 * triangles and edges in file order and computes the normals. The functions share one token
 * position, so each must stop exactly where the next read starts. Both counts are known before an
 * index is read, which lets a face point straight into the vertex array.
 */
#include "engine3d/meshfiles/MeshFileAsc.h"

#include "core/ErrorContext.h"
#include "core/LogStream.h"

namespace {
// The header after "Tri-mesh": ", Vertices : V Faces : P".
void readHeader(MeshFileText& file, int& nbrVerts, int& nbrPolys) {
  file.expect(",");
  file.token();
  file.expect(":");
  nbrVerts = file.readCount("vertex count");
  file.token();
  file.expect(":");
  // At three records per face the limit of 4,000,000 allows 1,333,333 faces, so 3 * nbrPolys in
  // readAsc stays within int.
  nbrPolys = file.readCount("polygon count", 3);  // room for three edges each
}

// "<label> : <value>" for a label and a number.
float labelledFloat(MeshFileText& file, const char* label) {
  file.expect(label);
  file.expect(":");
  return file.readFloat();
}
int labelledInt(MeshFileText& file, const char* label) {
  file.expect(label);
  file.expect(":");
  return file.readInt();
}
int labelledIndex(MeshFileText& file, const char* label, int size) {
  file.expect(label);
  file.expect(":");
  return file.readIndex(size, "vertex index");
}

// The lines after a face line, up to the next "Face" or the end of the text.
void readFaceLines(MeshFileText& file, MeshPolygon& polygon, MeshMaterials& materials, int face) {
  Tokenizer& tokens = file.tokens();
  while (tokens.skipLine()) {
    const std::string& first = file.token();
    // The word "Face" is used up here, so readAsc goes on with the face number and must not expect
    // the word again.
    if (file.atEnd() || first == "Face") break;
    // With a given Material these lines are passed over; without one, a later Material line of the
    // same face replaces an earlier one.
    if (first == "Material" && !materials.given()) {
      file.expect(":");
      polygon.material = materials.link(file.readQuotedName());
    }
  }
  // The caller stored given() first, which is null when there is none, so null here means that no
  // Material line was found.
  if (!polygon.material) file.fail("face without a Material", std::to_string(face));
}

std::unique_ptr<Mesh> readAsc(MeshFileText& file, MeshMaterials& materials) {
  Tokenizer& tokens = file.tokens();
  tokens.skipLine();
  int nbrVerts = 0;
  int nbrPolys = 0;
  for (;;) {
    const std::string& first = file.token();
    if (file.atEnd()) break;
    if (first == "Tri-mesh") {
      readHeader(file, nbrVerts, nbrPolys);
      break;
    }
    if (!tokens.skipLine()) break;
  }
  // If either count is zero the result is an empty mesh, returned once the vertex list's heading
  // has been read. A text with no Tri-mesh also arrives here with zero counts, but the expect of
  // ":" below then meets the end token and throws.
  const bool empty = nbrVerts == 0 || nbrPolys == 0;
  auto mesh = empty ? std::make_unique<Mesh>(0, 0, 0) : std::make_unique<Mesh>(nbrVerts, nbrPolys, 3 * nbrPolys);
  logStream() << "loadAsc: objet created" << std::endl;
  logStream() << nbrVerts << " verts - " << nbrPolys << " polys" << std::endl;

  bool mapped = false;
  // When "Mapped" comes first, one more token is read, so that in both forms "Vertex" has been
  // consumed and "list" comes next.
  if (file.token() == "Mapped") {
    mapped = true;
    file.token();
  }
  file.token();
  file.expect(":");
  if (empty) {
    logStream() << "loadAsc : well done" << std::endl;
    return mesh;
  }

  for (int k = 0; k < nbrVerts; ++k) {
    file.skipTo("Vertex");
    file.token();  // the vertex number: vertices are stored in file order
    file.expect(":");
    MeshVertex& vertex = mesh->verts[k];
    const float x = labelledFloat(file, "X");
    const float y = labelledFloat(file, "Y");
    const float z = labelledFloat(file, "Z");
    vertex.position = Vector3(x, z, y);
    if (mapped) {
      vertex.u = labelledFloat(file, "U");
      vertex.v = -labelledFloat(file, "V");
    }
    vertex.stamp = 0;
  }
  // The first call leaves the last vertex line, the second passes the "Face list:" line.
  tokens.skipLine();
  tokens.skipLine();
  file.expect("Face");

  int nbrEdges = 0;
  for (int k = 0; k < nbrPolys; ++k) {
    file.token();  // the face number: faces are stored in file order
    file.expect(":");
    MeshPolygon& polygon = mesh->polys[k];
    MeshVertex* a = &mesh->verts[labelledIndex(file, "A", nbrVerts)];
    MeshVertex* b = &mesh->verts[labelledIndex(file, "B", nbrVerts)];
    MeshVertex* c = &mesh->verts[labelledIndex(file, "C", nbrVerts)];
    polygon.count = 3;
    polygon.vertices[0] = a;
    polygon.vertices[1] = b;
    polygon.vertices[2] = c;
    polygon.vertices[3] = a;
    const int ab = labelledInt(file, "AB");
    const int bc = labelledInt(file, "BC");
    const int ca = labelledInt(file, "CA");
    // AB: 1 BC: 1 CA: 0 adds two edges, and a side flagged in two neighbouring faces is stored
    // twice. With at most three per face, the 3 * nbrPolys places are enough.
    if (ab != 0) mesh->edges[nbrEdges++] = {a, b};
    if (bc != 0) mesh->edges[nbrEdges++] = {b, c};
    if (ca != 0) mesh->edges[nbrEdges++] = {c, a};
    polygon.material = materials.given();
    readFaceLines(file, polygon, materials, k);
  }
  // The array was sized for the worst case; this is the number really filled.
  mesh->nbrEdges = nbrEdges;
  mesh->computeFaceNormals();
  mesh->computeVertexNormals();
  logStream() << "loadAsc : well done" << std::endl;
  return mesh;
}
}  // namespace

std::unique_ptr<Mesh> loadAsc(const std::string& fileName, MeshMaterials& materials) {
  MeshFileText file(fileName, "loadAsc");
  return readNotingQuotedText(file.tokens(), [&] { return readAsc(file, materials); });
}
