#pragma once
// The single on-screen console: 25 lines of text written through output
// streams and drawn with a BitmapFont over the glyph sheet "police.pcx".
// Start-up makes it (TextConsole::instance) whether or not the frame counter
// is shown; the frame loop clears it, writes the counter line and draws it.
//
// Lines: each holds at most 79 characters and always keeps its end mark, so a
// writer that goes on past the 79th character is cut there (its stream goes
// bad until the next clear); a line reads up to its first NUL character.
// Writing allocates nothing.
#include <array>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "layers/drawing/BitmapFont.h"

class Layer32bpp;
class Window;

class TextConsole {
 public:
  static constexpr int kLines = 25;
  static constexpr int kLineBytes = 80;

  // The console of the run, made at the first call: loads the glyph sheet
  // (loadGlyphSheet; its errors end the run). Never destroyed.
  static TextConsole& instance();
  // Deletes the console of the run, if any; for tests.
  static void resetForTests();

  // A console over `glyphSheet`, which it owns: 36 glyphs, render 32, scale
  // 1.0, spacing 8.0, lines 0.2 apart from (-0.8, -0.8), every line empty.
  explicit TextConsole(std::unique_ptr<Layer32bpp> glyphSheet);
  ~TextConsole();
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  // currentLine = 0; every line emptied and its stream back at its start.
  void clear();
  // The stream that writes into line i (0 .. 24); the writer ends the line with '\0'.
  std::ostream& lineStream(int i) { return lines_[static_cast<size_t>(i)]; }
  // Line i up to its end mark.
  std::string_view line(int i) const { return lines_[static_cast<size_t>(i)].text(); }
  // Draws line i centred on (originX, i * lineStep + originY), for every line.
  void draw(Layer32bpp& target, const Window& window);

  int currentLine = 0;
  BitmapFont font;
  float lineStep = 0.2f;
  float originX = -0.8f;
  float originY = -0.8f;

 private:
  // One line's characters and the stream that writes them.
  class LineBuffer final : public std::streambuf {
   public:
    LineBuffer() { rewind(); }
    void rewind();
    std::string_view text() const;

   private:
    char chars_[kLineBytes];
  };
  class LineStream final : public std::ostream {
   public:
    LineStream() : std::ostream(nullptr) { rdbuf(&buffer_); }
    void rewind() {
      buffer_.rewind();
      std::ostream::clear();
    }
    std::string_view text() const { return buffer_.text(); }

   private:
    LineBuffer buffer_;
  };

  std::unique_ptr<Layer32bpp> glyphSheet_;
  std::array<LineStream, kLines> lines_;
};

// Loads "police.pcx" into a new layer (from the archive in archive mode).
std::unique_ptr<Layer32bpp> loadGlyphSheet();
