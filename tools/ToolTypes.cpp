#include "tools/ToolTypes.h"

// The tools add their rows here as they come.
std::span<const ResourceTypeEntry> toolResourceTypes() { return {}; }
