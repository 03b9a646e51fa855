#pragma once
// The script types of the authoring tools: one row each, registered through
// the player's family list.
#include <span>

#include "core/Resource.h"

std::span<const ResourceTypeEntry> toolResourceTypes();
