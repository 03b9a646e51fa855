// The window's renderer: vsync where a renderer offers it, else SDL's default
// one, else the software one, and whether its presents wait for the refresh.
#include "platform/RendererChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
SDL_Renderer* fakeRenderer(int n) { return reinterpret_cast<SDL_Renderer*>(static_cast<uintptr_t>(0x1000 + n)); }
}  // namespace

TEST(RendererChoice, VsyncWhereOfferedThenTheDefaultThenSoftware) {
  const Uint32 vsync = SDL_RENDERER_PRESENTVSYNC, software = SDL_RENDERER_SOFTWARE;
  const Uint32 accelerated = SDL_RENDERER_ACCELERATED;
  const struct {
    const char* what;
    std::vector<Uint32> madeFor;  // the requests a renderer is made for
    Uint32 reported;              // what the renderer made reports
    std::vector<Uint32> tried;
    bool made;
    bool waits;
  } cases[] = {
      {"vsync offered", {vsync, 0, software}, accelerated | vsync, {vsync}, true, true},
      {"vsync refused by the driver", {vsync, 0}, accelerated, {vsync}, true, false},
      {"no vsync renderer", {0, software}, accelerated, {vsync, 0}, true, false},
      {"software, which reports vsync it cannot keep", {vsync, 0, software}, software | vsync, {vsync}, true, false},
      {"software alone", {software}, software, {vsync, 0, software}, true, false},
      {"none", {}, 0, {vsync, 0, software}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Uint32> tried;
    const ChosenRenderer chosen = chooseRenderer(
        [&](Uint32 flags) -> SDL_Renderer* {
          tried.push_back(flags);
          for (const Uint32 offered : c.madeFor)
            if (offered == flags) return fakeRenderer(static_cast<int>(flags));
          return nullptr;
        },
        [&](SDL_Renderer* renderer) {
          EXPECT_EQ(renderer, fakeRenderer(static_cast<int>(tried.back())));
          return c.reported;
        });
    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(chosen.renderer != nullptr, c.made);
    EXPECT_EQ(chosen.waitsForRefresh, c.waits);
  }
}
