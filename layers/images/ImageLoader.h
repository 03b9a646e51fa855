#pragma once
// Turns image files into the player's pixel objects: a new Layer32bpp,
// Layer8bpp, Palette or LayerRle that the caller owns. Each call reads its
// whole file through InputFile (so in archive mode from the ZIP archive),
// decodes it from memory and keeps nothing.
//
// The reader is chosen by the extension: the text after the first "." of the
// whole name, compared exactly (case included) with "pcx", "gif", "bmp",
// "jpg", "rle". So logo.PCX, logo.pcx.bak, gfx.old/logo.pcx and a name with no
// "." are refused.
//
//                   pcx       gif       bmp       jpg       rle
//   LoadLayer32bpp  colours   colours   colours   colours   refused
//   LoadLayer8bpp   indices   indices   refused   refused   refused
//   LoadPalette     colours   colours   refused   refused   its palette
//
// Pixels of a 32-bit layer are 0x00RRGGBB (alpha 0); a palette from a picture
// has alpha 0, the palette of a ".rle" file its stored alpha bytes.
//
// Errors: every failure throws `error` with the loader's texts (a file that
// cannot be opened: InputFile's texts; a pool exhausted: the LayerManager's).
// A header the decoder refuses, or a ".rle" file that is cut short or not well
// formed, is an error; pixel data (or a colour table) cut short within an
// accepted header give the picture as far as it goes: the rest 0 (GIF: index
// 0; JPEG: as libjpeg-turbo recovers it), and the log gets the one line of
// imageDataEndEarlyLine for the file.
// A picture loaded as a layer (LoadLayer32bpp, LoadLayer8bpp) wider or higher
// than a layer parameter accepts (8192 pixels) is refused from its header,
// before its pixels are decoded: the loader's message goes on with " (the
// picture F, W x H pixels; this layer may be 1 to 8192 pixels wide and 1 to
// 8192 high)", as a parameter's refusal does. A palette, and the PCX files of
// a packed sprite, are limited by their pixel count alone. A BMP refused for
// its compression method or its data offset says so in parentheses.
// A three-plane (24-bit) PCX holds colours, not indices: LoadLayer8bpp,
// LoadPalette and loadRle refuse it with their "loadPcx" / "loadPalettePcx"
// message.
#include <memory>
#include <string>

class Layer32bpp;
class Layer8bpp;
class LayerRle;
class Palette;

enum class ImageFormat { Pcx, Gif, Bmp, Jpg, Rle, Unknown };

// The format named by the file name's extension (see above).
ImageFormat imageFormatOf(const std::string& fileName);

// The log line for a file whose image data end before the picture is whole:
// "<file>: image data end early, the rest of the picture is left as it is".
std::string imageDataEndEarlyLine(const std::string& fileName);

class ImageLoader {
 public:
  static std::unique_ptr<Layer32bpp> LoadLayer32bpp(const std::string& fileName);
  static std::unique_ptr<Layer8bpp> LoadLayer8bpp(const std::string& fileName);
  static std::unique_ptr<Palette> LoadPalette(const std::string& fileName);
};

// A packed sprite from two 8-bit PCX files: the bitmap's indices and the alpha
// map's indices as alphas ("null": every alpha 255). The sizes must match.
std::unique_ptr<LayerRle> loadRle(const std::string& bitmapName, const std::string& alphamapName);
// A packed sprite read from a ".rle" file; logs "loadLayerRle_RLE: LayerRle
// created : <w>x<h> , packedSize = <size>" once the whole file is accepted.
std::unique_ptr<LayerRle> loadLayerRle_RLE(const std::string& fileName);
