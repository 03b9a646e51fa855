#pragma once
// In-process fixture for the drawing effects: the registered script types, a
// fresh Repository, and layers, windows and palettes inserted under names
// over buffers the fixture keeps (so a read or write past a layer's end is a
// sanitizer error, not a silent one).
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/Palette.h"
#include "layers/surfaces/Window.h"
#include "support/ScriptFixture.h"

class LayerEffectFixture : public ScriptFixture {
 protected:
  // A w x h layer whose pixels are `pixels` (repeated when it holds one value).
  Layer32bpp& layer32(const std::string& name, int w, int h, std::vector<uint32_t> pixels = {0}) {
    return insertLayer<Layer32bpp>(name, w, h, std::move(pixels), buffers32_);
  }
  Layer8bpp& layer8(const std::string& name, int w, int h, std::vector<uint8_t> bytes = {0}) {
    return insertLayer<Layer8bpp>(name, w, h, std::move(bytes), buffers8_);
  }
  Window& window(const std::string& name, int top, int bottom, int left, int right) {
    auto resource = std::make_unique<ResourceObject<Window>>(top, bottom, left, right);
    Window& stored = resource->get();
    repository().insert(std::move(resource), name);
    return stored;
  }
  Palette& palette(const std::string& name) {
    auto resource = std::make_unique<ResourceOwner<Palette>>(std::make_unique<Palette>());
    Palette& stored = resource->get();
    repository().insert(std::move(resource), name);
    return stored;
  }

  // Creates the effect from `text` ("<type> <name> { ... }") and executes it once at `value`.
  void run(const std::string& text, float value = 0.0f) {
    repository().aquire<Modifier>(create(text)).execute(value);
  }
  // The error text of the same, or "(no error)".
  std::string runError(const std::string& text, float value = 0.0f) {
    return errorOf([&] { run(text, value); });
  }

  static uint32_t at(const Layer32bpp& layer, int x, int y) { return layer.pixels[static_cast<size_t>(y) * layer.width + x]; }
  static std::vector<uint32_t> pixelsOf(const Layer32bpp& layer) {
    return {layer.pixels, layer.pixels + layer.elementCount()};
  }
  static std::vector<uint8_t> bytesOf(const Layer8bpp& layer) { return {layer.pixels, layer.pixels + layer.elementCount()}; }

 private:
  template <class L, class T>
  L& insertLayer(const std::string& name, int w, int h, std::vector<T> values, std::deque<std::vector<T>>& store) {
    const size_t n = static_cast<size_t>(w) * h;
    if (values.size() != n) values.assign(n, values.empty() ? T{} : values.front());
    store.push_back(std::move(values));
    auto resource = std::make_unique<ResourceOwner<L>>(std::make_unique<L>(store.back().data(), w, h));
    L& stored = resource->get();
    repository().insert(std::move(resource), name);
    return stored;
  }

  std::deque<std::vector<uint32_t>> buffers32_;
  std::deque<std::vector<uint8_t>> buffers8_;
};
