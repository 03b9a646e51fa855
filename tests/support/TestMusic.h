#pragma once
// Music made by the tests themselves: small modules written byte by byte in
// each tracker format, and MP3 files encoded at test time with Debian's lame.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ModuleFormat { Mod, S3m, Xm, It };

struct TestModuleFormat {
  ModuleFormat format;
  const char* extension;  // "mod", "s3m", "xm", "it"
};
extern const TestModuleFormat kTestModuleFormats[4];

// A four-channel song of `orders` song positions, each its own pattern that
// plays `rows` rows (1 to 64; a pattern break ends shorter ones) at speed 6
// and 125 BPM, so 0.12 s a row. Row 0 of every pattern strikes a chord of
// looped square waves (about 260, 330, 390 and 520 Hz at 8363 Hz sample
// rate) that sounds until the song ends after its last order.
std::string makeTestModule(ModuleFormat format, int orders, int rows);
inline double testModuleSeconds(int orders, int rows) { return orders * rows * 0.12; }
// The IT song of makeTestModule played through an instrument that varies each
// note's volume (by up to 100 %) and panning (fully) at random, its sample's
// auto-vibrato on the random waveform: libopenmpt seeds its own generator, so
// every run mixes it differently.
std::string makeRandomVariationIt(int orders, int rows);

// The amplitude of the test tone during second `second` of the file.
inline float testToneAmplitude(int second) { return 0.1f * static_cast<float>(1 + second % 8); }
// Encodes `seconds` of a 440 Hz sine at `sampleRate` Hz, mono or stereo,
// whose amplitude steps each second (testToneAmplitude), into `mp3Path`.
// False when lame is missing or fails.
bool encodeTestMp3(const std::string& mp3Path, int sampleRate, int channels, int seconds);

// Encodes `seconds` of 16-bit mono silence at `sampleRate` Hz with a click (a
// few full-scale samples) at each of `clickSamples`, given to lame as raw
// samples (-r) and kept at that rate (gapless: its LAME tag says where the
// samples begin and end); `lameOptions` go to lame as well ("-t": no Xing/LAME
// frame). False when lame is missing or fails.
bool encodeClickMp3(const std::string& mp3Path, int sampleRate, int seconds, const std::vector<int64_t>& clickSamples,
                    const std::string& lameOptions = "");
// The samples (interleaved) and channel count that mpg123, the reference
// decoder, writes for the file with -w; false when it fails.
bool decodeWithMpg123(const std::string& mp3Path, std::vector<int16_t>& samples, int& channels);

// Half a second of PCM audio in a WAV file, written by sox (quiet white noise
// at 22050 Hz, repeatable) or by python3's wave module (a quiet chirp at
// 44100 Hz): files libmpg123 finds chance MPEG headers in. False when the
// program is missing or fails.
bool writeWavWithSox(const std::string& path);
bool writeWavWithPython(const std::string& path);

// A 16-bit stereo 44100 Hz WAV file as the player captures it.
struct TestWav {
  bool wellFormed = false;       // every header field as expected and the sizes right
  std::vector<int16_t> samples;  // interleaved stereo
};
TestWav readTestWav(const std::string& path);
// The largest magnitude of the samples of frames [fromFrame, toFrame).
int peakOf(const TestWav& wav, size_t fromFrame, size_t toFrame);
