#pragma once
// The player's script type families: which families exist and the one call
// that registers them all. Adding a family is its table and one line in
// kFamilyTables (ResourceFamilies.cpp).
#include <span>

#include "core/ResourceRegistry.h"

// Every family table of the player.
std::span<const FamilyTable> resourceFamilies();

// Registers every family's rows with the Repository, in registration order.
void registerAllResources();
