#pragma once
// DumpRle: writes a packed sprite and the palette it is drawn with as a
// ".rle" file, the container that the image loader's rle readers take back
// (layers/images/RleFile.h): the 16 header bytes (0xBEEF, packed size, width,
// height, little-endian), the 1024 palette bytes as the Palette holds them
// (alpha included), then the packed bytes. Both resources are fetched before
// the file is touched; the file name is used as given, inside the demo folder
// (tools/ToolOutput.h). The time value is ignored.
#include <string_view>

#include "core/Modifier.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "layers/surfaces/LayerRle.h"
#include "layers/surfaces/Palette.h"

class DumpRle final : public Modifier {
 public:
  static constexpr std::string_view kDescription =
      "utility: write a rle bitmap file coresponding to the content of a Layer8bpp";

  DumpRle();
  void execute(float value) override;

 private:
  LayerParameter<LayerRle>& source_;
  SymbolParameter<Palette>& palette_;
  StringParameter& outFilename_;
};
