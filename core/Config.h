#pragma once
// The start-up settings read from config.txt: nine integers in fixed order,
// then flag words to the end of the file.
#include <span>
#include <string>
#include <string_view>

struct Config {
  int sizex = 0;
  int sizey = 0;
  int height = 0;
  int height_offset = 0;
  int max_64k_slots = 0;
  int max_screen_slots = 0;
  int max_polys = 0;
  int max_verts = 0;
  int max_edges = 0;
  bool COUNTERS = false;
  bool NOSOUND = false;     // the player then never starts the sound library
  bool LOWQUALITY = false;  // the player then sets the renderers' low-quality switch
  bool WINDOWED = false;
  bool DOCUMENTATION = false;
  bool ARCHIVE = false;
};

// The nine integer keys, in the order config.txt must give them, with the
// range each value must lie in. Keys read before narrow it: height is at
// most sizey, height_offset at most sizey - height, and the screen slots
// (sizex * height bytes each) take at most 4 GiB together.
struct ConfigKey {
  std::string_view name;
  int Config::*field;
  int minimum;
  int maximum;
};
std::span<const ConfigKey> configKeys();

// The flag words (exact, case-sensitive) that may follow the keys; any other
// word is passed over, named in the log and on standard error. ARCHIVE takes
// the next token as the archive's name, whatever it is ("=" too).
struct ConfigFlag {
  std::string_view word;
  bool Config::*field;
};
std::span<const ConfigFlag> configFlags();

// Process-wide settings, written only by readConfig.
Config& config();
std::string& archiveFileName();

// Reads the file (always from disk: archive mode is not on yet) into config()
// and archiveFileName(); the flags are only recorded (the player applies
// NOSOUND and LOWQUALITY right after reading). Throws the Tokenizer's
// errors, a positioned error for a value out of its range (naming the
// range), and one for an ARCHIVE that the end of the text leaves without a
// name.
void readConfig(const std::string& fileName);

// Back to the start values; for tests.
void resetConfigForTests();
