#include "engine3d/scene/SceneRenderer.h"

#include "engine3d/objects/FrameStamp.h"
#include "engine3d/objects/Material.h"
#include "engine3d/raster/PolygonDraw.h"
#include "engine3d/scene/Camera.h"
#include "engine3d/scene/Node.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"
#include "layers/surfaces/Zbuffer.h"

namespace {
// The vertex sprites of the frame being drawn: their Material, and the flare
// layer it reads as its map. The Material keeps no counted hold on the layer
// (that would keep the flare from ever being destroyed once a scene has
// used it); the layer is fetched by the player for every frame and read
// only while that frame is drawn.
struct SpriteFrame {
  const Material* material = nullptr;
  const Layer32bpp* flare = nullptr;
};
SpriteFrame gSpriteFrame;

// Ends the frame's sprite binding on every way out of a render.
class SpriteFrameScope {
 public:
  SpriteFrameScope(const Material& material, const Layer32bpp* flare) { gSpriteFrame = {&material, flare}; }
  ~SpriteFrameScope() { gSpriteFrame = {}; }
  SpriteFrameScope(const SpriteFrameScope&) = delete;
  SpriteFrameScope& operator=(const SpriteFrameScope&) = delete;
};

Material& keptMaterial(int kind) {
  static Material materials[2];
  return materials[kind];
}
}  // namespace

DrawStyle sceneDrawStyle(const Material* material) {
  if (material != nullptr && material == gSpriteFrame.material)
    return resolveDrawStyle(static_cast<int32_t>(material->style), material->render, material->solid,
                            gSpriteFrame.flare, nullptr, nullptr);
  return materialDrawStyle(material);
}

Material& painterSpriteMaterial() { return keptMaterial(0); }
Material& zbufferSpriteMaterial() { return keptMaterial(1); }

void resetSceneRenderersForTests() {
  const Material defaults;
  for (int kind = 0; kind < 2; ++kind) {
    Material& material = keptMaterial(kind);
    material.style = defaults.style;
    material.render = defaults.render;
    material.doubleface = defaults.doubleface;
    material.solid = defaults.solid;
  }
  gSpriteFrame = {};
}

SceneRenderer::SceneRenderer(Camera& frameCamera, Node& treeRoot) : camera(&frameCamera), root(&treeRoot) {}

void SceneRenderer::renderFrame(PolygonCollector& collector, Material& spriteMaterial) {
  fustrum.beginFrame();
  collector.reset();
  camera->setup(fustrum);
  root->updateWorld();
  stepFrameStamp();
  root->submitPolygons(fustrum);
  root->submitEdges(fustrum);
  root->submitVisibleEdges(fustrum);
  spriteMaterial.style = MaterialStyle::textureAnysize32bpp;
  spriteMaterial.solid = false;
  spriteMaterial.render = render;
  root->submitVertexSprites(fustrum, flareRadius, &spriteMaterial);
  stepFrameStamp();
  fustrum.flushPolygons(collector);
  fustrum.flushEdges(collector);
}

template <class List>
void PainterSceneRenderer<List>::render32(Layer32bpp& layer, const Window& window) {
  const SpriteFrameScope sprites(painterSpriteMaterial(), flare);
  fustrum.aspect = static_cast<float>(layer.width) / static_cast<float>(layer.height);
  collector.setViewport(window);
  renderFrame(collector, painterSpriteMaterial());
  collector.draw32(layer);
  drawEdges(layer, window, ramp, render);
}

template <class List>
void ZbufferSceneRenderer<List>::render32(Layer32bpp& layer, const Window& window) {
  const SpriteFrameScope sprites(zbufferSpriteMaterial(), flare);
  fustrum.aspect = static_cast<float>(layer.width) / static_cast<float>(layer.height);
  collector.setViewport(window);
  renderFrame(collector, zbufferSpriteMaterial());
  collector.draw32(layer, *zbuffer);
  drawEdges(layer, window, ramp, render);
}

template class PainterSceneRenderer<PainterPolygonList>;
template class PainterSceneRenderer<OrthoPainterPolygonList>;
template class ZbufferSceneRenderer<ZbufferPolygonList>;
template class ZbufferSceneRenderer<OrthoZbufferPolygonList>;
