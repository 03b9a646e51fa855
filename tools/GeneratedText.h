#pragma once
// The shared text of the files the authoring tools write: the date line and
// the comment block that heads every generated file.
#include <ostream>
#include <string>
#include <string_view>

// The current UTC date in the log's 24-character form, no line break.
void writeDate(std::ostream& out);

// The header comment of a generated file:
//   "<", "\t" + title, "", "\tconversion date : " + date, "", "\t" + 60 dashes, ">", ""
// each line ended by a line break.
void writeGeneratedHeader(std::ostream& out, const std::string& title);

// `text` as it can stand inside a generated script's comments, on one line:
// "<" and ">", which open and close a nested comment, line feeds, carriage
// returns and NUL bytes, which the script reader refuses, become "_".
std::string commentSafe(std::string_view text);
