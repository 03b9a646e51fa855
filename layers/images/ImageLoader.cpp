#include "layers/images/ImageLoader.h"

#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/DemoPath.h"
#include "core/Error.h"
#include "core/InputFile.h"
#include "core/LogStream.h"
#include "core/SymbolParameter.h"
#include "layers/images/BmpReader.h"
#include "layers/images/GifReader.h"
#include "layers/images/JpegDecoder.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/LayerRle.h"
#include "layers/surfaces/Palette.h"
#include "layers/images/PcxReader.h"
#include "layers/images/RleFile.h"
#include "layers/images/RlePacker.h"

namespace {
constexpr std::string_view kExtensions[] = {"pcx", "gif", "bmp", "jpg", "rle"};

std::vector<uint8_t> readWholeFile(const std::string& fileName) {
  InputFile file;
  file.open(fileName);
  std::vector<uint8_t> bytes = file.readRest();
  file.close();
  return bytes;
}

// The decoders' colour words are already Color32 words (0x00RRGGBB, or with
// the stored alpha for a ".rle" palette).
void copyColors(const ColorTable& colors, Color32* out) {
  for (size_t i = 0; i < colors.size(); ++i) out[i].set(colors[i]);
}

std::unique_ptr<Palette> paletteOf(const ColorTable& colors) {
  auto palette = std::make_unique<Palette>();
  copyColors(colors, palette->entries);
  return palette;
}

// Why the size a header gives refused the file, so that the demo maker sees
// it: " (the picture is W x H pixels; ...)" below 1 or over the pixel cap,
// else, over maxSide, the note a layer parameter gives; "" otherwise.
std::string oversizeNote(const std::string& fileName, int64_t width, int64_t height, int64_t maxSide) {
  if (width < 1 || height < 1)
    return " (the picture is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; a picture is at least 1 x 1)";
  if (imageSizeAllowed(width, height, kMaxImagePixels, maxSide)) return "";
  if (!imageSizeAllowed(width, height, kMaxImagePixels))
    return " (the picture is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; a picture may have at most " + std::to_string(kMaxImagePixels) + " pixels)";
  const std::string sides = LayerParameter<Layer32bpp>::sideRange(1, kMaxLayerSide);
  return pictureSizeNote(fileName, width, height, sides, sides);
}

// What follows a refusal's message: the reader's note in parentheses, or,
// when it has none, what the picture's size says.
std::string refusalNote(const std::string& readerNote, const std::string& fileName, int64_t width, int64_t height,
                        int64_t maxSide) {
  return readerNote.empty() ? oversizeNote(fileName, width, height, maxSide) : " (" + readerNote + ")";
}

// A new layer of the indices' size showing their colours (render 32).
std::unique_ptr<Layer32bpp> layerOfIndices(const uint8_t* indices, const ColorTable& colors, int width, int height) {
  Color32 palette[Palette::kEntryCount];
  copyColors(colors, palette);
  auto layer = std::make_unique<Layer32bpp>(width, height);
  layer->blit8(indices, palette, static_cast<int>(layer->elementCount()), 32);
  return layer;
}

// A new layer of 0x00RRGGBB pixels (render 32).
std::unique_ptr<Layer32bpp> layerOfColours(const uint32_t* colours, int width, int height) {
  auto layer = std::make_unique<Layer32bpp>(width, height);
  layer->blit(colours, static_cast<int>(layer->elementCount()), 32);
  return layer;
}

// Logs, once per loaded file, that its data stop before the picture is whole.
void noteDataEndEarly(bool dataEndEarly, const std::string& fileName) {
  if (dataEndEarly) logStream() << imageDataEndEarlyLine(fileName) << std::endl;
}

enum class PcxUse { Colours, Indices };

// A three-plane file holds colours, not indices: it is refused where indices
// are asked for, as a file the reader cannot use there.
PcxImage readPcxOrThrow(const std::string& fileName, const char* messageStart, PcxUse use, int64_t maxSide) {
  PcxImage image;
  if (readPcx(readWholeFile(fileName), image, kMaxImagePixels, maxSide) != 0)
    throw error(messageStart + fileName + refusalNote(image.refusalNote, fileName, image.width, image.height, maxSide));
  if (use == PcxUse::Indices && image.planes != 1)
    throw error(messageStart + fileName +
                " (it holds 24-bit colours in three planes, not colour indices; a Layer8bpp, a Palette and a packed "
                "sprite take 256-colour files, 8 bits in one plane)");
  noteDataEndEarly(image.dataEndEarly, fileName);
  return image;
}

std::unique_ptr<Layer32bpp> loadPcx32(const std::string& fileName) {
  PcxImage image = readPcxOrThrow(fileName, "loadPcx error, the file was : ", PcxUse::Colours, kMaxLayerSide);
  if (image.planes != 1) return layerOfColours(image.colours.data(), image.width, image.height);
  return layerOfIndices(image.pixels.data(), image.palette, image.width, image.height);
}

std::unique_ptr<Layer8bpp> loadPcx8(const std::string& fileName) {
  PcxImage image = readPcxOrThrow(fileName, "loadPcx error, the file was : ", PcxUse::Indices, kMaxLayerSide);
  auto layer = std::make_unique<Layer8bpp>(image.width, image.height);
  layer->copy(image.pixels.data(), static_cast<int>(layer->elementCount()), false);
  return layer;
}

// get_size of the file; a refusal throws messageStart, the file name and why.
// A picture loaded as a layer is refused when loaded if it is wider or higher
// than a layer parameter ever accepts (maxSide kMaxLayerSide), before its
// pixels are decoded. A palette takes only the picture's colours: its pixel
// count alone limits it (kAnyImageSide).
void gifSizeOrThrow(std::span<const uint8_t> bytes, const std::string& fileName, const char* messageStart,
                    int64_t maxSide, int& width, int& height) {
  std::string note;
  if (get_size(bytes, width, height, kMaxImagePixels, &note) != 0 || width > maxSide || height > maxSide)
    throw error(messageStart + fileName + refusalNote(note, fileName, width, height, maxSide));
}

std::unique_ptr<Layer32bpp> loadGif32(const std::string& fileName) {
  std::vector<uint8_t> bytes = readWholeFile(fileName);
  int width = 0, height = 0;
  gifSizeOrThrow(bytes, fileName, "loadGif error, the file was : ", kMaxLayerSide, width, height);
  std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
  ColorTable colors{};
  bool dataEndEarly = false;
  std::string note;
  if (read_gif(bytes, indices, colors, &dataEndEarly, &note) != 0) {
    const std::string message = "loadGif error in read_gif, the file was : " + fileName + " (" + note + ")";
    logStream() << kDashLine << std::endl;
    logStream() << message << std::endl;
    logStream() << kDashLine << std::endl;
    throw error(message);
  }
  noteDataEndEarly(dataEndEarly, fileName);
  return layerOfIndices(indices.data(), colors, width, height);
}

std::unique_ptr<Layer8bpp> loadGif8(const std::string& fileName) {
  std::vector<uint8_t> bytes = readWholeFile(fileName);
  int width = 0, height = 0;
  gifSizeOrThrow(bytes, fileName, "loadGif error in get_size, the file was : ", kMaxLayerSide, width, height);
  auto layer = std::make_unique<Layer8bpp>(width, height);
  ColorTable colors{};
  bool dataEndEarly = false;
  std::string note;
  // The indices go straight into the layer, which is the logical screen.
  if (read_gif(bytes, {layer->pixels, layer->elementCount()}, colors, &dataEndEarly, &note) != 0)
    throw error("loadGif error in read_gif, the file was : " + fileName + " (" + note + ")");
  noteDataEndEarly(dataEndEarly, fileName);
  return layer;
}

// The pixels are decoded straight into the new layer.
std::unique_ptr<Layer32bpp> loadBmp(const std::string& fileName) {
  const std::vector<uint8_t> bytes = readWholeFile(fileName);
  BmpImage image;
  if (readBmpHeader(bytes, fileName, image, kMaxImagePixels, kMaxLayerSide) != 0)
    throw error("loadBmp error, the file was : " + fileName +
                refusalNote(image.refusalNote, fileName, image.width, image.height, kMaxLayerSide));
  auto layer = std::make_unique<Layer32bpp>(image.width, image.height);
  readBmpPixels(bytes, image, {layer->pixels, layer->elementCount()});
  noteDataEndEarly(image.dataEndEarly, fileName);
  return layer;
}

std::unique_ptr<Layer32bpp> loadJpg(const std::string& fileName) {
  JpegDecoder decoder;
  if (!decoder.initialized()) throw error(jpegErrorMessage(JpegResult::InitFailed, fileName));
  const std::vector<uint8_t> bytes = readWholeFile(fileName);
  if (!decoder.readHeader(bytes))
    throw error(jpegErrorMessage(JpegResult::HeaderFailed, fileName) + " (" + decoder.failureNote() + ")");
  // The size is checked before the layer is made, so a header cannot ask for
  // a huge buffer that the decode would then refuse.
  if (!imageSizeAllowed(decoder.width(), decoder.height(), kMaxImagePixels, kMaxLayerSide))
    throw error(jpegErrorMessage(JpegResult::DataFailed, fileName) +
                oversizeNote(fileName, decoder.width(), decoder.height(), kMaxLayerSide));
  auto layer = std::make_unique<Layer32bpp>(decoder.width(), decoder.height());
  if (!decoder.readPixels({layer->pixels, layer->elementCount()}))
    throw error(jpegErrorMessage(JpegResult::DataFailed, fileName) + " (" + decoder.failureNote() + ")");
  noteDataEndEarly(decoder.dataEndedEarly(), fileName);
  if (!decoder.release()) logStream() << kJpegReleaseFailedLine << std::endl;
  return layer;
}

std::unique_ptr<Palette> loadPalettePcx(const std::string& fileName) {
  return paletteOf(
      readPcxOrThrow(fileName, "loadPalettePcx error, the file was : ", PcxUse::Indices, kAnyImageSide).palette);
}

std::unique_ptr<Palette> loadPaletteGif(const std::string& fileName) {
  std::vector<uint8_t> bytes = readWholeFile(fileName);
  int width = 0, height = 0;
  gifSizeOrThrow(bytes, fileName, "loadPaletteGif error in get_size, the file was : ", kAnyImageSide, width, height);
  std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
  ColorTable colors{};
  bool dataEndEarly = false;
  std::string note;
  if (read_gif(bytes, indices, colors, &dataEndEarly, &note) != 0)
    throw error("loadGif error in read_gif_8, the file was : " + fileName + " (" + note + ")");
  noteDataEndEarly(dataEndEarly, fileName);
  return paletteOf(colors);
}

std::unique_ptr<Palette> loadPaletteRle(const std::string& fileName) {
  ColorTable colors{};
  if (readRlePalette(readWholeFile(fileName), colors) != 0)
    throw error("loadPaletteRle error, the file was : " + fileName);
  return paletteOf(colors);
}

[[noreturn]] void refuseExtension(const char* who, const std::string& fileName) {
  throw error(std::string(who) + " : unknow file extention: " + fileName);
}

// A new packed sprite holding a copy of `packed`.
std::unique_ptr<LayerRle> layerOfPacked(const std::vector<uint8_t>& packed, int width, int height) {
  auto layer = std::make_unique<LayerRle>(width, height, static_cast<int>(packed.size()));
  if (!packed.empty()) std::memcpy(layer->pixels, packed.data(), packed.size());
  return layer;
}
}  // namespace

std::string imageDataEndEarlyLine(const std::string& fileName) {
  return fileName + ": image data end early, the rest of the picture is left as it is";
}

ImageFormat imageFormatOf(const std::string& fileName) {
  const int index = extensionIndex(fileName, kExtensions);
  return index < 0 ? ImageFormat::Unknown : static_cast<ImageFormat>(index);
}

std::unique_ptr<Layer32bpp> ImageLoader::LoadLayer32bpp(const std::string& fileName) {
  std::unique_ptr<Layer32bpp> layer;
  switch (imageFormatOf(fileName)) {
    case ImageFormat::Pcx: layer = loadPcx32(fileName); break;
    case ImageFormat::Gif: layer = loadGif32(fileName); break;
    case ImageFormat::Bmp: layer = loadBmp(fileName); break;
    case ImageFormat::Jpg: layer = loadJpg(fileName); break;
    default: refuseExtension("ImageLoader::LoadLayer32bpp", fileName);
  }
  layer->pictureFile = fileName;
  return layer;
}

std::unique_ptr<Layer8bpp> ImageLoader::LoadLayer8bpp(const std::string& fileName) {
  std::unique_ptr<Layer8bpp> layer;
  switch (imageFormatOf(fileName)) {
    case ImageFormat::Pcx: layer = loadPcx8(fileName); break;
    case ImageFormat::Gif: layer = loadGif8(fileName); break;
    default: refuseExtension("ImageLoader::LoadLayer8bpp", fileName);
  }
  layer->pictureFile = fileName;
  return layer;
}

std::unique_ptr<Palette> ImageLoader::LoadPalette(const std::string& fileName) {
  switch (imageFormatOf(fileName)) {
    case ImageFormat::Pcx: return loadPalettePcx(fileName);
    case ImageFormat::Gif: return loadPaletteGif(fileName);
    case ImageFormat::Rle: return loadPaletteRle(fileName);
    default: refuseExtension("ImageLoader::LoadPalette", fileName);
  }
}

std::unique_ptr<LayerRle> loadRle(const std::string& bitmapName, const std::string& alphamapName) {
  const PcxImage bitmap = readPcxOrThrow(bitmapName, "loadPcx error, the file was : ", PcxUse::Indices, kAnyImageSide);
  std::vector<uint8_t> alphas;
  if (alphamapName == "null") {
    alphas.assign(bitmap.pixels.size(), 255);
  } else {
    PcxImage alphamap = readPcxOrThrow(alphamapName, "loadPcx error, the file was : ", PcxUse::Indices, kAnyImageSide);
    if (alphamap.width != bitmap.width || alphamap.height != bitmap.height)
      throw error("loadPcx error, bitmap and alphamap have different sizes : (" + bitmapName + " & " + alphamapName +
                  ")");
    alphas = std::move(alphamap.pixels);
  }
  std::vector<uint8_t> packed;
  try {
    packed = packRleSprite(bitmap.pixels, alphas, bitmap.width, bitmap.height);
  } catch (const error& refused) {
    throw error(refused.message + ", the file was : " + bitmapName);
  }
  return layerOfPacked(packed, bitmap.width, bitmap.height);
}

std::unique_ptr<LayerRle> loadLayerRle_RLE(const std::string& fileName) {
  RleSprite sprite;
  // Checked whole before anything is made or logged: a file cut short or not
  // well formed never shows as created.
  if (readRleFile(readWholeFile(fileName), sprite) != 0) throw error("loadRle error, the file was : " + fileName);
  std::unique_ptr<LayerRle> layer = layerOfPacked(sprite.packed, sprite.width, sprite.height);
  logStream() << "loadLayerRle_RLE: LayerRle created : " << sprite.width << "x" << sprite.height
              << " , packedSize = " << layer->packedSize << std::endl;
  return layer;
}
