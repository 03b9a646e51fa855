#include "platform/ErrorBox.h"

#include <SDL.h>

void showErrorBox(const std::string& title, const std::string& message, bool headless) {
  if (headless) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
}
