#pragma once
// The player's own lines on standard error and the error box's text. A
// message may quote script or file text, so what could steer a terminal is
// written as \xNN, one per byte (an escape byte as \x1b): the control bytes
// below 0x20 but tab, and 0x7f; the C1 controls U+0080 to U+009F, each of
// their two UTF-8 bytes (U+009B as \xc2\x9b); and every byte that is not part
// of a valid UTF-8 sequence (a lone 0x9b, overlong forms, surrogates, code
// points past U+10FFFF, a sequence cut short), so no script can send a 7-bit,
// 8-bit or UTF-8 control sequence. Valid UTF-8 text else passes as it is. The
// log keeps the bytes exact.
#include <string>
#include <string_view>

std::string escapeControlBytes(std::string_view text);
// "demoplayer: ", the escaped text and a line break, on standard error.
void printMessage(std::string_view text);
