/*
 * Builds three constant tables of function pointers at compile time: one instantiation of the
 * formula template per operation number, then two tables that re-index those same pointers by
 * level or by alpha byte.
 */
#include "layers/pixels/RenderOps.h"

#include <utility>

#include "layers/pixels/RenderOpFormulas.h"

namespace {
template <int k>
uint32_t renderOpEntry(uint32_t source, uint32_t destination) {
  return renderOpFormula<k>(source, destination);
}

template <size_t... k>
constexpr std::array<RenderOp, sizeof...(k)> makeRenderOps(std::index_sequence<k...>) {
  return {&renderOpEntry<static_cast<int>(k)>...};
}

constexpr std::array<RenderOp, kRenderOpCount> kOps = makeRenderOps(std::make_index_sequence<kRenderOpCount>());

template <size_t... j>
constexpr std::array<RenderOp, 33> makeLevelOps(std::index_sequence<j...>) {
  return {kOps[32 - j]...};
}

template <size_t... a>
constexpr std::array<RenderOp, 256> makeAlphaOps(std::index_sequence<a...>) {
  // Rounds up: alpha 1 gives 8 >> 3 = 1, alpha 248 gives 31 and 249 gives 32.
  return {kOps[(a + 7) >> 3]...};
}
}  // namespace

constinit const std::array<RenderOp, kRenderOpCount> renderOpTable = kOps;
constinit const std::array<RenderOp, 33> levelOpTable = makeLevelOps(std::make_index_sequence<33>());
constinit const std::array<RenderOp, 256> alphaOpTable = makeAlphaOps(std::make_index_sequence<256>());
