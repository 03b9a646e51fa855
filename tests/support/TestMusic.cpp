/*
 * Makes music for tests and reads audio back: module files are assembled byte by byte, while MP3
 * and WAV files come from command-line tools run through the shell. The four module writers tell
 * the same song, a looped square wave striking a four-note chord on row 0 of each pattern, with
 * one pattern per order. Sizes and offsets not yet known are written as zeros and patched once the
 * data's place is settled. The tool-driven functions return false when their command fails, which
 * includes a tool that is not installed.
 */
#include "support/TestMusic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "platform/WavWriter.h"

const TestModuleFormat kTestModuleFormats[4] = {
    {ModuleFormat::Mod, "mod"}, {ModuleFormat::S3m, "s3m"}, {ModuleFormat::Xm, "xm"}, {ModuleFormat::It, "it"}};

namespace {
constexpr int kChannels = 4;
// Each pattern is stored with all 64 rows; a shorter one is ended early by a break effect, not by
// storing fewer rows.
constexpr int kPatternRows = 64;
// Even, because the MOD header gives lengths in two-byte words and the wave splits into two equal
// halves.
constexpr int kSampleLength = 32;
constexpr int kChord[kChannels] = {0, 4, 7, 12};  // semitones above the base note

// A builder over a string that can also patch bytes already written. The unnamed namespace keeps
// it apart from the Bytes of ImageFiles.h, so both can be linked into one program.
class Bytes {
 public:
  // The mask lets signed values through as two's complement: -100 is stored as 0x9C.
  void u8(int v) { data.push_back(static_cast<char>(v & 0xFF)); }
  void u16(int v) { u8(v), u8(v >> 8); }
  // High byte first, as the MOD header stores its words.
  void u16be(int v) { u8(v >> 8), u8(v); }
  void u32(uint32_t v) { u16(static_cast<int>(v & 0xFFFF)), u16(static_cast<int>(v >> 16)); }
  void text(const char* s, size_t width) {
    // Short text is padded with zeros to `width`; text that fills the width gets no terminator, as
    // with "M.K." in 4 bytes.
    for (size_t i = 0; i < width; ++i) u8(*s ? *s++ : 0);
  }
  void zeros(size_t n) { data.append(n, '\0'); }
  // At size 20 with n = 16 this adds 12 bytes; the outer remainder makes it add 0, not 16, when
  // already aligned.
  void alignTo(size_t n) { zeros((n - data.size() % n) % n); }
  // Overwrites in place, so both bytes must have been written before.
  void put16(size_t at, int v) { data[at] = static_cast<char>(v & 0xFF), data[at + 1] = static_cast<char>((v >> 8) & 0xFF); }
  void put32(size_t at, uint32_t v) { put16(at, static_cast<int>(v & 0xFFFF)), put16(at + 2, static_cast<int>(v >> 16)); }
  size_t size() const { return data.size(); }
  std::string data;
};

// One period of a square wave, signed 8-bit.
int squareSample(int i) { return i < kSampleLength / 2 ? 100 : -100; }

// Whether the cell (row, channel) strikes a note, and whether it breaks the pattern.
bool strikes(int row) { return row == 0; }
// With rows = 16 the break sits in row 15, last channel; with rows = 64 there is none, as the
// pattern ends by itself.
bool breaks(int row, int channel, int rows) { return rows < kPatternRows && row == rows - 1 && channel == kChannels - 1; }

std::string makeMod(int orders, int rows) {
  const int periods[kChannels] = {428, 339, 285, 214};  // C-2 E-2 G-2 C-3
  Bytes b;
  b.text("test song", 20);
  // Length and loop length are in words, so 32 bytes are written as 16.
  b.text("square", 22), b.u16be(kSampleLength / 2), b.u8(0), b.u8(64), b.u16be(0), b.u16be(kSampleLength / 2);
  // The other 30 sample slots stay empty but must be present, 30 bytes each, for the order table
  // to lie at its fixed place.
  for (int s = 1; s < 31; ++s) b.zeros(28), b.u16be(1);
  b.u8(orders), b.u8(127);
  // The table has a fixed 128 entries, so `orders` must not exceed 128.
  for (int i = 0; i < 128; ++i) b.u8(i < orders ? i : 0);
  b.text("M.K.", 4);
  for (int p = 0; p < orders; ++p)
    for (int row = 0; row < kPatternRows; ++row)
      for (int ch = 0; ch < kChannels; ++ch) {
        int sample = strikes(row) ? 1 : 0, period = strikes(row) ? periods[ch] : 0;
        int effect = breaks(row, ch, rows) ? 0xD : 0;
        // The 12-bit period is split over two bytes and the sample number over two nibbles: sample
        // 1 at period 428 (0x1AC) gives 01 AC 10 00.
        b.u8((sample & 0xF0) | (period >> 8)), b.u8(period), b.u8(((sample & 0x0F) << 4) | effect), b.u8(0);
      }
  for (int i = 0; i < kSampleLength; ++i) b.u8(squareSample(i));
  return b.data;
}

std::string makeS3m(int orders, int rows) {
  Bytes b;
  // One order gives 2 entries, two give 4 and three give 4, so at least one end marker (255)
  // always fits.
  int orderCount = (orders + 2) & ~1;  // with the end marker, rounded up to even
  b.text("test song", 28), b.u8(0x1A), b.u8(16), b.zeros(2);
  b.u16(orderCount), b.u16(1), b.u16(orders), b.u16(0), b.u16(0x1320), b.u16(2);
  b.text("SCRM", 4);
  b.u8(64), b.u8(6), b.u8(125), b.u8(0xB0), b.u8(0), b.u8(0), b.zeros(8), b.u16(0);
  const int channelSettings[kChannels] = {0, 8, 9, 1};  // L1 R1 R2 L2
  for (int ch = 0; ch < 32; ++ch) b.u8(ch < kChannels ? channelSettings[ch] : 255);
  for (int i = 0; i < orderCount; ++i) b.u8(i < orders ? i : 255);
  size_t instrumentPointer = b.size();
  b.u16(0);
  size_t patternPointers = b.size();
  b.zeros(2 * static_cast<size_t>(orders));

  b.alignTo(16);
  // Pointers count units of 16 bytes, so each block must be aligned before its pointer is taken.
  b.put16(instrumentPointer, static_cast<int>(b.size() / 16));
  size_t instrument = b.size();
  b.u8(1), b.text("square", 12), b.zeros(3), b.u32(kSampleLength), b.u32(0), b.u32(kSampleLength);
  b.u8(64), b.u8(0), b.u8(0), b.u8(1), b.u32(8363), b.zeros(12), b.text("square", 28), b.text("SCRS", 4);

  for (int p = 0; p < orders; ++p) {
    b.alignTo(16);
    b.put16(patternPointers + 2 * p, static_cast<int>(b.size() / 16));
    size_t start = b.size();
    b.u16(0);
    for (int row = 0; row < kPatternRows; ++row) {
      for (int ch = 0; ch < kChannels; ++ch) {
        if (strikes(row)) {
          int above = kChord[ch];  // C-4 and up: octave in the high nibble, note in the low
          // 7 semitones up gives 0x47, and 12 gives 0x50, the next octave. The 0x20 flag announces
          // note and instrument, and also keeps channel 0's byte from reading as the end of the
          // row.
          b.u8(ch | 0x20), b.u8(((4 + above / 12) << 4) | above % 12), b.u8(1);
        }
        if (breaks(row, ch, rows)) b.u8(ch | 0x80), b.u8(3), b.u8(0);  // C00
      }
      // A zero ends the row, so a row with no events takes this one byte.
      b.u8(0);
    }
    // The length includes its own two bytes.
    b.put16(start, static_cast<int>(b.size() - start));
  }
  b.alignTo(16);
  size_t samplePointer = b.size() / 16;
  // The sample's pointer has 24 bits, stored with the top byte first and the low 16 bits after it
  // in little-endian order.
  b.data[instrument + 13] = static_cast<char>(samplePointer >> 16);
  b.put16(instrument + 14, static_cast<int>(samplePointer & 0xFFFF));
  for (int i = 0; i < kSampleLength; ++i) b.u8(squareSample(i) + 128);  // unsigned samples
  return b.data;
}

std::string makeXm(int orders, int rows) {
  Bytes b;
  b.text("Extended Module: ", 17), b.text("test song", 20), b.u8(0x1A), b.text("demoplayer tests", 20);
  // The header size counts from its own field: 4 bytes, eight 16-bit fields and the 256-byte order
  // table make 276.
  b.u16(0x0104), b.u32(276);
  b.u16(orders), b.u16(0), b.u16(kChannels), b.u16(orders), b.u16(1), b.u16(1), b.u16(6), b.u16(125);
  for (int i = 0; i < 256; ++i) b.u8(i < orders ? i : 0);
  for (int p = 0; p < orders; ++p) {
    // Cells are stored unpacked, five bytes each, so the data size is 64 * 4 * 5 = 1280. This
    // works because no note byte, at most 61, has the high bit that marks a packed cell.
    b.u32(9), b.u8(0), b.u16(kPatternRows), b.u16(kPatternRows * kChannels * 5);
    for (int row = 0; row < kPatternRows; ++row)
      for (int ch = 0; ch < kChannels; ++ch) {
        bool strike = strikes(row), stop = breaks(row, ch, rows);
        b.u8(strike ? 49 + kChord[ch] : 0), b.u8(strike ? 1 : 0), b.u8(0), b.u8(stop ? 0x0D : 0), b.u8(0);
      }
  }
  size_t instrument = b.size();
  b.u32(263), b.text("square", 22), b.u8(0), b.u16(1), b.u32(40);
  b.zeros(96 + 48 + 48 + 8 + 2 + 4), b.u16(0);
  // Pads the instrument header to the 263 bytes it declares: 241 are written by now, so 22 follow.
  b.zeros(263 - (b.size() - instrument));
  b.u32(kSampleLength), b.u32(0), b.u32(kSampleLength), b.u8(64), b.u8(0), b.u8(1), b.u8(128), b.u8(0), b.u8(0);
  b.text("square", 22);
  // Samples are stored as differences from the one before. The wave gives 100, then zeros, then
  // -200 at index 16, kept as 0x38; a reader adding modulo 256 gets 100 + 56 = 156, which is -100
  // as a signed byte.
  for (int i = 0, previous = 0; i < kSampleLength; previous = squareSample(i++)) b.u8(squareSample(i) - previous);
  return b.data;
}

// With `randomVariation` the song plays through an instrument that varies
// each note's volume and panning at random, and the sample's auto-vibrato
// takes the random waveform.
std::string makeIt(int orders, int rows, bool randomVariation = false) {
  Bytes b;
  int orderCount = orders + 1;  // with the end marker
  int instruments = randomVariation ? 1 : 0;
  int flags = randomVariation ? 0x0D : 0x09;  // stereo, linear slides, and instruments
  b.text("IMPM", 4), b.text("test song", 26), b.u16(0x0410);
  b.u16(orderCount), b.u16(instruments), b.u16(1), b.u16(orders), b.u16(0x0214), b.u16(0x0214), b.u16(flags), b.u16(0);
  b.u8(128), b.u8(48), b.u8(6), b.u8(125), b.u8(128), b.u8(0), b.u16(0), b.u32(0), b.u32(0);
  const int pans[kChannels] = {0, 64, 64, 0};
  for (int ch = 0; ch < 64; ++ch) b.u8(ch < kChannels ? pans[ch] : 32 | 128);
  for (int ch = 0; ch < 64; ++ch) b.u8(64);
  for (int i = 0; i < orderCount; ++i) b.u8(i < orders ? i : 255);
  size_t instrumentOffset = b.size();
  // The three offset tables follow the orders in this sequence: instruments, samples, patterns.
  // Without instruments the first takes no bytes.
  b.zeros(4 * static_cast<size_t>(instruments));
  size_t sampleOffset = b.size();
  b.u32(0);
  size_t patternOffsets = b.size();
  b.zeros(4 * static_cast<size_t>(orders));

  if (randomVariation) {
    b.put32(instrumentOffset, static_cast<uint32_t>(b.size()));
    b.text("IMPI", 4), b.text("square", 12), b.u8(0), b.u8(0), b.u8(0), b.u8(0), b.u16(0), b.u8(0), b.u8(60);
    b.u8(128), b.u8(32 | 128);  // global volume; no default panning
    b.u8(100), b.u8(64);        // random volume variation (%), random panning variation
    b.u16(0x0214), b.u8(1), b.u8(0), b.text("random square", 26), b.u8(0), b.u8(0), b.u8(0), b.u8(0xFF), b.u16(0xFFFF);
    // Each note maps to itself and to sample 1.
    for (int note = 0; note < 120; ++note) b.u8(note), b.u8(1);
    b.zeros(3 * 82 + 4);  // no envelopes: 554 bytes in all
  }
  b.put32(sampleOffset, static_cast<uint32_t>(b.size()));
  size_t sample = b.size();
  b.text("IMPS", 4), b.text("square", 12), b.u8(0), b.u8(64), b.u8(0x11), b.u8(64), b.text("square", 26);
  b.u8(1), b.u8(0), b.u32(kSampleLength), b.u32(0), b.u32(kSampleLength), b.u32(8363), b.u32(0), b.u32(0);
  // Holds the place of the sample data's offset, at 0x48 in this header; it is patched once the
  // patterns are written.
  b.u32(0);
  // Auto-vibrato speed, depth, rate and waveform (3: random).
  if (randomVariation) b.u8(32), b.u8(48), b.u8(64), b.u8(3);
  else b.u32(0);
  for (int p = 0; p < orders; ++p) {
    b.put32(patternOffsets + 4 * p, static_cast<uint32_t>(b.size()));
    size_t start = b.size();
    b.u16(0), b.u16(kPatternRows), b.zeros(4);
    for (int row = 0; row < kPatternRows; ++row) {
      for (int ch = 0; ch < kChannels; ++ch) {
        // Channels count from 1 so that a zero byte can end the row. The 0x80 bit says a mask byte
        // follows: 0x03 for note and instrument, 0x08 for an effect.
        if (strikes(row)) b.u8((ch + 1) | 0x80), b.u8(0x03), b.u8(60 + kChord[ch]), b.u8(1);
        if (breaks(row, ch, rows)) b.u8((ch + 1) | 0x80), b.u8(0x08), b.u8(3), b.u8(0);  // C00
      }
      b.u8(0);
    }
    // Unlike the S3M length, this one leaves out the 8-byte pattern header.
    b.put16(start, static_cast<int>(b.size() - start - 8));
  }
  b.put32(sample + 0x48, static_cast<uint32_t>(b.size()));
  for (int i = 0; i < kSampleLength; ++i) b.u8(squareSample(i));
  return b.data;
}
}  // namespace

std::string makeRandomVariationIt(int orders, int rows) { return makeIt(orders, rows, true); }

std::string makeTestModule(ModuleFormat format, int orders, int rows) {
  switch (format) {
    case ModuleFormat::Mod: return makeMod(orders, rows);
    case ModuleFormat::S3m: return makeS3m(orders, rows);
    case ModuleFormat::Xm: return makeXm(orders, rows);
    case ModuleFormat::It: return makeIt(orders, rows);
  }
  // Reached only by a value outside the four cases, which yields an empty string.
  return {};
}

bool encodeTestMp3(const std::string& mp3Path, int sampleRate, int channels, int seconds) {
  std::string wavPath = mp3Path + ".wav";
  {
    WavWriter wav;
    if (!wav.open(wavPath, sampleRate)) return false;
    std::vector<float> second(2 * static_cast<size_t>(sampleRate));
    for (int s = 0; s < seconds; ++s) {
      for (int i = 0; i < sampleRate; ++i) {
        // Time runs on from the start of the file, so the sine's phase does not restart each
        // second; only the amplitude steps.
        double t = s + static_cast<double>(i) / sampleRate;
        second[2 * i] = second[2 * i + 1] =
            static_cast<float>(testToneAmplitude(s) * std::sin(2.0 * std::numbers::pi * 440.0 * t));
      }
      if (!wav.append(second.data(), sampleRate)) return false;
    }
    if (!wav.close()) return false;
  }
  // -a: the stereo file's two equal channels become one for a mono encoding.
  std::string command = std::string("lame --quiet -b 128 ") + (channels == 1 ? "-m m -a '" : "-m j '") + wavPath +
                        "' '" + mp3Path + "' </dev/null";
  int status = std::system(command.c_str());
  std::remove(wavPath.c_str());
  return status == 0;
}

bool encodeClickMp3(const std::string& mp3Path, int sampleRate, int seconds, const std::vector<int64_t>& clickSamples,
                    const std::string& lameOptions) {
  std::vector<int16_t> samples(static_cast<size_t>(sampleRate) * static_cast<size_t>(seconds), 0);
  for (int64_t at : clickSamples)
    for (int64_t i = 0; i < 4 && at + i < static_cast<int64_t>(samples.size()); ++i)
      samples[static_cast<size_t>(at + i)] = i < 2 ? 30000 : -30000;
  std::string rawPath = mp3Path + ".raw";
  {
    // The inner scope closes the stream, flushing its buffer before lame reads the file.
    std::ofstream raw(rawPath, std::ios::binary);
    for (int16_t sample : samples) raw.put(static_cast<char>(sample & 0xFF)).put(static_cast<char>((sample >> 8) & 0xFF));
    if (!raw) return false;
  }
  char kiloHertz[32];
  // lame takes kilohertz: 44100 becomes "44.1" and 48000 "48". Giving the same rate to --resample
  // keeps the output at the input's rate.
  std::snprintf(kiloHertz, sizeof kiloHertz, "%g", sampleRate / 1000.0);
  std::string command = std::string("lame --quiet -r -s ") + kiloHertz + " --resample " + kiloHertz +
                        " --bitwidth 16 --signed --little-endian -m m -b 64 " + lameOptions + " '" + rawPath + "' '" +
                        mp3Path + "' </dev/null 2>/dev/null";  // lame warns that it reads raw input its own way
  int status = std::system(command.c_str());
  std::remove(rawPath.c_str());
  return status == 0;
}

bool decodeWithMpg123(const std::string& mp3Path, std::vector<int16_t>& samples, int& channels) {
  std::string wavPath = mp3Path + ".mpg123.wav";
  std::string command = "mpg123 -q -w '" + wavPath + "' '" + mp3Path + "' </dev/null";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(wavPath, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(wavPath.c_str());
  // The chunks after the RIFF header: "fmt " gives the channels, "data" the samples.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = static_cast<uint8_t>(bytes[at + 4]) | static_cast<uint8_t>(bytes[at + 5]) << 8 |
                    static_cast<uint8_t>(bytes[at + 6]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 7])) << 24;
    // The channel count lies 2 bytes into the chunk's data. Without such a chunk `channels` keeps
    // the caller's value, so starting it at 0 makes the final check fail.
    if (bytes.compare(at, 4, "fmt ") == 0 && at + 12 <= bytes.size()) channels = static_cast<uint8_t>(bytes[at + 10]);
    if (bytes.compare(at, 4, "data") == 0) {
      // A declared size beyond the end of the file is cut to the bytes present.
      size = static_cast<uint32_t>(std::min<size_t>(size, bytes.size() - at - 8));
      samples.resize(size / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      return channels > 0;
    }
    // Chunks are padded to even length: a size of 5 advances by 14.
    at += 8 + size + (size & 1);
  }
  return false;
}

bool writeWavWithSox(const std::string& path) {
  // -R keeps the noise the same from run to run; half a second at 22050 Hz is 11025 samples.
  std::string command = "sox -R -n -r 22050 -b 16 -c 1 -t wav '" + path + "' synth 0.5 whitenoise vol 0.02 </dev/null";
  return std::system(command.c_str()) == 0;
}

bool writeWavWithPython(const std::string& path) {
  // The script uses single quotes inside because the shell's double quotes enclose it. The phase
  // grows with the square of the sample index, so the tone rises, over half a second at 5% of full
  // scale.
  std::string command =
      "python3 -c \"import math, struct, sys, wave\n"
      "w = wave.open(sys.argv[1], 'wb')\n"
      "w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)\n"
      "w.writeframes(b''.join(struct.pack('<h', int(32767 * 0.05 * math.sin(i * i * 0.00001))) for i in range(22050)))\n"
      "w.close()\" '" + path + "' </dev/null";
  return std::system(command.c_str()) == 0;
}

namespace {
uint32_t littleEndian(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  // Going from the last byte down, 44 AC gives 0xAC, then 0xAC44 = 44100. The unsigned cast stops
  // bytes above 0x7F from extending their sign.
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}
}  // namespace

TestWav readTestWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TestWav wav;
  if (bytes.size() < 44) return wav;
  const uint32_t rate = 44100, dataBytes = littleEndian(bytes, 40, 4);
  // Accepts only the plain 44-byte header for 16-bit stereo at 44100 Hz. One second has 176400
  // data bytes, so the RIFF size must be 176436 and the file 176444 bytes.
  wav.wellFormed = bytes.compare(0, 4, "RIFF") == 0 && littleEndian(bytes, 4, 4) == 36 + dataBytes &&
                   bytes.compare(8, 8, "WAVEfmt ") == 0 && littleEndian(bytes, 16, 4) == 16 &&
                   littleEndian(bytes, 20, 2) == 1 && littleEndian(bytes, 22, 2) == 2 &&
                   littleEndian(bytes, 24, 4) == rate && littleEndian(bytes, 28, 4) == rate * 4 &&
                   littleEndian(bytes, 32, 2) == 4 && littleEndian(bytes, 34, 2) == 16 &&
                   bytes.compare(36, 4, "data") == 0 && bytes.size() == 44 + dataBytes;
  // Counted from the file's size, not the header's, so samples are returned even when the header
  // check fails.
  wav.samples.resize((bytes.size() - 44) / 2);
  std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
  return wav;
}

int peakOf(const TestWav& wav, size_t fromFrame, size_t toFrame) {
  int peak = 0;
  // Frames are stereo pairs, hence the factor 2. `toFrame` is excluded and may lie past the end;
  // an empty range gives 0.
  for (size_t i = 2 * fromFrame; i < std::min(2 * toFrame, wav.samples.size()); ++i)
    peak = std::max(peak, std::abs(static_cast<int>(wav.samples[i])));
  return peak;
}
