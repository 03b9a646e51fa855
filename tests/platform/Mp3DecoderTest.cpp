// MP3 streams through the decoder alone, against what lame was given and what
// mpg123, the reference decoder, makes of the same files.
#include "platform/Mp3Decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/TestMusic.h"
#include "support/TestSupport.h"

namespace {
constexpr int kOutputRate = 44100;

std::vector<float> decodeWhole(Mp3Decoder& decoder) {
  std::vector<float> stereo;
  std::vector<float> block(2 * 1000);
  for (int got; (got = decoder.render(block.data(), 1000)) > 0;)
    stereo.insert(stereo.end(), block.begin(), block.begin() + 2 * got);
  return stereo;
}

// The first frame of each click: a sample of half full scale or more, then
// nothing counted for a tenth of a second.
template <class Sample>
std::vector<int64_t> clickFrames(const std::vector<Sample>& samples, int channels, int rate, double halfScale) {
  std::vector<int64_t> clicks;
  int64_t frames = static_cast<int64_t>(samples.size()) / channels;
  for (int64_t frame = 0; frame < frames; ++frame) {
    if (std::abs(static_cast<double>(samples[static_cast<size_t>(frame * channels)])) < halfScale) continue;
    clicks.push_back(frame);
    frame += rate / 10;
  }
  return clicks;
}
}  // namespace

// Every rate libmpg123 decodes plays at its own speed: two clicks 18 s apart
// stay 18 s apart, where mpg123 puts them, and N samples give N * 44100 / R
// frames. (SDL's converter played 12 to 48 kHz 378 ppm fast: 6.8 ms early
// after 18 s.)
TEST(Mp3Decoder, EveryRatePlaysAtItsOwnSpeed) {
  ScopedDemoDir dir;
  for (int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
    SCOPED_TRACE(rate);
    const int64_t first = rate / 2, second = first + 18 * static_cast<int64_t>(rate);
    ASSERT_TRUE(encodeClickMp3("clicks.mp3", rate, 20, {first, second}));
    std::vector<int16_t> reference;
    int channels = 0;
    ASSERT_TRUE(decodeWithMpg123("clicks.mp3", reference, channels));
    std::vector<int64_t> referenceClicks = clickFrames(reference, channels, rate, 16384.0);
    ASSERT_EQ(referenceClicks.size(), 2u);

    std::string problem;
    std::unique_ptr<Mp3Decoder> decoder = Mp3Decoder::open("clicks.mp3", kOutputRate, problem);
    ASSERT_TRUE(decoder) << problem;
    std::vector<float> stereo = decodeWhole(*decoder);
    const double perSample = static_cast<double>(kOutputRate) / rate;
    EXPECT_NEAR(static_cast<double>(stereo.size() / 2), 20.0 * kOutputRate, 1.0) << "20 s of samples, resampled";
    std::vector<int64_t> clicks = clickFrames(stereo, 2, kOutputRate, 0.5);
    ASSERT_EQ(clicks.size(), 2u);
    // The resampler answers about four of the file's samples late; the rate
    // error was hundreds of samples.
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR(static_cast<double>(clicks[i]), referenceClicks[i] * perSample, 4.5 * perSample + 1.0) << "click " << i;
    EXPECT_NEAR(static_cast<double>(clicks[1] - clicks[0]), 18.0 * kOutputRate, 3.0);
  }
}

// A seek lands on the sample at any rate: from 10 s on, the second click is
// where it is in the whole decode, 10 s earlier.
TEST(Mp3Decoder, SeeksKeepTheRate) {
  ScopedDemoDir dir;
  for (int rate : {48000, 22050}) {
    SCOPED_TRACE(rate);
    ASSERT_TRUE(encodeClickMp3("clicks.mp3", rate, 20, {rate / 2, 19 * static_cast<int64_t>(rate)}));
    std::string problem;
    std::unique_ptr<Mp3Decoder> decoder = Mp3Decoder::open("clicks.mp3", kOutputRate, problem);
    ASSERT_TRUE(decoder) << problem;
    std::vector<int64_t> whole = clickFrames(decodeWhole(*decoder), 2, kOutputRate, 0.5);
    ASSERT_EQ(whole.size(), 2u);
    ASSERT_EQ(decoder->seekToMs(10000), std::optional<int64_t>(10 * kOutputRate));
    std::vector<float> rest = decodeWhole(*decoder);
    EXPECT_NEAR(static_cast<double>(rest.size() / 2), 10.0 * kOutputRate, 1.0);
    std::vector<int64_t> clicks = clickFrames(rest, 2, kOutputRate, 0.5);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_NEAR(static_cast<double>(clicks[0]), static_cast<double>(whole[1] - 10 * kOutputRate), 2.0);
  }
}

// The first sample is mpg123's: with lame's LAME tag (its delay and padding
// taken off), with no Xing frame at all (-t), and with a Xing frame whose LAME
// tag has been blanked (libmpg123 then takes off its own decoder delay only).
TEST(Mp3Decoder, StartsWhereMpg123Starts) {
  ScopedDemoDir dir;
  for (const char* variant : {"lame tag", "no xing frame", "xing frame without lame tag"}) {
    SCOPED_TRACE(variant);
    std::string variantName = variant;
    ASSERT_TRUE(encodeClickMp3("start.mp3", kOutputRate, 3, {kOutputRate}, variantName == "no xing frame" ? "-t" : ""));
    if (variantName == "xing frame without lame tag") {
      std::string bytes = readFile("start.mp3");
      size_t lame = bytes.find("LAME");
      ASSERT_NE(lame, std::string::npos);
      ASSERT_LT(lame, 200u) << "the tag is in the first frame";
      bytes.replace(lame, 36, 36, '\0');
      writeFile("start.mp3", bytes);
    }
    std::vector<int16_t> reference;
    int channels = 0;
    ASSERT_TRUE(decodeWithMpg123("start.mp3", reference, channels));
    std::string problem;
    std::unique_ptr<Mp3Decoder> decoder = Mp3Decoder::open("start.mp3", kOutputRate, problem);
    ASSERT_TRUE(decoder) << problem;
    std::vector<float> stereo = decodeWhole(*decoder);
    EXPECT_EQ(stereo.size() / 2, reference.size() / channels) << "as long as mpg123's";
    EXPECT_EQ(clickFrames(stereo, 2, kOutputRate, 0.5), clickFrames(reference, channels, kOutputRate, 16384.0));
  }
}

// Files with no MPEG audio where their audio starts are refused with the
// reason; MPEG audio after ID3v2 tags and zero padding or junk, or in a WAV
// file, is taken.
TEST(Mp3Decoder, RefusesWhatHoldsNoMpegAudioAndSaysWhy) {
  ScopedDemoDir dir;
  ASSERT_TRUE(encodeTestMp3("tone.mp3", 44100, 2, 1));
  const std::string tone = readFile("tone.mp3");
  ASSERT_TRUE(writeWavWithSox(dir.path() + "/sox.mp3"));
  ASSERT_TRUE(writeWavWithPython(dir.path() + "/python.mp3"));
  // An ID3v2.4 tag of 20 bytes (syncsafe size), then 300 zero bytes.
  writeFile("tagged.mp3", std::string("ID3\x04\x00\x00\x00\x00\x00\x14", 10) + std::string(20, 'T') +
                              std::string(300, '\0') + tone);
  // The same stream inside a WAV file that says its data is MPEG layer 3 (format 0x55).
  std::string fmt = std::string("fmt \x10\x00\x00\x00\x55\x00\x02\x00\x44\xac\x00\x00\x00\x3e\x00\x00\x01\x00\x00\x00", 24);
  uint32_t dataSize = static_cast<uint32_t>(tone.size());
  std::string data = "data" + std::string({static_cast<char>(dataSize & 0xFF), static_cast<char>(dataSize >> 8 & 0xFF),
                                            static_cast<char>(dataSize >> 16 & 0xFF), static_cast<char>(dataSize >> 24)});
  writeFile("riff.mp3", std::string("RIFF\0\0\0\0WAVE", 12) + fmt + data + tone);
  writeFile("junk.mp3", "junk before the frames" + tone);
  writeFile("text.mp3", "only words, no music\n");
  struct Case {
    const char* name;
    const char* problem;  // "" when it plays
  } cases[] = {
      {"tone.mp3", ""},
      {"tagged.mp3", ""},
      {"riff.mp3", ""},
      {"sox.mp3", "a WAV file of other audio, not MPEG"},
      {"python.mp3", "a WAV file of other audio, not MPEG"},
      {"junk.mp3", ""},  // text junk, skipped as libmpg123 does
      {"text.mp3", "no MPEG audio frame where its audio starts"},
      {"missing.mp3", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    std::unique_ptr<Mp3Decoder> decoder = Mp3Decoder::open(c.name, kOutputRate, problem);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(decoder != nullptr, std::string(c.problem).empty());
    if (decoder) {
      EXPECT_NEAR(static_cast<double>(decodeWhole(*decoder).size() / 2), kOutputRate, 1.0) << "1 s of it";
    }
  }
}

// Junk between a file's ID3v2 tag and its first frame is skipped as mpg123
// skips it: the same samples after a few hundred or a few thousand bytes of
// it, and the file refused, by mpg123 as here, when the frames start 64 KB
// or more after the tag (zero padding counts towards those 64 KB).
TEST(Mp3Decoder, SkipsJunkAfterTheTagsAsMpg123Does) {
  ScopedDemoDir dir;
  ASSERT_TRUE(encodeClickMp3("clean.mp3", kOutputRate, 2, {kOutputRate / 2}, "--id3v2-only --tt Clicks"));
  const std::string clean = readFile("clean.mp3");
  ASSERT_EQ(clean.compare(0, 3, "ID3"), 0);
  size_t tagEnd = 10;
  for (int i = 6; i < 10; ++i) tagEnd += static_cast<size_t>(static_cast<uint8_t>(clean[static_cast<size_t>(i)])) << (7 * (9 - i));
  struct Case {
    size_t junkBytes;
    bool zeros;  // zero padding in place of junk: the same limit
    bool plays;
  } cases[] = {{300, false, true}, {2000, false, true}, {70000, false, false}, {65535, true, true}, {65536, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.junkBytes << (c.zeros ? " zero bytes" : " bytes of junk"));
    std::string junk(c.junkBytes, '\0');
    uint32_t state = 12345;
    for (char& byte : junk) {
      state = state * 1664525u + 1013904223u;
      if (!c.zeros) byte = static_cast<char>(1 + (state >> 16) % 255);  // never zero: not padding
    }
    writeFile("junk.mp3", clean.substr(0, tagEnd) + junk + clean.substr(tagEnd));
    std::vector<int16_t> reference;
    int channels = 0;
    ASSERT_EQ(decodeWithMpg123("junk.mp3", reference, channels), c.plays) << "mpg123 agrees";
    std::string problem;
    std::unique_ptr<Mp3Decoder> decoder = Mp3Decoder::open("junk.mp3", kOutputRate, problem);
    ASSERT_EQ(decoder != nullptr, c.plays) << problem;
    if (!decoder) {
      EXPECT_EQ(problem, "no MPEG audio frame where its audio starts");
      continue;
    }
    ASSERT_EQ(channels, 1);
    std::vector<float> stereo = decodeWhole(*decoder);
    ASSERT_EQ(stereo.size() / 2, reference.size()) << "as long as mpg123's";
    size_t differing = 0;
    for (size_t i = 0; i < reference.size(); ++i)
      differing += std::abs(stereo[2 * i] * 32768.0f - static_cast<float>(reference[i])) > 1.0f;
    EXPECT_EQ(differing, 0u) << "mpg123's samples, to its 16-bit rounding";
    EXPECT_EQ(clickFrames(stereo, 2, kOutputRate, 0.5).size(), 1u);
  }
}
