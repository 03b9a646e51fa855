/*
 * Derives sections, cuts and shortened scripts from the sample's main.txt, which each query reads
 * afresh, so nothing is kept between calls. An Interpreter's create line links the name in a play
 * line to a sub-script file; that link finds the sections and carries sub-script times onto the
 * main clock. The stretch script instead rewrites the play lines it keeps and passes other lines
 * through, except the music, the waits and the end.
 */
#include "support/SampleTimeline.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "support/TestSupport.h"

bool readPlay(const std::string& line, PlayLine& play) {
  // A failed parse can leave `play` partly overwritten, so its fields count only after true. Words
  // after ORDER are ignored.
  std::istringstream words(line);
  std::string keyword;
  return words >> keyword && keyword == "play" &&
         static_cast<bool>(words >> play.name >> play.start >> play.end >> play.base >> play.rate >> play.order);
}

std::string seconds(double value) {
  std::ostringstream text;
  // The stream's default precision keeps six significant digits: 10 gives "10", 1234.5678 gives
  // "1234.57".
  text << value;
  return text.str();
}

void PrintTo(const Section& section, std::ostream* out) {
  *out << seconds(section.start) << " s to " << seconds(section.end) << " s";
}

namespace {
// The Interpreters that main.txt creates, by name, with their script files.
std::map<std::string, std::string> sampleInterpreters() {
  std::map<std::string, std::string> files;
  for (const std::string& line : readLines(kSampleDir + "/main.txt")) {
    std::istringstream words(line);
    std::string create, type, name;
    if (!(words >> create >> type >> name) || create != "create" || type != "Interpreter") continue;
    const size_t open = line.find('"'), close = line.rfind('"');
    // Without a pair of quotes, `open` and `close` are equal, both npos or the same quote, and the
    // default name is taken.
    files[name] = open < close ? line.substr(open + 1, close - open - 1) : "script.txt";
  }
  return files;
}

std::vector<PlayLine> playsOf(const std::string& path) {
  std::vector<PlayLine> plays;
  PlayLine play;
  for (const std::string& line : readLines(path))
    if (readPlay(line, play)) plays.push_back(play);
  return plays;
}
}  // namespace

void copySampleInto(const std::string& folder) {
  std::filesystem::copy(kSampleDir, folder, std::filesystem::copy_options::recursive);
}

std::vector<Section> sampleSections() {
  const std::map<std::string, std::string> interpreters = sampleInterpreters();
  std::vector<double> starts;
  double last = 0.0;
  for (const PlayLine& play : playsOf(kSampleDir + "/main.txt")) {
    last = std::max(last, play.end);
    // Interpreters starting together share one section: starts 0, 10, 10, 14 with the last play
    // ending at 20 give 0-10, 10-14 and 14-20.
    if (interpreters.count(play.name) && std::find(starts.begin(), starts.end(), play.start) == starts.end())
      starts.push_back(play.start);
  }
  std::sort(starts.begin(), starts.end());
  std::vector<Section> sections;
  for (size_t i = 0; i < starts.size(); ++i) sections.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] : last});
  return sections;
}

std::vector<double> sampleCuts() {
  const std::map<std::string, std::string> interpreters = sampleInterpreters();
  std::vector<double> cuts;
  double last = 0.0;
  for (const PlayLine& play : playsOf(kSampleDir + "/main.txt")) {
    last = std::max(last, play.end);
    cuts.push_back(play.start);
    cuts.push_back(play.end);
    auto script = interpreters.find(play.name);
    if (script == interpreters.end()) continue;
    // The sub-script's values, base at the Interpreter's start, on the main clock.
    for (const PlayLine& inner : playsOf(kSampleDir + "/" + script->second))
      for (double value : {inner.start, inner.end}) {
        // With start 10, base 2 and rate 2, the inner value 6 falls at 10 + (6 - 2) / 2 = 12.
        const double time = play.start + (value - play.base) / play.rate;
        if (time > play.start && time < play.end) cuts.push_back(time);
      }
  }
  std::sort(cuts.begin(), cuts.end());
  // unique drops only neighbouring equals, so the sort must come first.
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  cuts.erase(std::remove_if(cuts.begin(), cuts.end(), [&](double t) { return t <= 0.0 || t >= last; }), cuts.end());
  return cuts;
}

std::string sampleStretchScript(double from, double to, int& plays) {
  std::string text;
  plays = 0;
  for (const std::string& line : readLines(kSampleDir + "/main.txt")) {
    PlayLine play;
    if (readPlay(line, play)) {
      if (play.end <= from || play.start >= to) continue;
      // For from = 10, a play 8 to 12 with base 1 and rate 2 has begun = 2 and becomes 0 to 2 with
      // base 1 + 2 * 2 = 5. The end is not cut at `to`; the closing wait sets the length.
      const double begun = std::max(0.0, from - play.start);
      text += "play " + play.name + " " + seconds(std::max(0.0, play.start - from)) + " " +
              seconds(play.end - from) + " " + seconds(play.base + begun * play.rate) + " " + seconds(play.rate) +
              " " + std::to_string(play.order) + "\n";
      ++plays;
    } else if (line.rfind("execute ModulePlayer", 0) == 0 || line.rfind("wait ", 0) == 0 || line == "end") {
      continue;
    } else {
      text += line + "\n";
    }
  }
  return text + "wait " + seconds(to - from) + "\nend\n";
}
