#pragma once
// The named objects of the Repository and the allocators that build them.
//
// Resource       abstract base: the run-time type name, a reference count kept
//                by the parameters that name it, and `modify` (refused unless
//                the held type says otherwise, see ResourceModify).
// ResourceOf<T>  a Resource that holds a T; `get` returns it. Its C++ type tag
//                lets Repository::aquire check the held type as well as the name.
// ResourceOwner<T>   owns a T on the heap (effects, movers, layers, meshes...).
// ResourceObject<T>  holds a T in place (windows, cameras, lights, nodes...).
// ResourceAllocator  one per script type keyword: builds a resource from the
//                    creation text and writes the type's manual entry.
// ResourceTypeEntry  one row of a family's type table: keyword, factory and
//                    manual writer (see core/ResourceRegistry.h).
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/TypeName.h"

class Tokenizer;

// Throws "<position>: call of modify not alowed on this Resource".
[[noreturn]] void refuseModify(const Tokenizer& tokens);

// How `modify` reaches a held T: refused by default. Modifier.h (effects read
// a parameter block) and Mover.h (movers re-read their arguments) specialize it.
template <class T>
struct ResourceModify {
  static void modify(T&, Tokenizer& tokens) { refuseModify(tokens); }
};

// The address of ResourceTypeTag<T>::tag is unique per held type across the program.
template <class T>
struct ResourceTypeTag {
  static constexpr char tag = 0;
};
template <class T>
constexpr const void* resourceTag() {
  return &ResourceTypeTag<T>::tag;
}

class Resource {
 public:
  virtual ~Resource() = default;
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

  virtual std::string_view typeName() const = 0;
  // Re-reads script text into the object; the base refuses.
  virtual void modify(Tokenizer& tokens);
  const void* cppType() const { return cppType_; }

  // Parameters currently naming this resource; destroy is refused above 0.
  int refCount = 0;
  // Executions of this resource in progress (an Interpreter running its script);
  // destroy is refused above 0.
  int executing = 0;
  // What made it, for the place an error names: the script type keyword and
  // the position of its creation text ("line 8 of main.txt"). Set by
  // Repository::create; empty for the resources the program inserts.
  std::string typeKeyword;
  std::string createdAt;

 protected:
  explicit Resource(const void* cppType) : cppType_(cppType) {}

 private:
  const void* cppType_;
};

template <class T>
class ResourceOf : public Resource {
 public:
  std::string_view typeName() const override { return ResourceTypeName<T>::value; }
  virtual T& get() = 0;

 protected:
  ResourceOf() : Resource(resourceTag<T>()) {}
};

template <class T>
class ResourceOwner final : public ResourceOf<T> {
 public:
  // `object` must not be null.
  explicit ResourceOwner(std::unique_ptr<T> object) : object_(std::move(object)) {}
  T& get() override { return *object_; }
  void modify(Tokenizer& tokens) override { ResourceModify<T>::modify(*object_, tokens); }

 private:
  std::unique_ptr<T> object_;
};

template <class T>
class ResourceObject final : public ResourceOf<T> {
 public:
  template <class... Args>
  explicit ResourceObject(Args&&... args) : object_(std::forward<Args>(args)...) {}
  T& get() override { return object_; }

 private:
  T object_;
};

// Counts an execution of `resource` for the scope's life.
class ResourceExecution {
 public:
  explicit ResourceExecution(Resource& resource) : resource_(resource) { ++resource_.executing; }
  ~ResourceExecution() { --resource_.executing; }
  ResourceExecution(const ResourceExecution&) = delete;
  ResourceExecution& operator=(const ResourceExecution&) = delete;

 private:
  Resource& resource_;
};

class ResourceAllocator {
 public:
  virtual ~ResourceAllocator() = default;
  // Reads the type's creation text (after the resource name, or after the type
  // keyword for `execute`) and returns the new resource; throws `error`, leaving
  // nothing half-built behind.
  virtual std::unique_ptr<Resource> create(Tokenizer& tokens) const = 0;
  // Writes the type's manual text (after "<keyword> -> ").
  virtual void document(std::ostream& out) const = 0;
};

struct ResourceTypeEntry {
  std::string_view keyword;
  std::unique_ptr<Resource> (*create)(Tokenizer& tokens);
  void (*document)(std::ostream& out);
};

// The allocator of one table row.
class TableAllocator final : public ResourceAllocator {
 public:
  explicit TableAllocator(const ResourceTypeEntry& entry) : entry_(entry) {}
  std::unique_ptr<Resource> create(Tokenizer& tokens) const override { return entry_.create(tokens); }
  void document(std::ostream& out) const override { entry_.document(out); }

 private:
  ResourceTypeEntry entry_;
};
