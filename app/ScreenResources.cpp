/*
 * Lays the screen layer over part of the display surface, hands it and its window to the
 * Repository and returns plain pointers to both.
 */
#include "app/ScreenResources.h"

#include <cstddef>
#include <memory>

#include "core/Config.h"
#include "core/Error.h"
#include "core/Repository.h"
#include "layers/pixels/BulkOps.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"

ScreenResources makeScreenResources(uint32_t* surface, const Config& cfg) {
  if (!surface) throw error("makeScreenResources: no display surface");
  // With sizex 640 and height_offset 40 the layer starts 25600 pixels into the surface.
  auto layer = std::make_unique<Layer32bpp>(surface + static_cast<size_t>(cfg.height_offset) * cfg.sizex, cfg.sizex,
                                            cfg.height);
  // Taken now because the move below empties the unique_ptr.
  Layer32bpp* screen = layer.get();
  auto layerResource = std::make_unique<ResourceOwner<Layer32bpp>>(std::move(layer));
  auto windowResource = std::make_unique<ResourceObject<Window>>();
  fillSpan(surface, 0, cfg.sizex * cfg.sizey);
  Resource& storedLayer = repository().insert(std::move(layerResource), "screen");
  Resource& storedWindow = repository().insert(std::move(windowResource), "screen_window");
  storedLayer.refCount = kPinnedRefCount;
  storedWindow.refCount = kPinnedRefCount;
  Window& window = static_cast<ResourceObject<Window>&>(storedWindow).get();
  // Assigned into the stored object, so the returned pointer stays valid.
  window = Window(*screen);
  return {screen, &window};
}
