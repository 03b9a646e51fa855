#pragma once
// SDL2, opened at run time on its first use: a headless run never maps it nor
// the fifty-odd libraries it brings, which would take about a quarter of the
// start-up. The player calls SDL only through this table.
#include <SDL.h>

#define DEMOPLAYER_SDL_FUNCTIONS(X)                                                                              \
  X(SDL_GetVersion) X(SDL_GetError) X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem)                    \
  X(SDL_ShowSimpleMessageBox) X(SDL_GetCurrentVideoDriver)                                                      \
  X(SDL_OpenAudioDevice) X(SDL_PauseAudioDevice) X(SDL_CloseAudioDevice)                                       \
  X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_CreateRenderer) X(SDL_DestroyRenderer)                         \
  X(SDL_RenderSetLogicalSize) X(SDL_CreateTexture) X(SDL_DestroyTexture) X(SDL_UpdateTexture)                   \
  X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_ShowCursor) X(SDL_PollEvent)                \
  X(SDL_GetRendererInfo)

struct SdlLibrary {
#define DEMOPLAYER_SDL_POINTER(name) decltype(&::name) name = nullptr;
  DEMOPLAYER_SDL_FUNCTIONS(DEMOPLAYER_SDL_POINTER)
#undef DEMOPLAYER_SDL_POINTER
};

// SDL's functions, the library opened on the first call (from the main
// thread); nullptr when libSDL2-2.0.so.0 cannot be opened, lacks one of them
// or is older than 2.0.7. SDL is told to
// leave SIGINT and SIGTERM alone: the player handles them (StopSignals.h).
const SdlLibrary* sdlLibrary();
// Why sdlLibrary() gave nullptr ("" when it did not).
const char* sdlLibraryFailure();

extern const char* const kSdlLibraryFile;  // "libSDL2-2.0.so.0"
