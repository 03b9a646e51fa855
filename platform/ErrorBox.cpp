#include "platform/ErrorBox.h"

#include "platform/SdlLibrary.h"
#include "platform/TerminalText.h"

void showErrorBox(const std::string& title, const std::string& message, const std::string& place, bool headless) {
  if (headless) return;
  const SdlLibrary* sdl = sdlLibrary();
  if (!sdl) return;  // the message is on standard error and in the log already
  std::string text = escapeControlBytes(message);
  if (!place.empty()) text.append("\n").append(escapeControlBytes(place));
  // Without the fonts or the display a box needs, SDL shows nothing and says why.
  if (sdl->SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) != 0)
    printMessage(std::string("the error box could not be shown: ") + sdl->SDL_GetError());
}
