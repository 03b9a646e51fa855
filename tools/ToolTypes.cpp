#include "tools/ToolTypes.h"

#include "core/EffectAllocator.h"
#include "tools/DumpMsh.h"

namespace {
constexpr ResourceTypeEntry kToolResourceTypes[] = {
    effectType<DumpMsh>("DumpMsh"),
};
}  // namespace

std::span<const ResourceTypeEntry> toolResourceTypes() { return kToolResourceTypes; }
