#pragma once
// A resource that one object reads through a pointer it keeps (a keytrack
// mover's track, a clip mover's source, the movers of a moverslist): found by
// name with its type checked (the Repository::aquire texts), and held with
// one counted reference, so the Repository refuses to destroy it while it is
// held and the pointer never dangles. The reference goes when the holder lets
// go (release, a new hold, or its destruction).
//
// A holder that names itself (a clip mover modified to read its own value)
// counts no reference to itself: it would only keep it from ever being destroyed.
#include <string>

#include "core/Repository.h"
#include "core/SymbolReference.h"

template <class T>
class HeldResource {
 public:
  // Looks `name` up first: when that throws, the old resource is still held.
  void hold(const std::string& name, const T* holder = nullptr) {
    T& found = repository().aquire<T>(name);
    if (&found == holder)
      reference_.nameUncounted(name);
    else
      reference_.hold(name);
    object_ = &found;
  }
  void release() {
    reference_.release();
    object_ = nullptr;
  }

  // Null until the first hold.
  T* get() const { return object_; }
  // The name it was found under, as given.
  const std::string& name() const { return reference_.name(); }
  bool counted() const { return reference_.counted(); }

 private:
  T* object_ = nullptr;
  SymbolReference reference_{""};
};
