#include "core/Config.h"

#include <ostream>

#include "core/DemoPath.h"
#include "core/Error.h"
#include "core/LogStream.h"
#include "core/SymbolParameter.h"
#include "core/Tokenizer.h"
#include "platform/TerminalText.h"

Config& config() {
  static Config settings;
  return settings;
}

std::string& archiveFileName() {
  static std::string* name = new std::string();
  return *name;
}

void resetConfigForTests() {
  config() = Config{};
  archiveFileName().clear();
}

namespace {
// The upper bounds keep every later size computation (pools of width * height
// slots, 3D pools) far from overflow while leaving room for any real demo;
// the screen layer's sides are those a layer parameter accepts, so that no
// effect refuses the screen. A pool count may be 0: a demo whose layers all
// come from the heap needs no slots, and a request from an empty pool fails
// with its own message.
constexpr ConfigKey kConfigKeys[] = {
    {"sizex", &Config::sizex, 1, kMaxLayerSide},
    {"sizey", &Config::sizey, 1, 16384},
    {"height", &Config::height, 1, kMaxLayerSide},
    {"height_offset", &Config::height_offset, 0, 16383},
    {"max_64k_slots", &Config::max_64k_slots, 0, 16384},
    {"max_screen_slots", &Config::max_screen_slots, 0, 1024},
    {"max_polys", &Config::max_polys, 0, 4000000},
    {"max_verts", &Config::max_verts, 0, 4000000},
    {"max_edges", &Config::max_edges, 0, 4000000},
};

constexpr ConfigFlag kConfigFlags[] = {
    {"COUNTERS", &Config::COUNTERS},
    {"NOSOUND", &Config::NOSOUND},
    {"LOWQUALITY", &Config::LOWQUALITY},
    {"WINDOWED", &Config::WINDOWED},
    {"DOCUMENTATION", &Config::DOCUMENTATION},
    {"ARCHIVE", &Config::ARCHIVE},
};

// The values a key may take once the keys before it are read: its own range,
// narrowed by those keys for the screen layer and the screen slots; `limit`
// says what narrowed it (empty when nothing did).
struct KeyRange {
  int minimum;
  int maximum;
  std::string_view limit;
};

KeyRange rangeOf(const ConfigKey& key, const Config& cfg) {
  KeyRange range{key.minimum, key.maximum, {}};
  auto narrow = [&range](long long most, std::string_view limit) {
    if (most >= range.maximum) return;
    range.maximum = static_cast<int>(most);
    range.limit = limit;
  };
  if (key.field == &Config::height) narrow(cfg.sizey, "at most sizey");
  if (key.field == &Config::height_offset) narrow(cfg.sizey - cfg.height, "at most sizey - height");
  if (key.field == &Config::max_screen_slots)
    narrow((1LL << 32) / (static_cast<long long>(cfg.sizex) * cfg.height), "at most 4 GiB of screen slots");
  return range;
}

// "line N of config.txt: readConfig: value out of range for height : 500 (1 to 480, at most sizey)",
// N the line of the value.
[[noreturn]] void rangeError(const Tokenizer& tokens, std::string_view key, int value, const KeyRange& range) {
  std::string allowed = std::to_string(range.minimum) + " to " + std::to_string(range.maximum);
  if (!range.limit.empty()) allowed += ", " + std::string(range.limit);
  throw error(positionText(tokens.tokenLine(), tokens.fileName()) + ": readConfig: value out of range for " +
              std::string(key) + " : " + std::to_string(value) + " (" + allowed + ")");
}

const ConfigFlag* findFlag(std::string_view word) {
  for (const ConfigFlag& flag : kConfigFlags)
    if (word == flag.word) return &flag;
  return nullptr;
}

// A word that is no flag word changes nothing; it is named, since it is most
// often a flag misspelt.
void passOver(const std::string& position, const std::string& word) {
  const std::string note = position + ": readConfig: unknown flag word passed over : " + word;
  logStream() << note << std::endl;
  printMessage(note);
}
}  // namespace

std::span<const ConfigKey> configKeys() { return kConfigKeys; }
std::span<const ConfigFlag> configFlags() { return kConfigFlags; }

void readConfig(const std::string& fileName) {
  Config& cfg = config();
  Tokenizer tokens(fileName);
  for (const ConfigKey& key : kConfigKeys) {
    tokens.expect(key.name);
    tokens.expect("=");
    const int value = tokens.readInt();
    const KeyRange range = rangeOf(key, cfg);
    if (value < range.minimum || value > range.maximum) rangeError(tokens, key.name, value, range);
    cfg.*key.field = value;
    if (key.field == &Config::height_offset) {
      logStream() << "Hardware resolution : " << cfg.sizex << " * " << cfg.sizey << std::endl;
      logStream() << "Window height : " << cfg.height << std::endl;
    }
  }
  // Blanks, line breaks or a comment after the last word end the text: what
  // the tokenizer then gives is no word.
  while (tokens.good()) {
    tokens.nextToken();
    if (tokens.atEnd()) break;
    const std::string word = tokens.token();
    const std::string position = positionText(tokens.tokenLine(), tokens.fileName());
    const ConfigFlag* flag = findFlag(word);
    if (!flag) {
      passOver(position, word);
      continue;
    }
    cfg.*flag->field = true;
    if (flag->field != &Config::ARCHIVE) continue;
    tokens.nextToken();
    if (tokens.atEnd())
      throw error(position + ": readConfig: ARCHIVE is not followed by the archive's name, the text ended");
    archiveFileName() = tokens.token();
  }
}
