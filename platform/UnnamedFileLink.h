#pragma once
// Gives a name to a file opened without one (O_TMPFILE), so that a file
// written whole appears at once under its name or not at all.
//
// Links the open file `fd` as `name` in the folder `folder`: 0, or the errno
// of the failure (EEXIST when the name is taken: a link never replaces).
int linkUnnamedFile(int fd, int folder, const char* name);
