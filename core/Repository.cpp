/*
 * Keeps two maps, allocators by type keyword and resources by name, and runs the script's create,
 * modify, execute and destroy against them. Registration fills the first map; create and insert
 * fill the second, which the lookups by name then read. Each resource carries counts of its
 * references and running executions, and destroy refuses while either is above zero. resetForTests
 * empties both maps without looking at those counts.
 */
#include "core/Repository.h"

#include <ostream>
#include <utility>

#include "core/Error.h"
#include "core/ErrorContext.h"
#include "core/LogStream.h"
#include "core/Modifier.h"
#include "core/Tokenizer.h"

namespace {
// A failed lookup keeps the name it looked for (see noteParameterHolding).
[[noreturn]] void throwAquireFailure(std::string message, std::string_view name) {
  error failure(std::move(message));
  failure.resourceName = std::string(name);
  throw failure;
}
}  // namespace

Repository& Repository::instance() {
  static Repository* repository = new Repository();  // never deleted: resources live until exit
  return *repository;
}

Repository& repository() { return Repository::instance(); }

void Repository::registerResource(std::string_view keyword, std::unique_ptr<ResourceAllocator> allocator) {
  if (types_.find(keyword) != types_.end())
    throw error("Repository::registerResource: allocator already present : " + std::string(keyword));
  types_.emplace(std::string(keyword), std::move(allocator));
}

std::string Repository::create(Tokenizer& tokens) {
  std::string keyword = tokens.readToken();
  std::string name = tokens.readToken();
  // Taken before the creation text is read, which moves the tokenizer on; createdAt then gives the
  // line of the name.
  const int nameLine = tokens.tokenLine();
  const std::string presentText = ": Repository::create: resource already present : ";
  if (resources_.find(name) != resources_.end()) throw error(tokens.where() + presentText + name);
  auto type = types_.find(keyword);
  if (type == types_.end())
    throw error(tokens.where() + ": Repository::create: unknow resource type : " + keyword);
  logStream() << "create resource " << name << " - type is " << keyword << std::endl;
  // Creations nest, so the outer name is put back on leaving, by a throw as well. While `a` is
  // made, an inline create of `b` sets creatingName_ to `b` and keeps `a` in `outer`; its end
  // restores `a`. creatingName_ only views the local `name`, and this object, declared later, is
  // destroyed before that string.
  struct Creating {
    std::string_view& current;
    std::string_view outer;
    ~Creating() { current = outer; }
  } creating{creatingName_, std::exchange(creatingName_, name)};
  std::unique_ptr<Resource> made = type->second->create(tokens);
  // The creation text may itself have created `name` (an inline create in a
  // parameter block): keep that one and drop the new object.
  if (resources_.find(name) != resources_.end()) throw error(tokens.where() + presentText + name);
  made->refCount = 0;
  made->typeKeyword = std::move(keyword);
  made->createdAt = positionText(nameLine, tokens.fileName());
  // Entered only once fully made: a creation that throws leaves no entry, and a lookup of `name`
  // from within its own creation text does not find it.
  resources_.emplace(name, std::move(made));
  return name;
}

std::string Repository::modify(Tokenizer& tokens) {
  std::string name = tokens.readToken();
  auto found = resources_.find(name);
  if (found == resources_.end()) throw error(tokens.where() + ": Repository::modify: resource not found : " + name);
  logStream() << "modify resource " << name << std::endl;
  found->second->modify(tokens);
  return name;
}

// Runs an effect once without naming it: the object never enters the resource map and is deleted
// when this returns or throws.
void Repository::execute(Tokenizer& tokens, float value) {
  std::string keyword = tokens.readToken();
  const int keywordLine = tokens.tokenLine();
  auto type = types_.find(keyword);
  if (type == types_.end())
    throw error(tokens.where() + ": Repository::create: unknow resource type : " + keyword);
  logStream() << "execute resource " << keyword << std::endl;
  std::unique_ptr<Resource> made = type->second->create(tokens);
  // Both the type name and the C++ tag have to match, since the static_cast below checks nothing
  // at run time.
  if (made->typeName() != TypeName::Modifier || made->cppType() != resourceTag<Modifier>())
    throw error(tokens.where() + ": Repository::execute: only Modifiers resources can be executed !");
  // Declared after `made`, so it ends before the effect it refers to is deleted.
  ResourceExecution running(*made);
  Modifier& effect = static_cast<ResourceOf<Modifier>&>(*made).get();
  try {
    effect.execute(value);
  } catch (error& failure) {
    // The error is caught by reference, so the rethrow carries the notes added here.
    noteParameterHolding(failure, effect);
    noteExecutedEffect(failure, keyword, positionText(keywordLine, tokens.fileName()));
    throw;
  }
}

// Every refusal comes before the map is touched, so a failed destroy leaves the resource as it
// was.
void Repository::destroy(std::string_view name) {
  auto found = resources_.find(name);
  if (found == resources_.end()) throw error("Repository::destroy: resource not found : " + std::string(name));
  if (found->second->refCount > 0)
    throw error("Repository::destroy: can not destroy " + std::string(name) +
                ": at least one Parameter currently reference this symbol");
  if (found->second->executing > 0)
    throw error("Repository::destroy: can not destroy " + std::string(name) + ": this effect is currently executing");
  logStream() << "destroy resource: " << name << std::endl;
  // Take the node out first: deleting the object releases the names its
  // parameters hold, which looks the map up again.
  ResourceMap::node_type node = resources_.extract(found);
}

Resource& Repository::insert(std::unique_ptr<Resource> resource, std::string_view name) {
  if (resources_.find(name) != resources_.end())
    throw error("Repository::insert: resource already present : " + std::string(name));
  logStream() << "insert resource: " << name << std::endl;
  resource->refCount = 0;
  // Bound before the move below empties `resource`; it refers to the object itself, not to the
  // map's entry.
  Resource& stored = *resource;
  resources_.emplace(std::string(name), std::move(resource));
  return stored;
}

Resource& Repository::aquireResource(std::string_view name, std::string_view typeName, const void* cppType) {
  auto found = resources_.find(name);
  if (found == resources_.end()) throwAquireFailure("Repository::aquire: resource not found : " + std::string(name), name);
  Resource& resource = *found->second;
  if (resource.typeName() != typeName || resource.cppType() != cppType)
    throwAquireFailure("Repository::aquire: type missmatch: " + std::string(name) + " is of type " +
                           std::string(resource.typeName()) + ", expected type was " + std::string(typeName),
                       name);
  return resource;
}

// False means nothing was counted, so only a true result is to be paired with one unreference().
bool Repository::reference(std::string_view name) {
  Resource* resource = find(name);
  if (!resource) return false;
  ++resource->refCount;
  return true;
}

// An unknown name is ignored: resetForTests may already have taken out the resource that a later
// one's parameter still releases.
void Repository::unreference(std::string_view name) {
  if (Resource* resource = find(name)) --resource->refCount;
}

Resource* Repository::find(std::string_view name) {
  auto found = resources_.find(name);
  return found == resources_.end() ? nullptr : found->second.get();
}

void Repository::resetForTests() {
  // Resources are deleted one by one outside the map, as destroy does.
  while (!resources_.empty()) resources_.extract(resources_.begin());
  types_.clear();
}
