#pragma once
// The Interpreter effect: runs a further script file (`filename`, default
// "script.txt", an initializer) on its own clock. Each execution at a value v
// steps the script at v when v exceeds the value of its previous step by more
// than 1 / `framerate` (read once, at value 0, when the effect is created;
// framerate 0 never steps). The sub-script acts on the same Repository; its
// `end` ends the whole run. An execution from inside its own step (the
// script plays its own Interpreter, directly or through others) is refused
// with "<line of that play>: command interpreter : script is already running".
#include <memory>
#include <span>
#include <string_view>

#include "core/CommandInterpreter.h"
#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/ValueParameters.h"

class Interpreter final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "execute a subscript of a demo";

  Interpreter();
  // Opens the script and fixes the period.
  void setUpAfterBlock();
  void execute(float value) override;

  float period() const { return period_; }
  float lastTime() const { return lastTime_; }
  const CommandInterpreter* script() const { return script_.get(); }

 private:
  StringParameter& filename_;
  MoverParameter<float>& framerate_;
  float lastTime_ = -1.0f;
  float period_ = 0.0f;
  std::unique_ptr<CommandInterpreter> script_;  // closed before the parameters go
};

// The core family's row: Interpreter.
std::span<const ResourceTypeEntry> timelineResourceTypes();
