/*
 * Lays the screen layer and its window over the caller's surface, zeroes that surface and returns
 * pointers to both objects. With the Repository header present the Repository owns them; otherwise
 * function statics do.
 */
#include "core/ScreenResources.h"

#include <cstddef>
#include <memory>

#include "core/Config.h"
#include "layers/BulkOps.h"
#include "layers/Layer32bpp.h"
#include "layers/Window.h"

namespace {
std::unique_ptr<Layer32bpp> screenLayerOver(uint32_t* surface, const Config& cfg) {
  // The offset counts whole rows: with sizex 640 and height_offset 40 the layer begins 25600
  // pixels into the surface.
  return std::make_unique<Layer32bpp>(surface + static_cast<size_t>(cfg.height_offset) * cfg.sizex, cfg.sizex,
                                      cfg.height);
}

void clearSurface(uint32_t* surface, const Config& cfg) { fillSpan(surface, 0, cfg.sizex * cfg.sizey); }
}  // namespace

#if __has_include("core/Repository.h")
#include "core/Repository.h"

ScreenResources makeScreenResources(uint32_t* surface, const Config& cfg) {
  std::unique_ptr<Layer32bpp> layer = screenLayerOver(surface, cfg);
  Layer32bpp* screen = layer.get();
  auto layerResource = std::make_unique<ResourceOwner<Layer32bpp>>(std::move(layer));
  auto windowResource = std::make_unique<ResourceObject<Window>>();
  clearSurface(surface, cfg);
  Resource& storedLayer = repository().insert(std::move(layerResource), "screen");
  Resource& storedWindow = repository().insert(std::move(windowResource), "screen_window");
  // insert leaves the count at 0, where destroy is allowed, so both counts are set after storing.
  storedLayer.refCount = kPinnedRefCount;
  storedWindow.refCount = kPinnedRefCount;
  Window& window = static_cast<ResourceObject<Window>&>(storedWindow).get();
  window = Window(*screen);
  return {screen, &window};
}

#else
// Until the Repository exists the two objects are kept here, for the run.
ScreenResources makeScreenResources(uint32_t* surface, const Config& cfg) {
  static std::unique_ptr<Layer32bpp> layer;
  static Window window;
  // A second call frees the previous layer, ending pointers returned earlier; the window keeps its
  // address.
  layer = screenLayerOver(surface, cfg);
  clearSurface(surface, cfg);
  window = Window(*layer);
  return {layer.get(), &window};
}
#endif
