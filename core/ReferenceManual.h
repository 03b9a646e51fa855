#pragma once
// reference_manual.txt, written from the registered allocators themselves:
// "Repository : registered resources listing :", dashes, then every type
// keyword in byte order as "<keyword> -> <its text>" and two line ends, then
// "End of Repository resources-listing" and dashes. Line ends are single '\n'.
#include <iosfwd>

class Modifier;
class Repository;

std::ostream& printRepository(std::ostream& out, const Repository& repository);
// "  parameters :", then per parameter in name order: an empty line,
// "  - <name> : [initializer : ]<description>" and "    <printDefault>".
std::ostream& printParameters(std::ostream& out, const Modifier& effect);
// The manual text of the in-place object types (Window, Material, lights, Camera, Node).
void documentUninitialized(std::ostream& out);
