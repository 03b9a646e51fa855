#pragma once
// The end of a tool's output file: a file that could not be written whole is
// an error, never a silent success.
#include <ostream>
#include <string>

// Flushes `out`; throws `error` "<who>: could not write file : <name>" when
// any write to it failed.
void finishToolOutput(std::ostream& out, const std::string& name, const char* who);
