/*
 * Turns script text into surface resources through a table that pairs each type name with a
 * creation function and a help text. A creator takes its tokens from the Tokenizer one after
 * another, so the order of its reads is the syntax, and it returns a resource that holds the new
 * object. Layer sizes are checked before anything is allocated, so that a refusal can carry the
 * script position. SetWindow acts later, when executed: it evaluates its four edges and stores
 * them in the Window that its parameter names.
 */
#include "layers/surfaces/SurfaceResources.h"

#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "core/EffectAllocator.h"
#include "core/Error.h"
#include "core/FloatConversion.h"
#include "core/ReferenceManual.h"
#include "core/Repository.h"
#include "core/Tokenizer.h"
#include "layers/images/ImageLoader.h"
#include "layers/surfaces/LayerRle.h"
#include "layers/surfaces/Palette.h"
#include "layers/surfaces/Zbuffer.h"

// Each declare call takes over a parameter and returns the reference kept for execute. Members
// initialize in the order the class lists them, so that order is also the order of declaration.
SetWindow::SetWindow()
    : window_(declare("window", std::make_unique<SymbolParameter<Window>>("screen_window"))),
      top_(declare("top", std::make_unique<MoverParameter<float>>(-1.0f))),
      bot_(declare("bot", std::make_unique<MoverParameter<float>>(1.0f))),
      left_(declare("left", std::make_unique<MoverParameter<float>>(-1.0f))),
      right_(declare("right", std::make_unique<MoverParameter<float>>(1.0f))),
      normalized_(declare("normalized", std::make_unique<BooleanParameter>(true))),
      layer32bpp_(declare("layer32bpp", std::make_unique<LayerParameter<Layer32bpp>>("screen"))),
      layer8bpp_(declare("layer8bpp", std::make_unique<LayerParameter<Layer8bpp>>("default_layer_symbol"))),
      layerIs8bpp_(declare("layer_is_8bpp", std::make_unique<BooleanParameter>(false))) {}

void SetWindow::execute(float value) {
  Window& window = window_.get();
  const float top = top_.get(value);
  const float bot = bot_.get(value);
  const float left = left_.get(value);
  const float right = right_.get(value);
  if (!normalized_.value) {
    // Truncation goes toward zero, so 12.9 becomes 12 and -12.9 becomes -12. Returning here means
    // pixel coordinates need no layer.
    window.set(truncToInt(top), truncToInt(bot), truncToInt(left), truncToInt(right));
    return;
  }
  // The cast gives both branches the common type const Layer&, since the two layer classes do not
  // convert to each other. Only the selected branch is evaluated.
  const Layer& layer = layerIs8bpp_.value ? static_cast<const Layer&>(layer8bpp_.get()) : layer32bpp_.get();
  window.set(layer.toPixelY(top), layer.toPixelY(bot), layer.toPixelX(left), layer.toPixelX(right));
}

namespace {
// Refuses, with the script position, a size no layer can have.
void requireLayerSize(const Tokenizer& tokens, int width, int height, int elementBytes, const char* who) {
  // The size check does not know the script, so its error is caught and thrown again with the
  // position in front.
  try {
    Layer::bufferBytes(width, height, elementBytes, who);
  } catch (const error& refused) {
    throw error(tokens.where() + ": " + refused.message);
  }
}

// Size of the element that pixels points to, worked out from the type without creating a layer;
// Layer8bpp's uint8_t gives 1.
template <class L>
constexpr int kElementBytes = sizeof(*std::declval<L&>().pixels);

template <class L>
std::unique_ptr<L> newLayer(const Tokenizer& tokens, int width, int height) {
  // Must come before the constructor, which would refuse a bad size without naming the script
  // position.
  requireLayerSize(tokens, width, height, kElementBytes<L>, ResourceTypeName<L>::value.data());
  return std::make_unique<L>(width, height);
}

// The three creation forms of the 32-bit and 8-bit layers.
template <class L, std::unique_ptr<L> (*loadFile)(const std::string&)>
std::unique_ptr<Resource> createLayer(Tokenizer& tokens) {
  tokens.expect("=");
  const std::string form = tokens.readToken();
  std::unique_ptr<L> layer;
  if (form == "size") {
    const int width = tokens.readInt();
    const int height = tokens.readInt();
    layer = newLayer<L>(tokens, width, height);
  } else if (form == "sizeof") {
    const L& model = repository().aquire<L>(tokens.readToken());
    layer = newLayer<L>(tokens, model.width, model.height);
  } else {
    // Any other first token is taken as a file name, so a file called exactly "size" or "sizeof"
    // cannot be loaded in this form.
    layer = loadFile(form);
  }
  return std::make_unique<ResourceOwner<L>>(std::move(layer));
}

std::unique_ptr<Resource> createLayerRle(Tokenizer& tokens) {
  tokens.expect("=");
  const std::string form = tokens.readToken();
  if (form != "pack") return std::make_unique<ResourceOwner<LayerRle>>(loadLayerRle_RLE(form));
  // The two names are read in separate statements because C++ does not fix the order in which
  // function arguments are evaluated.
  const std::string bitmap = tokens.readToken();
  const std::string alphamap = tokens.readToken();
  return std::make_unique<ResourceOwner<LayerRle>>(loadRle(bitmap, alphamap));
}

std::unique_ptr<Resource> createZbuffer(Tokenizer& tokens) {
  tokens.expect("=");
  const int width = tokens.readInt();
  const int height = tokens.readInt();
  // The 4 is the byte size of one 32-bit depth word.
  requireLayerSize(tokens, width, height, 4, "Zbuffer");
  return std::make_unique<ZbufferResource>(width, height);
}

std::unique_ptr<Resource> createPalette(Tokenizer& tokens) {
  tokens.expect("=");
  return std::make_unique<ResourceOwner<Palette>>(ImageLoader::LoadPalette(tokens.readToken()));
}

std::unique_ptr<Resource> createWindow(Tokenizer&) { return std::make_unique<ResourceObject<Window>>(); }

void documentLayer32bpp(std::ostream& out) {
  out << "32bpp (true color) surface\nsyntax: size width height or filename";
}
void documentLayer8bpp(std::ostream& out) { out << "8bpp (bitmap) surface\nsyntax: size width height or filename"; }
void documentLayerRle(std::ostream& out) {
  out << "RLE packed Layer32bpp, very fast and antialiased blittings\n"
         "syntax: pack Layer8bpp Layer8bpp\n"
         "        pack Layer8bpp null\n"
         "        filename";
}
void documentZbuffer(std::ostream& out) { out << "Zbuffer, mostly used by 3d rendering effects\nsyntax: width height"; }
void documentPalette(std::ostream& out) { out << "color table associated to a Layer8bpp\nsyntax: filename"; }

constexpr ResourceTypeEntry kSurfaceTypes[] = {
    {"Layer32bpp", &createLayer<Layer32bpp, &ImageLoader::LoadLayer32bpp>, &documentLayer32bpp},
    {"Layer8bpp", &createLayer<Layer8bpp, &ImageLoader::LoadLayer8bpp>, &documentLayer8bpp},
    {"LayerRle", &createLayerRle, &documentLayerRle},
    {"Zbuffer", &createZbuffer, &documentZbuffer},
    {"Palette", &createPalette, &documentPalette},
    {"Window", &createWindow, &documentUninitialized},
    effectType<SetWindow>("SetWindow"),
};
}  // namespace

// The table has static storage, so the returned span stays valid after the call.
std::span<const ResourceTypeEntry> surfaceResourceTypes() { return kSurfaceTypes; }
