/*
 * Builds the dated comment block for generated files and cleans text for use inside comments.
 */
#include "tools/GeneratedText.h"

#include "platform/WallClock.h"

void writeDate(std::ostream& out) { out << utcDateText(); }

void writeGeneratedHeader(std::ostream& out, const std::string& title) {
  out << "<\n\t" << title << "\n\n\tconversion date : ";
  writeDate(out);
  out << "\n\n\t" << std::string(60, '-') << "\n>\n\n";
}

std::string commentSafe(std::string_view text) {
  std::string safe(text);
  // Replacement is one for one, so the length stays: "a<b>" becomes "a_b_".
  for (char& c : safe)
    if (c == '<' || c == '>' || c == '\n' || c == '\r' || c == '\0') c = '_';
  return safe;
}
