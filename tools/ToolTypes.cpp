/*
 * Lists the tool effects in one constant table, pairing each class with its script name.
 */
#include "tools/ToolTypes.h"

#include "core/EffectAllocator.h"
#include "tools/Ase2script.h"
#include "tools/DumpMsh.h"
#include "tools/DumpRle.h"
#include "tools/OptimizeMesh.h"

namespace {
constexpr ResourceTypeEntry kToolResourceTypes[] = {
    effectType<Ase2script>("Ase2script"),
    effectType<OptimizeMesh>("OptimizeMesh"),
    effectType<DumpMsh>("DumpMsh"),
    effectType<DumpRle>("DumpRle"),
};
}  // namespace

// The span views static storage, so it stays valid after returning.
std::span<const ResourceTypeEntry> toolResourceTypes() { return kToolResourceTypes; }
