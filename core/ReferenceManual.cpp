/*
 * Writes the manual's text to the stream it is given: the listing asks each registered allocator
 * to describe itself, and an effect's part has its parameters print their own defaults.
 */
#include "core/ReferenceManual.h"

#include <ostream>

#include "core/LogStream.h"
#include "core/Modifier.h"
#include "core/Repository.h"

std::ostream& printRepository(std::ostream& out, const Repository& repository) {
  out << "Repository : registered resources listing :\n" << kDashLine << "\n\n";
  for (const auto& [keyword, allocator] : repository.types()) {
    out << keyword << " -> ";
    allocator->document(out);
    out << "\n\n";
  }
  out << "\nEnd of Repository resources-listing\n" << kDashLine << "\n\n";
  return out;
}

std::ostream& printParameters(std::ostream& out, const Modifier& effect) {
  out << "  parameters :\n";
  for (const auto& [name, parameter] : effect.parameters()) {
    out << "\n  - " << name << " : ";
    if (parameter->initializer) out << "initializer : ";
    out << parameter->description() << "\n    ";
    // printDefault ends without a line end but returns the stream, so the '\n' is chained onto its
    // result.
    parameter->printDefault(out) << '\n';
  }
  return out;
}

void documentUninitialized(std::ostream& out) {
  out << "a non initialized object: apply some Modifiers to fill the data structure";
}
