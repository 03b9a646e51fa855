/*
 * Tries the flag sets in order until `create` gives a renderer, then judges waiting by the flags
 * it reports, not those requested.
 */
#include "platform/RendererChoice.h"

ChosenRenderer chooseRenderer(const std::function<SDL_Renderer*(Uint32 flags)>& create,
                              const std::function<Uint32(SDL_Renderer*)>& reportedFlags) {
  static constexpr Uint32 kTried[] = {SDL_RENDERER_PRESENTVSYNC, 0, SDL_RENDERER_SOFTWARE};
  ChosenRenderer chosen;
  for (const Uint32 flags : kTried) {
    chosen.renderer = create(flags);
    if (chosen.renderer) break;
  }
  // Returns before `reportedFlags` could be handed a null renderer.
  if (!chosen.renderer) return chosen;
  const Uint32 reported = reportedFlags(chosen.renderer);
  chosen.waitsForRefresh = (reported & SDL_RENDERER_PRESENTVSYNC) != 0 && (reported & SDL_RENDERER_SOFTWARE) == 0;
  return chosen;
}
