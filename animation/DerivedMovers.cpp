/*
 * Fills movers that draw on other objects: parse reads the arguments and takes its holds by name,
 * and evaluate later reads through those holds without a lookup. Clip and list movers pass
 * themselves along when they hold a source; the keytrack mover holds its track by name alone.
 */
#include "animation/DerivedMovers.h"

#include <string>

template <class T>
void MoverRandom<T>::parse(Tokenizer& tokens) {
  // The generator takes the new period only after all arguments are read, so an exception while
  // reading leaves its period as it was.
  float period = generator.period();
  readRandomArguments(tokens, min, max, period);
  generator.setPeriod(period);
}

template <class T>
void MoverKeytrack<T>::parse(Tokenizer& tokens) {
  tokens.expect("[");
  interpolation = readInterpolationType(tokens);
  tokens.expect(",");
  track.hold(tokens.readToken());
  tokens.expect(",");
  speed = tokens.readFloat();
  tokens.expect("]");
}

template <class T>
void MoverClip<T>::parse(Tokenizer& tokens) {
  tokens.expect("[");
  min = readAnimatedValue<T>(tokens);
  tokens.expect(",");
  max = readAnimatedValue<T>(tokens);
  tokens.expect(",");
  source.hold(tokens.readToken(), this);
  tokens.expect(",");
  const ClipMode newMode = readClipMode(tokens);
  checkClipRange(tokens, min, max, newMode);  // before the mode is kept: a refused wrap never runs
  mode = newMode;
  tokens.expect("]");
}

template <class T>
T MoversList<T>::evaluate(float t) {
  // Index k must mean the same entry here as in parse, which holds each mover under its entry's
  // index.
  return weightedSum<T>(entries, [this, t](int k) { return movers[k].get()->valueAt(t); });
}

template <class T>
void MoversList<T>::parse(Tokenizer& tokens) {
  // The old list goes whole, so a shorter new one holds nothing it dropped.
  for (HeldResource<Mover<T>>& mover : movers) mover.release();
  parseMoversList(tokens, entries, [this](int index, const std::string& name) { movers[index].hold(name, this); });
}

DEMOPLAYER_DEFINE_MOVER_KIND(MoverRandom);
DEMOPLAYER_DEFINE_MOVER_KIND(MoverKeytrack);
DEMOPLAYER_DEFINE_MOVER_KIND(MoverClip);
DEMOPLAYER_DEFINE_MOVER_KIND(MoversList);
