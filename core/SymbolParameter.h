#pragma once
// Effect inputs that name a resource of one type (a layer, palette, window,
// light, node, mesh, Vector3 mover, ...). The value is a name, or the
// "create ..." / "modify ..." forms; it is not looked up while parsing: a
// missing name or a wrong type is reported by `get`, when the effect runs.
// From the first value read on, the parameter counts one reference to the
// name (see SymbolReference); the constructor's default name is not counted.
//
// LayerParameter<T> also limits the width and height (inclusive, signed) of
// the layer it accepts, checked on every `get`. T is a layer type with public
// int `width` and `height` fields; for a type without them (Palette) there is
// nothing to check.
#include <cstdint>
#include <ostream>
#include <string>

#include "core/Error.h"
#include "core/ErrorContext.h"
#include "core/LayerManager.h"
#include "core/Parameter.h"
#include "core/Repository.h"
#include "core/SymbolReference.h"
#include "core/Tokenizer.h"

template <class T>
class SymbolParameter : public Parameter {
 public:
  explicit SymbolParameter(std::string defaultName)
      : Parameter("symbol of a " + std::string(ResourceTypeName<T>::value) + " Resource"),
        symbol_(std::move(defaultName)) {}

  // The named resource, checked for its type (Repository::aquire texts,
  // noted with the parameter).
  T& get() {
    try {
      return repository().aquire<T>(symbol_.name());
    } catch (error& failure) {
      noteParameter(failure, *this);
      throw;
    }
  }

  std::ostream& printDefault(std::ostream& out) const override { return out << "default symbol = " << symbol_.name(); }
  void parse(Tokenizer& tokens) override {
    tokens.nextToken();
    symbol_.take(tokens);
  }
  const std::string* heldName() const override { return &symbol_.name(); }

  const std::string& symbol() const { return symbol_.name(); }
  bool holdsReference() const { return symbol_.counted(); }

 private:
  SymbolReference symbol_;
};

// The largest width and height a layer parameter accepts by default; the
// screen layer, which every effect fetches so, is held to it at start-up.
constexpr int kMaxLayerSide = 8192;

// " (the picture F, W x H pixels; this layer may be WIDTHS pixels wide and
// HEIGHTS high)": why a layer loaded from an image file is refused by its
// size, by the parameter that takes it or, over kMaxLayerSide, when loaded.
inline std::string pictureSizeNote(const std::string& pictureFile, int64_t width, int64_t height,
                                   const std::string& widths, const std::string& heights) {
  return " (the picture " + pictureFile + ", " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; this layer may be " + widths + " pixels wide and " + heights + " high)";
}

template <class T>
class LayerParameter final : public SymbolParameter<T> {
 public:
  static constexpr int kMaxSide = kMaxLayerSide;

  explicit LayerParameter(std::string defaultName) : SymbolParameter<T>(std::move(defaultName)) {}

  // The layer, after its size check.
  T& get() {
    T& layer = SymbolParameter<T>::get();
    if constexpr (requires(const T& sized) { sized.width; sized.height; }) {
      if constexpr (requires(const T& loaded) { loaded.pictureFile; })
        checkSize(layer.width, layer.height, layer.pictureFile);
      else
        checkSize(layer.width, layer.height);
    }
    return layer;
  }

  // Throws "wrong Layer dimensions when aquiring <symbol>" outside the limits,
  // noted with the parameter; for a layer loaded from an image file
  // (`pictureFile` not empty) the same line goes on with the file's name,
  // the picture's size and the limits.
  void checkSize(int width, int height, const std::string& pictureFile = {}) const {
    if (width >= minWidth && width <= maxWidth && height >= minHeight && height <= maxHeight) return;
    std::string message = "wrong Layer dimensions when aquiring " + this->symbol();
    if (!pictureFile.empty())
      message += pictureSizeNote(pictureFile, width, height, sideRange(minWidth, maxWidth),
                                 sideRange(minHeight, maxHeight));
    refuseParameterValue(std::move(message), *this);
  }
  // Accepts only that exact size.
  void setSize(int width, int height) {
    minWidth = maxWidth = width;
    minHeight = maxHeight = height;
  }

  // "N" for one allowed side, "MIN to MAX" for a range.
  static std::string sideRange(int least, int most) {
    return least == most ? std::to_string(least) : std::to_string(least) + " to " + std::to_string(most);
  }

  int minWidth = 1;
  int minHeight = 1;
  int maxWidth = kMaxSide;
  int maxHeight = kMaxSide;
  // The memory budget's share of an engine built for this layer
  // (effects2d/EffectEngine.h), held while the effect lives.
  BudgetedBytes engineBytes;
};
