#pragma once
// ScenePlayerPainter32bpp and ScenePlayerZbuffer32bpp: each execution renders
// one frame of the node tree under `root`, seen by `camera`, into the 32-bit
// layer `screen` within `window`: by the painter algorithm, or through the
// depth buffer `zbuffer` (which UpdateZbuffer must step before each frame).
// `orthographic` drops the division by depth; edges are drawn as antialiased
// lines shading from color_back to color_front through renderOpTable[render],
// vertex sprites with the `flare` layer, flare_radius camera-space units wide.
// Neither clears the layer or the depth buffer.
//
// A frame allocates nothing: the renderer and its list live on the stack of
// the execution; the colour ramp (one per type) and the vertex-sprite
// Material (one per drawing kind) are made once and kept for the run.
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "core/Vector3.h"

class Camera;
class Color32;
class Layer32bpp;
class Node;
class Window;
class Zbuffer;

// The parameters both types share, declared in the order the manual lists
// them by kind: screen, window, (zbuffer,) camera, orthographic, root, render,
// color_front, color_back, flare, flare_radius.
class ScenePlayer32bpp : public Modifier {
 protected:
  explicit ScenePlayer32bpp(bool withZbuffer);

  LayerParameter<Layer32bpp>& screen_;
  SymbolParameter<Window>& window_;
  SymbolParameter<Zbuffer>* zbuffer_;
  SymbolParameter<Camera>& camera_;
  BooleanParameter& orthographic_;
  SymbolParameter<Node>& root_;
  MoverParameter<int>& render_;
  MoverParameter<Vector3>& colorFront_;
  MoverParameter<Vector3>& colorBack_;
  LayerParameter<Layer32bpp>& flare_;
  MoverParameter<float>& flareRadius_;
};

class ScenePlayerPainter32bpp final : public ScenePlayer32bpp {
 public:
  static constexpr std::string_view kDescription = "draw a scene with the painter algorithm";
  ScenePlayerPainter32bpp();
  void execute(float time) override;
};

// A depth layer with fewer words than `screen` has pixels raises "wrong Layer
// dimensions when aquiring " and the zbuffer symbol before anything is drawn.
class ScenePlayerZbuffer32bpp final : public ScenePlayer32bpp {
 public:
  static constexpr std::string_view kDescription = "draw a scene with the zbuffer algorithm";
  ScenePlayerZbuffer32bpp();
  void execute(float time) override;
};

// The two scene-player rows of the 3D family.
std::span<const ResourceTypeEntry> scenePlayerResourceTypes();

// The kept colour ramps back to their first state, and the first of the
// 32 entries of either type's ramp as its last execution left them; for tests.
void resetScenePlayerRampsForTests();
const Color32* scenePlayerRampForTests(bool zbufferType);
