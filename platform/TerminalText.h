#pragma once
// The player's own lines on standard error and the error box's text. A
// message may quote script or file text, so every control byte in it (below
// 0x20 but tab, and 0x7f) is written as \xNN (an escape byte as \x1b): a
// script cannot send the terminal control sequences. The log keeps the bytes
// exact.
#include <string>
#include <string_view>

std::string escapeControlBytes(std::string_view text);
// "demoplayer: ", the escaped text and a line break, on standard error.
void printMessage(std::string_view text);
