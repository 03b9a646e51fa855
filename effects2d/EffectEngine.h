#pragma once
// The set-up of the 2D effects that own an engine: working storage whose
// size follows the layer they draw into (grids, per-line tables, brushes),
// built once, when the effect is created, and reused by every frame.
//
// An engine effect declares its parameters in its constructor and builds
// nothing there (the manual writer makes a bare instance, with no layer
// named "screen" anywhere); its `setUpAfterBlock` (called by createEffect once
// the creation block is read) calls buildEngineForScreen. From then on the
// `screen` parameter accepts only a layer of that exact size: a later
// `modify` naming a layer of another size fails at the next fetch with
// "wrong Layer dimensions when aquiring <symbol>", so no frame ever draws
// through an engine of the wrong size.
#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

#include "core/Error.h"
#include "core/SymbolParameter.h"

// The memory budget's charge for an engine of type E on a width x height
// layer, an upper bound of what the engines hold: the record itself, 8 bytes
// per pixel (the particle blur's offset pairs, the most), 16 per row and per
// column (line tables, padded lines, column sums), 4096 for fixed tables.
template <class E>
uint64_t engineBudgetBytes(int width, int height) {
  const uint64_t w = static_cast<uint64_t>(std::max(width, 0)), h = static_cast<uint64_t>(std::max(height, 0));
  return sizeof(E) + 8 * w * h + 16 * (w + h) + 4096;
}

// Fetches the layer `screen` names (the fetch's own errors and size check),
// counts the engine in the memory budget (held by `screen`: a charge past the
// budget throws the budget's error before anything is built), builds the
// engine with `make(layer)` and narrows `screen` to the layer's size. `make`
// returns the owning pointer (it may also read other parameters at time 0).
// An engine that cannot be allocated throws `error` "out of memory for the
// engine of a <W> * <H> layer"; the creation then stores no effect.
template <class L, class Make>
auto buildEngineForScreen(LayerParameter<L>& screen, Make&& make) {
  L& layer = screen.get();
  using Engine = typename std::invoke_result_t<Make&, L&>::element_type;
  screen.engineBytes = BudgetedBytes();  // a rebuilt engine replaces the old one's share
  screen.engineBytes = BudgetedBytes(engineBudgetBytes<Engine>(layer.width, layer.height));
  try {
    auto engine = make(layer);
    if (!engine) throw std::bad_alloc();
    screen.setSize(layer.width, layer.height);
    return engine;
  } catch (const std::bad_alloc&) {
    throw error("out of memory for the engine of a " + std::to_string(layer.width) + " * " +
                std::to_string(layer.height) + " layer");
  }
}
