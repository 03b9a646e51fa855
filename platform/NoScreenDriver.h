#pragma once
// SDL, finding neither an X nor a Wayland screen, still starts its video on
// its offscreen or dummy driver: a window there shows nobody anything. The
// player then runs headless, as when SDL's video does not start at all.
#include <optional>
#include <string>

// Why the video driver SDL picked (`driver`, its SDL name) shows no screen;
// nullopt when it shows one, or when the user chose the driver through
// SDL_VIDEODRIVER (`chosen`: its value, nullptr or "" when unset): a run
// that asks for SDL's dummy or offscreen driver gets the window backend on it.
std::optional<std::string> noScreenReason(const char* driver, const char* chosen);
