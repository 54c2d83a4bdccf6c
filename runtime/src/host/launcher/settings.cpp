#include "host/launcher/settings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#include "host/hotkeys/hotkeys.h"
#include "base/file_replace.h"
#include "base/program_paths.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

// Settings files are a few hundred bytes; anything far larger isn't one.
constexpr std::size_t settings_file_limit = 1 << 20;

std::mutex location_mutex;
std::optional<SettingsLocation> current_location;  // none: beside the program

void store_location(std::optional<SettingsLocation> location) {
  std::lock_guard lock(location_mutex);
  current_location = std::move(location);
}

// The file's bytes, when it is a regular file no larger than the limit. Opened
// without blocking, so a FIFO in the file's place can't hang the start.
std::optional<std::string> read_file_bytes(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> result;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::string bytes;
    char buffer[4096];
    bool ok = true;
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > settings_file_limit) {
        ok = false;
        break;
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (ok) result = std::move(bytes);
  }
  ::close(fd);
  return result;
}

std::optional<std::string> read_text_file(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

bool file_carries_header(const fs::path& path) {
  const auto bytes = read_file_bytes(path);
  return bytes && carries_settings_header(*bytes);
}

// Calls `take(key, value)` for every line with an "=": the key trimmed, the value as written.
template <class Take>
void for_each_setting(std::string_view text, Take&& take) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    take(trim_white_space(line.substr(0, equals)), line.substr(equals + 1));
  }
}

// The folder the settings file lives in: the XDG configuration folder or the program folder.
std::optional<fs::path> settings_folder() {
  if (auto location = settings_location()) return location->config_folder;
  return program_folder();
}

// Whether the text has a setting line: a file holding the header alone, as
// `set_xdg_mode` leaves one, holds no choice of the player's yet.
bool holds_settings(std::string_view text) {
  bool found = false;
  for_each_setting(text, [&](std::string_view, std::string_view) { found = true; });
  return found;
}

// What saves killed part-way left in the folders that the settings are read from.
void remove_leftovers_of_saves(const std::optional<fs::path>& sdl_pref_folder) {
  if (const auto folder = settings_folder()) remove_settings_leftovers(*folder, settings_file_name());
  if (const auto legacy = legacy_launcher_ini_path(sdl_pref_folder))
    remove_settings_leftovers(legacy->parent_path(), legacy->filename().native());
}

// The settings text, else the legacy "launcher.ini" (which needs no header)
// when the settings hold no setting.
std::optional<std::string> settings_or_legacy_text(const std::optional<fs::path>& sdl_pref_folder) {
  remove_leftovers_of_saves(sdl_pref_folder);
  auto text = read_settings_text();
  if (text && holds_settings(*text)) return text;
  if (auto legacy = legacy_launcher_ini_path(sdl_pref_folder))
    if (auto legacy_text = read_text_file(*legacy)) return legacy_text;
  return text;
}

std::optional<std::size_t> find_choice(std::span<const CommandChoice> choices, std::string_view name) {
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (equals_ignore_ascii_case(name, choices[i].label) || equals_ignore_ascii_case(name, choices[i].argument)) {
      return i;
    }
  }
  return std::nullopt;
}

// A line feed or carriage return in a value would end its line early and turn
// the rest into a line of its own, so such a value can't be stored.
bool storable(std::string_view value) { return value.find_first_of("\r\n") == std::string_view::npos; }

const char* bit(bool flag) { return flag ? "1" : "0"; }

std::string error_text(int error) { return std::generic_category().message(error); }

// ".<name>.<pid>.tmp": where the process writes the file before it is renamed into place.
std::string temporary_name(std::string_view name, pid_t pid) {
  return "." + std::string(name) + "." + std::to_string(pid) + ".tmp";
}

// The process id of a name `temporary_name` gives for this file name.
std::optional<pid_t> temporary_owner(std::string_view entry, std::string_view name) {
  const std::string prefix = "." + std::string(name) + ".";
  if (!entry.starts_with(prefix) || !entry.ends_with(".tmp")) return std::nullopt;
  const std::string_view digits = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (digits.empty() || digits.front() == '-' || error != std::errc{} || end != digits.data() + digits.size())
    return std::nullopt;
  return pid;
}

}  // namespace

std::optional<SettingsLocation> settings_location() {
  std::lock_guard lock(location_mutex);
  return current_location;
}

bool files_kept_from_build_folder() { return settings_location().has_value() && runs_from_build_folder(); }

std::optional<fs::path> xdg_folder(const char* variable, const fs::path& fallback) {
  if (const char* value = std::getenv(variable); value && fs::path(value).is_absolute()) return fs::path(value);
  // A relative HOME would put the folders wherever the program was started.
  const char* home = std::getenv("HOME");
  if (!home || !fs::path(home).is_absolute()) return std::nullopt;
  return fs::path(home) / fallback;
}

std::string xdg_program_name(std::string_view title) {
  std::string name;
  for (char c : title) {
    if (c == ' ') name += '-';
    else if (c >= 'A' && c <= 'Z') name += static_cast<char>(c - 'A' + 'a');
    else name += c;
  }
  return name + "-nimbel";
}

std::optional<SettingsLocation> xdg_folders(std::string_view title) {
  auto config = xdg_folder("XDG_CONFIG_HOME", ".config");
  auto data = xdg_folder("XDG_DATA_HOME", ".local/share");
  if (!config || !data) return std::nullopt;
  const std::string name = xdg_program_name(title);
  return SettingsLocation{*config / name, *data / name};
}

std::optional<std::string> load_settings_location(const ProgramDescription& description, bool xdg_given) {
  const auto folders = xdg_folders(description.title);
  const bool wanted = xdg_given || runs_from_build_folder() ||
                      (folders && (file_carries_header(folders->config_folder / settings_file_name()) ||
                                   file_carries_header(folders->config_folder / "settings.ini")));
  if (!wanted) return std::nullopt;
  return set_xdg_mode(description.title, true);
}

std::optional<std::string> set_xdg_mode(std::string_view title, bool on) {
  const auto folders = xdg_folders(title);
  if (!folders) {
    if (!on) return std::nullopt;
    return std::string("HOME isn't an absolute path, so the XDG folders aren't known");
  }
  const fs::path settings_file = folders->config_folder / settings_file_name();

  if (on) {
    for (const fs::path& folder : {folders->config_folder, folders->data_folder}) {
      std::error_code error;
      fs::create_directories(folder, error);
      if (error) return "the XDG folder " + utf8_lossy(folder.native()) + " can't be made (" + error.message() + ")";
    }
    std::error_code error;
    if (fs::status(settings_file, error).type() == fs::file_type::not_found)
      if (const auto why = write_settings_file(settings_file, settings_header))
        return "the settings file " + utf8_lossy(settings_file.native()) + " can't be written (" + *why + ")";
    store_location(*folders);
    return std::nullopt;
  }

  store_location(std::nullopt);
  std::error_code ignored;
  for (const fs::path& file : {settings_file, folders->config_folder / "settings.ini"}) {
    if (file_carries_header(file)) fs::remove(file, ignored);
  }
  fs::remove(folders->config_folder, ignored);  // only when nothing else is in it
  return std::nullopt;
}

std::string settings_file_name() { return log_name_stem() + ".settings.ini"; }

bool carries_settings_header(std::string_view text) { return text.starts_with(settings_header); }

std::optional<fs::path> settings_file_path() {
  const auto folder = settings_folder();
  if (!folder) return std::nullopt;
  fs::path path = *folder / settings_file_name();
  if (const auto text = read_text_file(path)) {
    if (carries_settings_header(*text)) return path;
    return std::nullopt;
  }
  // Unreadable: the name is free only when nothing is there yet (or nothing
  // that can be looked at).
  std::error_code error;
  const bool missing = fs::status(path, error).type() == fs::file_type::not_found;
  if (missing || error) return path;
  return std::nullopt;
}

std::optional<std::string> read_settings_text() {
  std::vector<fs::path> candidates;
  if (const auto path = settings_file_path()) candidates.push_back(*path);
  if (const auto folder = settings_folder()) candidates.push_back(*folder / "settings.ini");
  // Run from its build folder, the program kept its settings beside itself
  // before it kept them in the XDG folders: they count until the first save.
  if (files_kept_from_build_folder())
    if (const auto beside = program_folder()) {
      candidates.push_back(*beside / settings_file_name());
      candidates.push_back(*beside / "settings.ini");
    }
  std::optional<std::string> header_alone;
  for (const fs::path& candidate : candidates) {
    auto text = read_text_file(candidate);
    if (!text || !carries_settings_header(*text)) continue;
    if (holds_settings(*text)) return text;
    if (!header_alone) header_alone = std::move(text);
  }
  return header_alone;
}

std::optional<fs::path> legacy_launcher_ini_path(const std::optional<fs::path>& sdl_pref_folder) {
  if (!sdl_pref_folder) return std::nullopt;
  return *sdl_pref_folder / "launcher.ini";
}

void apply_settings_file(const ProgramDescription& description, LaunchOptions& options,
                         const std::optional<fs::path>& sdl_pref_folder) {
  const LaunchArguments& given = options.given;
  const auto text = settings_or_legacy_text(sdl_pref_folder);
  if (!text) return;

  for_each_setting(*text, [&](std::string_view key, std::string_view value) {
    const std::string_view trimmed = trim_white_space(value);
    if (key == "disc" && options.disc.empty()) {
      options.disc = std::string(trimmed);
      return;
    }
    if (key == "scale") {
      if (auto scale = parse_whole_number(trimmed)) options.scale = clamp_scale(*scale);
      return;
    }
    if (key == "folder" && !given.folder && !trimmed.empty()) {
      // The saved folder wins only while it is there: one moved or deleted
      // since leaves the folder the search found (or none) in its place.
      const fs::path saved{std::string(trimmed)};
      std::error_code error;
      if (fs::status(saved, error).type() == fs::file_type::not_found) {
        options.saved_folder_gone = saved;
      } else {
        options.folder = saved;
        options.saved_folder_gone.reset();
      }
      return;
    }
    if (key == "fullscreen") {
      options.fullscreen = trimmed == "1";
      return;
    }
    if (key == "skip_launcher") {
      options.skip_launcher = trimmed == "1";
      return;
    }
    if (parse_hotkey_setting(key, value)) return;
    if (key == "drawing") {
      if (!given.drawing_named) options.drawing = trimmed == "processor";
      return;
    }
    if (key == "renderer" || key == "language") {
      const bool is_renderer = key == "renderer";
      if (is_renderer ? given.renderer_named : given.language_named) return;
      const auto index = find_choice(is_renderer ? description.renderers : description.languages, trimmed);
      if (index) (is_renderer ? options.renderer : options.language) = *index;
      return;
    }
    for (std::size_t i = 0; i < description.switches.size(); ++i) {
      if (key == description.switches[i].argument) {
        if (i < options.switches.size()) options.switches[i] = trimmed == "1";
        return;
      }
    }
    if (key.starts_with("mod.")) {
      const std::string_view name = key.substr(4);
      for (std::size_t i = 0; i < description.mods.size(); ++i) {
        if (description.mods[i].name == name) {
          const bool named = i < given.mods.size() && given.mods[i].has_value();
          if (!named && i < options.mods.size()) options.mods[i] = trimmed == "1" ? 1 : 0;
          return;
        }
      }
    }
  });
}

std::string absolute_display_path(const fs::path& path) {
  std::error_code error;
  const fs::path canonical = fs::canonical(path, error);
  return utf8_lossy(error ? path.native() : canonical.native());
}

std::string settings_text(const ProgramDescription& description, const LaunchOptions& options) {
  std::string text(settings_header);
  const std::string folder = absolute_display_path(options.folder);
  text += "folder=" + (storable(folder) ? folder : std::string()) + "\n";
  text += "scale=" + std::to_string(options.scale) + "\n";
  text += std::string("fullscreen=") + bit(options.fullscreen) + "\n";
  if (!options.disc.empty()) {
    const std::string disc = absolute_display_path(options.disc);
    if (storable(disc)) text += "disc=" + disc + "\n";
  }
  text += std::string("drawing=") + (options.drawing ? "processor" : "card") + "\n";
  if (options.renderer < description.renderers.size()) {
    text += "renderer=" + std::string(description.renderers[options.renderer].label) + "\n";
  }
  if (options.language < description.languages.size()) {
    text += "language=" + std::string(description.languages[options.language].label) + "\n";
  }
  for (std::size_t i = 0; i < description.switches.size(); ++i) {
    const bool on = i < options.switches.size() && options.switches[i];
    text += std::string(description.switches[i].argument) + "=" + bit(on) + "\n";
  }
  for (std::size_t i = 0; i < description.mods.size(); ++i) {
    const bool on = i < options.mods.size() && options.mods[i] != 0;
    text += "mod." + std::string(description.mods[i].name) + "=" + bit(on) + "\n";
  }
  text += std::string("skip_launcher=") + bit(options.skip_launcher) + "\n";
  write_hotkey_lines(get_hotkeys(), text);
  return text;
}

void remove_settings_leftovers(const fs::path& folder, std::string_view name) {
  std::error_code error;
  fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
  if (error) return;
  const pid_t self = ::getpid();
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return;
    const auto owner = temporary_owner(entries->path().filename().native(), name);
    // A process of that number that is still there may be writing it now.
    if (!owner || *owner <= 0 || *owner == self || ::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code type_error;
    if (entries->symlink_status(type_error).type() == fs::file_type::regular) ::unlink(entries->path().c_str());
  }
}

std::optional<std::string> write_settings_file(const fs::path& path, std::string_view text) {
  const fs::path folder = path.parent_path();
  const std::string name = path.filename().string();
  remove_settings_leftovers(folder, name);
  if (const int error = replace_file(path, folder / temporary_name(name, ::getpid()), text)) return error_text(error);
  return std::nullopt;
}

namespace {

// Writes `text` as the settings file, else `legacy_text` as "launcher.ini",
// which counts only while the next start reads it. Gives back what couldn't
// be saved where, and why.
std::optional<SettingsSaveFailure> write_settings_or_legacy(std::string_view text, std::string_view legacy_text,
                                                            const std::optional<fs::path>& sdl_pref_folder) {
  std::optional<SettingsSaveFailure> failure;
  if (const auto path = settings_file_path()) {
    auto why = write_settings_file(*path, text);
    if (!why) return std::nullopt;
    failure = SettingsSaveFailure{*path, std::move(*why)};
  }
  if (const auto legacy = legacy_launcher_ini_path(sdl_pref_folder)) {
    auto why = write_settings_file(*legacy, legacy_text);
    // "launcher.ini" is read at the next start only while no settings file
    // with choices in it is read first.
    if (!why && settings_or_legacy_text(sdl_pref_folder) == legacy_text) return std::nullopt;
    if (!failure)
      failure = SettingsSaveFailure{*legacy, why ? std::move(*why) : "an older settings file is read in their place"};
  }
  if (!failure) {
    if (const auto folder = settings_folder())
      failure = SettingsSaveFailure{*folder / settings_file_name(), "the name is taken by a file of another program"};
    else
      failure = SettingsSaveFailure{{}, "there is no folder to keep them in"};
  }
  return failure;
}

std::string failure_text(std::string_view what, const SettingsSaveFailure& failure) {
  return std::string(what) + " couldn't be saved" +
         (failure.path.empty() ? std::string() : " to " + path_text(failure.path)) + " (" + failure.reason + ")";
}

}  // namespace

std::optional<SettingsSaveFailure> save_settings(const ProgramDescription& description, const LaunchOptions& options,
                                                 const std::optional<fs::path>& sdl_pref_folder,
                                                 const RunLogWriter& log) {
  // Run from its build folder, the program keeps its files in the XDG folders whatever the choice.
  const bool xdg = options.xdg || options.xdg_for_build_folder;
  if (xdg != settings_location().has_value()) {
    if (log) log(std::string("launcher: files kept ") + (xdg ? "in the XDG folders" : "beside the program"));
    if (auto why = set_xdg_mode(description.title, xdg); why && log)
      log("launcher: " + *why + ": files stay beside the program");
  }
  remove_leftovers_of_saves(sdl_pref_folder);
  const std::string text = settings_text(description, options);
  auto failure = write_settings_or_legacy(text, text, sdl_pref_folder);
  if (failure && log) log("launcher: " + failure_text("the settings", *failure));
  return failure;
}

std::optional<SettingsSaveFailure> save_hotkeys(const std::optional<fs::path>& sdl_pref_folder,
                                                const RunLogWriter& log) {
  const std::string old_text = settings_or_legacy_text(sdl_pref_folder).value_or("");
  std::string kept;
  for (std::string_view rest = old_text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    if (!trim_white_space(line).starts_with("hotkey.")) kept += line;
  }
  if (!kept.empty() && !kept.ends_with('\n')) kept += '\n';
  write_hotkey_lines(get_hotkeys(), kept);
  const std::string text = carries_settings_header(kept) ? kept : std::string(settings_header) + kept;
  auto failure = write_settings_or_legacy(text, kept, sdl_pref_folder);
  // The launcher has closed: standard error says it as well as the run log.
  if (failure)
    print_warning(failure_text("the hotkeys you set", *failure) + "; the next start has the hotkeys as before", log);
  return failure;
}

void load_hotkeys_from_settings(const std::optional<fs::path>& sdl_pref_folder) {
  const auto text = settings_or_legacy_text(sdl_pref_folder);
  if (!text) return;
  for_each_setting(*text, [](std::string_view key, std::string_view value) { parse_hotkey_setting(key, value); });
}

}  // namespace recomp
