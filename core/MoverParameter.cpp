/*
 * Gives a parameter either a constant or a named mover as its source and keeps the result within
 * the parameter's range. parse picks the source: a constant is clamped once when read, while a
 * mover is looked up by name and clamped at each get.
 */
#include "core/MoverParameter.h"

#include <ostream>

#include "core/ErrorContext.h"
#include "core/Repository.h"
#include "core/Tokenizer.h"

std::string moverParameterDescription(std::string_view moverType) {
  std::string text(moverType);
  text += " or constant value";
  return text;
}

namespace {
constexpr float kDefaultLimit = 9999.0f;  // the default range, in every component
}  // namespace

int clampToRange(int value, int lo, int hi) {
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

float clampToRange(float value, float lo, float hi) {
  // Written as a negated comparison so that NaN, which fails every comparison, becomes lo instead
  // of passing through.
  if (!(value >= lo)) return lo;
  if (value > hi) return hi;
  return value;
}

// Each component is limited separately: with limits of -9999 and 9999, (12000, 5) becomes (9999,
// 5).
Vector2 clampToRange(const Vector2& value, const Vector2& lo, const Vector2& hi) {
  return {clampToRange(value.x, lo.x, hi.x), clampToRange(value.y, lo.y, hi.y)};
}

Vector3 clampToRange(const Vector3& value, const Vector3& lo, const Vector3& hi) {
  return {clampToRange(value.x, lo.x, hi.x), clampToRange(value.y, lo.y, hi.y), clampToRange(value.z, lo.z, hi.z)};
}

template <class T>
void MoverParameter<T>::setDefaultRange() {
  min = everyComponent<T>(-kDefaultLimit);
  max = everyComponent<T>(kDefaultLimit);
}

// Uses the default limits, for reading a mover without a parameter's own min and max.
template <class T>
T limitedMoverValue(Mover<T>& mover, float time) {
  return clampToRange(mover.valueAt(time), everyComponent<T>(-kDefaultLimit), everyComponent<T>(kDefaultLimit));
}

template <class T>
T MoverParameter<T>::get(float time) {
  if (constant_) return value;
  try {
    return clamp(repository().aquire<Mover<T>>(symbol_.name()).valueAt(time));
  } catch (MoverChainTooDeep& tooDeep) {
    // MoverChainTooDeep derives from error, so its handler must stay ahead of the general one or
    // the mover's name would not be added. The rethrow passes on this same object with the longer
    // message.
    tooDeep.message += " : " + symbol_.name();
    noteParameter(tooDeep, *this);
    throw;
  } catch (error& failure) {
    noteParameter(failure, *this);
    throw;
  }
}

template <class T>
std::ostream& MoverParameter<T>::printDefault(std::ostream& out) const {
  return out << "default value = " << value << ", range = [" << min << "," << max << "]";
}

template <class T>
void MoverParameter<T>::parse(Tokenizer& tokens) {
  tokens.nextToken();
  if (tokens.token() == "const") {
    symbol_.release();
    value = clamp(readAnimatedValue<T>(tokens));
    constant_ = true;
    return;
  }
  symbol_.take(tokens);
  // Cleared only once the name is taken, so if take throws, an earlier constant stays in force.
  constant_ = false;
}

template <class T>
const std::string* MoverParameter<T>::heldName() const {
  return constant_ ? nullptr : &symbol_.name();
}

// The template bodies are in this .cpp, so a further value type needs its own instantiation here
// to link.
template int limitedMoverValue(Mover<int>&, float);
template float limitedMoverValue(Mover<float>&, float);
template Vector2 limitedMoverValue(Mover<Vector2>&, float);
template Vector3 limitedMoverValue(Mover<Vector3>&, float);
template class MoverParameter<int>;
template class MoverParameter<float>;
template class MoverParameter<Vector2>;
template class MoverParameter<Vector3>;
