#include "layers/surfaces/Palette.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "core/FloatConversion.h"

namespace {
struct ArrayWindow {
  int64_t offset;  // the array index of entry i is offset + i
  size_t size;
};

// The i in [begin, end) of 0 .. count - 1 for which every offset + i lies in
// its array: the one bounds check of each operation, done before its loop.
struct IndexRange {
  int64_t begin;
  int64_t end;
};
IndexRange insideAll(int count, std::initializer_list<ArrayWindow> arrays) {
  IndexRange range{0, count};
  for (const ArrayWindow& a : arrays) {
    range.begin = std::max(range.begin, -a.offset);
    range.end = std::min(range.end, static_cast<int64_t>(a.size) - a.offset);
  }
  return range;
}

// from + (to - from) * factor in single precision, truncated, low byte kept.
uint32_t towardChannel(uint8_t from, uint8_t to, float factor) {
  const float moved = static_cast<float>(to - from) * factor;
  return static_cast<uint32_t>(truncToInt(moved + static_cast<float>(from))) & 0xFF;
}

Color32 towardColor(Color32 from, Color32 to, float factor) {
  Color32 out;
  out.set(towardChannel(from.red(), to.red(), factor) << 16 | towardChannel(from.green(), to.green(), factor) << 8 |
          towardChannel(from.blue(), to.blue(), factor));
  return out;
}
}  // namespace

void Palette::copy(std::span<Color32> table, int first, int count, std::span<const Color32> source, int sourceFirst) {
  const IndexRange r = insideAll(count, {{first, table.size()}, {sourceFirst, source.size()}});
  for (int64_t i = r.begin; i < r.end; ++i) table[first + i] = source[sourceFirst + i];
}

void Palette::fadeToColor(std::span<Color32> table, std::span<const Color32> source, int first, int count,
                          Color32 colour, float factor) {
  const IndexRange r = insideAll(count, {{first, table.size()}, {first, source.size()}});
  for (int64_t i = r.begin; i < r.end; ++i) table[first + i] = towardColor(source[first + i], colour, factor);
}

void Palette::blend(std::span<Color32> table, std::span<const Color32> a, std::span<const Color32> b, int first,
                    int firstA, int firstB, int count, float weight) {
  const IndexRange r = insideAll(count, {{first, table.size()}, {firstA, a.size()}, {firstB, b.size()}});
  for (int64_t i = r.begin; i < r.end; ++i) table[first + i] = towardColor(a[firstA + i], b[firstB + i], weight);
}

void Palette::gradient(std::span<Color32> table, int first, int count, Color32 colourA, Color32 colourB) {
  if (count <= 0) return;
  const float n = static_cast<float>(count);
  float red = colourA.red(), green = colourA.green(), blue = colourA.blue();
  const float redStep = static_cast<float>(colourB.red() - colourA.red()) / n;
  const float greenStep = static_cast<float>(colourB.green() - colourA.green()) / n;
  const float blueStep = static_cast<float>(colourB.blue() - colourA.blue()) / n;
  const IndexRange r = insideAll(count, {{first, table.size()}});
  // Entries before the table still advance the values, so the part inside
  // shows the same colours as a whole ramp would.
  for (int64_t i = 0; i < r.end; ++i) {
    if (i >= r.begin) {
      Color32& entry = table[first + i];
      entry.set((entry.packed() & 0xFF000000u) | (static_cast<uint32_t>(truncToInt(red)) & 0xFF) << 16 |
                (static_cast<uint32_t>(truncToInt(green)) & 0xFF) << 8 |
                (static_cast<uint32_t>(truncToInt(blue)) & 0xFF));
    }
    red += redStep;
    green += greenStep;
    blue += blueStep;
  }
}

void Palette::setAlpha(int value) {
  const uint32_t alpha = static_cast<uint32_t>(value & 0xFF) << 24;
  for (Color32& entry : entries) entry.set((entry.packed() & 0x00FFFFFFu) | alpha);
}

void Palette::setAlphaIndex() {
  for (uint32_t i = 0; i < kEntryCount; ++i) entries[i].set((entries[i].packed() & 0x00FFFFFFu) | i << 24);
}
