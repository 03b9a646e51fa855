/*
 * Draws a lens flare as a row of added sprites cut from one film of stacked frames. Building a
 * flare copies the film and palette and colours the film through a faded palette; drawing then
 * only places and scales frames of that coloured film. A change of intensity colours the film
 * again. The script effect builds its flare in setUpAfterBlock, which has to run before the first
 * execute.
 */
#include "engine3d/effects/LensFlare.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/EffectAllocator.h"
#include "core/Error.h"
#include "layers/drawing/Sprite.h"
#include "layers/effects/LayerEffectParameters.h"

namespace {
constexpr int kAddRender = 33;

// One table serves every flare and holds the colours of the latest fade. Flares do not disturb
// each other, because each one's film32_ already contains finished colours when the next fade
// overwrites the table.
std::array<Color32, Palette::kEntryCount>& sharedTable() {
  static std::array<Color32, Palette::kEntryCount> table{};
  return table;
}
}  // namespace

std::span<const Color32, Palette::kEntryCount> lensFlareTable() { return sharedTable(); }
void resetLensFlareTableForTests() { sharedTable().fill(Color32()); }

LensFlare::LensFlare(int screenWidth, int screenHeight, const Layer8bpp& film, const Palette& palette, int nbrFrames)
    : screenWidth(screenWidth),
      screenHeight(screenHeight),
      nbrFrames(nbrFrames),
      frameWidth(film.width),
      frameHeight(nbrFrames >= 1 ? film.height / nbrFrames : 0) {
  if (nbrFrames < 1) throw error("Lensflare32bpp : nbr_frames must be 1 or more : " + std::to_string(nbrFrames));
  std::copy(std::begin(palette.entries), std::end(palette.entries), palette_.begin());
  film_ = std::make_unique<uint8_t[]>(film.elementCount());
  std::memcpy(film_.get(), film.pixels, film.elementCount());
  film32_ = std::make_unique<Layer32bpp>(film.width, film.height);
  // Comes last because it reads palette_ and film_ and writes into film32_.
  fadeFilm();
}

// The shared table is the palette faded toward black by (1 - intensity) *
// fadeScale, and film32 the film through it.
void LensFlare::fadeFilm() {
  std::span<Color32> table = sharedTable();
  // At intensity 0.25 and fadeScale 1 the fade factor is 0.75. fadeScale is read only here, so a
  // change to it shows after the next fade, not at once.
  Palette::fadeToColor(table, palette_, 0, Palette::kEntryCount, Color32(0, 0, 0), (1.0f - intensity) * fadeScale);
  film32_->blit8(film_.get(), table.data(), static_cast<int>(film32_->elementCount()), kRenderCopy);
}

void LensFlare::setIntensity(float value) {
  if (value > 1.0f) value = 1.0f;
  // An unchanged value skips the recolouring of the whole film, which makes it cheap to call this
  // before every draw.
  if (value == intensity) return;
  intensity = value;
  fadeFilm();
}

void LensFlare::draw(Layer32bpp& target, const Window& window) const {
  const size_t framePixels = static_cast<size_t>(frameWidth) * static_cast<size_t>(frameHeight);
  for (int k = 0; k < std::min(count, kElementCount); ++k) {
    if (frames[k] < 0 || frames[k] >= nbrFrames) continue;  // the film holds no such frame
    // The sprite points into film32_ without a copy. Frames lie one after another in memory, so
    // with 64 x 64 frames, frame 2 starts at pixel 2 * 4096 = 8192.
    Sprite32bpp sprite(film32_->pixels + static_cast<size_t>(frames[k]) * framePixels, frameWidth, frameHeight);
    sprite.place(axis[k] * position.x, axis[k] * position.y, target);
    sprite.render = kAddRender;
    // With intensity, sizeBase and position.z all 1, the element at axis -0.25 gets scale 0.75 and
    // the one at 0.4 gets 1.4. With position.z at 0 every element has the same scale.
    sprite.scaleX = sprite.scaleY = intensity * sizeBase + axis[k] * position.z;
    sprite.draw(target, window);
  }
}

Lensflare32bpp::Lensflare32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      window_(declare("window", std::make_unique<SymbolParameter<Window>>("screen_window"))),
      position_(declare("position", std::make_unique<MoverParameter<Vector3>>(0.0f, 0.0f, 0.0f))),
      film_(declareLayer<Layer8bpp>(*this, "film")),
      nbrFrames_(declare("nbr_frames", std::make_unique<MoverParameter<int>>(1))),
      palette_(declare("palette", std::make_unique<SymbolParameter<Palette>>("default_symbol"))),
      zbuffer_(declare("zbuffer", std::make_unique<SymbolParameter<Zbuffer>>("zbuffer"))),
      useZbuffer_(declare("use_zbuffer", std::make_unique<BooleanParameter>(false))) {
  screen_.initializer = film_.initializer = nbrFrames_.initializer = palette_.initializer = true;
}

Lensflare32bpp::~Lensflare32bpp() = default;

void Lensflare32bpp::setUpAfterBlock() {
  Layer32bpp& screen = screen_.get();
  Layer8bpp& film = film_.get();
  Palette& palette = palette_.get();
  const int frames = nbrFrames_.get(0.0f);
  flare_ = std::make_unique<LensFlare>(screen.width, screen.height, film, palette, frames);
}

void Lensflare32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  zbuffer_.get();
  Window& window = window_.get();
  const Vector3 position = position_.get(t);
  // A new flare already has intensity 1, so this normally returns without fading.
  flare_->setIntensity(1.0f);
  flare_->position = position;
  flare_->draw(screen, window);
}

namespace {
constexpr ResourceTypeEntry kLensFlareTypes[] = {
    effectType<Lensflare32bpp>("Lensflare32bpp"),
};
}  // namespace

std::span<const ResourceTypeEntry> lensFlareEffectTypes() { return kLensFlareTypes; }
