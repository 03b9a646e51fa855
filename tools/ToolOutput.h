#pragma once
// The file a tool writes, on disk in the demo folder, whole or not at all.
// The name is checked first (requireToolOutputName), then the text goes to a
// temporary file beside it (ReplacingOutputFile's rules: no linked folder, no
// link, not the log or the manual, no file with other hard links, none of the
// run's inputs, all compared by file identity whatever the name), written in
// the classic locale so numbers print the same everywhere; commit() puts it
// in place. An output dropped before commit(), by an error or a refusal,
// leaves an existing file as it was.
#include <ostream>
#include <string>

#include "core/OutputFile.h"

// Refuses a name a tool may not write: one outside the demo folder
// (requireInsideDemoFolder's errors).
void requireToolOutputName(const std::string& name, const char* who);

class ToolOutput {
 public:
  // Throws the refusals above, or `error` "<who>: could not create file : <name>".
  ToolOutput(const std::string& name, const char* who);

  std::ostream& stream() { return *file_.stream(); }
  // Throws `error` "<who>: could not write file : <name> (<reason>)" when a
  // write or the final rename failed, with the system's reason where it has
  // one; the file then keeps its earlier content.
  void commit();

 private:
  std::string name_;
  const char* who_;
  ReplacingOutputFile file_;
};
