#pragma once
// The words of the script language for fuzz_script's dictionary, taken from
// the registry and the readers' own tables: the command words and
// delimiters, every registered type keyword, every parameter name of their
// manual entries, every mover kind, the keytrack interpolations and clip
// modes, and the material styles. The
// dictionary file is printed from this list (tests/fuzz/make-text-corpus.sh),
// and a test holds the committed file to it.
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "animation/Keytrack.h"
#include "animation/MoverFactory.h"
#include "animation/MoverKindValues.h"
#include "app/ResourceFamilies.h"
#include "core/CommandInterpreter.h"
#include "core/Resource.h"
#include "engine3d/objects/Material.h"

// The type keywords, in registration order.
inline std::vector<std::string> registeredTypeKeywords() {
  std::vector<std::string> keywords;
  forEachResourceTypeInOrder(resourceFamilies(),
                             [&](const ResourceTypeEntry& entry) { keywords.emplace_back(entry.keyword); });
  return keywords;
}

// The parameter names of a manual entry: its lines "  - <name> : ...".
inline void addParameterNames(const std::string& manualEntry, std::set<std::string>& words) {
  std::istringstream lines(manualEntry);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  - ", 0) != 0) continue;
    const size_t end = line.find(" : ", 4);
    if (end != std::string::npos) words.insert(line.substr(4, end - 4));
  }
}

// Every word once: the fixed words, then the registry's in byte order.
inline std::vector<std::string> scriptWords() {
  std::vector<std::string> words;
  for (const auto& command : commandKeywords()) words.emplace_back(command.keyword);
  words.insert(words.end(), {"const", "true", "false"});
  for (const auto& interpolation : interpolationWords()) words.emplace_back(interpolation.word);
  for (const auto& mode : clipModeWords()) words.emplace_back(mode.word);
  words.insert(words.end(), {"size", "sizeof", "pack", "null", "screen", "screen_window", "police.pcx", "ball.pcx",
                             "script.txt", "scene.ase", "scene_torus.msh", "nan", "inf", "-inf", "1e39", "-0", "{",
                             "}", "(", ")", "[", "]", "=", ",", "\"", "#", "<", ">"});
  std::set<std::string> registry;
  for (const std::string& keyword : registeredTypeKeywords()) registry.insert(keyword);
  for (const auto& row : moverKinds<float>()) registry.emplace(row.keyword);
  for (const auto& style : kMaterialStyleKeywords) registry.emplace(style.keyword);
  forEachResourceTypeInOrder(resourceFamilies(), [&](const ResourceTypeEntry& entry) {
    std::ostringstream manual;
    entry.document(manual);
    addParameterNames(manual.str(), registry);
  });
  for (const std::string& word : registry)
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  return words;
}

// The dictionary text: a comment line, then each word as a quoted libFuzzer entry.
inline std::string scriptDictionary() {
  std::string text = "# Words of the script language, for fuzz_script (made by make-text-corpus.sh).\n";
  for (const std::string& word : scriptWords()) {
    text += '"';
    for (char c : word) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += "\"\n";
  }
  return text;
}
