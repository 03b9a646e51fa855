#pragma once
// The shared text of the files the authoring tools write: the date line and
// the comment block that heads every generated file, and the output stream
// those files are written through.
#include <memory>
#include <ostream>
#include <string>

// The current UTC date in the log's 24-character form, no line break.
void writeDate(std::ostream& out);

// The header comment of a generated file:
//   "<", "\t" + title, "", "\tconversion date : " + date, "", "\t" + 60 dashes, ">", ""
// each line ended by a line break.
void writeGeneratedHeader(std::ostream& out, const std::string& title);

// Refuses a name a tool may not write: one outside the demo folder
// (requireInsideDemoFolder's errors) and the run's log,
// "<who>: will not overwrite the log : <name>".
void requireToolOutputName(const std::string& name, const char* who);

// The file a tool writes, on disk in the demo folder: the name is checked as
// above, then the file is created or emptied (openOutputFile's rules) and
// written in the classic locale, so numbers print the same everywhere.
// Throws `error` "<who>: could not create file : <name>" when it cannot be made.
std::unique_ptr<std::ostream> createToolOutput(const std::string& name, const char* who);
