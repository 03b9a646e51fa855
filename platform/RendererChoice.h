#pragma once
// The renderer a window presents through, in order of preference: one that
// waits for the display's refresh (vsync), then SDL's default one, then the
// software one. Whether the renderer made really waits is read from what it
// reports (a driver may refuse the swap interval); the software renderer
// reports vsync whatever it can do, so it is never taken for waiting. Where
// the renderer does not wait, the window paces its presents itself
// (RefreshPacer.h).
#include <SDL.h>

#include <functional>

struct ChosenRenderer {
  SDL_Renderer* renderer = nullptr;  // nullptr when none could be made
  bool waitsForRefresh = false;
};

// `create` makes a renderer with the given SDL_RendererFlags, or gives
// nullptr; `reportedFlags` gives the flags a renderer made reports
// (SDL_GetRendererInfo).
ChosenRenderer chooseRenderer(const std::function<SDL_Renderer*(Uint32 flags)>& create,
                              const std::function<Uint32(SDL_Renderer*)>& reportedFlags);
