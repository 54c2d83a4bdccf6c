/*
 * Carries a run from the command line to the process's exit status. `run_program` settles where
 * settings and log live, opens the log, installs the panic hook, gathers the options and lets the
 * launcher change them. `settle_game_folder` then turns the chosen path into a complete, writable
 * game folder, and the game runs on a thread of its own while the main thread waits. The options
 * record travels through these steps and is changed in place, so their order matters: each relies
 * on what the one before left in it. Expected problems are shown to the player and end with status
 * 1, while a panic on the main thread ends with 101.
 */
#include "start/startup.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "disc_folder.h"
#include "disc_image.h"
#include "disc_mounts.h"
#include "host/launcher/game_files.h"
#include "host/kolvpac/kolvpac.h"
#include "host/launcher/game_folder.h"
#include "host/launcher/launcher_loop.h"
#include "host/launcher/launcher_picture.h"
#include "host/launcher/launcher_window.h"
#include "base/program_paths.h"
#include "host/launcher/settings.h"
#include "host/sdl/sdl3.h"
#include "host/video/error_box.h"
#include "base/find_file.h"
#include "start/game_thread.h"
#include "base/panic.h"
#include "start/panic_hook.h"
#include "start/stop_signals.h"
#include "base/run_log.h"
#include "base/text.h"

namespace recomp {
namespace {

// 512 MiB, set explicitly because the thread would otherwise get the system's default stack size.
constexpr std::size_t game_thread_stack_size = std::size_t{512} << 20;

// Shared by both threads without a lock: the main thread fills `inputs` before the thread starts
// and reads `failed` only after joining it. The object lives on the stack of `run_program`, which
// the join keeps in place for the thread's whole life.
struct GameThread {
  GameThreadInputs inputs;
  bool failed = false;
};

// An exception leaving a thread's start function would terminate the process, so failures become
// the `failed` flag. `Panic` is caught separately because it has been reported already; going
// through `panic` again would report it twice.
void* run_game_thread(void* argument) {
  auto& thread = *static_cast<GameThread*>(argument);
  try {
    game_thread_main(thread.inputs);
  } catch (const Panic&) {
    thread.failed = true;  // the panic hook has reported it
  } catch (const std::exception& error) {
    thread.failed = true;
    try {
      // `panic` runs the hook and then throws, so the inner catch is what lets the thread end
      // normally.
      panic(error.what());  // report it like any other failure
    } catch (const Panic&) {
    }
  }
  return nullptr;
}

bool is_word_of(std::string_view word, std::span<const CommandChoice> choices) {
  for (const CommandChoice& choice : choices)
    if (equals_ignore_ascii_case(word, choice.argument)) return true;
  return false;
}

// Gives 0 when the game thread ended normally and 1 when it failed. If the thread can't be
// created, the panic travels up to `run_program`, which ends with 101 instead.
int start_and_wait(GameThread& thread) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, game_thread_stack_size);
  pthread_t handle;
  const int error = pthread_create(&handle, &attributes, &run_game_thread, &thread);
  pthread_attr_destroy(&attributes);
  // The pthread calls return the error number instead of setting errno, so the message is built
  // from `error`.
  if (error != 0) {
    panic(std::string("couldn't start the game's thread: ") + "os error " + std::to_string(error) + " (" +
          std::strerror(error) + ")");
  }
  set_game_thread_running(true);
  // Besides waiting, the join makes the thread's write to `failed` visible here.
  pthread_join(handle, nullptr);
  set_game_thread_running(false);
  return thread.failed ? 1 : 0;
}

// The overload with an error code makes a missing or unreadable path count as no folder instead of
// throwing.
bool is_folder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// Whether the launcher may be left out for this folder: the game is found
// there and needs neither unpacking nor copying.
FolderCheck check_folder_for_skipping(const ProgramDescription& description, const std::filesystem::path& folder) {
  const GameFileVerdict verdict = detect_game_files(description, folder);
  // A disc image path settles the question by itself; the write test runs only for other paths.
  return {.found = verdict.found,
          .verdict = verdict.text,
          .needs_preparation = is_disc_image_path(folder) || !passes_write_test(folder)};
}

// Flushed at once, so that the line about unpacking shows before the long work starts, even when
// the output goes to a pipe.
void print_line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// "a", "a, b", for the help's lists of names.
std::string names_of(std::span<const CommandChoice> choices) {
  std::string text;
  for (const CommandChoice& choice : choices) text += (text.empty() ? "" : ", ") + std::string(choice.label);
  return text;
}

}  // namespace

// Returns nothing when the game can start, else the exit status, after the player has been told
// why. `options.folder` is rewritten step by step: a mounted CD becomes its device, a folder with
// only an image becomes that image, an image becomes its unpacked folder, and a read-only folder
// becomes a writable copy. `disc_folder` is set only for a copy installed to a hard disk that
// needs its disc.
std::optional<int> settle_game_folder(const ProgramDescription& description, LaunchOptions& options,
                                      std::optional<std::filesystem::path>& disc_folder) {
  const std::string title(description.title);
  std::filesystem::path& folder = options.folder;
  // The player sees why in a box; a headless or scripted run, where nobody
  // could close one, has the text on standard error and in the run log only.
  const auto fail = [&](const std::string& text) {
    write_run_log_line(text);
    show_error_box(title, text, !is_headless_or_scripted());
    return 1;
  };

  // A mounted CD is read through its device, so that it is unpacked like an image.
  // A path that isn't there, or a file that is neither a game file nor an
  // image, is said to be so; the search's "game" when nothing was found is
  // reported with what it lacks.
  if (options.given.folder || folder != "game")
    if (auto problem = unusable_game_path(folder))
      return fail(*problem + ".\n\n" + title + " needs " + std::string(description.description) + ".");

  // Only a folder that fails the write test is looked up as a mounted disc. When no device belongs
  // to it, it stays as it is and may be copied further down.
  if (is_folder(folder) && !passes_write_test(folder))
    if (auto device = find_mounted_disc_device(folder)) folder = *device;
  // `check_game_files` returns a text when something is lacking, so a true result means the game
  // isn't complete here. A folder that holds both the game's files and an image therefore keeps
  // using its files.
  if (is_folder(folder) && check_game_files(description, folder))
    if (auto image = find_disc_image_in_folder(folder)) folder = *image;

  // Another copy of the program making the same folder is waited for, and
  // what it made is used.
  const UnpackProgress waiting_for_another_copy{.waiting = [&](const std::filesystem::path& target, bool waiting) {
    if (!waiting) return;
    const std::string text =
        "Another copy of " + title + " is preparing the game in " + path_text(target) + "; waiting for it to finish";
    print_line(text);
    write_run_log_line(text);
  }};

  if (is_disc_image_path(folder)) {
    const DiscCheck check = check_disc_image(description.builds, folder);
    if (!check.matched())
      return fail(title + " can't use this disc image:\n" + path_text(folder) + "\n\n" + check.error + ".\n\n" +
                  title + " needs " + std::string(description.description) + ".");
    const std::filesystem::path destination = find_disc_unpack_folder(description, folder);
    // An earlier unpacking of the same disc is reused, so the long work isn't repeated at each
    // start.
    if (!is_unpacked_copy_of_disc(description, destination, folder)) {
      print_line("unpacking " + path_text(folder) + " into " + path_text(destination));
      // The same test as above, handed over so that it can be applied again to a folder another
      // copy has finished in the meantime.
      const AlreadyMade unpacked = [&](const std::filesystem::path& target) {
        return is_unpacked_copy_of_disc(description, target, folder);
      };
      if (auto message =
              unpack_disc_image(folder, destination, waiting_for_another_copy, unpack_kolvpac_in_folder, unpacked))
        return fail(*message);
    }
    folder = destination;
  }

  // Only a complete folder is worth copying. One that lacks files skips this step and is reported
  // by the check after the log line.
  if (!check_game_files(description, folder)) {
    const FolderChoice writable = copy_read_only_game_folder(description, folder, waiting_for_another_copy);
    if (!writable.ok()) return fail(writable.error);
    folder = writable.path;
  }
  write_run_log_line("game folder: " + path_text(folder));
  // Checks the final folder, which may be a fresh unpacking or copy and not the one tested before.
  if (auto report = check_game_files(description, folder)) return fail(*report);

  if (needs_installed_copy_disc(description, folder)) {
    FolderChoice disc = find_installed_copy_disc(description, options.disc);
    if (disc.ok()) {
      if (is_disc_image_path(disc.path))
        print_line("unpacking " + path_text(disc.path) + ", the disc of the installed copy");
      disc = prepare_disc_folder(description, disc.path, waiting_for_another_copy);
      if (disc.ok()) write_run_log_line("disc folder: " + path_text(disc.path));
    }
    // `disc` holds the result of the search or, if that succeeded, of the preparation, so a
    // failure of either ends here with its own text.
    if (!disc.ok()) {
      const std::string text = path_text(folder) + " is a copy of " + title +
                               " installed to a hard disk, and the game reads the rest from its disc.\n\n" +
                               disc.error +
                               ".\n\nChoose the disc in the launcher's CD row: a disc image, the mounted disc, or "
                               "a folder of its files.";
      return fail(text);
    }
    disc_folder = disc.path;
  }
  return std::nullopt;
}

// Skips the program's name. One argument that isn't valid UTF-8 rejects the whole command line, as
// later steps treat the arguments as UTF-8 text.
std::optional<std::vector<std::string>> collect_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    if (!is_valid_utf8(argv[i])) return std::nullopt;
    arguments.emplace_back(argv[i]);
  }
  return arguments;
}

// Takes each renderer and language word out of the default line, then appends the chosen ones.
// With the default "-x -soft", the renderers "-soft" and "-hard" and the second one chosen, the
// result is "-x -hard". An index past the end appends nothing, and the default's own word is gone
// too.
std::string build_command_line(const ProgramDescription& description, const LaunchOptions& options) {
  std::vector<std::string> words;
  std::istringstream split{std::string(description.command_line)};
  // Splitting with `>>` drops runs of white space, so the words are joined again with single
  // spaces.
  for (std::string word; split >> word;)
    if (!is_word_of(word, description.renderers) && !is_word_of(word, description.languages)) words.push_back(word);
  if (options.renderer < description.renderers.size())
    words.emplace_back(description.renderers[options.renderer].argument);
  if (options.language < description.languages.size())
    words.emplace_back(description.languages[options.language].argument);
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

// Says where the files go instead. With neither file the text ends ", so the settings aren't kept
// and there is no log".
std::string xdg_fallback_warning(std::string_view why, const std::optional<std::filesystem::path>& settings_file,
                                 const std::optional<std::filesystem::path>& log_file) {
  const std::string settings =
      settings_file ? "the settings are kept in " + path_text(*settings_file) : std::string("the settings aren't kept");
  const std::string log = log_file ? "the log is in " + path_text(*log_file) : std::string("there is no log");
  return std::string(why) + ", so " + settings + " and " + log;
}

std::string version_text(const ProgramDescription& description) {
  return std::string(description.title) + " " + std::string(description.version);
}

// Renderers and languages are listed by label but mods by name, the text that `--mod-on=` expects.
// A list the program doesn't have leaves out its option.
std::string help_text(const ProgramDescription& description) {
  const std::string title(description.title);
  std::string text = "Usage: " + log_name_stem() + " [game folder, disc image or CD device] [options]\n" +
                     "Runs " + title + " from your own copy of the game. Without a folder it looks for the game, " +
                     "and the launcher lets you choose.\n\n" +
                     "  --play               never show the launcher\n"
                     "  --launcher           always show the launcher\n"
                     "  --xdg                keep settings and logs in the XDG folders\n"
                     "  --scale=N            3D resolution, 1 to 6 times 640 x 480 (3 when not given)\n"
                     "  --fullscreen         start in full screen\n"
                     "  --window             with the launcher, start in a window\n"
                     "  --drawing=processor  draw 3D with the processor instead of OpenGL\n"
                     "  --disc=PATH          the disc of a DOS copy installed to a hard disk\n";
  if (!description.renderers.empty())
    text += "  --renderer=NAME      the renderer: " + names_of(description.renderers) + "\n";
  if (!description.languages.empty())
    text += "  --language=NAME      the text language: " + names_of(description.languages) + "\n";
  if (!description.mods.empty()) {
    std::string mods;
    for (const ModDescriptor& mod : description.mods) mods += (mods.empty() ? "" : ", ") + std::string(mod.name);
    text += "  --mod-on=NAME, --mod-off=NAME  switch a replacement on or off: " + mods + "\n";
  }
  text += "  --help, -h           show this text\n"
          "  --version            show the version\n";
  return text;
}

// Picks a second place for the log when the first can't be written: the XDG data folder unless
// that was the refused one, then SDL's preferences folder. With no refused folder the comparison
// counts as different, so the XDG folder is tried.
std::optional<std::filesystem::path> run_log_fallback_folder(std::string_view title,
                                                             const std::optional<std::filesystem::path>& refused) {
  if (const std::optional<SettingsLocation> folders = xdg_folders(title); folders && folders->data_folder != refused) {
    std::error_code error;
    std::filesystem::create_directories(folders->data_folder, error);
    // The result of creating the folder is ignored; what counts is whether it exists now, which
    // also covers one that was there before.
    if (std::filesystem::is_directory(folders->data_folder, error)) return folders->data_folder;
  }
  return sdl_pref_folder(std::string(title));
}

// One folder gives "can't be written in A", two give "can be written neither in A nor in B".
std::string no_run_log_text(const std::vector<std::filesystem::path>& tried) {
  if (tried.empty()) return "there is no folder for the run log, so this run keeps no log";
  std::string folders = path_text(tried.front());
  for (std::size_t i = 1; i < tried.size(); ++i) folders += " nor in " + path_text(tried[i]);
  return std::string(tried.size() == 1 ? "the run log can't be written in " : "the run log can be written neither in ") +
         folders + ", so this run keeps no log";
}

// Returns the exit status: 0 for help, version, a launcher closed by the player or a game that
// ended normally, 1 for a problem already explained or a failed game thread, 101 for a failure on
// the main thread.
int run_program(const ProgramDescription& description, std::span<const std::string> arguments) {
  const std::string title(description.title);
  // Every step can fail through the panic path, even before the hook is
  // installed (SDL3 asked for the log's folder lacks a function): the main
  // thread then ends with its own status instead of terminating.
  try {
    end_on_stop_signals();
    const LaunchArguments given = read_launch_arguments(description, arguments);
    // Asked for the help or the version: that alone, with no log, settings or window.
    if (given.help || given.version) {
      // `help_text` ends with a line feed of its own, `version_text` doesn't.
      const std::string text = given.help ? help_text(description) : version_text(description) + "\n";
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
      return 0;
    }
    // Must come before the log is opened, since the log's folder is taken from the settings
    // location.
    const std::optional<std::string> xdg_refused = load_settings_location(description, given.xdg);
    std::optional<std::filesystem::path> log_base;
    if (auto location = settings_location())
      log_base = location->data_folder;
    else
      log_base = program_folder();
    // Collects the folders for the warning below. The fallback joins the list only if
    // `open_run_log` asks for it, so the text names just the places really tried.
    std::vector<std::filesystem::path> log_folders_tried;
    if (log_base) log_folders_tried.push_back(*log_base);
    const RunLogNotices log_notices =
        open_run_log(description.title, description.version, log_base, [&] {
          std::optional<std::filesystem::path> fallback = run_log_fallback_folder(title, log_base);
          if (fallback) log_folders_tried.push_back(*fallback);
          return fallback;
        });
    install_panic_hook(title);
    // At most one of these is printed. The last passes no writer because there is no log to take
    // the line.
    if (log_notices.another_copy) print_warning(*log_notices.another_copy, write_run_log_line);
    else if (log_notices.moved) print_warning(*log_notices.moved, write_run_log_line);
    else if (!run_log_path()) print_warning(no_run_log_text(log_folders_tried), nullptr);
    for (const std::string& warning : given.warnings) print_warning(warning, write_run_log_line);
    if (xdg_refused) {
      std::optional<std::filesystem::path> settings_file = settings_file_path();
      // Without a settings file path the warning names the legacy file, which is looked for in
      // SDL's preferences folder.
      if (!settings_file) settings_file = legacy_launcher_ini_path(sdl_pref_folder(title));
      print_warning(xdg_fallback_warning(*xdg_refused, settings_file, run_log_path()), write_run_log_line);
    }
    // An attended run without a window would run the game unseen and unheard.
    if (!std::getenv("RECOMP_HEADLESS")) {
      if (auto problem = check_sdl3_video(title)) {
        write_run_log_line(*problem);
        // The text alone: a box needs the video that just failed to start.
        show_error_box(title, *problem, false);
        return 1;
      }
    }

    const FileFinder find = [](const std::filesystem::path& folder, std::string_view relative) {
      return find_file_case_insensitive(folder, relative);
    };
    LaunchOptions options = read_launch_options(description, given, find);
    // A file given in place of the game's folder stands for the folder it lies in.
    if (given.folder)
      if (auto folder = game_folder_of_file(description, options.folder)) options.folder = *folder;
    options.xdg_refused = xdg_refused;  // the launcher shows it too
    options.another_copy_logging = log_notices.another_copy.has_value();
    // Kept because `prepare_launcher_options` may empty the folder. If the search found nothing,
    // this is "game": should the launcher return an empty folder, "game" is put back and
    // `settle_game_folder` reports what it lacks.
    const std::filesystem::path found_folder = options.folder;  // the argument's, or the search's
    render_launcher_picture(description, options);
    const std::optional<std::filesystem::path> pref_folder = sdl_pref_folder(title);
    load_hotkeys_from_settings(pref_folder);
    if (launcher_wanted(given)) {
      prepare_launcher_options(options);
      const LaunchSkipServices skip_services{.sdl_pref_folder = pref_folder,
                                             .check_folder = [&](const std::filesystem::path& folder) {
                                               return check_folder_for_skipping(description, folder);
                                             },
                                             .log = write_run_log_line};
      // The call also applies the settings file to `options`, so the saved choices hold both when
      // the game starts directly and when the launcher opens.
      if (!decide_launcher_skip(description, options, skip_services)) {
        // `options` is moved from here and must not be read until the result is assigned back; the
        // quit path returns before that.
        LaunchResult launched = run_launcher(description, std::move(options));
        if (launched.outcome == LaunchOutcome::quit) return 0;
        options = std::move(launched.options);
        // Without the launcher's window, nobody chose: the saved choice, else the search.
        if (options.folder.empty()) options.folder = found_folder;
      }
    }
    // The game thread reads these choices from the environment, so they have to be set before it
    // is created.
    export_launch_options(options);

    GameThread thread;
    thread.inputs.command_line = build_command_line(description, options);
    // Has to run before `game_folder` is filled in below, because it may replace `options.folder`.
    if (auto status = settle_game_folder(description, options, thread.inputs.disc_folder)) return *status;
    thread.inputs.description = &description;
    thread.inputs.game_folder = options.folder;
    thread.inputs.switches = options.switches;
    thread.inputs.mods.assign(options.mods.begin(), options.mods.end());
    return start_and_wait(thread);
  } catch (const Panic&) {
    return 101;  // reported by the panic hook
  } catch (const std::exception& error) {
    // An exception thrown inside a handler isn't caught by the other handlers of the same `try`,
    // so the `Panic` thrown here needs its own.
    try {
      panic(error.what());  // report it like any other failure
    } catch (const Panic&) {
    }
    return 101;
  }
}

}  // namespace recomp
