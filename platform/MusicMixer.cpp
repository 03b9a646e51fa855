/*
 * Keeps loaded music in a fixed table of slots and mixes those that hold a channel into stereo
 * float frames. A load puts a decoder, or a future for one, into a free slot; play gives the slot
 * a channel; mix renders it, advances its position and publishes a SourceClock, from which times,
 * levels and endings are read. Calls that change what plays take lock_, as mix does, so neither
 * sees the other's half-done work. Mixing must be enabled before a load, since a rate of 0 makes
 * loads return 0.
 */
#include "platform/MusicMixer.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/MixRows.h"
#include "platform/ModuleDecoder.h"
#include "platform/Mp3Decoder.h"


MusicMixer::MusicMixer() = default;
MusicMixer::~MusicMixer() = default;

std::optional<SoundLibrary> MusicMixer::outdatedLibrary() {
  if (openmpt_get_library_version() < 0x00030000u)  // 0.3: the create2 family
    return SoundLibrary{"libopenmpt", "libopenmpt.so.0"};
  return std::nullopt;
}

void MusicMixer::enableMixing(int rate, int maxChannels) {
  std::lock_guard<std::mutex> guard(lock_);
  // Two floats a frame, 2048 in all. Sized here once, because mix never renders more than
  // kBlockFrames at a time into it.
  scratch_.assign(2 * kBlockFrames, 0.0f);
  maxChannels_ = std::clamp(maxChannels, 1, 1024);
  rate_ = rate;
}

void MusicMixer::disableMixing() {
  // Runs before lock_ is taken: release locks it itself, and a std::mutex cannot be locked twice
  // by one thread.
  for (Slot& slot : slots_)
    if (slot.handle) release(slot.handle, slot.kind);
  std::lock_guard<std::mutex> guard(lock_);
  rate_ = 0;
}

int MusicMixer::loadModule(const std::string& fileName) {
  lastLoadProblem_.clear();
  if (!mixingEnabled()) return 0;
  std::vector<char> bytes;
  std::string problem;
  if (!ModuleDecoder::readModuleFile(fileName, bytes, problem)) return insert(Kind::Module, nullptr, problem);
  // A header libopenmpt refuses is told apart at once, so the handle is 0 as it would be.
  if (!ModuleDecoder::headerLooksRight(bytes)) {
    std::unique_ptr<MusicDecoder> decoder = ModuleDecoder::fromBytes(bytes, rate_, problem);
    return insert(Kind::Module, std::move(decoder), problem);
  }
  // Shared rather than moved into the worker, so that the bytes are still there for the fallback
  // below when no thread can be started.
  auto module = std::make_shared<const std::vector<char>>(std::move(bytes));
  std::future<LoadedModule> decoder;
  try {
    // launch::async matters: a deferred task would never report ready to the zero wait in mix, and
    // an audio callback would leave the module silent for good. The rate is copied so the worker
    // touches nothing of the mixer.
    decoder = std::async(std::launch::async, [module, rate = rate_] {
      LoadedModule loaded;
      loaded.decoder = ModuleDecoder::fromBytes(*module, rate, loaded.problem);
      return loaded;
    });
  } catch (const std::system_error&) {  // no thread to be had: loaded here
    std::unique_ptr<MusicDecoder> loaded = ModuleDecoder::fromBytes(*module, rate_, problem);
    return insert(Kind::Module, std::move(loaded), problem);
  }
  // The handle is given out before the body is known to load; settle records a failure later.
  return insert(Kind::Module, nullptr, problem, std::move(decoder));
}

int MusicMixer::openStream(const std::string& fileName) {
  lastLoadProblem_.clear();
  if (!mixingEnabled()) return 0;
  std::string problem;
  std::unique_ptr<MusicDecoder> decoder = Mp3Decoder::open(fileName, rate_, problem);
  return insert(Kind::Stream, std::move(decoder), problem);
}

int MusicMixer::insert(Kind kind, std::unique_ptr<MusicDecoder> decoder, const std::string& problem,
                       std::future<LoadedModule> pendingDecoder) {
  if (!decoder && !pendingDecoder.valid()) {
    lastLoadProblem_ = problem;
    return 0;
  }
  std::lock_guard<std::mutex> guard(lock_);
  for (int index = 0; index < kMaxMusic; ++index) {
    Slot& slot = slots_[index];
    if (slot.handle) continue;
    // The slot index sits in the low three bits, the serial above: serial 2 in slot 1 gives 2 * 8
    // + 1 = 17, and 17 & 7 leads find back to slot 1. With 28 bits of serial the handle stays a
    // positive int.
    slot.handle = static_cast<int>(((nextSerial_ & 0x0FFFFFFFu) << 3) | static_cast<uint32_t>(index));
    // Wraps to 1, not 0: serial 0 in slot 0 would make handle 0, the mark of a free slot.
    nextSerial_ = (nextSerial_ & 0x0FFFFFFFu) == 0x0FFFFFFFu ? 1u : nextSerial_ + 1u;
    slot.kind = kind;
    slot.decoder = std::move(decoder);
    slot.loading = pendingDecoder.valid();
    slot.pendingDecoder = std::move(pendingDecoder);
    slot.pendingOrders.clear();
    slot.failed = false;
    slot.loadProblem.clear();
    slot.channel = -1;
    slot.gain = 1.0f;
    // Comes after failed is cleared, which it reads. It also starts a new generation; release
    // leaves that counter alone, so the last time heard from the slot's former piece cannot hold
    // this one's reading up.
    reposition(slot, 0);
    return slot.handle;
  }
  lastLoadProblem_ = "more than " + std::to_string(kMaxMusic) + " pieces of music loaded";
  return 0;
}

void MusicMixer::settle(Slot& slot) {
  if (!slot.pendingDecoder.valid()) return;
  try {
    // get() rethrows what the worker threw and leaves the future invalid, so a second settle
    // returns at its first line.
    LoadedModule loaded = slot.pendingDecoder.get();
    slot.decoder = std::move(loaded.decoder);
    slot.loadProblem = std::move(loaded.problem);
  } catch (const std::exception&) {  // out of memory on the worker: no module, as for a broken body
    slot.decoder.reset();
    slot.loadProblem = "out of memory";
  }
  slot.loading = false;
  if (!slot.decoder) {
    slot.failed = true;
    // Ended with nothing mixed, so finished turns true and mix never reaches the missing decoder.
    slot.ended = true;
    publish(slot, slot.position, mixedFrames_, 0.0f);
  } else {
    // Replayed in the order asked; one the decoder has no position for changes nothing, so the
    // last that worked decides where the music starts.
    for (int order : slot.pendingOrders)
      if (std::optional<int64_t> position = slot.decoder->seekToOrder(order)) reposition(slot, *position);
  }
  slot.pendingOrders.clear();
}

void MusicMixer::settleLoaded(Slot& slot) {
  // Spares the lock once loading is over. If the audio thread settles the slot between this test
  // and the lock, settle finds no valid future and does nothing.
  if (!slot.loading) return;
  std::lock_guard<std::mutex> guard(lock_);
  settle(slot);
}

MusicMixer::Slot* MusicMixer::find(int handle, Kind kind) {
  if (handle <= 0) return nullptr;
  Slot& slot = slots_[handle & (kMaxMusic - 1)];
  // Comparing the whole handle rejects stale ones: after handle 8 is freed and slot 0 reused with
  // serial 9, the slot holds 72, so 8 no longer matches.
  return slot.handle == handle && slot.kind == kind ? &slot : nullptr;
}

MusicMixer::Slot* MusicMixer::onChannel(int channel) {
  // Stopped pieces carry channel -1 and would otherwise match.
  if (channel < 0) return nullptr;
  for (Slot& slot : slots_)
    if (slot.handle && slot.channel == channel) return &slot;
  return nullptr;
}

int MusicMixer::play(int handle, Kind kind) {
  std::lock_guard<std::mutex> guard(lock_);
  Slot* slot = find(handle, kind);
  if (!slot) return -1;
  // Playing a piece that already has a channel does not restart it.
  if (slot->channel >= 0) return slot->channel;
  for (int channel = 0; channel < maxChannels_; ++channel) {
    if (onChannel(channel)) continue;
    slot->channel = channel;
    // The position stays, but floor and generation are renewed and an ended piece may render
    // again, unless its load failed.
    reposition(*slot, slot->position);
    return channel;
  }
  return -1;
}

void MusicMixer::stop(int handle, Kind kind) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Slot* slot = find(handle, kind)) {
    // The position is kept, so a later play goes on from here.
    slot->channel = -1;
    publish(*slot, slot->position, mixedFrames_, 0.0f);
  }
}

void MusicMixer::release(int handle, Kind kind) {
  // Destroyed after the lock is given back (a loading decoder is waited for then).
  std::future<LoadedModule> pendingDecoder;
  std::unique_ptr<MusicDecoder> decoder;
  std::lock_guard<std::mutex> guard(lock_);
  Slot* slot = find(handle, kind);
  if (!slot) return;
  decoder = std::move(slot->decoder);
  pendingDecoder = std::move(slot->pendingDecoder);
  slot->loading = false;
  slot->pendingOrders.clear();
  slot->failed = false;
  slot->loadProblem.clear();
  slot->handle = 0;
  slot->kind = Kind::None;
  slot->channel = -1;
  slot->position = 0;
  slot->ended = false;
  slot->clock.store(SourceClock{});
}

void MusicMixer::setModuleOrder(int module, int order) {
  std::lock_guard<std::mutex> guard(lock_);
  Slot* slot = find(module, Kind::Module);
  if (!slot) return;
  // Still valid when the worker is done but nobody has settled the slot, so a new order queues
  // behind the earlier ones instead of overtaking them.
  if (slot->pendingDecoder.valid()) {
    slot->pendingOrders.push_back(order);
    return;
  }
  if (!slot->decoder) return;  // its body did not load
  if (std::optional<int64_t> position = slot->decoder->seekToOrder(order)) reposition(*slot, *position);
}

void MusicMixer::setStreamTimeMs(int stream, int ms) {
  std::lock_guard<std::mutex> guard(lock_);
  // No test for a decoder is needed: insert makes a stream's slot only with one in hand.
  if (Slot* slot = find(stream, Kind::Stream))
    if (std::optional<int64_t> position = slot->decoder->seekToMs(ms)) reposition(*slot, *position);
}

// Maps 0 to 255 onto 0 to 1: 128 gives about 0.502, and 300 is held at 1.
void MusicMixer::setGain(Slot& slot, int volume) { slot.gain = static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f; }

void MusicMixer::setModuleMasterVolume(int module, int volume) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Slot* slot = find(module, Kind::Module)) setGain(*slot, volume);
}

void MusicMixer::setChannelVolume(int channel, int volume) {
  std::lock_guard<std::mutex> guard(lock_);
  // The gain belongs to the piece, not the channel: it overwrites a module's master volume and
  // stays after a stop.
  if (Slot* slot = onChannel(channel)) setGain(*slot, volume);
}

float MusicMixer::channelLevel(int channel) {
  Slot* slot = onChannel(channel);
  return slot ? slot->clock.load().level : 0.0f;
}

void MusicMixer::reposition(Slot& slot, int64_t position) {
  slot.position = position;
  slot.floor = position;
  // A module whose load failed stays ended wherever it is moved.
  slot.ended = slot.failed;
  // Lets heardPosition accept a smaller value after a seek back.
  ++slot.generation;
  publish(slot, position, mixedFrames_, 0.0f);
}

void MusicMixer::publish(Slot& slot, int64_t blockStart, int64_t blockOutputFrame, float level) {
  SourceClock clock;
  clock.generation = slot.generation;
  clock.playing = slot.channel >= 0;
  clock.ended = slot.ended;
  clock.level = level;
  clock.floorFrames = slot.floor;
  clock.blockStartFrames = blockStart;
  // Taken from the slot, so position must be advanced before the call: 512 frames mixed from 1000
  // publish start 1000 and end 1512.
  clock.blockEndFrames = slot.position;
  clock.blockOutputFrame = blockOutputFrame;
  slot.clock.store(clock);
}

int64_t MusicMixer::heardPosition(Slot& slot) {
  SourceClock clock = slot.clock.load();
  int64_t heard = heardFrames(clock);
  // Within one generation the time never steps back: readings of 900 and then 890 both give 900.
  if (clock.generation == slot.lastHeardGeneration) heard = std::max(heard, slot.lastHeard);
  slot.lastHeard = heard;
  slot.lastHeardGeneration = clock.generation;
  return heard;
}

int MusicMixer::timeMs(int handle, Kind kind) {
  Slot* slot = find(handle, kind);
  if (!slot || !mixingEnabled()) return 0;
  // Settled first, since waiting set-orders still move the position.
  settleLoaded(*slot);
  return msOfFrames(heardPosition(*slot), rate_);
}

// The rate must be above 0, as it divides. At 48000, 800 frames are 16.67 ms and give 17; results
// too large for an int are capped.
int MusicMixer::msOfFrames(int64_t frames, int rate) {
  // To the nearest millisecond: a frame clock whose frames are whole
  // milliseconds then reads exactly its frame's time, though the frames of
  // sound mixed for each are rounded to whole samples.
  return static_cast<int>(std::min<int64_t>((frames * 1000 + rate / 2) / rate, INT32_MAX));
}

std::optional<int> unheardModuleStartMs(const std::string& fileName, int order, int mixRate) {
  std::vector<char> bytes;
  std::string problem;
  if (!ModuleDecoder::readModuleFile(fileName, bytes, problem)) return std::nullopt;
  std::unique_ptr<ModuleDecoder> decoder = ModuleDecoder::fromBytes(bytes, mixRate, problem);
  if (!decoder) return std::nullopt;
  // An order without a position counts as time 0; nothing is returned only when the module does
  // not load.
  return MusicMixer::msOfFrames(decoder->seekToOrder(order).value_or(0), mixRate);
}

std::optional<int> unheardStreamStartMs(const std::string& fileName, int ms, int mixRate) {
  std::string problem;
  std::unique_ptr<Mp3Decoder> decoder = Mp3Decoder::open(fileName, mixRate, problem);
  if (!decoder) return std::nullopt;
  return MusicMixer::msOfFrames(decoder->seekToMs(ms).value_or(0), mixRate);
}

std::string MusicMixer::moduleLoadProblem(int module) {
  std::lock_guard<std::mutex> guard(lock_);  // the audio thread may have settled the load
  Slot* slot = find(module, Kind::Module);
  // Empty while the load is pending, as this query does not wait for it.
  if (!slot || slot->pendingDecoder.valid() || !slot->failed) return {};
  return slot->loadProblem;
}

bool MusicMixer::finished(int handle, Kind kind) {
  Slot* slot = find(handle, kind);
  if (!slot) return false;
  settleLoaded(*slot);
  SourceClock clock = slot->clock.load();
  // The decoder running out is not enough: the last block may be mixed but not yet heard, so the
  // heard position must reach its end too.
  return clock.ended && heardPosition(*slot) >= clock.blockEndFrames;
}

int64_t MusicMixer::mix(float* stereo, int frames, bool waitForLoads) {
  std::lock_guard<std::mutex> guard(lock_);
  int64_t blockOutputFrame = mixedFrames_;
  // Counts output frames even when no piece plays, so it stays in step with the output.
  mixedFrames_ += frames;
  // The first piece renders straight into the output, and what it leaves
  // unfilled (at its end) is made silent; the others render into the scratch
  // block and are added.
  bool first = true;
  for (Slot& slot : slots_) {
    if (!mixingEnabled() || !slot.handle || slot.channel < 0) continue;
    if (slot.pendingDecoder.valid()) {
      // The zero wait only asks whether the worker is done; skipping leaves position untouched, so
      // the music starts from its beginning later.
      if (!waitForLoads && slot.pendingDecoder.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
      settle(slot);
    }
    int64_t blockStart = slot.position;
    float peak = 0.0f;
    int done = 0;
    while (done < frames && !slot.ended) {
      // 2500 frames are rendered as 1024, 1024 and 452.
      int wanted = std::min(kBlockFrames, frames - done);
      float* out = stereo + 2 * static_cast<size_t>(done);
      // The count is clamped because it drives the position and the buffer offsets below.
      int got = std::clamp(slot.decoder->render(first ? out : scratch_.data(), wanted), 0, wanted);
      size_t samples = 2 * static_cast<size_t>(got);
      peak = std::max(peak, first ? scaleWithPeak(out, samples, slot.gain)
                                  : addScaledWithPeak(out, scratch_.data(), samples, slot.gain));
      slot.position += got;
      done += got;
      // A short block is how a decoder reports its end.
      slot.ended = got < wanted;
    }
    // Needed before later pieces are added, as they may run longer than the first and would add to
    // whatever the buffer held.
    if (first) std::fill(stereo + 2 * static_cast<size_t>(done), stereo + 2 * static_cast<size_t>(frames), 0.0f);
    publish(slot, blockStart, blockOutputFrame, peak);
    first = false;
  }
  if (first) std::fill(stereo, stereo + 2 * static_cast<size_t>(frames), 0.0f);
  return blockOutputFrame;
}
