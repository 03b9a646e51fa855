#pragma once
// DumpMsh: writes the Mesh named by `mesh` to `out_filename` (on disk, in the
// demo folder, never the log nor an input of the run) in the "msh" form that the mesh reader loads
// again. Each polygon names its Material as `material_prefix` followed by the
// Material's number, 0, 1, ... in order of first use; the edges are written
// only with `export_edges`. Floats take the stream's default form (6
// significant digits), the intensity its integer part, the date the UTC now.
//
// The mesh, the name and the prefix (one script token) are checked before the
// file is touched; a file that cannot be created or written raises `error`
// and leaves an earlier file as it was (tools/ToolOutput.h).
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "core/Modifier.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "engine3d/objects/Mesh.h"

class DumpMsh final : public Modifier {
 public:
  static constexpr std::string_view kDescription =
      "utility: write a .msh mesh file coresponding to the content of a Mesh";

  DumpMsh();
  void execute(float value) override;

 private:
  StringParameter& outFilename_;
  SymbolParameter<Mesh>& mesh_;
  StringParameter& materialPrefix_;
  BooleanParameter& exportEdges_;
};

// The "msh" text of `mesh` after the header comment.
void writeMshBody(std::ostream& out, const Mesh& mesh, const std::string& materialPrefix, bool exportEdges);
