#pragma once
// Every file name that comes from a script or the configuration is relative to
// the demo folder (the working directory of the run) or to its archive. A name
// that is absolute or has a ".." component would reach outside it and is refused.
// On disk the name must also stay inside once symbolic links are resolved, and
// name a regular file: a device, a pipe or a folder would be read for ever or
// not at all.
#include <span>
#include <string>
#include <string_view>

bool isInsideDemoFolder(const std::string& name);

// Throws `error` "<who>: file name outside the demo folder : <name>" for a name
// that isInsideDemoFolder refuses. With `onDisk`, also for an existing file
// whose real path lies outside the demo folder, and
// "<who>: file name names a folder : <name>",
// "<who>: file name names a device : <name>",
// "<who>: file name names a pipe or a socket : <name>" for what is no regular
// file. A name that does not exist passes: opening it fails with the opener's
// own message.
void requireInsideDemoFolder(const std::string& name, const char* who, bool onDisk = true);

// The position in `table` of the file name's extension, the text after the
// first "." of the whole name compared exactly (case included), or -1: so
// logo.PCX, logo.pcx.bak, gfx.old/logo.pcx and a name without "." match nothing.
int extensionIndex(const std::string& fileName, std::span<const std::string_view> table);
