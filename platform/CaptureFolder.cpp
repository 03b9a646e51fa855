/*
 * Creates the folder tree and reports any failure as one PlatformError.
 */
#include "platform/CaptureFolder.h"

#include <filesystem>
#include <system_error>

#include "platform/Display.h"

void makeCaptureFolder(const std::string& folder) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  // If the type test itself fails, its own error is kept instead of not_a_directory.
  if (!failure && !std::filesystem::is_directory(folder, failure) && !failure)
    failure = std::make_error_code(std::errc::not_a_directory);
  if (failure) throw PlatformError("could not make capture folder " + folder + ": " + failure.message());
}
