// The system's own hotkeys: the frame counter and the window/full-screen
// switch, on top of the game's controls.
//
// One process-wide list of SDL3 keycodes, one per action, behind a mutex. The
// launcher and the settings reader change it on the main thread before the
// game starts; the display layer reads it on the game thread. Keycode 0 means
// the action has no key.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "cpu/types.h"

namespace recomp {

struct HotkeyAction {
  std::string_view key;    // the settings file's name: "hotkey.<key>"
  std::string_view label;  // shown by the launcher
  u32 default_key;
};

inline constexpr u32 keycode_f1 = 0x4000003A;  // F<n> is 0x40000039 + n, up to F12
inline constexpr u32 keycode_f12 = 0x40000045;

inline constexpr std::array<HotkeyAction, 2> hotkey_actions = {{
    {"stats", "Frame counter", 0x40000043},       // F10
    {"fullscreen", "Fullscreen", 0x40000044},     // F11
}};

inline constexpr std::size_t hotkey_stats = 0;
inline constexpr std::size_t hotkey_fullscreen = 1;

using HotkeyBindings = std::array<u32, hotkey_actions.size()>;

HotkeyBindings default_hotkeys();

// A copy of the bindings: the stored list, or the defaults before anything was stored.
HotkeyBindings get_hotkeys();

// Replaces the stored list; a list of the wrong length counts as absent, so the
// defaults apply again.
void store_hotkeys(std::span<const u32> keycodes);

// Binds one action. When another action holds the keycode already, it takes the
// key this action held before, so no two actions share a key. Keycode 0 only
// clears the action. An index past the table is the caller's fault (panics).
void set_hotkey(std::size_t action, u32 keycode);

// One settings line. True when the key begins with "hotkey." (the line belongs to
// the table even when its value is not understood or names no action).
bool parse_hotkey_setting(std::string_view key, std::string_view value);

// The settings file's text for a key: "none", "F1".."F12", a digit, a letter key
// written as its capital, else "0x" and lowercase hexadecimal. parse_hotkey_setting reads each
// form back to the same keycode.
std::string format_hotkey_key(u32 keycode);

// Appends "hotkey.<action>=<key>\n" for each action, in table order.
void write_hotkey_lines(std::span<const u32> bindings, std::string& text);

}  // namespace recomp
