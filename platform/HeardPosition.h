#pragma once
// Where the listener is in a piece of music that an audio callback mixes
// ahead of the speaker. Each callback publishes what it mixed; between
// callbacks the position runs on with a steady clock, so it advances smoothly
// instead of in steps of one device buffer.
#include <cstdint>

// Published by the mixer for one piece of music after each block it mixed.
struct SourceClock {
  uint32_t generation = 0;       // changes at every play, seek and set-order
  bool playing = false;
  bool ended = false;            // the decoder has delivered its last frame
  float level = 0.0f;            // peak of the last block, after the volume
  int64_t floorFrames = 0;       // position at the last play or seek
  int64_t blockStartFrames = 0;  // position at the start of the last block
  int64_t blockEndFrames = 0;    // position after it
  int64_t blockOutputFrame = 0;  // output frame at which that block began
};

// Published by the audio callback: the output frame its block began at and
// when, on the steady clock, it ran (smoothed, see below).
struct CallbackClock {
  int64_t outputFrame = 0;
  int64_t steadyNs = 0;
};

// The clock to publish for a callback that begins at `outputFrame` and runs
// at `nowNs`, after `previous`. Callbacks come a little early or late; taking
// each one's time as it is would make the reading jump by that much, so the
// time is the one expected from the previous callback, moved an eighth of the
// way toward the actual one. That follows a device whose clock drifts and
// damps the jitter. A first callback, or one far from where expected
// (a stalled device), is taken as it is.
CallbackClock nextCallbackClock(const CallbackClock& previous, int64_t outputFrame, int64_t nowNs, int rate,
                                int latencyFrames);

// The position heard at `nowNs`: the block mixed at the callback is heard
// `latencyFrames` later; the reading runs on from there at `rate` frames per
// second for at most two latencies either way, and never leaves [floorFrames,
// blockEndFrames]: it neither goes before the last seek nor past what was mixed.
int64_t heardFrames(const SourceClock& source, const CallbackClock& callback, int64_t nowNs, int rate,
                    int latencyFrames);
