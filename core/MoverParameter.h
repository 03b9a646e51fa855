#pragma once
// The numeric input of an effect: an int, float, Vector2 or Vector3 that is a
// constant from the script ("const <value>") or the name of a Mover resource
// of the same value type (a name, or "create ..." / "modify ..." forms).
// Constants are limited to [min, max] when read, mover values on every `get`;
// the limit never refuses (NaN becomes min). While naming a mover the
// parameter counts one reference to it (see SymbolReference).
//
// Effects set `min`/`max` right after construction when they narrow the range;
// a default outside the range is returned unchanged until the script gives a
// value. Instances: int, float, Vector2, Vector3.
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/Mover.h"
#include "core/Parameter.h"
#include "core/SymbolReference.h"

// [lo, hi] limits: below lo gives lo, else above hi gives hi. For floats the
// first test is "at or above lo", so NaN gives lo. Vectors per component.
int clampToRange(int value, int lo, int hi);
float clampToRange(float value, float lo, float hi);
Vector2 clampToRange(const Vector2& value, const Vector2& lo, const Vector2& hi);
Vector3 clampToRange(const Vector3& value, const Vector3& lo, const Vector3& hi);

// A mover's value at `time` read through a symbol parameter (an effect that
// names the mover itself): limited as a MoverParameter with the default range
// limits it, -9999 to 9999 in every component, NaN giving -9999.
template <class T>
T limitedMoverValue(Mover<T>& mover, float time);

template <class T>
class MoverParameter final : public Parameter {
 public:
  static constexpr const char* kDefaultSymbol = "default_mover_symbol";

  // The default value is kept as given (not limited); the range is -9999 to
  // 9999 in every component.
  template <class... Components>
  explicit MoverParameter(Components... defaultValue);

  // The value at `time`: the constant as stored, or the mover's cached value
  // at `time` (Mover::valueAt) limited to the range. A missing mover or one of
  // another value type throws the Repository::aquire texts, noted with the
  // parameter (noteParameter).
  T get(float time);
  T clamp(const T& v) const { return clampToRange(v, min, max); }
  // Sets every component of min to -9999 and of max to 9999.
  void setDefaultRange();

  std::ostream& printDefault(std::ostream& out) const override;
  void parse(Tokenizer& tokens) override;
  const std::string* heldName() const override;

  bool constant() const { return constant_; }
  const std::string& symbol() const { return symbol_.name(); }
  bool holdsReference() const { return symbol_.counted(); }

  T value;
  T min;
  T max;

 private:
  bool constant_ = true;
  SymbolReference symbol_{kDefaultSymbol};
};

// "<mover type> or constant value", the manual's description of the
// parameter. Built out of line: inlined, gcc 12 warns of overflows the short
// string buffer never has.
std::string moverParameterDescription(std::string_view moverType);

template <class T>
template <class... Components>
MoverParameter<T>::MoverParameter(Components... defaultValue)
    : Parameter(moverParameterDescription(ResourceTypeName<Mover<T>>::value)), value(defaultValue...) {
  setDefaultRange();
}

extern template int limitedMoverValue(Mover<int>&, float);
extern template float limitedMoverValue(Mover<float>&, float);
extern template Vector2 limitedMoverValue(Mover<Vector2>&, float);
extern template Vector3 limitedMoverValue(Mover<Vector3>&, float);
extern template class MoverParameter<int>;
extern template class MoverParameter<float>;
extern template class MoverParameter<Vector2>;
extern template class MoverParameter<Vector3>;
