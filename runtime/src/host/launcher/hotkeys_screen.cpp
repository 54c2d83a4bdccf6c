/*
 * Runs the launcher's screen for changing hotkeys, and turns key codes into text for it. Each pass
 * of the loop drains the waiting events into one state object, then redraws everything from that
 * state and the stored bindings. Choosing an action's row only switches to a capturing mode; the
 * next key pressed is what gets stored. Changes are stored as they are made, so leaving has
 * nothing to save or undo.
 */
#include "host/launcher/hotkeys_screen.h"

#include "host/hotkeys/hotkeys.h"
#include "host/launcher/launcher_box.h"
#include "host/launcher/launcher_keys.h"
#include "host/launcher/launcher_rows.h"

namespace recomp {
namespace {

// Row indexes double as indexes into the hotkey actions and their bindings, so the actions must
// come first and the other two rows after them.
constexpr std::size_t row_count = 4;  // the two actions, "Reset to defaults", "Back"
constexpr std::size_t reset_row = 2;
constexpr std::size_t back_row = 3;

struct HotkeysScreen {
  const LauncherWindow& window;
  const ProgramDescription& description;
  const RunLogWriter& log;
  std::size_t selected = 0;
  // While set, `selected` is the action that waits for its key. Only `activate` sets it, and never
  // on the reset or back row.
  bool capturing = false;
  bool leaving = false;

  void write_log(const std::string& text) const {
    if (log) log("launcher: " + text);
  }
};

// Must match the boxes that `draw` paints: x from 12 up to 308 (12 + 296), 18 high and 20 apart.
// The gap of 2 belongs to no row: y = 105 lies between row 0 (86 to 104) and row 1 (106 to 124)
// and gives nothing.
std::optional<std::size_t> row_at(float x, float y) {
  if (!(x >= 12 && x < 308)) return std::nullopt;
  for (std::size_t i = 0; i < row_count; ++i) {
    const float top = 86.0f + 20.0f * static_cast<float>(i);
    if (y >= top && y < top + 18) return i;
  }
  return std::nullopt;
}

void move(HotkeysScreen& screen, int by) {
  // Adding the row count first keeps the sum from going negative when moving up: from row 0 with
  // -1, (0 + 3) % 4 selects row 3.
  screen.selected = (screen.selected + static_cast<std::size_t>(static_cast<int>(row_count) + by)) % row_count;
}

void activate(HotkeysScreen& screen) {
  if (screen.selected == back_row) {
    screen.leaving = true;
  } else if (screen.selected == reset_row) {
    const HotkeyBindings defaults = default_hotkeys();
    store_hotkeys(defaults);
    screen.write_log("hotkeys reset");
  } else {
    screen.capturing = true;
  }
}

void clear_selected(HotkeysScreen& screen) {
  // The reset and back rows have no binding, and their index would run past the array.
  if (screen.selected >= hotkey_actions.size()) return;
  HotkeyBindings keys = get_hotkeys();
  // Key code 0 means no key, shown as "None".
  keys[screen.selected] = 0;
  store_hotkeys(keys);
  screen.write_log("hotkey " + std::string(hotkey_actions[screen.selected].key) + " turned off");
}

void handle_capturing(HotkeysScreen& screen, const sdl3::Event& e) {
  if (e.type == sdl3::event::quit) {
    screen.leaving = true;
  } else if (e.type == sdl3::event::key_down) {
    // Cleared before the Escape test, so cancelling ends the capture too. Escape therefore can't
    // be chosen as a hotkey here, while Backspace, Delete and Return can.
    screen.capturing = false;
    if (e.key.key == key_escape) return;
    set_hotkey(screen.selected, e.key.key);
    screen.write_log("hotkey " + std::string(hotkey_actions[screen.selected].key) + " set to " +
                     hotkey_key_display_name(e.key.key, screen.window.sdl));
  } else if (e.type == sdl3::event::gamepad_button_down && e.gbutton.button == pad_east) {
    screen.capturing = false;
  }
}

void handle(HotkeysScreen& screen, const sdl3::Event& e) {
  // Comes before the normal handling, so that keys are captured instead of moving or clearing
  // rows, and the mouse can't change the selected row meanwhile.
  if (screen.capturing) return handle_capturing(screen, e);
  switch (e.type) {
    case sdl3::event::quit:
      screen.leaving = true;
      break;
    case sdl3::event::key_down:
      if (e.key.key == key_backspace || e.key.key == key_delete) clear_selected(screen);
      else if (e.key.key == key_return || e.key.key == key_space) activate(screen);
      else if (e.key.key == key_escape) screen.leaving = true;
      else if (e.key.key == key_down) move(screen, 1);
      else if (e.key.key == key_up) move(screen, -1);
      break;
    case sdl3::event::gamepad_button_down:
      if (e.gbutton.button == pad_west) clear_selected(screen);
      else if (e.gbutton.button == pad_south) activate(screen);
      else if (e.gbutton.button == pad_east || e.gbutton.button == pad_start) screen.leaving = true;
      else if (e.gbutton.button == pad_up) move(screen, -1);
      else if (e.gbutton.button == pad_down) move(screen, 1);
      break;
    case sdl3::event::mouse_motion:
      // A pointer outside the rows leaves the selection where the keyboard or gamepad put it.
      if (const auto row = row_at(e.motion.x, e.motion.y)) screen.selected = *row;
      break;
    case sdl3::event::mouse_button_down:
      if (const auto row = row_at(e.button.x, e.button.y)) {
        screen.selected = *row;
        activate(screen);
      }
      break;
    default:
      break;
  }
}

void draw(const HotkeysScreen& screen) {
  const LauncherWindow& window = screen.window;
  const LauncherStyle style = launcher_style();
  draw_launcher_background(window);
  draw_launcher_header(window, upper_case(screen.description.title), screen.description.version);
  draw_launcher_text(window, "Hotkeys", style.text, 16, 38);
  draw_launcher_text(window, "The keys this port adds.", style.dim, 16, 51);
  draw_launcher_text(window, "Move one that clashes with the game.", style.dim, 16, 64);
  // Read afresh for each frame, so a key just set, cleared or reset shows without the state
  // holding a copy.
  const HotkeyBindings keys = get_hotkeys();
  for (std::size_t i = 0; i < row_count; ++i) {
    const float y = 86.0f + 20.0f * static_cast<float>(i), t = 91.0f + 20.0f * static_cast<float>(i);
    draw_launcher_box(window, {12, y, 296, 18}, i == screen.selected);
    if (i < hotkey_actions.size()) {
      draw_launcher_text(window, hotkey_actions[i].label, style.text, 16, t);
      const std::string value = screen.capturing && i == screen.selected
                                    ? "Press a key"
                                    : hotkey_key_display_name(keys[i], window.sdl);
      draw_launcher_text(window, value, style.value, right_aligned_x(value), t);
    } else if (i == reset_row) {
      draw_launcher_text(window, "Reset to defaults", style.text, 92, t);
    } else {
      draw_launcher_text(window, "Back", style.text, 144, t);
    }
  }
  const std::string_view help =
      screen.capturing ? "Press the new key, Esc to cancel" : "Enter: change  Del/X: none  Esc: back";
  draw_launcher_text(window, help, style.dim, centred_text_x(help), 220);
  window.f.render_present(window.renderer);
}

}  // namespace

std::string hotkey_key_display_name(u32 keycode, const std::optional<Sdl3Library>& sdl) {
  if (keycode == 0) return "None";
  std::string text = format_hotkey_key(keycode);
  // Text starting with "0x" is a bare code, for which SDL may know a name. Without SDL, or when it
  // returns an empty name, the code itself is shown.
  if (text.size() > 1 && text.starts_with("0x") && sdl) {
    const auto key_name = require_sdl3_function<sdl3::GetKeyNameFn>(*sdl, "SDL_GetKeyName");
    if (const char* name = key_name(keycode); name != nullptr && *name != '\0') return name;
  }
  return text;
}

std::string hotkey_settings_lines(std::span<const u32> keys) {
  std::string text;
  write_hotkey_lines(keys, text);
  return text;
}

void run_hotkeys_screen(const LauncherWindow& window, const ProgramDescription& description,
                        const RunLogWriter& log) {
  HotkeysScreen screen{window, description, log};
  sdl3::Event event{};
  while (true) {
    // Stops as soon as an event asks to leave; later events stay queued for whoever polls next.
    while (!screen.leaving && window.f.poll_event(&event)) {
      // Mouse positions arrive in window coordinates, but `row_at` compares them with the
      // drawing's own, so this must come before `handle`.
      window.f.convert_event_to_render_coordinates(window.renderer, &event);
      handle(screen, event);
    }
    if (screen.leaving) return;
    draw(screen);
    window.f.delay(16);
  }
}

}  // namespace recomp
