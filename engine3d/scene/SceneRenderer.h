#pragma once
// One frame of a node tree through a camera into a 32-bit layer: the frame
// sequence through the renderer's Fustrum (clipping) into its polygon list
// (projection), then the list's draw and the wire edges. A renderer is made
// for one execution of a scene player, on its stack, with its list held in
// place: a frame allocates nothing.
//
// PainterSceneRenderer<List> draws with a PainterPolygonList or an
// OrthoPainterPolygonList, ZbufferSceneRenderer<List> with a
// ZbufferPolygonList or an OrthoZbufferPolygonList through its Zbuffer.
#include <cstdint>

#include "engine3d/raster/PolygonLists.h"
#include "engine3d/scene/Fustrum.h"

class Camera;
class Color32;
class Layer32bpp;
class Material;
class Node;
class Window;
class Zbuffer;

class SceneRenderer {
 public:
  SceneRenderer(Camera& frameCamera, Node& treeRoot);
  virtual ~SceneRenderer() = default;
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Renders and draws one frame into `layer` within `window`.
  virtual void render32(Layer32bpp& layer, const Window& window) = 0;

  Camera* camera;
  Node* root;
  Fustrum fustrum;              // near 1.0, aspect 1.0 until the first frame
  int32_t render = 33;          // renderOpTable index of the edges and vertex sprites
  const Color32* ramp = nullptr;  // 32 shades of the edges, by coverage
  Layer32bpp* flare = nullptr;  // map of the vertex sprites
  float flareRadius = 0.0f;     // camera-space radius of the vertex sprites

 protected:
  // The tree into `collector`: pool and list emptied, camera set up, world
  // transforms updated, polygons, edges, visible edges, then the vertex
  // sprites with `spriteMaterial` set for this frame, and the two flushes.
  void renderFrame(PolygonCollector& collector, Material& spriteMaterial);
};

// What the scene's lists read of a polygon's Material: the Material's own
// fields, but for the vertex-sprite Material of the frame being drawn, whose
// map is that frame's flare layer.
DrawStyle sceneDrawStyle(const Material* material);

template <class List>
class PainterSceneRenderer final : public SceneRenderer {
 public:
  PainterSceneRenderer(Camera& frameCamera, Node& treeRoot)
      : SceneRenderer(frameCamera, treeRoot), collector(sceneDrawStyle) {}
  void render32(Layer32bpp& layer, const Window& window) override;

  List collector;
};

template <class List>
class ZbufferSceneRenderer final : public SceneRenderer {
 public:
  ZbufferSceneRenderer(Camera& frameCamera, Node& treeRoot, Zbuffer& depth)
      : SceneRenderer(frameCamera, treeRoot), zbuffer(&depth), collector(sceneDrawStyle) {}
  void render32(Layer32bpp& layer, const Window& window) override;

  Zbuffer* zbuffer;
  List collector;
};

extern template class PainterSceneRenderer<PainterPolygonList>;
extern template class PainterSceneRenderer<OrthoPainterPolygonList>;
extern template class ZbufferSceneRenderer<ZbufferPolygonList>;
extern template class ZbufferSceneRenderer<OrthoZbufferPolygonList>;

// The vertex-sprite Materials of the two kinds, made with the Material
// defaults on first use and kept for the run.
Material& painterSpriteMaterial();
Material& zbufferSpriteMaterial();
// Both back to the Material defaults; for tests.
void resetSceneRenderersForTests();
