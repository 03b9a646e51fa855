#pragma once
// The capture folder (DEMOPLAYER_CAPTURE) is made, with its parents, before
// anything is written into it, so a run may name a folder that does not exist
// yet.
#include <string>

// Makes `folder` and its missing parents. Throws PlatformError
// "could not make capture folder <folder>: <reason>" when it cannot be made,
// or when the name is taken by something that is not a folder.
void makeCaptureFolder(const std::string& folder);
