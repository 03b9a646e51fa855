#include "platform/SdlLibrary.h"

#include <dlfcn.h>

#include <string>

const char* const kSdlLibraryFile = "libSDL2-2.0.so.0";

namespace {
struct OpenedSdl {
  SdlLibrary functions;
  bool ready = false;
  std::string failure;
};

// "<library file><what>", the reason a found library is not used.
std::string libraryFault(const char* what, const char* name = "") {
  std::string text = kSdlLibraryFile;
  text.append(what).append(name);
  return text;
}

OpenedSdl openSdl() {
  OpenedSdl opened;
  // Kept open for the rest of the process: SDL may leave threads and atexit work behind.
  void* library = dlopen(kSdlLibraryFile, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    opened.failure = reason ? reason : kSdlLibraryFile;
    return opened;
  }
#define DEMOPLAYER_SDL_RESOLVE(name)                                                          \
  opened.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));        \
  if (!opened.functions.name) {                                                               \
    opened.failure = libraryFault(" has no ", #name);                                         \
    return opened;                                                                            \
  }
  DEMOPLAYER_SDL_FUNCTIONS(DEMOPLAYER_SDL_RESOLVE)
#undef DEMOPLAYER_SDL_RESOLVE
  SDL_version version;
  opened.functions.SDL_GetVersion(&version);
  if (SDL_VERSIONNUM(version.major, version.minor, version.patch) < SDL_VERSIONNUM(2, 0, 7)) {
    opened.failure = libraryFault(" is older than 2.0.7");
    return opened;
  }
  // Before any SDL_Init: SDL's own handlers would turn the signals into quit
  // events, which a run without a screen never reads.
  opened.functions.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  opened.ready = true;
  return opened;
}

const OpenedSdl& openedSdl() {
  static const OpenedSdl opened = openSdl();
  return opened;
}
}  // namespace

const SdlLibrary* sdlLibrary() {
  const OpenedSdl& opened = openedSdl();
  return opened.ready ? &opened.functions : nullptr;
}

const char* sdlLibraryFailure() { return openedSdl().failure.c_str(); }
