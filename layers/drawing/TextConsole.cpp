#include "layers/drawing/TextConsole.h"

#include <cstring>
#include <string>

#include "layers/images/ImageLoader.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/pixels/RenderOps.h"

namespace {
TextConsole* gConsole = nullptr;
}

TextConsole& TextConsole::instance() {
  if (!gConsole) gConsole = new TextConsole(loadGlyphSheet());
  return *gConsole;
}

void TextConsole::resetForTests() {
  delete gConsole;
  gConsole = nullptr;
}

TextConsole::TextConsole(std::unique_ptr<Layer32bpp> glyphSheet) : glyphSheet_(std::move(glyphSheet)) {
  font.image = glyphSheet_.get();
  font.glyphCount = 36;
  font.render = 32;
  font.spacing = 8.0f;
}

TextConsole::~TextConsole() = default;

void TextConsole::LineBuffer::rewind() {
  std::memset(chars_, 0, sizeof chars_);
  // The last byte is never handed out: the line keeps its end mark.
  setp(chars_, chars_ + kLineBytes - 1);
}

std::string_view TextConsole::LineBuffer::text() const { return std::string_view(chars_, std::strlen(chars_)); }

void TextConsole::clear() {
  currentLine = 0;
  for (LineStream& line : lines_) line.rewind();
}

void TextConsole::draw(Layer32bpp& target, const Window& window) {
  for (int i = 0; i < kLines; ++i) {
    font.x = originX;
    font.y = static_cast<float>(i) * lineStep + originY;
    font.drawString(target, window, line(i));
  }
}

// Until the image loader takes this over: the PCX read as the loader reads it
// for a Layer32bpp, each index through its colour with render 32.
std::unique_ptr<Layer32bpp> loadGlyphSheet() { return ImageLoader::LoadLayer32bpp("police.pcx"); }
