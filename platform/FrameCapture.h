#pragma once
// Writes captured frames as DIR/frame-NNNNNN.png (DEMOPLAYER_CAPTURE), each
// whole or not at all: a frame is written to an unnamed file in DIR (where
// the file system has none, to a hidden ".frame-NNNNNN.png~") and takes its
// name only once complete, so a frame that fails leaves nothing behind.
//
// With one writer the frame is encoded and written on the calling thread, in
// present(), as it is drawn. With more, present() copies the frame into one
// of a fixed pool of buffers (threads + 2 of them, made when the capture
// starts) and a pool of writer threads encodes and writes it; the render loop
// waits only while every buffer is in flight. The bytes of a frame's file are
// the same whatever the number of writers.
//
// A frame that cannot be written ends the run: the next capture() or
// finish() throws PlatformError "could not write captured frame <path>: <reason>"
// for the lowest-numbered frame that failed, once every frame before it is
// complete. The writers take no stop signal (the render thread does), and
// finish() writes out every frame already handed over.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/PngEncoder.h"

class FrameCapture {
 public:
  // `threads` writers (1: on the calling thread); the frames are `width` by `height`.
  FrameCapture(std::string folder, int width, int height, int threads);
  // Writes out what was handed over, as finish() does, without throwing.
  ~FrameCapture();
  FrameCapture(const FrameCapture&) = delete;
  FrameCapture& operator=(const FrameCapture&) = delete;

  // Captures `pixels` (width * height words) as frame `number`; throws
  // PlatformError when this or an earlier frame could not be written.
  void capture(const uint32_t* pixels, int64_t number);
  // Returns once every frame handed over is written; throws PlatformError
  // for the first that could not be, once only.
  void finish();

 private:
  struct Slot {
    std::vector<uint32_t> pixels;
    int64_t number = 0;
  };
  void writeFrames();
  // Ends the writers (each first finishes the frames waiting) and closes the folder.
  void stopWriters();
  // Encodes and writes one frame; empty when done, else the failure's message.
  std::string writeFrame(PngEncoder& encoder, const uint32_t* pixels, int64_t number);
  void throwFailure();

  std::string folder_;
  int folderFd_ = -1;
  int width_;
  int height_;
  PngEncoder inlineEncoder_;  // the one writer when there is no pool

  std::mutex mutex_;
  std::condition_variable slotFree_;
  std::condition_variable frameReady_;
  std::vector<Slot> slots_;
  std::vector<int> freeSlots_;   // a stack of the buffers not in flight
  std::vector<int> readySlots_;  // a ring of the frames waiting for a writer
  size_t readyHead_ = 0;
  size_t readyCount_ = 0;
  int writing_ = 0;  // frames a writer holds
  bool stopping_ = false;
  int64_t failedNumber_ = -1;  // the lowest frame that failed, -1 for none
  std::string failure_;
  bool failureReported_ = false;
  std::vector<std::thread> writers_;
};

// The writers a capture takes for DEMOPLAYER_CAPTURE_THREADS = `asked` (0:
// one per processor the process may run on, from its affinity mask).
int captureWriterCount(int asked);
