#pragma once
// Every file name that comes from a script or the configuration is relative to
// the demo folder (the working directory of the run) or to its archive. A name
// that is absolute or has a ".." component would reach outside it and is refused.
#include <string>

bool isInsideDemoFolder(const std::string& name);

// Throws `error` "<who>: file name outside the demo folder : <name>" for a name
// that isInsideDemoFolder refuses.
void requireInsideDemoFolder(const std::string& name, const char* who);
