#pragma once
// The single registry of a run: script type keyword -> ResourceAllocator, and
// resource name -> Resource. Both maps iterate in byte order of their keys
// (the reference manual relies on it) and are searched with string_views, so a
// fetch builds no string.
//
// Every failure throws `error`; the texts of create, modify and execute begin
// with the script position, the others name none. No operation changes the
// maps before its checks have passed. Single-threaded.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/Resource.h"

class Tokenizer;

class Repository {
 public:
  using TypeMap = std::map<std::string, std::unique_ptr<ResourceAllocator>, std::less<>>;
  using ResourceMap = std::map<std::string, std::unique_ptr<Resource>, std::less<>>;

  // The process's Repository, made (empty) on first use and never deleted.
  static Repository& instance();

  // "Repository::registerResource: allocator already present : <keyword>".
  void registerResource(std::string_view keyword, std::unique_ptr<ResourceAllocator> allocator);

  // Reads the type keyword and the name, logs "create resource <name> - type is
  // <keyword>" before the allocator runs, stores the result; returns the name.
  // The name is checked before the type, and again when the result is stored
  // (a parameter block may have created that name meanwhile). The resource
  // keeps its keyword and the name's position, for errors that name it.
  std::string create(Tokenizer& tokens);
  // Reads the name, logs "modify resource <name>", runs the resource's modify.
  std::string modify(Tokenizer& tokens);
  // Reads a type keyword, builds an unnamed resource, executes it once at
  // `value` (effects only) and deletes it. An error of the execution names
  // the effect and the keyword's position in its context.
  void execute(Tokenizer& tokens, float value);
  // Refused while parameters reference the resource or while it executes.
  void destroy(std::string_view name);
  // Stores a resource made by the program (refCount 0); returns it.
  Resource& insert(std::unique_ptr<Resource> resource, std::string_view name);

  // The resource stored under `name` whose run-time type name is `typeName`
  // and whose C++ type tag is `cppType`; throws the not-found or type-mismatch text.
  Resource& aquireResource(std::string_view name, std::string_view typeName, const void* cppType);
  template <class T>
  ResourceOf<T>& aquireResource(std::string_view name) {
    return static_cast<ResourceOf<T>&>(aquireResource(name, ResourceTypeName<T>::value, resourceTag<T>()));
  }
  // The held object, checked as above.
  template <class T>
  T& aquire(std::string_view name) {
    return aquireResource<T>(name).get();
  }

  // Counts one more reference; returns whether the name was stored (an unknown
  // name is not counted). unreference ignores unknown names.
  bool reference(std::string_view name);
  void unreference(std::string_view name);

  // The name of the resource whose creation text is being read (the
  // innermost, for a create inside a parameter block), empty outside one:
  // for the log lines of a type's parser, which is given only the text.
  std::string_view creatingName() const { return creatingName_; }

  Resource* find(std::string_view name);
  const TypeMap& types() const { return types_; }
  const ResourceMap& resources() const { return resources_; }

  // Deletes every resource and allocator; for tests.
  void resetForTests();

 private:
  Repository() = default;
  TypeMap types_;
  ResourceMap resources_;
  std::string_view creatingName_;
};

// Shorthand for Repository::instance().
Repository& repository();
