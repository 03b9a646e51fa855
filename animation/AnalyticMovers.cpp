/*
 * Computes a value from a time, or from the music level, with no memory of earlier calls. A
 * mover's parse fills its fields from script tokens, and evaluate only reads them afterwards.
 * Coslerp and sigmoid shape a factor in double and hand it to blend, sinus hands its sine to
 * along, and linear and sound go through ramp. The overloads of these helpers hold the differences
 * between int, float and vector arithmetic, so only lissajou has to test the type in its evaluate.
 */
#include "animation/AnalyticMovers.h"

#include <cmath>
#include <type_traits>

#include "core/AnimatedValue.h"
#include "core/FloatConversion.h"
#include "sound/DemoClock.h"

namespace {
constexpr double kPi = 3.141592653589793;

// begin + (end - begin) * factor, in each value type's arithmetic.
float blend(float begin, float end, double factor) {
  return static_cast<float>(static_cast<double>(begin) + factor * (static_cast<double>(end) - begin));
}
int blend(int begin, int end, double factor) {
  // The sum is truncated, not the step: from 10 to 0 at factor 0.25 it is 7.5, which gives 7,
  // where truncating -2.5 first would give 8.
  return truncToInt(factor * wrappingSub(end, begin) + begin);
}
template <class V>
V blend(const V& begin, const V& end, double factor) {
  return begin + (end - begin) * static_cast<float>(factor);
}

// The clamped ramp of linear and the level ramp of sound: as blend, except
// that ints form float(end - begin) * c + float(begin) in float.
template <class T>
T ramp(const T& begin, const T& end, float c) {
  if constexpr (std::is_same_v<T, int>) {
    return truncToInt(static_cast<float>(wrappingSub(end, begin)) * c + static_cast<float>(begin));
  } else {
    return blend(begin, end, c);
  }
}

// "begin , end", each field stored as soon as it is read.
template <class T>
void readBeginEnd(Tokenizer& tokens, T& begin, T& end) {
  begin = readAnimatedValue<T>(tokens);
  tokens.expect(",");
  end = readAnimatedValue<T>(tokens);
}

// source + axis * factor, likewise.
float along(float source, float axis, double factor) {
  return static_cast<float>(static_cast<double>(source) + static_cast<double>(axis) * factor);
}
int along(int source, int axis, double factor) { return truncToInt(factor * axis + source); }
template <class V>
V along(const V& source, const V& axis, double factor) {
  return source + axis * static_cast<float>(factor);
}

// Only the cosine takes the phase. The two waves add, so the result can pass either amplitude:
// equal pulses, phase 0 and amplitudes 3 and 4 peak at 5.
double lissajou(double t, double pulseC, double pulseS, double amplC, double amplS, double phase) {
  return std::cos(t * pulseC + phase) * amplC + std::sin(t * pulseS) * amplS;
}
}  // namespace

template <class T>
T MoverPivot<T>::evaluate(float) {
  return value;
}

template <class T>
void MoverRamp<T>::parse(Tokenizer& tokens) {
  tokens.expect("[");
  readBeginEnd(tokens, begin, end);
  tokens.expect(",");
  speed = tokens.readFloat();
  tokens.expect("]");
}

template <class T>
T MoverLinear<T>::evaluate(float t) {
  // The this-> is needed because speed lives in a base that depends on T, where a bare name is not
  // looked up.
  float u = t * this->speed;
  float c = u > 1.0f ? 1.0f : (u < 0.0f ? 0.0f : u);
  return ramp(this->begin, this->end, c);
}

template <class T>
T MoverCoslerp<T>::evaluate(float t) {
  float u = t * this->speed;
  // Past u = 1 the cosine would turn back and reach begin again at u = 2; these returns hold the
  // ends and skip the rounding.
  if (u >= 1.0f) return this->end;
  if (u <= 0.0f) return this->begin;
  return blend(this->begin, this->end, 0.5 - 0.5 * std::cos(kPi * u));
}

template <class T>
T MoverSigmoid<T>::evaluate(float t) {
  float u = t * this->speed;
  // The midpoint falls at u = 1. At u = 0 the factor is 1 / (1 + e), about 0.27, so the value does
  // not start at begin.
  return blend(this->begin, this->end, 1.0 / (1.0 + std::exp(1.0 - u)));
}

template <class T>
T MoverSound<T>::evaluate(float) {
  return ramp(begin, end, soundLevel());
}

template <class T>
void MoverSound<T>::parse(Tokenizer& tokens) {
  tokens.expect("[");
  readBeginEnd(tokens, begin, end);
  tokens.expect("]");
}

template <class T>
T MoverSinus<T>::evaluate(float t) {
  return along(source(), axis(), std::sin(static_cast<double>(t) * this->speed));
}

template <class T>
T MoverLissajou<T>::evaluate(float t) {
  // Both waves are summed before the one truncation: 0.6 + 0.6 gives 1, not 0.
  if constexpr (std::is_same_v<T, int>) {
    return truncToInt(lissajou(t, pulseC, pulseS, amplC, amplS, phase));
  } else if constexpr (std::is_same_v<T, float>) {
    return static_cast<float>(lissajou(t, pulseC, pulseS, amplC, amplS, phase));
  } else {
    T v;
    auto component = [t](float pC, float pS, float aC, float aS, float ph) {
      return static_cast<float>(lissajou(t, pC, pS, aC, aS, ph));
    };
    v.x = component(pulseC.x, pulseS.x, amplC.x, amplS.x, phase.x);
    v.y = component(pulseC.y, pulseS.y, amplC.y, amplS.y, phase.y);
    if constexpr (std::is_same_v<T, Vector3>) v.z = component(pulseC.z, pulseS.z, amplC.z, amplS.z, phase.z);
    return v;
  }
}

template <class T>
void MoverLissajou<T>::parse(Tokenizer& tokens) {
  tokens.expect("[");
  // The order of this table is the order of the arguments in the script.
  T* fields[] = {&pulseC, &pulseS, &amplC, &amplS, &phase};
  for (int i = 0; i < 5; ++i) {
    if (i > 0) tokens.expect(",");
    *fields[i] = readAnimatedValue<T>(tokens);
  }
  tokens.expect("]");
}

DEMOPLAYER_DEFINE_MOVER_KIND(MoverPivot);
DEMOPLAYER_DEFINE_MOVER_KIND(MoverRamp);
DEMOPLAYER_DEFINE_MOVER_KIND(MoverLinear);
DEMOPLAYER_DEFINE_MOVER_KIND(MoverCoslerp);
DEMOPLAYER_DEFINE_MOVER_KIND(MoverSigmoid);
DEMOPLAYER_DEFINE_MOVER_KIND(MoverSound);
DEMOPLAYER_DEFINE_MOVER_KIND(MoverSinus);
DEMOPLAYER_DEFINE_MOVER_KIND(MoverLissajou);
