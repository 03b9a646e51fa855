#pragma once
// Music modules (MOD, S3M, XM, IT and the other formats libopenmpt reads),
// played once from the start; the song stops at its end instead of looping.
#include <memory>
#include <string>
#include <vector>

#include "platform/MusicDecoder.h"

struct openmpt_module;

class ModuleDecoder final : public MusicDecoder {
 public:
  // A module opened in steps: the whole file read into `bytes` (false, with
  // the file system's reason in `problem`, when it cannot be); whether
  // libopenmpt takes its header for one of a module it reads (cheap; a body
  // that then fails to load is still possible); the decoder of those bytes,
  // nullptr with libopenmpt's reason in `problem` when they are no module.
  // The last is the slow part (the first one in a process builds libopenmpt's
  // resampling tables) and may run on any thread.
  static bool readModuleFile(const std::string& fileName, std::vector<char>& bytes, std::string& problem);
  static bool headerLooksRight(const std::vector<char>& bytes);
  static std::unique_ptr<ModuleDecoder> fromBytes(const std::vector<char>& bytes, int outputRate, std::string& problem);
  ~ModuleDecoder() override;
  ModuleDecoder(const ModuleDecoder&) = delete;
  ModuleDecoder& operator=(const ModuleDecoder&) = delete;

  int render(float* stereo, int frames) override;
  // Order positions past the song's end are refused (nothing).
  std::optional<int64_t> seekToOrder(int order) override;

 private:
  ModuleDecoder(openmpt_module* module, int outputRate) : module_(module), outputRate_(outputRate) {}
  openmpt_module* module_;
  int outputRate_;
};
