#include "animation/RandomGenerator.h"

#include "core/FloatConversion.h"

namespace {
constexpr uint32_t kFirstSeed = 3;
// Unsigned, so however many generators a long run builds the count wraps as defined.
uint32_t nextSeed = kFirstSeed;
}  // namespace

RandomGenerator::RandomGenerator(float scale, float period) : scale_(scale), period_(period), seed_(nextSeed++) {}

void RandomGenerator::resetSeedCounterForTests() { nextSeed = kFirstSeed; }

bool RandomGenerator::drawDue(float t) {
  if (drawn_ && lastTime_ + period_ > t) return false;
  drawn_ = true;
  lastTime_ = t;
  seed_ = (seed_ * 997u) & 0xFFFFu;
  return true;
}

float RandomGenerator::getFloat(float t) {
  if (drawDue(t)) {
    const uint32_t steps = (seed_ * 65535u) >> 16;  // seed - 1, or 0 for seed 0
    floatValue_ = static_cast<float>(static_cast<double>(steps) * scale_ * (1.0 / 65535.0));
  }
  return floatValue_;
}

int RandomGenerator::getInt(float t) {
  if (drawDue(t)) intValue_ = static_cast<int>((seed_ * static_cast<uint32_t>(truncToInt(scale_))) >> 16);
  return intValue_;
}
