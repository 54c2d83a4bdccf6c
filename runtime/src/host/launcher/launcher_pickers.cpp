#include "host/launcher/launcher_pickers.h"

#include <mutex>
#include <system_error>

#include "base/program_paths.h"
#include "base/text.h"
#include "host/launcher/settings.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

struct Slot {
  std::mutex mutex;
  std::optional<std::string> path;
};

Slot& slot_of(PickerSlot which) {
  static Slot folder_slot, disc_slot;
  return which == PickerSlot::folder ? folder_slot : disc_slot;
}

void picker_done(PickerSlot slot, const char* const* filelist) {
  if (filelist == nullptr || filelist[0] == nullptr) return;  // an error, or cancelled
  put_picked_path(slot, utf8_lossy(filelist[0]));
}

// The location as SDL wants it, zero-terminated; nullptr lets SDL choose.
const char* location_or_null(const std::optional<std::string>& location) {
  return location ? location->c_str() : nullptr;
}

}  // namespace

void put_picked_path(PickerSlot which, std::string path) {
  Slot& slot = slot_of(which);
  std::lock_guard lock(slot.mutex);
  slot.path = std::move(path);
}

std::optional<std::string> take_picked_path(PickerSlot which) {
  Slot& slot = slot_of(which);
  std::lock_guard lock(slot.mutex);
  std::optional<std::string> path = std::move(slot.path);
  slot.path.reset();
  return path;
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

void folder_picker_done(void*, const char* const* filelist, int) { picker_done(PickerSlot::folder, filelist); }

void disc_picker_done(void*, const char* const* filelist, int) { picker_done(PickerSlot::disc, filelist); }

void show_folder_picker(const LauncherWindow& window, const fs::path& current) {
  const auto location = picker_start_location(current);
  window.f.show_open_folder_dialog(&folder_picker_done, nullptr, window.window, location_or_null(location), false);
}

void show_game_file_picker(const LauncherWindow& window, const fs::path& current) {
  const auto location = picker_start_location(current);
  window.f.show_open_file_dialog(&folder_picker_done, nullptr, window.window, nullptr, 0, location_or_null(location),
                                 false);
}

void show_disc_picker(const LauncherWindow& window, const fs::path& current) {
  const auto location = picker_start_location(current);
  window.f.show_open_file_dialog(&disc_picker_done, nullptr, window.window, nullptr, 0, location_or_null(location),
                                 false);
}

}  // namespace recomp
