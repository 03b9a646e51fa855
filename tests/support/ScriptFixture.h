#pragma once
// In-process fixture for tests of scripts: a fresh demo folder, an empty
// Repository with the registered script types, and the log open in that folder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ResourceFamilies.h"
#include "core/EffectAllocator.h"
#include "core/Error.h"
#include "core/InputFile.h"
#include "core/LogStream.h"
#include "core/MoverParameter.h"
#include "core/Repository.h"
#include "core/Tokenizer.h"
#include "core/ValueParameters.h"
#include "support/TestSupport.h"

// A test effect that records every execution: its label, the value and its
// `amount` parameter at that value.
class ProbeEffect final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "records its executions";
  struct Execution {
    std::string label;
    float value;
    float amount;
  };
  static std::vector<Execution>& log() {
    static std::vector<Execution> executions;
    return executions;
  }

  ProbeEffect()
      : amount(declare("amount", std::make_unique<MoverParameter<float>>(0.0f))),
        label(declare("label", std::make_unique<StringParameter>("probe"))) {
    label.initializer = true;
  }
  void execute(float value) override { log().push_back({label.value, value, amount.get(value)}); }

  MoverParameter<float>& amount;
  StringParameter& label;
};

class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    repository().resetForTests();
    InputFile::resetArchiveForTests();
    ProbeEffect::log().clear();
    registerAllResources();
    repository().registerResource("Probe", std::make_unique<TableAllocator>(effectType<ProbeEffect>("Probe")));
    logstream::instance().resetForTests();  // logfile.txt of this test's folder
    logstream::instance().open();
  }
  void TearDown() override {
    repository().resetForTests();
    InputFile::resetArchiveForTests();
    logstream::instance().resetForTests();
  }

  // A tokenizer over `text`, kept for the test's life (file "s<N>.txt").
  Tokenizer& script(const std::string& text) {
    std::string name = "s" + std::to_string(scripts_.size() + 1) + ".txt";
    writeFile(name, text);
    scripts_.push_back(std::make_unique<Tokenizer>(name));
    return *scripts_.back();
  }
  // Runs `command` as Repository::create (or any action) on the text.
  std::string create(const std::string& text) { return repository().create(script(text)); }

  static std::vector<std::string> logLines() { return readLines("logfile.txt"); }
  static bool logHas(const std::string& line) {
    for (const std::string& l : logLines())
      if (l == line) return true;
    return false;
  }
  static std::vector<float> executedValues() {
    std::vector<float> values;
    for (const auto& e : ProbeEffect::log()) values.push_back(e.value);
    return values;
  }
  static std::vector<std::string> executedLabels() {
    std::vector<std::string> labels;
    for (const auto& e : ProbeEffect::log()) labels.push_back(e.label);
    return labels;
  }

  ScopedDemoDir dir_;

 private:
  std::vector<std::unique_ptr<Tokenizer>> scripts_;
};
