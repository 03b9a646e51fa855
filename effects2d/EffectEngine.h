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
#include <new>
#include <string>

#include "core/Error.h"
#include "core/SymbolParameter.h"

// Fetches the layer `screen` names (the fetch's own errors and size check),
// builds the engine with `make(layer)` and narrows `screen` to the layer's
// size. `make` returns the owning pointer (it may also read other parameters
// at time 0). An engine that cannot be allocated throws `error` "out of
// memory for the engine of a <W> * <H> layer"; the creation then stores no
// effect.
template <class L, class Make>
auto buildEngineForScreen(LayerParameter<L>& screen, Make&& make) {
  L& layer = screen.get();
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
