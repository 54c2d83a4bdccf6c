#include "host/launcher/launcher_pickers.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>

#include "base/program_paths.h"
#include "base/text.h"
#include "host/launcher/chooser_processes.h"
#include "host/launcher/settings.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

struct Slot {
  std::mutex mutex;
  std::optional<std::string> text;
};

Slot& slot_of(PickerSlot which) {
  static Slot folder_slot, disc_slot;
  return which == PickerSlot::folder ? folder_slot : disc_slot;
}

Slot& failure_slot() {
  static Slot slot;
  return slot;
}

// SDL's error text of the thread a completion handler runs on, from the
// SDL of the last picker shown; SDL keeps the reason for a failed picker there.
std::atomic<sdl3::GetErrorFn> picker_error_text{nullptr};

// Each picker shown gets the next number, handed to SDL as the completion
// handler's user data; answers of pickers up to `dropped_through` are
// dropped (0: a handler called without a number, always taken).
std::atomic<std::uintptr_t> pickers_shown{0};
std::atomic<std::uintptr_t> dropped_through{0};

void* next_picker_number() { return reinterpret_cast<void*>(pickers_shown.fetch_add(1) + 1); }

void picker_done(PickerSlot slot, void* userdata, const char* const* filelist) {
  const auto number = reinterpret_cast<std::uintptr_t>(userdata);
  if (number != 0 && number <= dropped_through.load()) return;
  note_chooser_answered();
  if (filelist == nullptr) {
    const sdl3::GetErrorFn get_error = picker_error_text.load();
    const char* reason = get_error != nullptr ? get_error() : nullptr;
    put_picker_failure(reason != nullptr && reason[0] != '\0' ? utf8_lossy(reason) : "no reason given");
    return;
  }
  // Cancelled, or closed by its window's close button. SDL3 answers zenity's
  // cancel with its empty output as the one path, the desktop portal's with
  // no path at all.
  if (filelist[0] == nullptr || filelist[0][0] == '\0') return;
  put_picked_path(slot, utf8_lossy(filelist[0]));
}

// Before a picker is shown.
void prepare_picker(const LauncherWindow& window) {
  picker_error_text.store(require_sdl3_function<sdl3::GetErrorFn>(window.sdl, "SDL_GetError"));
  note_chooser_shown();
}

// Shows one picker, for one path and without filters, modal for the
// launcher's window, with its title and, when there is one, its start location.
void show_picker(const LauncherWindow& window, sdl3::FileDialogType type, sdl3::DialogFileCallback done,
                 const char* title, const fs::path& current) {
  prepare_picker(window);
  const LauncherFunctions& f = window.f;
  const sdl3::PropertiesID props = f.create_properties();
  if (props != 0) {
    f.set_pointer_property(props, sdl3::prop_file_dialog_window_pointer, window.window);
    f.set_boolean_property(props, sdl3::prop_file_dialog_many_boolean, false);
    f.set_string_property(props, sdl3::prop_file_dialog_title_string, title);
    if (const auto location = picker_start_location(current))
      f.set_string_property(props, sdl3::prop_file_dialog_location_string, location->c_str());
  }
  f.show_file_dialog(type, done, next_picker_number(), props);
  if (props != 0) f.destroy_properties(props);
}

}  // namespace

void put_picked_path(PickerSlot which, std::string path) {
  Slot& slot = slot_of(which);
  std::lock_guard lock(slot.mutex);
  slot.text = std::move(path);
}

std::optional<std::string> take_picked_path(PickerSlot which) {
  Slot& slot = slot_of(which);
  std::lock_guard lock(slot.mutex);
  std::optional<std::string> path = std::move(slot.text);
  slot.text.reset();
  return path;
}

void put_picker_failure(std::string reason) {
  Slot& slot = failure_slot();
  std::lock_guard lock(slot.mutex);
  slot.text = std::move(reason);
}

std::optional<std::string> take_picker_failure() {
  Slot& slot = failure_slot();
  std::lock_guard lock(slot.mutex);
  std::optional<std::string> reason = std::move(slot.text);
  slot.text.reset();
  return reason;
}

std::optional<std::string> picker_start_location(const fs::path& current) {
  std::error_code error;
  std::string text;
  if (!current.empty() && fs::is_directory(current, error)) {
    text = absolute_display_path(current);
  } else if (!current.empty() && fs::exists(current, error) && current.has_parent_path()) {
    text = absolute_display_path(current.parent_path());
  } else if (const auto folder = program_folder()) {
    text = absolute_display_path(*folder);
  }
  if (!text.ends_with('/')) text += '/';
  if (text.find('\0') != std::string::npos) return std::nullopt;
  return text;
}

std::string picker_failure_text(std::string_view sdl_reason) {
  std::string lower(sdl_reason);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower.find("unsupported") != std::string::npos || lower.find("not supported") != std::string::npos)
    return "No file chooser on this system: install zenity or xdg-desktop-portal, or drop the folder here";
  return "The file chooser failed (the run log says why): drop the folder here";
}

void folder_picker_done(void* userdata, const char* const* filelist, int) {
  picker_done(PickerSlot::folder, userdata, filelist);
}

void disc_picker_done(void* userdata, const char* const* filelist, int) {
  picker_done(PickerSlot::disc, userdata, filelist);
}

void show_folder_picker(const LauncherWindow& window, const fs::path& current) {
  show_picker(window, sdl3::FileDialogType::open_folder, &folder_picker_done, folder_picker_title, current);
}

void show_game_file_picker(const LauncherWindow& window, const fs::path& current) {
  show_picker(window, sdl3::FileDialogType::open_file, &folder_picker_done, game_file_picker_title, current);
}

void show_disc_picker(const LauncherWindow& window, const fs::path& current) {
  show_picker(window, sdl3::FileDialogType::open_file, &disc_picker_done, disc_picker_title, current);
}

void show_disc_folder_picker(const LauncherWindow& window, const fs::path& current) {
  show_picker(window, sdl3::FileDialogType::open_folder, &disc_picker_done, disc_folder_picker_title, current);
}

void drop_open_pickers() { dropped_through.store(pickers_shown.load()); }

}  // namespace recomp
