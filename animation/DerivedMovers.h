#pragma once
// The mover kinds whose value comes from an object they hold: random (a
// sample-and-hold generator), keytrack (a key-frame track read at a scaled
// time), clip (another mover's value limited or wrapped into a range) and
// moverslist (a weighted sum of up to eight movers), for the four value types.
//
// Keytrack, clip and moverslist movers look their names up when they parse
// (Repository::aquire, under the run-time type name of their own value type)
// and hold what they found as counted references (core/HeldResource.h): the
// Repository refuses to destroy a track or mover while another mover holds
// it; the holder lets go when it is destroyed or re-parsed by `modify`.
// Clip and moverslist read their sources through valueAt, so a mover that
// reaches itself gets its previous value and the evaluation ends (a modify
// that closes such a cycle logs it, core/Mover.h).
#include <array>

#include "animation/Keytrack.h"
#include "core/Mover.h"
#include "animation/MoverKindValues.h"
#include "animation/RandomGenerator.h"
#include "core/HeldResource.h"

// random: "[" min "," max "," period "]"; a value in [min, max), drawn at the
// first call and then at most once per period. A modification replaces min,
// max and the period only: the generator's seed, draw time and held value go on.
template <class T>
class MoverRandom final : public Mover<T> {
 public:
  T evaluate(float t) override { return randomValue(min, max, generator.getFloat(t)); }
  void parse(Tokenizer& tokens) override;

  T min{};
  T max{};
  RandomGenerator generator;  // scale 1, period 0, the next seed of the counter
};

// keytrack: "[" interpolation "," track name "," speed "]"; the track read
// at t * speed.
template <class T>
class MoverKeytrack final : public Mover<T> {
 public:
  T evaluate(float t) override { return track.get()->interpolate(t * speed, interpolation); }
  void parse(Tokenizer& tokens) override;

  HeldResource<Keytrack<T>> track;
  InterpolationType interpolation = InterpolationType::Linear;
  float speed = 1.0f;
};

// clip: "[" min "," max "," mover name "," wrap|clamp|none "]"; wrap is
// refused unless max is above min in every component.
template <class T>
class MoverClip final : public Mover<T> {
 public:
  T evaluate(float t) override { return clipValue(source.get()->valueAt(t), min, max, mode); }
  void parse(Tokenizer& tokens) override;
  int sourceCount() const override { return source.get() ? 1 : 0; }
  typename Mover<T>::Source sourceAt(int) const override { return {source.get(), source.name()}; }

  T min = everyComponent<T>(-9999.0f);
  T max = everyComponent<T>(9999.0f);
  HeldResource<Mover<T>> source;
  ClipMode mode = ClipMode::None;
};

// moverslist: "[" "(" name "," weight ")" { "," ... } "]", at most eight
// entries; a modification replaces the whole list.
template <class T>
class MoversList final : public Mover<T> {
 public:
  T evaluate(float t) override;
  void parse(Tokenizer& tokens) override;
  int sourceCount() const override { return entries.count; }
  typename Mover<T>::Source sourceAt(int k) const override { return {movers[k].get(), movers[k].name()}; }

  std::array<HeldResource<Mover<T>>, kMoversListCapacity> movers;
  MoversListEntries entries;
};

DEMOPLAYER_DECLARE_MOVER_KIND(MoverRandom);
DEMOPLAYER_DECLARE_MOVER_KIND(MoverKeytrack);
DEMOPLAYER_DECLARE_MOVER_KIND(MoverClip);
DEMOPLAYER_DECLARE_MOVER_KIND(MoversList);
