#include "animation/Keytrack.h"

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include "core/AnimatedValue.h"
#include "core/Error.h"
#include "core/FloatConversion.h"
#include "core/LogStream.h"
#include "core/Repository.h"
#include "core/Tokenizer.h"

namespace {
// The cosine easing's constant: slightly below pi, so a cosine read at u = 0.5
// falls a hair short of the midpoint.
constexpr double kCosinePi = 3.14159;

// Linear: v[i] + (v[i + 1] - v[i]) * u. Floats in double, rounded once; ints
// in float from the 32-bit difference, truncated toward zero; vectors with
// their own float operators.
float lerpKeys(float a, float b, float u) {
  return static_cast<float>(static_cast<double>(a) + (static_cast<double>(b) - a) * u);
}
int lerpKeys(int a, int b, float u) {
  return truncToInt(static_cast<float>(wrappingSub(b, a)) * u + static_cast<float>(a));
}
template <class V>
V lerpKeys(const V& a, const V& b, float u) {
  return a + (b - a) * u;
}

double cosineWeight(float u) { return 1.0 - std::cos(u * kCosinePi); }

// Cosine: v[i] + (1 - cos(u * 3.14159)) * (v[i + 1] - v[i]) * 0.5.
float cosineKeys(float a, float b, float u) {
  return static_cast<float>(a + cosineWeight(u) * (static_cast<double>(b) - a) * 0.5);
}
int cosineKeys(int a, int b, float u) { return truncToInt(cosineWeight(u) * wrappingSub(b, a) * 0.5 + a); }
template <class V>
V cosineKeys(const V& a, const V& b, float u) {
  return a + ((b - a) * static_cast<float>(cosineWeight(u))) * 0.5f;
}

// The spline segment from p1 to p2 with end tangents p2 - p0 and p3 - p1:
// p1 + u c1 + u^2 c2 + u^3 c3. The coefficients are rounded to floats; Sum is
// the precision of the products and sums (double for float tracks, float for
// each vector component).
template <class Sum>
float splineComponent(float p0, float p1, float p2, float p3, float u, float u2, float u3) {
  const float c1 = static_cast<float>(static_cast<Sum>(p2) - p0);
  const float c2 = static_cast<float>(static_cast<Sum>(2) * p0 - static_cast<Sum>(2) * p1 + p2 - p3);
  const float c3 = static_cast<float>(static_cast<Sum>(p3) - p2 - p0 + p1);
  return static_cast<float>(static_cast<Sum>(p1) + static_cast<Sum>(u) * c1 + static_cast<Sum>(u2) * c2 +
                            static_cast<Sum>(u3) * c3);
}
float splineKeys(float p0, float p1, float p2, float p3, float u, float u2, float u3) {
  return splineComponent<double>(p0, p1, p2, p3, u, u2, u3);
}
int splineKeys(int p0, int p1, int p2, int p3, float u, float u2, float u3) {
  const uint32_t q0 = asUnsigned(p0), q1 = asUnsigned(p1), q2 = asUnsigned(p2), q3 = asUnsigned(p3);
  const float c1 = static_cast<float>(asSigned(q2 - q0));
  const float c2 = static_cast<float>(asSigned(2u * q0 - 2u * q1 + q2 - q3));
  const float c3 = static_cast<float>(asSigned(q3 - q2 - q0 + q1));
  return truncToInt(c1 * u + c2 * u2 + c3 * u3 + static_cast<float>(p1));
}
template <class V>
V splineKeys(const V& p0, const V& p1, const V& p2, const V& p3, float u, float u2, float u3) {
  return mapComponents(
      [=](float a, float b, float c, float d) { return splineComponent<float>(a, b, c, d, u, u2, u3); }, p0, p1,
      p2, p3);
}

std::string floatText(float value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// Keys out of order are kept as given; the log names the first key of each
// step back or repeat (keys counted from 1), on the line of its time.
void logKeyOutOfOrder(const Tokenizer& tokens, int keysBefore, float time, float timeBefore) {
  logStream() << tokens.where() << ": track " << repository().creatingName() << ": key " << keysBefore + 1 << " (time "
              << time << ") is not later than key " << keysBefore << " (time " << timeBefore
              << "); the keys are kept in the order given" << std::endl;
}

constexpr InterpolationWord kInterpolationWords[] = {
    {"spline", InterpolationType::Spline},
    {"cosine", InterpolationType::Cosine},
    {"square", InterpolationType::Square},
    {"linear", InterpolationType::Linear},
};
}  // namespace

std::span<const InterpolationWord> interpolationWords() { return kInterpolationWords; }

InterpolationType readInterpolationType(Tokenizer& tokens) {
  const std::string word = tokens.readToken();
  for (const InterpolationWord& entry : kInterpolationWords)
    if (word == entry.word) return entry.type;
  throw error(tokens.where() + ": parse error: \t\tunknow InterpolationType: " + word +
              ", it should be spline|linear|square|cosine");
}

template <class T>
std::unique_ptr<Keytrack<T>> Keytrack<T>::parse(Tokenizer& tokens) {
  tokens.expect("{");
  const int declared = tokens.readInt();
  if (declared < 1)
    throw error(tokens.where() + ": Keytrack::parse: key count must be 1 or more : " + std::to_string(declared));
  tokens.expect(",");
  std::unique_ptr<Keytrack> track(new Keytrack);
  // The arrays grow with the keys actually read: the declared count only caps
  // them, so a huge count in a script allocates nothing.
  tokens.expect("[");
  for (;;) {
    tokens.expect("{");
    if (track->count() == declared)  // reported at the extra key
      throw error(tokens.where() + ": Keytrack::parse: more keys than the declared count : " +
                  std::to_string(declared));
    const float time = tokens.readFloat();
    if (track->count() > 0 && !(time > track->times_.back()))
      logKeyOutOfOrder(tokens, track->count(), time, track->times_.back());
    tokens.expect(",");
    const T value = readAnimatedValue<T>(tokens);
    tokens.expect("}");
    track->times_.push_back(time);
    track->values_.push_back(value);
    const std::string separator = tokens.readToken();
    if (separator == "]") break;
    if (separator != ",") throw error(tokens.where() + ": ResourceKeytrack - parse error");
  }
  // The last key's time is the loop length; a one-key track never loops
  // (every time gives its key), so only longer tracks need it above 0.
  const float loopLength = track->times_.back();
  if (track->count() >= 2 && !(loopLength > 0.0f))
    throw error(tokens.where() + ": Keytrack::parse: last key time must be above 0 : " + floatText(loopLength));
  tokens.expect("}");
  return track;
}

template <class T>
float Keytrack<T>::wrapTime(float t) const {
  const float loopLength = times_.back();
  // Only a one-key track can have no loop length, and its one key holds everywhere.
  if (!(loopLength > 0.0f)) return 0.0f;
  float wrapped = std::fmod(t, loopLength);
  if (wrapped < 0.0f) wrapped += loopLength;
  // A tiny negative remainder plus the length can round up to the length itself.
  if (wrapped >= loopLength) wrapped -= loopLength;
  return wrapped;
}

template <class T>
int Keytrack<T>::findSegment(float wrappedTime) {
  int segment = (cachedIndex_ >= 0 && wrappedTime >= cachedTime_) ? cachedIndex_ : 0;
  // A wrapped time lies below the last key, so the scan stops at count - 2 at
  // the latest; the bound makes that hold for any input.
  const int lastSegment = count() - 2;
  while (segment < lastSegment && times_[segment + 1] <= wrappedTime) ++segment;
  cachedTime_ = wrappedTime;
  cachedIndex_ = segment;
  return segment;
}

template <class T>
float Keytrack<T>::segmentFraction(int segment, float wrappedTime) const {
  const double length = static_cast<double>(times_[segment + 1]) - times_[segment];
  // Two keys at one time (a step) make a segment of length 0, reached only
  // before the first key: it gives its first key instead of dividing by 0.
  if (length == 0.0) return 0.0f;
  return static_cast<float>((static_cast<double>(wrappedTime) - times_[segment]) / length);
}

template <class T>
T Keytrack<T>::interpolate(float t, InterpolationType type) {
  const int keys = count();
  if (keys == 1 && type != InterpolationType::Square) return values_[0];
  if (type == InterpolationType::Spline && keys < 4) type = InterpolationType::Linear;
  const float wrapped = wrapTime(t);
  const int i = findSegment(wrapped);
  if (type == InterpolationType::Square) return values_[i];
  // From here on there are two keys or more, and i <= count - 2.
  const float u = segmentFraction(i, wrapped);
  if (type == InterpolationType::Linear) return lerpKeys(values_[i], values_[i + 1], u);
  if (type == InterpolationType::Cosine) return cosineKeys(values_[i], values_[i + 1], u);
  // The spline's outer neighbours wrap around the ends of the track.
  const T& p0 = i >= 1 ? values_[i - 1] : values_[keys - 1];
  const T& p3 = i + 1 < keys - 1 ? values_[i + 2] : values_[0];
  const float u2 = u * u;
  const float u3 = u2 * u;
  return splineKeys(p0, values_[i], values_[i + 1], p3, u, u2, u3);
}

template class Keytrack<int>;
template class Keytrack<float>;
template class Keytrack<Vector2>;
template class Keytrack<Vector3>;

namespace {
template <class T>
std::unique_ptr<Resource> createKeytrack(Tokenizer& tokens) {
  tokens.expect("=");
  return std::make_unique<ResourceOwner<Keytrack<T>>>(Keytrack<T>::parse(tokens));
}

void documentKeytrack(std::ostream& out) { out << "Keytrack definition used by the MoverKeytrack<Type> resources"; }

constexpr ResourceTypeEntry kKeytrackTypes[] = {
    {"KeytrackInt", &createKeytrack<int>, &documentKeytrack},
    {"KeytrackFloat", &createKeytrack<float>, &documentKeytrack},
    {"KeytrackVector2", &createKeytrack<Vector2>, &documentKeytrack},
    {"KeytrackVector3", &createKeytrack<Vector3>, &documentKeytrack},
};
}  // namespace

std::span<const ResourceTypeEntry> keytrackResourceTypes() { return kKeytrackTypes; }
