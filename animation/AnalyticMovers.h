#pragma once
// The mover kinds whose value is a closed formula of the time and their own
// arguments: pivot, linear, coslerp, sigmoid, sinus and lissajou, for the four
// value types (int, float, Vector2, Vector3), and sound, the same kind of
// formula of the music's smoothed level instead of the time. Floats compute in double and
// round once; ints compute in floating point and truncate toward zero once
// (through truncToInt), with differences formed in wrapping 32-bit arithmetic;
// vectors share one float factor for all components.
#include "core/Mover.h"

// pivot: a bare value, the same at every time.
template <class T>
class MoverPivot final : public Mover<T> {
 public:
  T evaluate(float t) override;
  void parse(Tokenizer& tokens) override { value = readAnimatedValue<T>(tokens); }
  T value{};
};

// "[" begin "," end "," speed "]": the arguments of linear, coslerp, sigmoid
// and sinus (which reads its source into `begin` and its axis into `end`).
template <class T>
class MoverRamp : public Mover<T> {
 public:
  void parse(Tokenizer& tokens) override;
  T begin{};
  T end{};
  float speed = 0.0f;
};

// linear: begin + (end - begin) * clamp(t * speed, 0, 1).
template <class T>
class MoverLinear final : public MoverRamp<T> {
 public:
  T evaluate(float t) override;
};

// coslerp: the ramp eased by 0.5 - 0.5 cos(pi u); exactly begin / end outside (0, 1).
template <class T>
class MoverCoslerp final : public MoverRamp<T> {
 public:
  T evaluate(float t) override;
};

// sigmoid: begin + (end - begin) / (1 + e^(1 - u)), not clamped.
template <class T>
class MoverSigmoid final : public MoverRamp<T> {
 public:
  T evaluate(float t) override;
};

// sinus: source + axis * sin(t * speed).
template <class T>
class MoverSinus final : public MoverRamp<T> {
 public:
  T evaluate(float t) override;
  const T& source() const { return this->begin; }
  const T& axis() const { return this->end; }
};

// sound: begin + (end - begin) * L, L the music's smoothed level (soundLevel,
// asked once per evaluation); t is not used. Reads "[" begin "," end "]".
template <class T>
class MoverSound final : public Mover<T> {
 public:
  T evaluate(float t) override;
  void parse(Tokenizer& tokens) override;
  T begin{};
  T end{};
};

// lissajou: cos(t pulseC + phase) amplC + sin(t pulseS) amplS, per component.
template <class T>
class MoverLissajou final : public Mover<T> {
 public:
  T evaluate(float t) override;
  void parse(Tokenizer& tokens) override;
  T pulseC{};
  T pulseS{};
  T amplC{};
  T amplS{};
  T phase{};
};

DEMOPLAYER_DECLARE_MOVER_KIND(MoverPivot);
DEMOPLAYER_DECLARE_MOVER_KIND(MoverRamp);
DEMOPLAYER_DECLARE_MOVER_KIND(MoverLinear);
DEMOPLAYER_DECLARE_MOVER_KIND(MoverCoslerp);
DEMOPLAYER_DECLARE_MOVER_KIND(MoverSigmoid);
DEMOPLAYER_DECLARE_MOVER_KIND(MoverSound);
DEMOPLAYER_DECLARE_MOVER_KIND(MoverSinus);
DEMOPLAYER_DECLARE_MOVER_KIND(MoverLissajou);
