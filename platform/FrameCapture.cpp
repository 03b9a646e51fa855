#include "platform/FrameCapture.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/Display.h"
#include "platform/StopSignals.h"
#include "platform/UnnamedFileLink.h"

namespace {
// Writes `bytes` as `name` in the folder, whole or not at all: 0, or the
// errno of the step that failed, with nothing of the frame left behind. The
// bytes go to an unnamed file that is linked in once complete; the hidden
// `temporary` name serves where a file of that name is there already (the
// link cannot replace it, a rename can) and where the file system has no
// unnamed files.
int writeWholeFile(int folder, const char* name, const char* temporary, std::span<const uint8_t> bytes) {
  bool named = false;
  int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    fd = openat(folder, temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    named = true;
  }
  auto fail = [&](int failure) {
    if (fd >= 0) close(fd);
    if (named) unlinkat(folder, temporary, 0);
    return failure;
  };
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return fail(count < 0 ? errno : EIO);
    done += static_cast<size_t>(count);
  }
  if (!named) {
    auto link = [&](const char* target) { return linkUnnamedFile(fd, folder, target); };
    int failure = link(name);
    if (failure == 0) {
      if (close(fd) == 0) return 0;
      failure = errno;  // the system could not finish the file after all
      unlinkat(folder, name, 0);
      return failure;
    }
    if (failure != EEXIST) return fail(failure);
    failure = link(temporary);
    if (failure == EEXIST && unlinkat(folder, temporary, 0) == 0) failure = link(temporary);  // a crashed run's
    if (failure != 0) return fail(failure);
    named = true;
  }
  if (close(fd) != 0) {
    fd = -1;
    return fail(errno);
  }
  fd = -1;
  if (renameat(folder, temporary, folder, name) != 0) return fail(errno);
  return 0;
}
}  // namespace

int captureWriterCount(int asked) {
  if (asked >= 1) return asked;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  const int count = CPU_COUNT(&allowed);
  return count >= 1 ? count : 1;
}

FrameCapture::FrameCapture(std::string folder, int width, int height, int threads)
    : folder_(std::move(folder)), width_(width), height_(height) {
  folderFd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Every buffer is made here and as the writers start, none per frame.
  if (threads <= 1) {
    inlineEncoder_.reserve(width, height);
    return;
  }
  const size_t slotCount = static_cast<size_t>(threads) + 2;
  slots_.resize(slotCount);
  for (Slot& slot : slots_) slot.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  freeSlots_.reserve(slotCount);
  for (size_t s = slotCount; s > 0; --s) freeSlots_.push_back(static_cast<int>(s - 1));
  readySlots_.resize(slotCount);
  // The writers start with the stop signals blocked, so every signal reaches
  // the render thread, which ends the run at its next frame.
  sigset_t stops, before;
  sigemptyset(&stops);
  for (const int signal : kStopSignals) sigaddset(&stops, signal);
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  try {
    for (int t = 0; t < threads; ++t) writers_.emplace_back([this] { writeFrames(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    stopWriters();
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

FrameCapture::~FrameCapture() {
  try {
    finish();
  } catch (const PlatformError&) {
  }
  stopWriters();
}

void FrameCapture::stopWriters() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  frameReady_.notify_all();
  for (std::thread& writer : writers_) writer.join();
  if (folderFd_ >= 0) close(folderFd_);
}

std::string FrameCapture::writeFrame(PngEncoder& encoder, const uint32_t* pixels, int64_t number) {
  char name[32], temporary[36];
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(number));
  std::snprintf(temporary, sizeof temporary, ".%s~", name);
  int failure = folderFd_ < 0 ? ENOENT : 0;
  if (!failure) {
    const std::span<const uint8_t> file = encoder.encode(pixels, width_, height_);
    failure = file.empty() ? EFBIG : writeWholeFile(folderFd_, name, temporary, file);
  }
  if (!failure) return {};
  return "could not write captured frame " + folder_ + "/" + name + ": " + std::system_category().message(failure);
}

void FrameCapture::writeFrames() {
  PngEncoder encoder;
  encoder.reserve(width_, height_);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    frameReady_.wait(lock, [this] { return readyCount_ > 0 || stopping_; });
    if (readyCount_ == 0) return;
    const int s = readySlots_[readyHead_];
    readyHead_ = (readyHead_ + 1) % readySlots_.size();
    --readyCount_;
    // After a failure the run ends: the frames after it are dropped.
    if (failedNumber_ < 0) {
      ++writing_;
      lock.unlock();
      std::string failure = writeFrame(encoder, slots_[s].pixels.data(), slots_[s].number);
      lock.lock();
      --writing_;
      if (!failure.empty() && (failedNumber_ < 0 || slots_[s].number < failedNumber_)) {
        failedNumber_ = slots_[s].number;
        failure_ = std::move(failure);
      }
    }
    freeSlots_.push_back(s);
    slotFree_.notify_all();
  }
}

void FrameCapture::capture(const uint32_t* pixels, int64_t number) {
  if (writers_.empty()) {
    std::string failure = writeFrame(inlineEncoder_, pixels, number);
    if (failure.empty()) return;
    failedNumber_ = number;
    failure_ = std::move(failure);
    throwFailure();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  slotFree_.wait(lock, [this] { return !freeSlots_.empty() || failedNumber_ >= 0; });
  if (failedNumber_ >= 0) {
    slotFree_.wait(lock, [this] { return writing_ == 0 && readyCount_ == 0; });
    throwFailure();
    return;  // the run is ending: this frame is not written
  }
  const int s = freeSlots_.back();
  freeSlots_.pop_back();
  lock.unlock();
  std::memcpy(slots_[s].pixels.data(), pixels, slots_[s].pixels.size() * sizeof(uint32_t));
  slots_[s].number = number;
  lock.lock();
  readySlots_[(readyHead_ + readyCount_) % readySlots_.size()] = s;
  ++readyCount_;
  lock.unlock();
  frameReady_.notify_one();
}

void FrameCapture::finish() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    slotFree_.wait(lock, [this] { return writing_ == 0 && readyCount_ == 0; });
  }
  if (failedNumber_ >= 0) throwFailure();
}

void FrameCapture::throwFailure() {
  if (failureReported_) return;
  failureReported_ = true;
  throw PlatformError(failure_);
}
