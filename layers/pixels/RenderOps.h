#pragma once
// The render-operation tables. A "render" value of a drawing effect selects
// renderOpTable[render] for 0..35; 256 + k selects, in the operations that have
// one, a keyed variant (source word 0 leaves the destination, others go
// through operation k). Every other value names no operation: renderOpFor
// answers nullptr for it and every span of this library then draws nothing,
// so no value ever reads past a table.
//
// levelOpTable[j] is level 32 - j (0 copies, 32 keeps); alphaOpTable[a] is
// level (a + 7) >> 3 (0 keeps, 249..255 copy). The tables are constant.
#include <array>
#include <cstdint>

// Combines a source pixel with a destination pixel and returns the result;
// the caller stores it.
using RenderOp = uint32_t (*)(uint32_t source, uint32_t destination);

constexpr int kRenderOpCount = 36;
constexpr int kRenderCopy = 32;
constexpr int kKeyedRenderFlag = 0x100;

extern const std::array<RenderOp, kRenderOpCount> renderOpTable;
extern const std::array<RenderOp, 33> levelOpTable;
extern const std::array<RenderOp, 256> alphaOpTable;

inline bool isRenderOp(int render) { return static_cast<unsigned>(render) < static_cast<unsigned>(kRenderOpCount); }

// The operation for a render value 0..35, nullptr for any other value.
inline RenderOp renderOpFor(int render) { return isRenderOp(render) ? renderOpTable[render] : nullptr; }

// True for 256..291: the keyed variant of operation render & 0xFF.
inline bool isKeyedRenderOp(int render) { return render >= kKeyedRenderFlag && isRenderOp(render - kKeyedRenderFlag); }
