// The launcher's hotkeys screen: the player rebinds the keys the system adds
// to the game (the frame counter and the full-screen switch), clears them or
// resets them to their defaults. Changes reach the hotkey table at once; the
// settings file takes them when the game is started from the launcher.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "cpu/types.h"
#include "host/launcher/launcher_window.h"
#include "start/launch_options.h"

namespace recomp {

// What the screen shows for a key: "None" for no key, else the key's settings
// text, or SDL's own name for a key whose settings text is a "0x" code.
std::string hotkey_key_display_name(u32 keycode, const std::optional<Sdl3Library>& sdl);

// The settings file's "hotkey.<action>=<key>" lines for these keys, in the
// table's order.
std::string hotkey_settings_lines(std::span<const u32> keys);

// Runs the screen in the launcher's window until the player leaves it
// (Escape, B, Start, "Back", or closing the window, which leaves only this
// screen).
void run_hotkeys_screen(const LauncherWindow& window, const ProgramDescription& description,
                        const RunLogWriter& log);

}  // namespace recomp
