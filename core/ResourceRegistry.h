#pragma once
// Registration of the script types. Each family exports a table of
// ResourceTypeEntry rows ({keyword, factory, manual writer}); the registry
// joins the families' tables and registers their rows in the fixed order of
// kRegistrationOrder, the 128 script type keywords. Adding a type: add its row
// to its family's table (and, for a new family, its table to kFamilyTables in
// ResourceRegistry.cpp).
#include <functional>
#include <span>
#include <string_view>

#include "core/Resource.h"

inline constexpr int kScriptTypeCount = 128;
extern const std::string_view kRegistrationOrder[kScriptTypeCount];

// Calls `visit` with every family row, in registration order. Throws `error`
// "registerAllResources: type not in the registration order : <keyword>" for a
// row whose keyword is not one of the 128.
void forEachResourceTypeInOrder(const std::function<void(const ResourceTypeEntry&)>& visit);

// Registers every family row with the Repository, in registration order.
void registerAllResources();
