#pragma once
// The screen layer and its window, made once at start-up over the display
// surface: a Layer32bpp `sizex` pixels wide and `height` rows tall starting
// at row `height_offset` of the surface, which it does not own, and the
// Window over the whole layer. The whole surface (sizex * sizey pixels) is
// filled with 0 on the way. Both are stored in the Repository as "screen"
// and "screen_window" with the reference count 0xFFFFFF, so `destroy` always
// refuses them; they live until the process ends.
#include <cstdint>

struct Config;
class Layer32bpp;
class Window;

struct ScreenResources {
  Layer32bpp* layer = nullptr;
  Window* window = nullptr;
};

// `surface` holds cfg.sizex * cfg.sizey pixels and outlives every use of the
// layer. The configuration has already been checked (height_offset + height
// <= sizey). A null surface throws `error`.
ScreenResources makeScreenResources(uint32_t* surface, const Config& cfg);

// The reference count that keeps "screen" and "screen_window" from ever being destroyed.
constexpr int kPinnedRefCount = 0xFFFFFF;
