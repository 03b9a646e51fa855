#include "core/Interpreter.h"

#include <limits>

#include "core/EffectAllocator.h"
#include "core/Error.h"

Interpreter::Interpreter()
    : filename_(declare("filename", std::make_unique<StringParameter>("script.txt"))),
      framerate_(declare("framerate", std::make_unique<MoverParameter<float>>(9999.0f))) {
  filename_.initializer = true;
  filename_.setDescription("script to execute");
  framerate_.min = 0.0f;
  framerate_.max = 9999.0f;
  framerate_.setDescription("usefull for frame dependent effects (motion blur, feedback, ...)");
}

void Interpreter::setUpAfterBlock() {
  script_ = std::make_unique<CommandInterpreter>(filename_.value);
  float framerate = framerate_.get(0.0f);
  // A rate of 0 (also a NaN, limited to 0) gives an infinite period: never stepped.
  period_ = framerate > 0.0f ? 1.0f / framerate : std::numeric_limits<float>::infinity();
  lastTime_ = -1.0f;
}

void Interpreter::execute(float value) {
  // Reached from its own script (a `play` of itself, directly or through
  // other Interpreters): refused, whatever the value, rather than passed
  // over as a step too soon.
  if (script_) script_->refuseIfStepping();
  if (!script_ || !(value - lastTime_ > period_)) return;
  lastTime_ = value;
  script_->step(value);
}

namespace {
constexpr ResourceTypeEntry kTimelineTypes[] = {
    effectType<Interpreter>("Interpreter"),
};
}  // namespace

std::span<const ResourceTypeEntry> timelineResourceTypes() { return kTimelineTypes; }
