/*
 * Reads the text twice: the first pass finds which Material number the first geometry object
 * refers to, and after reopen the second collects that Material's names and then the geometry. Two
 * passes are needed because the reference is expected after the geometry, while the Material list
 * comes before it. AseObjectReader dispatches on starred keywords and keeps positions, texture
 * coordinates and intensities in counted tables; face lines copy entries from these into the three
 * vertices each face owns. A list must therefore be read before the faces that use it.
 */
#include "engine3d/meshfiles/MeshFileAse.h"

#include <array>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/ErrorContext.h"
#include "core/LogStream.h"

namespace {
using namespace std::string_view_literals;

constexpr int kMaterialNames = 16;
using MaterialNames = std::array<std::string, kMaterialNames>;

[[noreturn]] void definitionNotFound(const MeshFileText& file) {
  throw error("loadAse: Mesh definition not found in " + file.tokens().fileName());
}

// The object's Material number: the first *MATERIAL_REF before a second
// object starts; -1 when there is none.
int objectMaterialNumber(MeshFileText& file) {
  // Objects are counted so that a reference inside the second object is not taken for the first
  // one's.
  int objects = 0;
  for (;;) {
    file.tokens().skipTokensOtherThan({"*GEOMOBJECT", "*MATERIAL_REF"});  // none of them is looked at
    const std::string& token = file.token();
    if (file.atEnd()) return -1;
    if (sameToken(token, "*GEOMOBJECT") && ++objects == 2) return -1;
    if (sameToken(token, "*MATERIAL_REF")) return file.readInt();
  }
}

// Numbers outside the table are dropped without an error; face() refuses them if a face asks for
// one.
void storeName(MaterialNames& names, int number, std::string name) {
  if (number >= 0 && number < kMaterialNames) names[number] = std::move(name);
}

// Reads up to the first *GEOMOBJECT, filling the name table from the
// Material numbered `reference`.
void readMaterials(MeshFileText& file, int reference, MaterialNames& names) {
  for (;;) {
    const std::string& token = file.token();
    if (file.atEnd()) definitionNotFound(file);
    if (sameToken(token, "*GEOMOBJECT")) return;
    // The number is read for each *MATERIAL, matching or not. A reference of -1 matches none, so
    // the table keeps just the "default_mat" set by readAse.
    if (!sameToken(token, "*MATERIAL") || file.readInt() != reference || reference < 0) continue;
    file.expect("{");
    file.expect("*MATERIAL_NAME");
    std::string name = file.readQuotedName();
    file.expect("*MATERIAL_CLASS");
    // An ordinary Material fills the entry of its own number: reference 5 sets names[5]. For a
    // multi one its own name is dropped, and the numbers of its sub-materials index the table
    // instead.
    if (file.readQuotedName() != "Multi/Sub-Object") {
      storeName(names, reference, std::move(name));
      continue;
    }
    for (;;) {
      const std::string& sub = file.token();
      if (file.atEnd()) definitionNotFound(file);
      if (sameToken(sub, "*GEOMOBJECT")) return;
      // Another *MATERIAL ends the one referred to, so the rest of the list is passed over;
      // otherwise its sub-materials would overwrite entries already filled.
      if (sameToken(sub, "*MATERIAL")) {
        do {
          file.token();
          if (file.atEnd()) definitionNotFound(file);
        } while (!sameToken(file.tokens().token(), "*GEOMOBJECT"));
        return;
      }
      if (sameToken(sub, "*SUBMATERIAL")) {
        const int number = file.readInt();
        file.expect("{");
        file.expect("*MATERIAL_NAME");
        storeName(names, number, file.readQuotedName());
      }
    }
  }
}

// The geometry of the object whose *GEOMOBJECT was just read.
class AseObjectReader {
 public:
  AseObjectReader(MeshFileText& file, MeshMaterials& materials, const MaterialNames& names)
      : file_(file), materials_(materials), names_(names) {}

  // Handles keywords until the object's *MATERIAL_REF, another object or the end of the text.
  // Values after an unhandled keyword are skipped because they do not start with '*'. Without a
  // *MESH_NUMFACES the result is an empty mesh. A reader serves once, since its mesh is moved out.
  std::unique_ptr<Mesh> read() {
    for (;;) {
      file_.tokens().skipTokensNotStartingWith('*');  // dropped below
      const std::string& token = file_.token();
      if (file_.atEnd() || sameToken(token, "*MATERIAL_REF") || sameToken(token, "*GEOMOBJECT")) break;
      if (token.size() > 5 && token[0] == '*') keyword(token);
    }
    if (!mesh_) return std::make_unique<Mesh>(0, 0, 0);
    // face() sets count to 3, so a count still at 0 marks a face that was announced but not read.
    for (int f = 0; f < mesh_->nbrPolys; ++f)
      if (mesh_->polys[f].count == 0) file_.fail("face never given", std::to_string(f));
    mesh_->nbrEdges = nbrEdges_;
    return std::move(mesh_);
  }

 private:
  // The else chain matters: a handler reads on, and token refers to the Tokenizer's current token,
  // so it must not be compared again afterwards.
  void keyword(const std::string& token) {
    if (sameToken(token, "*MESH_FACE")) face();
    else if (sameToken(token, "*MESH_VERTEX")) vertex(token);
    else if (sameToken(token, "*MESH_TVERT")) texture(token);
    else if (sameToken(token, "*MESH_TFACE")) textureFace(token);
    else if (sameToken(token, "*MESH_FACENORMAL")) normals(token);
    else if (sameToken(token, "*MESH_VERTCOL")) colour(token);
    else if (sameToken(token, "*MESH_CFACE")) colourFace(token);
    else if (sameToken(token, "*MESH_NUMFACES")) faces();
    else if (sameToken(token, "*MESH_NUMVERTEX")) table(positions_, "vertex count", "allocating vertices [");
    else if (sameToken(token, "*MESH_NUMTVERTEX")) table(texture_, "texture vertex count", "allocating texture vertices [");
    else if (sameToken(token, "*MESH_NUMCVERTEX"))
      table(intensities_, "color vertex count", "allocating color/intensity vertices [");
  }

  static Vector3 position(const Vector3& p) { return {p.x, p.z, p.y}; }
  // Swapping two axes mirrors space, and a cross product of mirrored vectors comes out with the
  // opposite sign. The negation keeps the normal in agreement with the corners in their unchanged
  // order: (0, 0, 1) becomes (0, -1, 0).
  static Vector3 normal(const Vector3& n) { return {-n.x, -n.z, -n.y}; }
  Vector3 readVector() {
    const float x = file_.readFloat();
    const float y = file_.readFloat();
    const float z = file_.readFloat();
    return {x, y, z};
  }

  template <class T>
  struct Table {
    std::vector<T> entries;
    // Tells a count of zero, which is accepted, from a count not yet read.
    bool counted = false;
  };

  template <class T>
  void table(Table<T>& table, const char* what, const char* logText) {
    const int count = file_.readCount(what);
    // Drops earlier entries and sets each to T{}, so a number the list leaves out still has a
    // value.
    table.entries.assign(static_cast<size_t>(count), T{});
    table.counted = true;
    logStream() << logText << count << "]" << std::endl;
  }

  // Three vertices and up to three edges are allocated per face, hence the 3 in the check. A
  // second count starts a new mesh, so the edges are counted from zero again.
  void faces() {
    const int count = file_.readCount("face count", 3);
    mesh_ = std::make_unique<Mesh>(3 * count, count, 3 * count);
    nbrEdges_ = 0;
    logStream() << "mesh created: " << count << " faces" << std::endl;
  }

  // The entry of a list line ("*MESH_VERTEX k ..."), its count read before.
  template <class T>
  T& listEntry(Table<T>& table, const char* what, const std::string& keyword) {
    // Tested before readIndex because keyword refers to the token that the next read replaces.
    if (!table.counted) file_.fail("list before its count", keyword);
    return table.entries[file_.readIndex(static_cast<int>(table.entries.size()), what)];
  }

  // The first corner of face f of a face line ("*MESH_TFACE f ...").
  MeshVertex* faceCorners(const std::string& keyword) {
    if (!mesh_) file_.fail("list before its count", keyword);
    return &mesh_->verts[3 * file_.readIndex(mesh_->nbrPolys, "face number")];
  }

  // Needs no test of counted: a table without a count has size 0, and readIndex then refuses each
  // number.
  template <class T>
  const T& entry(const Table<T>& table, const char* what) {
    return table.entries[file_.readIndex(static_cast<int>(table.entries.size()), what)];
  }

  void vertex(const std::string& keyword) {
    Vector3& entry = listEntry(positions_, "vertex number", keyword);
    entry = position(readVector());
  }

  void texture(const std::string& keyword) {
    Vector2& uv = listEntry(texture_, "texture vertex number", keyword);
    const float u = file_.readFloat();
    const float v = file_.readFloat();
    // The v axis is turned over: 0.25 becomes 0.75.
    uv = Vector2(u, 1.0f - v);
  }

  void colour(const std::string& keyword) {
    float& intensity = listEntry(intensities_, "color vertex number", keyword);
    const double r = file_.readFloat();
    const double g = file_.readFloat();
    const double b = file_.readFloat();
    // Computed in double and narrowed once; pure red (1, 0, 0) gives about 84.15.
    intensity = static_cast<float>((0.33 * r + 0.59 * g + 0.11 * b) * 255.0);
  }

  // Fills the face's own vertices, so face 2 writes vertices 6, 7 and 8. Positions are copied from
  // the table, so a *MESH_VERTEX line that comes later does not reach a face already read.
  void face() {
    if (!mesh_) file_.fail("list before its count", "*MESH_FACE");
    const int f = file_.readIndex(mesh_->nbrPolys, "face number");
    file_.expect(":");
    MeshPolygon& polygon = mesh_->polys[f];
    MeshVertex* corners = &mesh_->verts[3 * f];
    static constexpr std::string_view kCorners[] = {"A"sv, "B"sv, "C"sv};
    for (int k = 0; k < 3; ++k) {
      file_.expect(kCorners[k]);
      file_.expect(":");
      corners[k].position = entry(positions_, "vertex index");
      corners[k].stamp = 0;
      polygon.vertices[k] = &corners[k];
    }
    polygon.vertices[3] = &corners[0];
    polygon.count = 3;
    static constexpr std::string_view kFlags[] = {"AB"sv, "BC"sv, "CA"sv};
    for (int k = 0; k < 3; ++k) {
      file_.expect(kFlags[k]);
      file_.expect(":");
      // (k + 1) % 3 joins the third corner back to the first. A face given twice adds its edges
      // twice, so the test against allocatedEdges keeps the write inside the array.
      if (file_.readInt() != 0 && nbrEdges_ < mesh_->allocatedEdges)
        mesh_->edges[nbrEdges_++] = {&corners[k], &corners[(k + 1) % 3]};
    }
    // With a given Material the face's *MESH_MTLID is left for read(), which passes over it.
    if (materials_.given()) {
      polygon.material = materials_.given();
      return;
    }
    file_.skipTo("*MESH_MTLID");
    const int number = file_.readInt();
    // Checked here because indexing the std::array below does no range check of its own.
    if (number < 0 || number >= kMaterialNames)
      file_.fail("material number out of range (0 to 15)", std::to_string(number));
    polygon.material = materials_.link(names_[number]);
  }

  void textureFace(const std::string& keyword) {
    MeshVertex* corners = faceCorners(keyword);
    for (int k = 0; k < 3; ++k) {
      const Vector2& uv = entry(texture_, "texture vertex index");
      corners[k].u = uv.x;
      corners[k].v = uv.y;
    }
  }

  void colourFace(const std::string& keyword) {
    MeshVertex* corners = faceCorners(keyword);
    for (int k = 0; k < 3; ++k) corners[k].i = entry(intensities_, "color vertex index");
  }

  // Reads the face normal and then three *MESH_VERTEXNORMAL lines, which are taken in corner
  // order; the vertex number on each is read and dropped.
  void normals(const std::string& keyword) {
    MeshVertex* corners = faceCorners(keyword);
    // faceCorners returns the address of vertex 3f, so the distance divided by 3 gives the face
    // back: 12 / 3 = 4.
    MeshPolygon& polygon = mesh_->polys[(corners - mesh_->verts) / 3];
    polygon.normal = normal(readVector());
    for (int k = 0; k < 3; ++k) {
      file_.expect("*MESH_VERTEXNORMAL");
      file_.readInt();
      corners[k].normal = normal(readVector());
    }
  }

  // The references belong to the caller and must outlive the reader; readAse uses it as a
  // temporary within one statement.
  MeshFileText& file_;
  MeshMaterials& materials_;
  const MaterialNames& names_;
  std::unique_ptr<Mesh> mesh_;
  int nbrEdges_ = 0;
  Table<Vector3> positions_;
  Table<Vector2> texture_;
  Table<float> intensities_;
};

std::unique_ptr<Mesh> readAse(MeshFileText& file, const std::string& fileName, MeshMaterials& materials) {
  MaterialNames names;
  names[0] = "default_mat";
  const int reference = objectMaterialNumber(file);
  file.reopen();
  readMaterials(file, reference, names);
  // readMaterials has consumed *GEOMOBJECT. If the text ends here the definition is reported as
  // not found; a token other than "{" gets requireToken's error.
  file.token();
  if (file.atEnd()) definitionNotFound(file);
  file.requireToken("{");
  file.expect("*NODE_NAME");
  const std::string objectName = file.readQuotedName();
  logStream() << "loading of " << objectName << " in " << fileName << std::endl;
  std::unique_ptr<Mesh> mesh = AseObjectReader(file, materials, names).read();
  logStream() << "loadAse : well done" << std::endl;
  return mesh;
}
}  // namespace

std::unique_ptr<Mesh> loadAse(const std::string& fileName, MeshMaterials& materials) {
  MeshFileText file(fileName, "loadAse");
  return readNotingQuotedText(file.tokens(), [&] { return readAse(file, fileName, materials); });
}
