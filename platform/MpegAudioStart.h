#pragma once
// Whether a file's audio starts with MPEG audio frames. libmpg123 searches up
// to 64 KB for something that looks like a frame header, so a file that holds
// no MPEG audio (a WAV file, text) can still "decode" to a burst of noise from
// a header it found by chance. A real stream has its first frame within those
// 64 KB after its ID3v2 tags (past zero padding or a little junk, which
// libmpg123 skips too), or right at the start of the data chunk of a WAV file
// holding MPEG audio (after any zero bytes). There the first header must be
// whole and valid, and, unless the stream is free format, the next frame's
// header must follow it with the same version, layer and rate (or the file
// end there, or its ID3v1 tag); a free-format frame is taken only with no
// junk before it.
//
// Input is untrusted: only the bytes actually read are looked at.
#include <cstdio>
#include <string>

// Empty when the audio of `file` (read from its start by offset; the file's
// position is left anywhere) starts with MPEG audio frames; else why not ("a WAV file of
// other audio, not MPEG", "no MPEG audio frame where its audio starts").
std::string mpegAudioStartProblem(std::FILE* file);
