// Sprite blits onto a 640 x 480 target next to SDL2's blitter on the same
// pixels: an opaque copy, a colour-keyed copy (key 0), a blend by each
// pixel's alpha byte, a nearest-pixel scaled copy and a scaled blend by
// alpha, each beside SDL_BlitSurface / SDL_BlitScaled of the same surfaces;
// and a packed RLE sprite beside the same picture drawn unpacked (32-bit
// colours and an alpha map). The ratio of each pair is the one to read:
// SDL's time over ours.
// Rates are in sprite pixels per second.
#include "bench/BenchRun.h"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <vector>

#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/LayerRle.h"
#include "layers/images/RlePacker.h"
#include "layers/drawing/Sprite.h"
#include "layers/drawing/SpriteRle.h"
#include "layers/surfaces/Window.h"

namespace {
constexpr int kTargetWidth = 640;
constexpr int kTargetHeight = 480;
constexpr int kSide = 256;  // the sprite is kSide x kSide
constexpr int kScaledSide = 384;
constexpr int kPosX = 100;
constexpr int kPosY = 80;

// A checked disc on a transparent ground (colour 0, for the key): opaque
// inside radius 108 - edge, its alpha falling to 0 across an antialiased ring
// `edge` pixels wide out to radius 108. Sprites have thin edges (2 pixels);
// the 20-pixel ring shows the cost of a level that changes at every pixel.
constexpr int kThinEdge = 2;
constexpr int kWideEdge = 20;
constexpr int kRadius = 108;

struct Pictures {
  std::vector<uint32_t> sprite, target;
  std::vector<uint8_t> indices, alphas;
  Color32 palette[256];
  explicit Pictures(int edge)
      : sprite(kSide * kSide), target(kTargetWidth * kTargetHeight, 0x00203040), indices(kSide * kSide),
        alphas(kSide * kSide) {
    for (int i = 0; i < 256; ++i) palette[i].set(0x00010203u * static_cast<uint32_t>(i) ^ 0x00400000u);
    const int inner2 = (kRadius - edge) * (kRadius - edge), outer2 = kRadius * kRadius;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const int dx = x - kSide / 2, dy = y - kSide / 2;
        const int d2 = dx * dx + dy * dy;
        const size_t i = static_cast<size_t>(y) * kSide + x;
        const uint8_t alpha = d2 < inner2   ? 255
                              : d2 < outer2 ? static_cast<uint8_t>(255 - (d2 - inner2) * 255 / (outer2 - inner2))
                                            : 0;
        indices[i] = static_cast<uint8_t>((x / 8 + y / 8) & 0xFF);
        alphas[i] = alpha;
        sprite[i] = alpha == 0 ? 0u : (static_cast<uint32_t>(alpha) << 24) | palette[indices[i]].packed();
      }
  }
};

Pictures& pictures(int edge = kThinEdge) {
  static Pictures thin(kThinEdge), wide(kWideEdge);
  return edge == kWideEdge ? wide : thin;
}

SDL_Surface* surfaceOver(uint32_t* pixels, int w, int h) {
  return SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
}

// Our sprite and SDL's surfaces over the same pixels.
struct Scene {
  explicit Scene(int edge = kThinEdge) : picture(pictures(edge)) {}
  Pictures& picture;
  Layer32bpp target{picture.target.data(), kTargetWidth, kTargetHeight};
  Window window{target};
  SDL_Surface* sdlSprite = surfaceOver(picture.sprite.data(), kSide, kSide);
  SDL_Surface* sdlTarget = surfaceOver(picture.target.data(), kTargetWidth, kTargetHeight);
  ~Scene() {
    SDL_FreeSurface(sdlSprite);
    SDL_FreeSurface(sdlTarget);
  }
  Sprite32bpp sprite(float scale, int render) const {
    Sprite32bpp s(picture.sprite.data(), kSide, kSide);
    s.posX = kPosX;
    s.posY = kPosY;
    s.scaleX = s.scaleY = scale;
    s.render = render;
    return s;
  }
};

void countPixels(benchmark::State& state, int side) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * side * side);
}

template <class Body>
void runBlits(benchmark::State& state, int side, Body body) {
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  countPixels(state, side);
}

void BM_SpriteOpaque(benchmark::State& state) {
  Scene scene;
  Sprite32bpp sprite = scene.sprite(1.0f, 32);
  runBlits(state, kSide, [&] { sprite.draw(scene.target, scene.window); });
}
void BM_SdlBlitOpaque(benchmark::State& state) {
  Scene scene;
  SDL_SetSurfaceBlendMode(scene.sdlSprite, SDL_BLENDMODE_NONE);
  SDL_Rect at{kPosX, kPosY, kSide, kSide};
  runBlits(state, kSide, [&] { SDL_BlitSurface(scene.sdlSprite, nullptr, scene.sdlTarget, &at); });
}

void BM_SpriteKeyed(benchmark::State& state) {
  Scene scene;
  Sprite32bpp sprite = scene.sprite(1.0f, 256 + 32);
  runBlits(state, kSide, [&] { sprite.draw(scene.target, scene.window); });
}
void BM_SdlBlitKeyed(benchmark::State& state) {
  Scene scene;
  SDL_SetSurfaceBlendMode(scene.sdlSprite, SDL_BLENDMODE_NONE);
  SDL_SetColorKey(scene.sdlSprite, SDL_TRUE, 0);
  SDL_Rect at{kPosX, kPosY, kSide, kSide};
  runBlits(state, kSide, [&] { SDL_BlitSurface(scene.sdlSprite, nullptr, scene.sdlTarget, &at); });
}

void BM_SpriteAlpha(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  Sprite32bpp sprite = scene.sprite(1.0f, 32);
  runBlits(state, kSide, [&] { sprite.drawAlpha(scene.target, scene.window); });
}
void BM_SdlBlitAlpha(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  SDL_SetSurfaceBlendMode(scene.sdlSprite, SDL_BLENDMODE_BLEND);
  SDL_Rect at{kPosX, kPosY, kSide, kSide};
  runBlits(state, kSide, [&] { SDL_BlitSurface(scene.sdlSprite, nullptr, scene.sdlTarget, &at); });
}

void BM_SpriteScaledAlpha(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  Sprite32bpp sprite = scene.sprite(static_cast<float>(kScaledSide) / kSide, 32);
  runBlits(state, kScaledSide, [&] { sprite.drawAlpha(scene.target, scene.window); });
}
void BM_SdlBlitScaledAlpha(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  SDL_SetSurfaceBlendMode(scene.sdlSprite, SDL_BLENDMODE_BLEND);
  SDL_Rect at{kPosX, kPosY, kScaledSide, kScaledSide};
  runBlits(state, kScaledSide, [&] { SDL_BlitScaled(scene.sdlSprite, nullptr, scene.sdlTarget, &at); });
}

void BM_SpriteScaled(benchmark::State& state) {
  Scene scene;
  Sprite32bpp sprite = scene.sprite(static_cast<float>(kScaledSide) / kSide, 32);
  runBlits(state, kScaledSide, [&] { sprite.draw(scene.target, scene.window); });
}
void BM_SdlBlitScaled(benchmark::State& state) {
  Scene scene;
  SDL_SetSurfaceBlendMode(scene.sdlSprite, SDL_BLENDMODE_NONE);
  SDL_Rect at{kPosX, kPosY, kScaledSide, kScaledSide};
  runBlits(state, kScaledSide, [&] { SDL_BlitScaled(scene.sdlSprite, nullptr, scene.sdlTarget, &at); });
}

// The packed sprite and the same picture unpacked: colours from the palette,
// the alphas as a map.
struct PackedScene {
  std::vector<uint8_t> packed =
      packRleSprite(pictures().indices, pictures().alphas, kSide, kSide);
  LayerRle rle{kSide, kSide, static_cast<int>(packed.size())};
  std::vector<uint32_t> colours = std::vector<uint32_t>(kSide * kSide);
  std::vector<uint8_t> alphaBytes = pictures().alphas;
  Layer32bpp colourLayer{colours.data(), kSide, kSide};
  Layer8bpp alphaLayer{alphaBytes.data(), kSide, kSide};
  Layer32bpp target{pictures().target.data(), kTargetWidth, kTargetHeight};
  Window window{target};
  PackedScene() {
    std::memcpy(rle.pixels, packed.data(), packed.size());
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = pictures().palette[pictures().indices[i]].packed();
  }
};

void BM_SpriteRle(benchmark::State& state) {
  PackedScene scene;
  SpriteRle sprite(scene.rle, pictures().palette);
  sprite.posX = kPosX;
  sprite.posY = kPosY;
  runBlits(state, kSide, [&] { sprite.draw(scene.target, scene.window); });
  state.counters["packed_bytes"] = static_cast<double>(scene.packed.size());
}
void BM_SpriteUnpacked(benchmark::State& state) {
  PackedScene scene;
  SpriteAlpha32bpp sprite;
  sprite.setSources(scene.colourLayer, scene.alphaLayer);
  sprite.posX = kPosX;
  sprite.posY = kPosY;
  runBlits(state, kSide, [&] { sprite.draw(scene.target, scene.window); });
}
}  // namespace

BENCHMARK(BM_SpriteOpaque);
BENCHMARK(BM_SdlBlitOpaque);
BENCHMARK(BM_SpriteKeyed);
BENCHMARK(BM_SdlBlitKeyed);
BENCHMARK(BM_SpriteAlpha)->Arg(kThinEdge)->Arg(kWideEdge);
BENCHMARK(BM_SdlBlitAlpha)->Arg(kThinEdge)->Arg(kWideEdge);
BENCHMARK(BM_SpriteScaled);
BENCHMARK(BM_SdlBlitScaled);
BENCHMARK(BM_SpriteScaledAlpha)->Arg(kThinEdge)->Arg(kWideEdge);
BENCHMARK(BM_SdlBlitScaledAlpha)->Arg(kThinEdge)->Arg(kWideEdge);
BENCHMARK(BM_SpriteRle);
BENCHMARK(BM_SpriteUnpacked);
