#include "core/Config.h"

#include <ostream>

#include "core/DemoPath.h"
#include "core/Error.h"
#include "core/LogStream.h"
#include "core/Tokenizer.h"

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
// slots, 3D pools) far from overflow while leaving room for any real demo.
// A pool count may be 0: a demo whose layers all come from the heap needs no
// slots, and a request from an empty pool fails with its own message.
constexpr ConfigKey kConfigKeys[] = {
    {"sizex", &Config::sizex, 1, 16384},
    {"sizey", &Config::sizey, 1, 16384},
    {"height", &Config::height, 1, 16384},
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

void rangeError(Tokenizer& tokens, std::string_view key, int value) {
  throw error(tokens.where() + ": readConfig: value out of range for " + std::string(key) + " : " +
              std::to_string(value));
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
    int value = tokens.readInt();
    if (value < key.minimum || value > key.maximum) rangeError(tokens, key.name, value);
    cfg.*key.field = value;
    if (key.field == &Config::height_offset) {
      if (cfg.height > cfg.sizey) rangeError(tokens, "height", cfg.height);
      if (cfg.height_offset > cfg.sizey - cfg.height) rangeError(tokens, "height_offset", cfg.height_offset);
      logStream() << "Hardware resolution : " << cfg.sizex << " * " << cfg.sizey << std::endl;
      logStream() << "Window height : " << cfg.height << std::endl;
    }
  }
  if (static_cast<long long>(cfg.sizex) * cfg.height * cfg.max_screen_slots > (1LL << 32))
    rangeError(tokens, "max_screen_slots", cfg.max_screen_slots);
  while (tokens.good()) {
    std::string word = tokens.readToken();
    for (const ConfigFlag& flag : kConfigFlags) {
      if (word != flag.word) continue;
      cfg.*flag.field = true;
      if (flag.field == &Config::ARCHIVE) archiveFileName() = tokens.readToken();
      break;
    }
  }
}
