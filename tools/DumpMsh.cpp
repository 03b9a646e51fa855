/*
 * Writes a mesh as text: a line of counts, then the vertex, polygon and edge lists, closed by
 * "end". The pointers inside the mesh become numbers on the way: vertices by their place in the
 * vertex array, materials by order of first use. `execute` resolves and checks its inputs, then
 * sends header and body through a ToolOutput and commits last.
 */
#include "tools/DumpMsh.h"

#include <memory>
#include <unordered_map>

#include "core/Error.h"
#include "core/FloatConversion.h"
#include "tools/GeneratedText.h"
#include "tools/ToolOutput.h"

namespace {
constexpr const char* kWho = "DumpMsh";

// True when the Tokenizer reads `text` back as one token: no blank, no
// delimiter and no comment start.
bool isOneScriptToken(const std::string& text) {
  // An empty text passes too; as a prefix it leaves the bare numbers 0, 1, ... as material names.
  for (char c : text) {
    switch (c) {
      case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
      case '{': case '}': case ',': case '=': case '"': case '[': case ']':
      case '(': case ')': case ':': case ';': case '#': case '<':
        return false;
      default:
        break;
    }
  }
  return true;
}
}  // namespace

DumpMsh::DumpMsh()
    : outFilename_(declare("out_filename", std::make_unique<StringParameter>("object.msh"))),
      mesh_(declare("mesh", std::make_unique<SymbolParameter<Mesh>>("default_symbol"))),
      materialPrefix_(declare("material_prefix", std::make_unique<StringParameter>("mat"))),
      exportEdges_(declare("export_edges", std::make_unique<BooleanParameter>(false))) {
  exportEdges_.setDescription("set at true if you plan to draw the mesh in wireframe");
}

void writeMshBody(std::ostream& out, const Mesh& mesh, const std::string& materialPrefix, bool exportEdges) {
  // Both the count line and the edge loop use this value, so the announced number and the list
  // always agree.
  const int nbrEdges = exportEdges ? mesh.nbrEdges : 0;
  out << "num_verts " << mesh.nbrVerts << " num_polys " << mesh.nbrPolys << " num_edges " << nbrEdges << '\n';
  out << "verts_list\n";
  for (int k = 0; k < mesh.nbrVerts; ++k) {
    const MeshVertex& vertex = mesh.verts[k];
    out << "p " << vertex.position << " uv (" << vertex.u << ',' << vertex.v << ") i "
        << static_cast<uint32_t>(truncToInt(vertex.i)) << " n " << vertex.normal << '\n';
  }
  out << "polys_list\n";
  std::unordered_map<const Material*, int> numbers;
  for (int k = 0; k < mesh.nbrPolys; ++k) {
    const MeshPolygon& polygon = mesh.polys[k];
    out << "edges " << polygon.count << " refs";
    // Subtracting the array's start turns a vertex pointer into its index, so a pointer to the
    // fourth vertex is written as 3. Every corner must point into mesh.verts.
    for (int corner = 0; corner < polygon.count; ++corner) out << ' ' << polygon.vertices[corner] - mesh.verts;
    // try_emplace leaves a known material's number alone, and the map's size is taken before the
    // insertion, so materials A, B, A get 0, 1, 0. Materials are told apart by address, not by
    // content.
    const int number = numbers.try_emplace(polygon.material, static_cast<int>(numbers.size())).first->second;
    out << " mat_id " << materialPrefix << number << " n " << polygon.normal << " c (" << (polygon.color >> 16 & 0xFF)
        << ',' << (polygon.color >> 8 & 0xFF) << ',' << (polygon.color & 0xFF) << ")\n";
  }
  out << "edges_list\n";
  for (int k = 0; k < nbrEdges; ++k)
    out << "v1 " << mesh.edges[k].v1 - mesh.verts << " v2 " << mesh.edges[k].v2 - mesh.verts << '\n';
  out << "end";
}

void DumpMsh::execute(float) {
  const std::string& fileName = outFilename_.value;
  const Mesh& mesh = mesh_.get();
  const std::string& prefix = materialPrefix_.value;
  if (!isOneScriptToken(prefix)) throw error(std::string(kWho) + ": material_prefix is not one script token : " + prefix);
  ToolOutput out(fileName, kWho);
  writeGeneratedHeader(out.stream(), "Generated Mesh file");
  writeMshBody(out.stream(), mesh, prefix, exportEdges_.value);
  // Reached only when nothing above threw.
  out.commit();
}
