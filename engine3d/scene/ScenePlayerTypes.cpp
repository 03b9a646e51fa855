/*
 * Two scene effects that draw a node tree into a 32-bit layer, one by painter order and one
 * through a depth buffer. The shared base constructor declares the parameters; each execute
 * fetches the resources, builds a renderer on the stack for the chosen projection, lets configure
 * pass it the ramp and drawing settings, and then calls render32. The ramp belongs to the player
 * type, not to the instance, so it has to be refilled before each draw.
 */
#include "engine3d/scene/ScenePlayerTypes.h"

#include <array>
#include <memory>

#include "core/EffectAllocator.h"
#include "core/Error.h"
#include "core/ErrorContext.h"
#include "engine3d/scene/Camera.h"
#include "engine3d/scene/Node.h"
#include "engine3d/scene/SceneRenderer.h"
#include "layers/surfaces/Color32.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Palette.h"
#include "layers/surfaces/Window.h"
#include "layers/surfaces/Zbuffer.h"

namespace {
constexpr int kRampShades = 32;
using ColourRamp = std::array<Color32, 256>;

// One ramp per player type, kept for the run; entries 0..31 are rewritten by
// every execution.
template <class Player>
ColourRamp& rampOf() {
  // A function-local static in a template gives each Player its own array. It outlives every
  // renderer, so the pointer configure stores stays valid.
  static ColourRamp ramp{};
  return ramp;
}

// Uses `grey` for all three components, so 255 starts as (255, 255, 255), and bounds each
// component to 0..255.
MoverParameter<Vector3>& declareRampColour(Modifier& effect, std::string_view name, float grey) {
  auto& colour = effect.declare(name, std::make_unique<MoverParameter<Vector3>>(grey, grey, grey));
  colour.min = Vector3(0.0f, 0.0f, 0.0f);
  colour.max = Vector3(255.0f, 255.0f, 255.0f);
  return colour;
}

Color32 colourAt(MoverParameter<Vector3>& parameter, float time) {
  const Vector3 value = parameter.get(time);
  return Color32(value.x, value.y, value.z);
}

// The settings every execution hands its renderer, read after the fetches.
template <class Player>
void configure(SceneRenderer& renderer, MoverParameter<Vector3>& back, MoverParameter<Vector3>& front,
               MoverParameter<int>& render, LayerParameter<Layer32bpp>& flare, MoverParameter<float>& radius,
               float time) {
  ColourRamp& ramp = rampOf<Player>();
  // Back is passed before front, which sets the direction of the shading; swapping them would
  // reverse it on the edges.
  Palette::gradient(ramp, 0, kRampShades, colourAt(back, time), colourAt(front, time));
  renderer.ramp = ramp.data();
  renderer.render = render.get(time);
  renderer.flare = &flare.get();
  renderer.flareRadius = radius.get(time);
}
}  // namespace

// Members are initialised in the order the header declares them, whatever the order here, so
// moving a field there also moves its parameter. Without a depth buffer zbuffer_ stays null and
// must not be dereferenced.
ScenePlayer32bpp::ScenePlayer32bpp(bool withZbuffer)
    : screen_(declare("screen", std::make_unique<LayerParameter<Layer32bpp>>("screen"))),
      window_(declare("window", std::make_unique<SymbolParameter<Window>>("screen_window"))),
      zbuffer_(withZbuffer ? &declare("zbuffer", std::make_unique<SymbolParameter<Zbuffer>>("zbuffer")) : nullptr),
      camera_(declare("camera", std::make_unique<SymbolParameter<Camera>>("camera"))),
      orthographic_(declare("orthographic", std::make_unique<BooleanParameter>(false))),
      root_(declare("root", std::make_unique<SymbolParameter<Node>>("root"))),
      render_(declare("render", std::make_unique<MoverParameter<int>>(33))),
      colorFront_(declareRampColour(*this, "color_front", 255.0f)),
      colorBack_(declareRampColour(*this, "color_back", 128.0f)),
      flare_(declare("flare", std::make_unique<LayerParameter<Layer32bpp>>("glow"))),
      flareRadius_(declare("flare_radius", std::make_unique<MoverParameter<float>>(4.0f))) {}

ScenePlayerPainter32bpp::ScenePlayerPainter32bpp() : ScenePlayer32bpp(false) {}

// Every fetch, the flare in configure included, precedes render32, so one that throws leaves the
// screen undrawn.
void ScenePlayerPainter32bpp::execute(float time) {
  Layer32bpp& screen = screen_.get();
  Window& window = window_.get();
  Camera& camera = camera_.get();
  Node& root = root_.get();
  // Generic because the two projections are separate renderer types; each branch below must call
  // it while its own renderer is in scope.
  auto draw = [&](auto& renderer) {
    configure<ScenePlayerPainter32bpp>(renderer, colorBack_, colorFront_, render_, flare_, flareRadius_, time);
    renderer.render32(screen, window);
  };
  if (orthographic_.value) {
    PainterSceneRenderer<OrthoPainterPolygonList> renderer(camera, root);
    draw(renderer);
  } else {
    PainterSceneRenderer<PainterPolygonList> renderer(camera, root);
    draw(renderer);
  }
}

ScenePlayerZbuffer32bpp::ScenePlayerZbuffer32bpp() : ScenePlayer32bpp(true) {}

void ScenePlayerZbuffer32bpp::execute(float time) {
  Layer32bpp& screen = screen_.get();
  Window& window = window_.get();
  // zbuffer_ is never null here, as this type's constructor passes true. The check that follows
  // compares totals, not shapes: for a screen of 64000 pixels, 64000 depth words pass and 63999
  // are refused.
  Zbuffer& zbuffer = zbuffer_->get();
  // The depth layer is addressed with the screen's pixel index.
  if (zbuffer.depth.elementCount() < screen.elementCount())
    refuseParameterValue("wrong Layer dimensions when aquiring " + zbuffer_->symbol(), *zbuffer_);
  Camera& camera = camera_.get();
  Node& root = root_.get();
  auto draw = [&](auto& renderer) {
    configure<ScenePlayerZbuffer32bpp>(renderer, colorBack_, colorFront_, render_, flare_, flareRadius_, time);
    renderer.render32(screen, window);
  };
  if (orthographic_.value) {
    ZbufferSceneRenderer<OrthoZbufferPolygonList> renderer(camera, root, zbuffer);
    draw(renderer);
  } else {
    ZbufferSceneRenderer<ZbufferPolygonList> renderer(camera, root, zbuffer);
    draw(renderer);
  }
}

namespace {
constexpr ResourceTypeEntry kScenePlayerTypes[] = {
    effectType<ScenePlayerPainter32bpp>("ScenePlayerPainter32bpp"),
    effectType<ScenePlayerZbuffer32bpp>("ScenePlayerZbuffer32bpp"),
};
}  // namespace

// The table has static storage, so the returned span never dangles.
std::span<const ResourceTypeEntry> scenePlayerResourceTypes() { return kScenePlayerTypes; }

void resetScenePlayerRampsForTests() {
  rampOf<ScenePlayerPainter32bpp>().fill(Color32{});
  rampOf<ScenePlayerZbuffer32bpp>().fill(Color32{});
}

// Points into the live ramp, so the next execution of that type changes what the caller sees.
const Color32* scenePlayerRampForTests(bool zbufferType) {
  return zbufferType ? rampOf<ScenePlayerZbuffer32bpp>().data() : rampOf<ScenePlayerPainter32bpp>().data();
}
