#include "platform/ModuleDecoder.h"

#include <libopenmpt/libopenmpt.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace {
// Larger files are no music module a demo would ship; refusing them keeps a
// stray file name from reading gigabytes into memory.
constexpr std::streamoff kMaxModuleBytes = 256 << 20;
}  // namespace

bool ModuleDecoder::readModuleFile(const std::string& fileName, std::vector<char>& bytes, std::string& problem) {
  errno = 0;
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size > 0 && size <= kMaxModuleBytes) {
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (in.read(bytes.data(), size)) return true;
  }
  if (size == 0) problem = "the file is empty";
  else if (size > kMaxModuleBytes) problem = "larger than 256 MB";
  else problem = errno ? std::strerror(errno) : "the file cannot be read";
  return false;
}

bool ModuleDecoder::headerLooksRight(const std::vector<char>& bytes) {
  return openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, bytes.data(), bytes.size(), bytes.size(),
                                   openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, nullptr,
                                   nullptr) == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
}

std::unique_ptr<ModuleDecoder> ModuleDecoder::fromBytes(const std::vector<char>& bytes, int outputRate,
                                                        std::string& problem) {
  // "stop": the song ends at its last row, without the default fade-out tail.
  // Sub-songs are not scanned at load: the player plays the first from its
  // start and seeks by order, so the scan only lengthens start-up.
  const openmpt_module_initial_ctl controls[] = {
      {"play.at_end", "stop"}, {"load.skip_subsongs_init", "1"}, {nullptr, nullptr}};
  int code = 0;
  const char* message = nullptr;
  openmpt_module* module =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                         openmpt_error_func_ignore, nullptr, &code, &message, controls);
  if (!module) {
    const char* text = message ? message : openmpt_error_string(code);  // both are libopenmpt's to free
    problem = std::string("libopenmpt: ") + (text ? text : "not a module");
    if (text) openmpt_free_string(text);
    return nullptr;
  }
  openmpt_module_set_repeat_count(module, 0);
  return std::unique_ptr<ModuleDecoder>(new ModuleDecoder(module, outputRate));
}

ModuleDecoder::~ModuleDecoder() { openmpt_module_destroy(module_); }

int ModuleDecoder::render(float* stereo, int frames) {
  return static_cast<int>(
      openmpt_module_read_interleaved_float_stereo(module_, outputRate_, static_cast<size_t>(frames), stereo));
}

std::optional<int64_t> ModuleDecoder::seekToOrder(int order) {
  if (order < 0 || order >= openmpt_module_get_num_orders(module_)) return std::nullopt;
  double seconds = openmpt_module_set_position_order_row(module_, order, 0);
  return std::llround(seconds * outputRate_);
}
