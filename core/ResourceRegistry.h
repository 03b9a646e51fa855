#pragma once
// Registration of the script types. Each family exports a table of
// ResourceTypeEntry rows ({keyword, factory, manual writer}); the registry
// takes the list of family tables from its caller (app/ResourceFamilies.cpp
// holds the player's list) and registers their rows in the fixed order of
// kRegistrationOrder, the 128 script type keywords.
#include <functional>
#include <span>
#include <string_view>

#include "core/Resource.h"

inline constexpr int kScriptTypeCount = 128;
extern const std::string_view kRegistrationOrder[kScriptTypeCount];

// A family's table of rows.
using FamilyTable = std::span<const ResourceTypeEntry> (*)();

// Calls `visit` with every row of `families`, in registration order. Throws
// `error` "registerAllResources: type not in the registration order :
// <keyword>" for a row whose keyword is not one of the 128.
void forEachResourceTypeInOrder(std::span<const FamilyTable> families,
                                const std::function<void(const ResourceTypeEntry&)>& visit);

// Registers every row of `families` with the Repository, in registration order.
void registerResourceTypes(std::span<const FamilyTable> families);
