/*
 * Effects that draw a 256 x 256 texture through a grid of nodes owned by a warper. setUpAfterBlock
 * builds the warper from the screen's size; execute passes it the current parameters where it has
 * any, calls compute to fill the nodes, and only then renders, because rendering interpolates
 * between those nodes. Each render call is limited to the rows its target layer holds at the
 * warper's width. One template serves both 32-bit and 8-bit screens.
 */
#include "effects2d/WarperEffects.h"

#include "core/EffectAllocator.h"
#include "effects2d/EffectEngine.h"
#include "layers/effects/LayerEffectParameters.h"

namespace {
// The texture: exactly 256 x 256 (the fetch refuses any other size).
template <class L>
LayerParameter<L>& declareMap(Modifier& effect) {
  LayerParameter<L>& map = declareLayer<L>(effect, "map");
  // The texel index is v * 256 + u with both masked to 8 bits, so it can reach 65535 whatever the
  // nodes contain.
  map.setSize(256, 256);
  return map;
}

BooleanParameter& declareSwitch(Modifier& effect, std::string_view name, const char* help, bool initializer) {
  BooleanParameter& p = effect.declare(name, std::make_unique<BooleanParameter>(false));
  p.setDescription(help);
  p.initializer = initializer;
  return p;
}

StringParameter& declareType(Modifier& effect) {
  StringParameter& p = effect.declare("type", std::make_unique<StringParameter>("void"));
  p.setDescription("warper|strell|twirl|freeTunnel|freePlanes|freeSphericalTunnel|freeRosace|freeWarpedFloor");
  p.initializer = true;
  return p;
}

// Whole rows of `layer` at the warper's pitch.
int rowsAtPitch(const Warper& warper, const Layer& layer) { return commonRowCount(warper.width, layer); }
}  // namespace

Rotozoom32bpp::Rotozoom32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      map_(declareMap<Layer32bpp>(*this)),
      center_(declare("center", std::make_unique<MoverParameter<Vector2>>(0.0f, 0.0f))),
      angle_(declare("angle", std::make_unique<MoverParameter<float>>(0.0f))),
      zoom_(declare("zoom", std::make_unique<MoverParameter<float>>(500.0f))) {}

void Rotozoom32bpp::setUpAfterBlock() {
  // The grid counts whole blocks: a 320 x 200 screen gives 20 x 12 of them, so drawing covers 192
  // rows.
  warper_ = buildEngineForScreen(
      screen_, [](const Layer32bpp& layer) { return std::make_unique<RotozoomWarper>(layer.width, layer.height, 16); });
}

void Rotozoom32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& map = map_.get();
  const Vector2 center = center_.get(t);
  // The centre is stored in pixels, and the warper shifts it right by 4 to get nodes: pixel 160 is
  // node 10. All four fields must be set before compute reads them.
  warper_->centerX = screen.toPixelX(center.x);
  warper_->centerY = screen.toPixelY(center.y);
  warper_->angle = angle_.get(t);
  // At angle 0 a zoom of 500 moves u by 500 * 256 = 128000 per node, or about 1.95 texels across
  // 16 pixels, so larger values shrink the texture.
  warper_->zoom = zoom_.get(t);
  warper_->compute(t);
  warper_->render32(screen.pixels, map.pixels, rowsAtPitch(*warper_, screen));
}

std::unique_ptr<Warper> makeDistoWarper(std::string_view type, int width, int height, int block) {
  if (type == "warper") return std::make_unique<ClassicWarper>(width, height, block);
  if (type == "strell") return std::make_unique<StrellWarper>(width, height, block);
  if (type == "twirl") return std::make_unique<TwirlWarper>(width, height, block);
  // The position in this list becomes the FreeWarper's kind, which selects the formula there, so
  // the order must match that switch.
  constexpr std::string_view kFree[] = {"freeTunnel", "freePlanes", "freeSphericalTunnel", "freeRosace",
                                        "freeWarpedFloor"};
  for (int kind = 0; kind < 5; ++kind)
    if (type == kFree[kind]) return std::make_unique<FreeWarper>(width, height, block, kind);
  return nullptr;
}

template <class L>
DistoEffect<L>::DistoEffect(const char* defaultScreen)
    : screen_(declareLayer<L>(*this, "screen", defaultScreen)),
      map_(declareMap<L>(*this)),
      lightBuffer_(declareLayer<Layer8bpp>(*this, "light_buffer")),
      computeLight_(declareSwitch(*this, "compute_light", "indicate if the light_buffer must be computed", false)),
      type_(declareType(*this)),
      highQuality_(declareSwitch(*this, "high_quality", "use 8x8 blocks instead of 16x16", true)) {}

template <class L>
void DistoEffect<L>::setUpAfterBlock() {
  const int block = highQuality_.value ? 16 : 8;
  // The name is tried on a 0 x 0 warper, which has a single node, so that the builder below runs
  // only when the factory returns an object.
  if (!makeDistoWarper(type_.value, 0, 0, block)) {
    screen_.get();  // no kind: the screen is still checked, and nothing is built
    return;
  }
  warper_ = buildEngineForScreen(
      screen_, [&](const L& layer) { return makeDistoWarper(type_.value, layer.width, layer.height, block); });
}

template <class L>
void DistoEffect<L>::execute(float t) {
  if (!warper_) return;
  L& screen = screen_.get();
  L& map = map_.get();
  warper_->compute(t);
  // The choice is made at compile time because the pixel pointer of one layer type does not fit
  // the other renderer.
  if constexpr (sizeof(*screen.pixels) == 4)
    warper_->render32(screen.pixels, map.pixels, rowsAtPitch(*warper_, screen));
  else
    warper_->render8(screen.pixels, map.pixels, rowsAtPitch(*warper_, screen));
  if (!computeLight_.value) return;
  Layer8bpp& light = lightBuffer_.get();
  // The light comes from the nodes already computed for this frame, and its row count from the
  // light layer, not the screen.
  warper_->renderLight(light.pixels, rowsAtPitch(*warper_, light));
}

// The template's members are defined in this source file, so both layer types must be instantiated
// here for other files to link.
template class DistoEffect<Layer32bpp>;
template class DistoEffect<Layer8bpp>;

namespace {
constexpr ResourceTypeEntry kWarperEffectTypes[] = {
    effectType<Rotozoom32bpp>("Rotozoom32bpp"),
    effectType<Disto32bpp>("Disto32bpp"),
    effectType<Disto8bpp>("Disto8bpp"),
};
}  // namespace

std::span<const ResourceTypeEntry> warperEffectTypes() { return kWarperEffectTypes; }
