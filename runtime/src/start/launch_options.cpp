#include "start/launch_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "base/program_paths.h"
#include "host/launcher/settings.h"
#include "base/panic.h"

namespace recomp {
namespace {

bool any_argument_equals_ignore_case(std::span<const std::string> arguments, std::string_view option) {
  for (const std::string& argument : arguments) {
    if (equals_ignore_ascii_case(argument, option)) return true;
  }
  return false;
}

std::optional<std::string> environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> executable_folder() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !path.has_parent_path()) return std::nullopt;
  return path.parent_path();
}

// The first file of every build, in description order.
std::vector<std::string_view> build_first_files(std::span<const BuildDescriptor> builds) {
  std::vector<std::string_view> files;
  for (std::size_t i = 0; i < builds.size(); ++i) {
    if (i == 0 || builds[i].first_file) files.push_back(builds[i].path);
  }
  return files;
}

std::filesystem::path search_game_folder(const ProgramDescription& description, const FileFinder& find_file) {
  if (!find_file) return "game";
  const auto executable = executable_folder();
  std::optional<std::filesystem::path> base;
  if (auto location = settings_location()) base = location->data_folder;
  else base = program_folder();

  std::vector<std::filesystem::path> candidates{"game"};
  if (executable) candidates.push_back(*executable / "game");
  if (base) candidates.push_back(*base / "game");
  candidates.emplace_back(".");
  if (executable) candidates.push_back(*executable);

  const auto first_files = build_first_files(description.builds);
  for (const auto& candidate : candidates) {
    for (std::string_view file : first_files) {
      if (find_file(candidate, file)) return candidate;
    }
  }
  return "game";
}

std::optional<u32> scale_from_arguments(std::span<const std::string> arguments) {
  constexpr std::string_view prefix = "--scale=";
  for (const std::string& argument : arguments) {
    if (!argument.starts_with(prefix)) continue;
    if (auto scale = parse_whole_number(std::string_view(argument).substr(prefix.size()))) return scale;
  }
  return std::nullopt;
}

// The first argument "<prefix><name>" whose name matches a choice's label or
// argument gives that choice's index; 0 when none does.
std::size_t choice_from_arguments(std::span<const std::string> arguments, std::string_view prefix,
                                  std::span<const CommandChoice> choices) {
  for (const std::string& argument : arguments) {
    if (!argument.starts_with(prefix)) continue;
    const std::string_view name = std::string_view(argument).substr(prefix.size());
    for (std::size_t i = 0; i < choices.size(); ++i) {
      if (equals_ignore_ascii_case(name, choices[i].label) || equals_ignore_ascii_case(name, choices[i].argument)) {
        return i;
      }
    }
  }
  return 0;
}

bool mod_named_in(std::span<const std::string> arguments, std::string_view prefix, std::string_view name) {
  for (const std::string& argument : arguments) {
    const std::string_view text = argument;
    if (text.starts_with(prefix) && equals_ignore_ascii_case(text.substr(prefix.size()), name)) return true;
  }
  return false;
}

const char* flag_text(bool flag) { return flag ? "true" : "false"; }

bool is_flag_option(const ProgramDescription& description, std::string_view argument) {
  for (std::string_view flag : {"--play", "--launcher", "--xdg", "--fullscreen", "--drawing=processor"})
    if (equals_ignore_ascii_case(argument, flag)) return true;
  for (const GuestSwitch& guest_switch : description.switches)
    if (equals_ignore_ascii_case(argument, guest_switch.argument)) return true;
  return argument == "--window";
}

// "a", "a or b", "a, b or c".
std::string one_of(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

// Why the option doesn't take the value, or none when it does (or isn't an
// option with a value).
std::optional<std::string> value_not_taken(const ProgramDescription& description, std::string_view option,
                                           std::string_view value) {
  const std::string takes = std::string(option) + " takes ";
  if (option == "--scale=") {
    if (parse_whole_number(value)) return std::nullopt;
    return takes + "a whole number, 1 to 6";
  }
  if (option == "--drawing=") {
    if (value == "card") return std::nullopt;  // as the settings file writes it; "processor" is a flag
    return takes + "processor or card";
  }
  if (option == "--renderer=" || option == "--language=") {
    const bool renderer = option == "--renderer=";
    std::vector<std::string> labels;
    for (const CommandChoice& choice : renderer ? description.renderers : description.languages) {
      if (equals_ignore_ascii_case(value, choice.label) || equals_ignore_ascii_case(value, choice.argument))
        return std::nullopt;
      labels.emplace_back(choice.label);
    }
    if (labels.empty()) return std::string("this program lists no ") + (renderer ? "renderers" : "text languages");
    return takes + one_of(labels);
  }
  if (option == "--mod-on=" || option == "--mod-off=") {
    std::vector<std::string> names;
    for (const ModDescriptor& mod : description.mods) {
      if (equals_ignore_ascii_case(value, mod.name)) return std::nullopt;
      names.emplace_back(mod.name);
    }
    if (names.empty()) return std::string("this program has no replacements to switch");
    return takes + one_of(names);
  }
  return std::nullopt;
}

void set_environment(const char* name, const std::string& value) {
  if (::setenv(name, value.c_str(), 1) != 0) {
    panic(std::string("couldn't set the environment variable ") + name + ": " +
          std::error_code(errno, std::generic_category()).message());
  }
}

}  // namespace

u32 clamp_scale(u32 scale) { return scale == 0 ? 1 : scale > 6 ? 6 : scale; }

bool is_positional_argument(std::string_view argument) { return argument.size() < 2 || !argument.starts_with("--"); }

bool has_positional_argument(std::span<const std::string> arguments) {
  for (const std::string& argument : arguments) {
    if (is_positional_argument(argument)) return true;
  }
  return false;
}

LaunchOptions read_launch_options(const ProgramDescription& description, std::span<const std::string> arguments,
                                  const FileFinder& find_file) {
  LaunchOptions options;

  std::optional<u32> scale = scale_from_arguments(arguments);
  if (!scale) {
    if (auto text = environment_text("RECOMP_SCALE")) scale = parse_whole_number(*text);
  }
  options.scale = clamp_scale(scale.value_or(3));

  bool folder_given = false;
  for (const std::string& argument : arguments) {
    if (is_positional_argument(argument)) {
      options.folder = argument;
      folder_given = true;
      break;
    }
  }
  if (!folder_given) options.folder = search_game_folder(description, find_file);

  constexpr std::string_view disc_prefix = "--disc=";
  for (const std::string& argument : arguments) {
    if (argument.starts_with(disc_prefix)) {
      options.disc = argument.substr(disc_prefix.size());
      break;
    }
  }
  options.fullscreen = any_argument_equals_ignore_case(arguments, "--fullscreen");
  options.drawing = any_argument_equals_ignore_case(arguments, "--drawing=processor");
  options.xdg = settings_location().has_value();
  for (const GuestSwitch& guest_switch : description.switches) {
    options.switches.push_back(any_argument_equals_ignore_case(arguments, guest_switch.argument));
  }

  options.renderer = choice_from_arguments(arguments, "--renderer=", description.renderers);
  options.language = choice_from_arguments(arguments, "--language=", description.languages);

  for (const ModDescriptor& mod : description.mods) {
    bool on = mod.default_on;
    if (mod_named_in(arguments, "--mod-off=", mod.name)) on = false;
    else if (mod_named_in(arguments, "--mod-on=", mod.name)) on = true;
    options.mods.push_back(on ? 1 : 0);
  }
  return options;
}

std::vector<std::string> launch_option_warnings(const ProgramDescription& description,
                                                std::span<const std::string> arguments) {
  constexpr std::string_view options_with_values[] = {"--scale=",  "--disc=",   "--drawing=", "--renderer=",
                                                      "--language=", "--mod-on=", "--mod-off="};
  std::vector<std::string> warnings;
  for (const std::string& argument : arguments) {
    if (is_positional_argument(argument) || is_flag_option(description, argument)) continue;
    const std::string_view text = argument;
    const std::size_t equals = text.find('=');
    const std::string_view option = text.substr(0, equals == std::string_view::npos ? text.size() : equals + 1);
    if (std::find(std::begin(options_with_values), std::end(options_with_values), option) ==
        std::end(options_with_values)) {
      warnings.push_back("unknown option " + argument + ", ignored");
    } else if (auto why = value_not_taken(description, option, text.substr(option.size()))) {
      warnings.push_back(argument + ": " + *why);
    }
  }
  return warnings;
}

void warn_about_launch_options(const ProgramDescription& description, std::span<const std::string> arguments,
                               const RunLogWriter& log) {
  for (const std::string& warning : launch_option_warnings(description, arguments)) {
    std::fprintf(stderr, "warning: %s\n", warning.c_str());
    if (log) log("warning: " + warning);
  }
  std::fflush(stderr);
}

bool launcher_wanted(std::span<const std::string> arguments) {
  if (auto script = environment_text("RECOMP_SCRIPT"); script && !trim_white_space(*script).empty()) return false;
  if (any_argument_equals_ignore_case(arguments, "--play")) return false;
  if (std::getenv("RECOMP_HEADLESS")) return false;
  return true;
}

void prepare_launcher_options(std::span<const std::string> arguments, LaunchOptions& options) {
  if (!has_positional_argument(arguments)) options.folder.clear();
  bool window = false;
  for (const std::string& argument : arguments) window = window || argument == "--window";
  options.fullscreen = !window;
}

bool decide_launcher_skip(const ProgramDescription& description, std::span<const std::string> arguments,
                          LaunchOptions& options, const LaunchSkipServices& services) {
  if (any_argument_equals_ignore_case(arguments, "--launcher")) return false;
  apply_settings_file(description, arguments, options, services.sdl_pref_folder);
  if (!options.skip_launcher) return false;

  const auto log = [&](std::string_view text) {
    if (services.log) services.log("launcher: " + std::string(text));
  };
  if (!services.check_folder) return false;
  const FolderCheck check = services.check_folder(options.folder);
  if (!check.found) {
    log("launcher skipping is on, but the game folder no longer checks out (" + check.verdict + "): showing it");
    return false;
  }
  if (check.needs_preparation) return false;  // the launcher unpacks or copies it

  log("skipped, as chosen; --launcher brings it back");
  log_launcher_summary(description.renderers, options, services.log);
  return true;
}

void log_launcher_summary(std::span<const CommandChoice> renderers, const LaunchOptions& options,
                          const RunLogWriter& log) {
  if (!log) return;
  const std::string renderer =
      options.renderer < renderers.size() ? std::string(renderers[options.renderer].label) : "the game's only one";
  log("launcher: game " + quote_path_for_log(options.folder) + ", renderer " + renderer + ", scale " +
      std::to_string(options.scale) + ", fullscreen " + flag_text(options.fullscreen) + ", 3D on the processor " +
      flag_text(options.drawing));
  if (!options.disc.empty()) log("launcher: disc " + quote_path_for_log(options.disc));
}

std::string quote_path_for_log(const std::filesystem::path& path) { return quote_text(utf8_lossy(path.native())); }

void export_launch_options(const LaunchOptions& options) {
  set_environment("RECOMP_SCALE", std::to_string(options.scale));
  if (options.fullscreen) set_environment("RECOMP_FULLSCREEN", "1");
  if (options.drawing && !std::getenv("RECOMP_GLIDE")) set_environment("RECOMP_GLIDE", "cpu");
}

}  // namespace recomp
