/*
 * Writes a packed sprite and its palette as one binary file: four header words, the palette
 * entries, then the packed bytes unchanged.
 */
#include "tools/DumpRle.h"

#include <cstdint>
#include <memory>
#include <ostream>

#include "layers/images/RleFile.h"
#include "tools/ToolOutput.h"

namespace {
constexpr const char* kWho = "DumpRle::execute";

// Shifting out the lowest byte first makes the file independent of the host's byte order: 0xBEEF
// is written as EF BE 00 00.
void putWord(std::ostream& out, uint32_t word) {
  const char bytes[4] = {static_cast<char>(word), static_cast<char>(word >> 8), static_cast<char>(word >> 16),
                         static_cast<char>(word >> 24)};
  out.write(bytes, sizeof bytes);
}
}  // namespace

DumpRle::DumpRle()
    : source_(declare("source", std::make_unique<LayerParameter<LayerRle>>("default_layer_symbol"))),
      palette_(declare("palette", std::make_unique<SymbolParameter<Palette>>("default_symbol"))),
      outFilename_(declare("out_filename", std::make_unique<StringParameter>("bitmap.rle"))) {}

void DumpRle::execute(float) {
  const LayerRle& sprite = source_.get();
  const Palette& palette = palette_.get();
  const std::string name = outFilename_.value;
  ToolOutput file(name, kWho);
  std::ostream& out = file.stream();
  putWord(out, kRleMagic);
  putWord(out, static_cast<uint32_t>(sprite.packedSize));
  putWord(out, static_cast<uint32_t>(sprite.width));
  putWord(out, static_cast<uint32_t>(sprite.height));
  for (const Color32& entry : palette.entries) putWord(out, entry.packed());
  // The length must equal the packed size written in the header, since that word tells a reader
  // how many bytes follow the palette.
  out.write(reinterpret_cast<const char*>(sprite.pixels), sprite.packedSize);
  file.commit();
}
