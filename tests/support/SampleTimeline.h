#pragma once
// The sample demo's timeline as the tests read it: its play lines, its
// sections (one per sub-script) and its cuts, and main.txt cut to a stretch
// of time so that a test plays only that stretch, from time 0.
#include <ostream>
#include <string>
#include <vector>

inline const std::string kSampleDir = DEMOPLAYER_SOURCE_DIR "/demos/sample";

// Copies the sample demo's files into `folder` (a test's scratch folder).
void copySampleInto(const std::string& folder);

struct PlayLine {
  std::string name;
  double start = 0.0, end = 0.0, base = 0.0, rate = 1.0;
  int order = 0;
};

// A line "play NAME START END BASE RATE ORDER"; false for any other line.
bool readPlay(const std::string& line, PlayLine& play);

// Seconds as the timeline writes them (general notation).
std::string seconds(double value);

struct Section {
  double start = 0.0, end = 0.0;
};
// "10 s to 14 s", for the test names' parameters.
void PrintTo(const Section& section, std::ostream* out);

// The sections of the sample's timeline, one per sub-script: from the time
// one of its Interpreters starts to the next such time, the last one up to
// the end of the last play.
std::vector<Section> sampleSections();

// Every time, after 0 and before the end, at which a play of main.txt or of
// one of its sub-scripts (at its Interpreter's place on the clock) starts or
// ends, in ascending order.
std::vector<double> sampleCuts();

// The sample's main.txt cut to [from, to), played from time 0: a play inside
// it moved back by `from`; one begun before `from` started at 0 with its value
// advanced to where it was at `from`; every other play dropped; the music
// left out (the clock is the virtual one) and the end after the stretch.
// Everything the timeline creates is still created. `plays` counts the plays kept.
std::string sampleStretchScript(double from, double to, int& plays);
