/*
 * Turns command-line arguments, environment variables and saved settings into the options a run
 * starts with. read_launch_arguments records only what was named, along with warnings, and
 * read_launch_options fills the gaps with the environment, a folder search and defaults. The raw
 * arguments stay in `options.given`, because the launcher steps must still tell a named choice
 * from a default. decide_launcher_skip applies the settings file and says whether the launcher can
 * be passed over; export_launch_options finally hands the result on through environment variables.
 */
#include "start/launch_options.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "base/program_paths.h"
#include "host/launcher/settings.h"
#include "base/panic.h"

namespace recomp {
namespace {

std::optional<std::string> environment_text(const char* name) {
  const char* value = std::getenv(name);
  // Text that isn't valid UTF-8 is treated like an unset variable, so callers fall back to their
  // defaults.
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> executable_folder() {
  std::error_code error;
  // On Linux this link names the running program. Where it can't be read, the search goes on
  // without the folders beside the executable.
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !path.has_parent_path()) return std::nullopt;
  return path.parent_path();
}

// The first file of every build, in description order.
std::vector<std::string_view> build_first_files(std::span<const BuildDescriptor> builds) {
  std::vector<std::string_view> files;
  for (std::size_t i = 0; i < builds.size(); ++i) {
    // Index 0 starts a build even without the flag, the same rule group_build_files follows.
    if (i == 0 || builds[i].first_file) files.push_back(builds[i].path);
  }
  return files;
}

// The first candidate folder that holds a build's first file; none when no candidate does.
std::optional<std::filesystem::path> search_game_folder(const ProgramDescription& description,
                                                        const FileFinder& find_file) {
  if (!find_file) return std::nullopt;
  const auto executable = executable_folder();
  std::optional<std::filesystem::path> base;
  // The data folder of the settings location takes precedence; the program folder is asked for
  // only when there is no such location.
  if (auto location = settings_location()) base = location->data_folder;
  else base = program_folder();

  // Order is priority: the "game" folders come before the bare working directory and the
  // executable's own folder. "game" and "." are relative, so they depend on the working directory.
  std::vector<std::filesystem::path> candidates{"game"};
  if (executable) candidates.push_back(*executable / "game");
  if (base) candidates.push_back(*base / "game");
  candidates.emplace_back(".");
  if (executable) candidates.push_back(*executable);

  const auto first_files = build_first_files(description.builds);
  for (const auto& candidate : candidates) {
    // Folders are the outer loop, so an earlier folder holding any build wins over a later one
    // holding the first build.
    for (std::string_view file : first_files) {
      if (find_file(candidate, file)) return candidate;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> find_choice(std::span<const CommandChoice> choices, std::string_view name) {
  // A choice answers to its label or its argument, and the first match wins. The index returned is
  // what `renderer` and `language` store.
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (equals_ignore_ascii_case(name, choices[i].label) || equals_ignore_ascii_case(name, choices[i].argument))
      return i;
  return std::nullopt;
}

const char* flag_text(bool flag) { return flag ? "true" : "false"; }

// "a", "a or b", "a, b or c".
std::string one_of(const std::vector<std::string>& names) {
  std::string text;
  // With three names, index 1 gets ", " and index 2, the last, gets " or ". With two names, index
  // 1 is already the last.
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

// Sets every switch of the description that the argument names, ignoring
// ASCII case; false when it names none.
bool read_switches(const ProgramDescription& description, std::string_view argument, LaunchArguments& given) {
  bool named = false;
  // The loop doesn't stop at a match, so switches that share an argument are all set.
  // `given.switches` must already have one entry per switch.
  for (std::size_t i = 0; i < description.switches.size(); ++i) {
    if (equals_ignore_ascii_case(argument, description.switches[i].argument)) {
      given.switches[i] = true;
      named = true;
    }
  }
  return named;
}

// Takes an option without a value (a switch is taken before); false when the
// argument isn't one.
bool read_flag(const ProgramDescription& description, std::string_view argument, LaunchArguments& given) {
  if (argument == "--window") {
    given.window = true;
    return true;
  }
  // Each row ties a spelling to the member it sets, so another plain flag needs just a row here.
  // "--drawing=processor" is matched whole, before the argument is split at its "=".
  const std::pair<std::string_view, bool LaunchArguments::*> flags[] = {
      {"--play", &LaunchArguments::play},
      {"--launcher", &LaunchArguments::launcher},
      {"--xdg", &LaunchArguments::xdg},
      {"--help", &LaunchArguments::help},
      {"--version", &LaunchArguments::version},
      {"--fullscreen", &LaunchArguments::fullscreen},
      {"--drawing=processor", &LaunchArguments::processor_drawing},
  };
  for (const auto& [name, field] : flags) {
    if (!equals_ignore_ascii_case(argument, name)) continue;
    given.*field = true;
    if (argument.starts_with("--drawing=")) given.drawing_named = true;
    return true;
  }
  return false;
}

// Takes "<option><value>" for an option with a value; why the option doesn't
// take the value, "" for an option this program doesn't have, none when it is
// taken.
std::optional<std::string> read_option_value(const ProgramDescription& description, std::string_view option,
                                             std::string_view value, LaunchArguments& given) {
  const std::string takes = std::string(option) + " takes ";
  if (option == "--scale=") {
    const std::optional<u32> scale = parse_whole_number(value);
    // The first number is kept even when it is out of range: "--scale=9" stores 9 and gets a
    // warning, and read_launch_options later clamps it to 6.
    if (scale && !given.scale) given.scale = scale;
    if (scale && clamp_scale(*scale) == *scale) return std::nullopt;
    return takes + "a whole number, 1 to 6";
  }
  if (option == "--disc=") {
    // The first "--disc=" wins; later ones are accepted without a warning but change nothing.
    if (!given.disc) given.disc = std::filesystem::path(value);
    return std::nullopt;
  }
  if (option == "--drawing=") {
    given.drawing_named = true;
    if (value == "card") return std::nullopt;  // as the settings file writes it; "processor" is a flag
    return takes + "processor or card";
  }
  if (option == "--renderer=" || option == "--language=") {
    // Both options share this branch, and `renderer` selects the fields and the list. The named
    // flag is set even when the value matches no choice.
    const bool renderer = option == "--renderer=";
    (renderer ? given.renderer_named : given.language_named) = true;
    const std::span<const CommandChoice> choices = renderer ? description.renderers : description.languages;
    if (const auto index = find_choice(choices, value)) {
      std::optional<std::size_t>& chosen = renderer ? given.renderer : given.language;
      // The first valid value wins. An unknown one stores nothing, so a later valid one can still
      // take effect.
      if (!chosen) chosen = index;
      return std::nullopt;
    }
    if (choices.empty()) return std::string("this program lists no ") + (renderer ? "renderers" : "text languages");
    std::vector<std::string> labels;
    for (const CommandChoice& choice : choices) labels.emplace_back(choice.label);
    return takes + one_of(labels);
  }
  if (option == "--mod-on=" || option == "--mod-off=") {
    const bool on = option == "--mod-on=";
    std::vector<std::string> names;
    for (std::size_t i = 0; i < description.mods.size(); ++i) {
      if (equals_ignore_ascii_case(value, description.mods[i].name)) {
        std::optional<bool>& named = given.mods[i];
        // After "on", an "off" overwrites it; after "off", an "on" finds a value already there and
        // leaves it.
        if (!on || !named) named = on;  // "--mod-off=" wins in any order
        return std::nullopt;
      }
      names.emplace_back(description.mods[i].name);
    }
    if (names.empty()) return std::string("this program has no replacements to switch");
    return takes + one_of(names);
  }
  // Empty text is distinct from none: the caller turns it into the "unknown option" warning.
  return "";
}

void set_environment(const char* name, const std::string& value) {
  // The final 1 makes setenv replace a value that is already set.
  if (::setenv(name, value.c_str(), 1) != 0) {
    panic(std::string("couldn't set the environment variable ") + name + ": " +
          std::error_code(errno, std::generic_category()).message());
  }
}

}  // namespace

// 0 becomes 1, 9 becomes 6, and 1 to 6 pass unchanged. read_option_value also uses this as its
// range test: a scale that changes is out of range.
u32 clamp_scale(u32 scale) { return scale == 0 ? 1 : scale > 6 ? 6 : scale; }

// A single dash doesn't make an option: "-nocd", "-" and empty text are positional, while "--"
// alone is not.
bool is_positional_argument(std::string_view argument) { return argument.size() < 2 || !argument.starts_with("--"); }

LaunchArguments read_launch_arguments(const ProgramDescription& description, std::span<const std::string> arguments) {
  LaunchArguments given;
  // Sized before the loop, since read_switches and read_option_value index these lists by the
  // description's positions.
  given.switches.assign(description.switches.size(), false);
  given.mods.assign(description.mods.size(), std::nullopt);
  for (const std::string& argument : arguments) {
    const std::string_view text = argument;
    // A program's switch may be written without "--" ("-nocd"): it is set all
    // the same, and such an argument still names the folder when it is the
    // first one that doesn't begin with "--".
    const bool switch_named = read_switches(description, text, given);
    // "-h" means help unless the program has a switch of that spelling. It must be caught before
    // the positional test, which would take it for a folder.
    if (text == "-h" && !switch_named) {
      given.help = true;
      continue;
    }
    if (is_positional_argument(text)) {
      if (!given.folder) given.folder = argument;
      continue;
    }
    if (switch_named || read_flag(description, text, given)) continue;
    const std::size_t equals = text.find('=');
    // The option keeps its "=" and the split is at the first one: "--disc=/a=b" gives "--disc="
    // and "/a=b". Without "=", the whole text is the option, so "--scale" alone is reported as
    // unknown.
    const std::string_view option = text.substr(0, equals == std::string_view::npos ? text.size() : equals + 1);
    const auto why = read_option_value(description, option, text.substr(option.size()), given);
    if (!why) continue;
    given.warnings.push_back(why->empty() ? "unknown option " + argument + ", ignored" : argument + ": " + *why);
  }
  return given;
}

LaunchOptions read_launch_options(const ProgramDescription& description, const LaunchArguments& given,
                                  const FileFinder& find_file) {
  LaunchOptions options;
  // The command line comes first, then RECOMP_SCALE, then 3. Whichever supplies the number, it is
  // clamped to 1 to 6.
  std::optional<u32> scale = given.scale;
  if (!scale) {
    if (auto text = environment_text("RECOMP_SCALE")) scale = parse_whole_number(*text);
  }
  options.scale = clamp_scale(scale.value_or(3));

  // A named folder is taken as given, without a search or a check that it holds a game.
  // `folder_found` is set only for a search hit, which prepare_launcher_options relies on.
  if (given.folder) {
    options.folder = *given.folder;
  } else if (auto found = search_game_folder(description, find_file)) {
    options.folder = *found;
    options.folder_found = true;
  } else {
    options.folder = "game";
  }
  options.disc = given.disc.value_or(std::filesystem::path());
  options.fullscreen = given.fullscreen;
  options.drawing = given.processor_drawing;
  options.xdg = settings_location().has_value();
  options.xdg_for_build_folder = files_kept_from_build_folder();
  options.switches = given.switches;
  // The arguments may carry fewer flags than the description has switches; the missing ones become
  // false.
  options.switches.resize(description.switches.size(), false);
  // Without a named choice, the first entry of each list is the default.
  options.renderer = given.renderer.value_or(0);
  options.language = given.language.value_or(0);
  for (std::size_t i = 0; i < description.mods.size(); ++i) {
    // A mod's named state beats its default, and a list that is too short counts as unnamed.
    const std::optional<bool> named = i < given.mods.size() ? given.mods[i] : std::nullopt;
    options.mods.push_back(named.value_or(description.mods[i].default_on) ? 1 : 0);
  }
  options.given = given;
  return options;
}

void print_warning(std::string_view text, const RunLogWriter& log) {
  const std::string line = "warning: " + std::string(text);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (log) log(line);
}

bool launcher_wanted(const LaunchArguments& given) {
  // A script that is only white space doesn't count and leaves the launcher wanted.
  if (auto script = environment_text("RECOMP_SCRIPT"); script && !trim_white_space(*script).empty()) return false;
  if (given.play) return false;
  if (std::getenv("RECOMP_HEADLESS")) return false;
  return true;
}

void prepare_launcher_options(LaunchOptions& options) {
  // Clears the bare "game" fallback, which was neither named nor found, so that it isn't passed on
  // as a chosen folder.
  if (!options.given.folder && !options.folder_found) options.folder.clear();
  // With the launcher, fullscreen is the default and only "--window" turns it off.
  options.fullscreen = !options.given.window;
}

bool decide_launcher_skip(const ProgramDescription& description, LaunchOptions& options,
                          const LaunchSkipServices& services) {
  // Leaves before the settings file is applied, so an explicit "--launcher" returns with the
  // options untouched.
  if (options.given.launcher) return false;
  // Must come before the tests below: the saved choice to skip, the missing saved folder and the
  // folder to check are read from the options afterwards.
  apply_settings_file(description, options, services.sdl_pref_folder);
  if (!options.skip_launcher) return false;

  const auto log = [&](std::string_view text) {
    if (services.log) services.log("launcher: " + std::string(text));
  };
  if (options.saved_folder_gone) {
    log("launcher skipping is on, but the saved folder " + quote_path_for_log(*options.saved_folder_gone) +
        " is no longer there: showing it");
    return false;
  }
  // Without a way to check the folder, the launcher is shown.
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

// A native path may hold bytes that aren't UTF-8, so it is converted lossily before quoting.
std::string quote_path_for_log(const std::filesystem::path& path) { return quote_text(utf8_lossy(path.native())); }

void export_launch_options(const LaunchOptions& options) {
  set_environment("RECOMP_SCALE", std::to_string(options.scale));
  if (options.fullscreen) set_environment("RECOMP_FULLSCREEN", "1");
  // A RECOMP_GLIDE that is already set is kept, unlike RECOMP_SCALE, which is replaced by the
  // clamped value.
  if (options.drawing && !std::getenv("RECOMP_GLIDE")) set_environment("RECOMP_GLIDE", "cpu");
}

}  // namespace recomp
