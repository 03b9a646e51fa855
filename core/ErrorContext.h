#pragma once
// The places an error passes on its way up, written into error::context as
// one line beside the message (which stays as it was thrown):
//
//   while reading the command at line 12 of main.txt
//   in effect ball (PutSprite32bpp), played at line 30 of main.txt, created at line 8 of main.txt
//   in an unnamed effect (Interpreter), executed at line 4 of main.txt
//
// The innermost place comes first; each effect around it adds itself after
// a "; ", so a failure inside a sub-script names the sub-script's command,
// then the Interpreter effect that runs it. A message that begins with its
// own position in the file of the command ("line N of F: ...", F that file)
// gets no command position; one positioned in another file (a mesh or scene
// the command loads) still gets it, and the effects around either are named:
//
//   line 112 of gem.msh: loadMsh: vertex index out of range : 500
//   while reading the command at line 6 of gem.txt; in effect gem_part (Interpreter), ...
//
// Before the places may come notes on the text read before the fault, which
// name no place: a quoted text of the failing command (of the whole file, in
// a mesh or scene) that runs over more than one line, most often one whose
// closing quote is missing, so that it ran on to the next quote:
//
//   line 4 of main.txt: Modifier::create: parameter not declared :p.txt
//   the quoted text opened by '"' at line 2 of main.txt is closed only at line 4
//
// Other notes come first, innermost: the effect parameter whose value was
// refused, or whose name the effect could not fetch, with the line where
// the script gave it; the config.txt key of a pool that ran out:
//
//   line 5 of main.txt: expecting a finite float, the token was 'nan'
//   for parameter zoom, given at line 5 of main.txt; while reading the command at line 4 of main.txt
//
//   Repository::aquire: resource not found : nosuch
//   for parameter source, given at line 2 of main.txt; in effect ball (PutSprite32bpp), played at ...
//
//   LayerManager::findEmptyScreenSlot : Out of empty slots
//   raise max_screen_slots in config.txt, now 4; while reading the command at line 3 of main.txt
#include <string>
#include <string_view>

#include "core/Error.h"

class Parameter;
class Resource;
class Tokenizer;

// When the text's last quoted text runs over lines
// (Tokenizer::quotedTextAcrossLines) and no place is named yet, adds the
// note "the quoted text opened by '"' at line N of F is closed only at line M".
void noteQuotedTextAcrossLines(error& failure, const Tokenizer& text);
// Runs `read` over `text` (a mesh or a scene, read without commands): an
// error leaving it gets the note on the text's quoted text across lines.
template <class Read>
decltype(auto) readNotingQuotedText(const Tokenizer& text, Read&& read) {
  try {
    return read();
  } catch (error& failure) {
    noteQuotedTextAcrossLines(failure, text);
    throw;
  }
}
// Adds another note on the text (what a command cut short lacks) when no
// place is named yet.
void noteTextBefore(error& failure, const std::string& note);

// The value of `parameter` was refused, or what it names could not be
// fetched: adds "for parameter NAME, given at line N of F" ("for parameter
// NAME, left at its default" when no block gave it). A parameter that no
// effect declared has no name and adds nothing.
void noteParameter(error& failure, const Parameter& parameter);
// Throws `message` as an error noted with `parameter`: a fault an effect
// finds in what the parameter gave (a layer of the wrong size).
[[noreturn]] void refuseParameterValue(std::string message, const Parameter& parameter);

// A pool sized by `key` of config.txt, `value` now, ran out: adds "raise KEY
// in config.txt, now VALUE".
void noteConfigKey(error& failure, std::string_view key, long long value);

// True when `message` begins with "line <digits> of ".
bool beginsWithPosition(std::string_view message);
// True when it begins with "line <digits> of <fileName>:".
bool beginsWithPositionIn(std::string_view message, std::string_view fileName);

// The command read at `position` ("line N of F") failed. Named only when
// no place is named yet (an effect that this command ran already names the
// command; notes on the text are no places) and the message names no line
// of F itself.
void noteCommandRead(error& failure, const std::string& position);

// The effect `name` of a play entry failed; `effect` is what the name holds
// now (null when nothing), for its type keyword and where it was created.
void notePlayedEffect(error& failure, std::string_view name, const Resource* effect,
                      const std::string& playPosition);

// The unnamed effect of an `execute` command failed while it ran.
void noteExecutedEffect(error& failure, std::string_view typeKeyword, const std::string& position);
