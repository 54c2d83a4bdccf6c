#include "host/launcher/launcher_loop.h"

#include <array>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "base/run_log.h"
#include "base/text.h"
#include "disc_folder.h"
#include "disc_image.h"
#include "disc_mounts.h"
#include "host/hotkeys/hotkeys.h"
#include "host/launcher/chooser_processes.h"
#include "host/launcher/folder_verdict.h"
#include "host/launcher/game_files.h"
#include "host/launcher/game_folder.h"
#include "host/launcher/hotkeys_screen.h"
#include "host/launcher/launcher_keys.h"
#include "host/launcher/launcher_pickers.h"
#include "host/launcher/launcher_progress.h"
#include "host/launcher/launcher_screen.h"
#include "host/launcher/launcher_window.h"
#include "host/launcher/settings.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

bool opens_as_disc_image(const fs::path& path) { return open_disc_image(path).image.has_value(); }

enum class RunState { running, quit, start };

// A run-log line of the launcher.
void write_launcher_log(const RunLogWriter& log, std::string_view text) {
  if (log) log("launcher: " + std::string(text));
}

struct Launcher {
  const LauncherEnvironment& environment;
  const ProgramDescription& description;
  LaunchOptions& options;
  LauncherWindow& window;
  std::vector<LauncherRow> rows{};
  std::size_t selected = 0;
  bool advanced = false;
  GameFileVerdict verdict{};
  std::optional<LauncherNotice> notice{};  // shown in the verdict's place until the next pick
  // The folder another copy of the program goes on making after this one
  // stopped waiting for it, while the notice says so.
  std::optional<fs::path> other_copy_target{};
  std::optional<DiscSource> disc_choice{};  // the CD row shows its two buttons, this one marked
  std::optional<CaseDuplicates> warnings{};
  RunState state = RunState::running;
  ProgressScreen progress{};
  std::optional<std::pair<float, float>> pointer{};  // where SDL last said the pointer is
  // The player was told that the settings couldn't be saved: Start plays
  // without them being kept.
  bool unsaved_settings_told = false;

  void log(std::string_view text) const { write_launcher_log(environment.log, text); }
};

// The CD row's choice belongs to the row selected when it opened.
void select_row(Launcher& l, std::size_t row) {
  if (row != l.selected) l.disc_choice.reset();
  l.selected = row;
}

void select_kind_or_first(Launcher& l, RowKind kind) { select_row(l, find_row(l.rows, kind).value_or(0)); }

// Start when the game can start, else the CD row, else the first row.
void select_for_verdict(Launcher& l) {
  if (l.verdict.found) select_kind_or_first(l, RowKind::Start);
  else select_kind_or_first(l, RowKind::Disc);
}

void show_screen(Launcher& l, bool advanced) {
  l.disc_choice.reset();
  l.advanced = advanced;
  l.rows = build_launcher_rows(l.description, l.options.folder, advanced);
}

void show_verdict(Launcher& l, GameFileVerdict verdict) {
  l.verdict = std::move(verdict);
  l.notice.reset();
  l.other_copy_target.reset();
  l.log(l.verdict.text);
}

void recompute_verdict(Launcher& l) { show_verdict(l, folder_verdict(l.description, l.options)); }

// The CD row's choice: the marked button's chooser opens, for the CD as a
// folder or as a file.
void choose_disc_source(Launcher& l, DiscSource source) {
  l.disc_choice.reset();
  l.log("pressed Disc, " + std::string(disc_source_label(source)));
  const fs::path& current = l.options.disc.empty() ? l.options.folder : l.options.disc;
  if (source == DiscSource::folder) show_disc_folder_picker(l.window, current);
  else show_disc_picker(l.window, current);
}

void activate_or_step(Launcher& l, int step) {
  if (l.rows.empty()) return;
  const LauncherRow row = l.rows[l.selected];
  if (l.disc_choice && row.kind == RowKind::Disc) {
    // Left and Right go from one button to the other, Enter opens one.
    if (step == 0) choose_disc_source(l, *l.disc_choice);
    else l.disc_choice = step < 0 ? DiscSource::folder : DiscSource::file;
    return;
  }
  if (step == 0 && row.kind == RowKind::Advanced && !l.advanced) {
    show_screen(l, true);
    l.selected = 0;
    return;
  }
  if (step == 0 && row.kind == RowKind::Back && l.advanced) {
    show_screen(l, false);
    select_kind_or_first(l, RowKind::Advanced);
    return;
  }
  l.log("pressed " + row_log_name(row) + ", step " + std::to_string(step));
  switch (row.kind) {
    case RowKind::Folder:
      show_folder_picker(l.window, l.options.folder);
      break;
    case RowKind::File:
      show_game_file_picker(l.window, l.options.folder);
      break;
    case RowKind::Disc:
      // No chooser takes a folder and a file alike: the row offers both.
      l.disc_choice = DiscSource::folder;
      break;
    case RowKind::Hotkeys:
      if (step == 0) run_hotkeys_screen(l.window, l.description, l.environment.log);
      break;
    case RowKind::Start:
      if (step == 0 && l.verdict.found) l.state = RunState::start;
      break;
    case RowKind::Quit:
      if (step == 0) l.state = RunState::quit;
      break;
    case RowKind::Advanced:
    case RowKind::Back:
      break;
    case RowKind::Files:
      if (l.options.xdg_for_build_folder) {
        // There is no other place to choose: the help lines say why.
        if (!l.notice) l.notice = LauncherNotice{};
        l.notice->help = {"A rebuild may delete this build folder,", "so the files are kept in your home"};
        break;
      }
      change_launcher_value(l.description, row, l.options, step, l.verdict.found);
      break;
    default:
      change_launcher_value(l.description, row, l.options, step, l.verdict.found);
      break;
  }
}

void back_or_quit(Launcher& l, bool window_close) {
  if (l.disc_choice && !window_close) {
    l.disc_choice.reset();
    return;
  }
  if (l.advanced && !window_close) {
    show_screen(l, false);
    select_kind_or_first(l, RowKind::Advanced);
    return;
  }
  l.state = RunState::quit;
}

void move_selection(Launcher& l, int by) {
  const auto count = static_cast<long long>(l.rows.size());
  if (count == 0) return;
  l.disc_choice.reset();  // even on a screen of one row
  l.selected = static_cast<std::size_t>(((static_cast<long long>(l.selected) + by) % count + count) % count);
}

// Notes where the pointer is; whether it moved there. The first place SDL
// gives is where the pointer already was: the window may open under it, and
// that must not select a row in place of the one chosen for the player.
bool pointer_moved(Launcher& l, float x, float y) {
  const bool moved = l.pointer && (l.pointer->first != x || l.pointer->second != y);
  l.pointer = std::pair(x, y);
  return moved;
}

void pointer_on_row(Launcher& l, float x, float y, bool pressed) {
  if (!pointer_moved(l, x, y) && !pressed) return;
  const auto row = launcher_row_at(x, y, l.rows.size(), l.advanced);
  if (!row) return;
  if (l.disc_choice && *row == l.selected) {
    // On the CD row's buttons the pointer marks one and a click opens it; a
    // click elsewhere on the row closes the choice again.
    if (const auto source = disc_source_at(x, y, launcher_row_box(*row, l.rows.size(), l.advanced))) {
      if (pressed) choose_disc_source(l, *source);
      else l.disc_choice = *source;
    } else if (pressed) {
      l.disc_choice.reset();
    }
    return;
  }
  select_row(l, *row);
  if (pressed)
    activate_or_step(l, launcher_step_at(x, launcher_value_text(l.description, l.rows[*row], l.options)));
}

void handle_key(Launcher& l, std::uint32_t key) {
  switch (key) {
    case key_return:
    case key_space: return activate_or_step(l, 0);
    case key_escape: return back_or_quit(l, false);
    case key_right: return activate_or_step(l, 1);
    case key_left: return activate_or_step(l, -1);
    case key_down: return move_selection(l, 1);
    case key_up: return move_selection(l, -1);
    default: return;
  }
}

void handle_pad_button(Launcher& l, std::uint8_t button) {
  switch (button) {
    case pad_south: return activate_or_step(l, 0);
    case pad_east: return back_or_quit(l, false);
    case pad_start:
      show_screen(l, false);
      select_kind_or_first(l, RowKind::Start);
      return activate_or_step(l, 0);
    case pad_up: return move_selection(l, -1);
    case pad_down: return move_selection(l, 1);
    case pad_left: return activate_or_step(l, -1);
    case pad_right: return activate_or_step(l, 1);
    default: return;
  }
}

void handle_event(Launcher& l, const sdl3::Event& e) {
  switch (e.type) {
    case sdl3::event::key_down:
      return handle_key(l, e.key.key);
    case sdl3::event::quit:
      return back_or_quit(l, true);
    case sdl3::event::gamepad_button_down:
      return handle_pad_button(l, e.gbutton.button);
    case sdl3::event::gamepad_added:
      l.window.f.open_gamepad(e.gdevice.which);
      return;
    case sdl3::event::mouse_motion:
      return pointer_on_row(l, e.motion.x, e.motion.y, false);
    case sdl3::event::mouse_button_down:
      return pointer_on_row(l, e.button.x, e.button.y, true);
    case sdl3::event::drop_file: {
      sdl3::DropEvent drop;
      std::memcpy(&drop, &e, sizeof drop);
      if (drop.data != nullptr) put_picked_path(PickerSlot::folder, utf8_lossy(drop.data));
      return;
    }
    default:
      return;
  }
}

void take_picks(Launcher& l) {
  if (auto reason = take_picker_failure()) {
    l.log("the file chooser didn't open: " + *reason);
    l.other_copy_target.reset();  // the notice about it gives way
    l.notice = LauncherNotice{.text = picker_failure_text(*reason),
                              .help = {"Drop the folder or disc image here,", "or give it as the program's argument"}};
  }
  if (auto picked = take_picked_path(PickerSlot::folder)) {
    l.log("picked " + quote_text(*picked));
    l.options.folder = resolve_picked_folder(l.description, *picked);
    recompute_verdict(l);
    l.warnings = find_case_duplicates(l.options.folder);
    show_screen(l, false);
    select_for_verdict(l);
  }
  if (auto picked = take_picked_path(PickerSlot::disc)) {
    l.log("picked the disc " + quote_text(*picked));
    l.options.disc = *picked;
    recompute_verdict(l);
    select_for_verdict(l);
  }
}

// "the XDG folder ..." as the start of a sentence.
std::string sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// Where the settings and the run log are kept when the XDG folders couldn't
// be had: two lines, or one folder when they share it.
std::array<std::string, 2> kept_files_lines(const std::optional<fs::path>& sdl_pref_folder) {
  std::optional<fs::path> settings = settings_file_path();
  if (!settings) settings = legacy_launcher_ini_path(sdl_pref_folder);
  const std::optional<fs::path> log = run_log_path();
  if (settings && log && settings->parent_path() == log->parent_path())
    return {"The settings and the run log are kept in", path_text(settings->parent_path())};
  return {settings ? "Settings: " + path_text(*settings) : "The settings aren't kept",
          log ? "Run log: " + path_text(*log) : "There is no run log"};
}

// What the launcher says at start: in the verdict's place, that the saved
// folder is gone, with the game the search found instead on the help lines,
// else why the XDG folders asked for couldn't be had; where the settings and
// the run log went then takes the help lines. Else, when another running
// copy writes the usual run log, which is no fault, the verdict stays and the
// help lines say where this copy's own log is. The saved folder's words are
// logged here, with the game chosen instead; the XDG warning is in the run
// log already.
std::optional<LauncherNotice> start_notice(const Launcher& l) {
  std::optional<LauncherNotice> notice;
  if (const auto& gone = l.options.saved_folder_gone) {
    notice = LauncherNotice{.text = std::string(is_disc_image_path(*gone) ? "The saved disc image "
                                                                          : "The saved folder ") +
                                    path_text(*gone) + " is no longer there"};
    std::string logged = notice->text;
    if (l.options.folder_found && !l.options.folder.empty()) {
      notice->help = {"Chosen instead: the game found in", absolute_display_path(l.options.folder)};
      logged += "; chosen instead: the game found in " + notice->help[1];
    }
    l.log(logged);
  }
  if (const auto& why = l.options.xdg_refused) {
    if (!notice) {
      notice = LauncherNotice{.text = sentence(*why)};
      if (const auto folders = xdg_folders(l.description.title))
        notice->paths = {path_text(folders->config_folder), path_text(folders->data_folder),
                         path_text(folders->config_folder / settings_file_name())};
    }
    notice->help = kept_files_lines(l.environment.sdl_pref_folder);
  }
  if (l.options.another_copy_logging && !notice) {
    notice = LauncherNotice{};
    if (const auto log = run_log_path())
      notice->help = {"Another copy is running; this copy's log is at", path_text(*log)};
    else
      notice->help = {"Another copy is running; this copy keeps no log"};
  }
  return notice;
}

// The folder judged again as Start is pressed: a disc taken out since the
// verdict was given leaves the folder empty or gone. When the game can't
// start from it now, the verdict says why and the player stays.
bool still_playable(Launcher& l) {
  forget_installed_copy_answers();
  GameFileVerdict now = folder_verdict(l.description, l.options);
  if (now.found && now.text == l.verdict.text) return true;
  show_verdict(l, std::move(now));
  if (l.verdict.found) return true;
  show_screen(l, false);  // the CD row comes or goes with an installed copy
  select_for_verdict(l);
  return false;
}

// Saves the settings as the game starts. When they can't be, the player is
// told and stays, with Start selected; Start again plays with them this time
// only, as told, without another try (whose failure the run log has).
bool settings_saved_or_told(Launcher& l) {
  if (l.unsaved_settings_told) {
    l.log("the game starts with the settings unsaved, this time only");
    return true;
  }
  const auto failure = save_settings(l.description, l.options, l.environment.sdl_pref_folder, l.environment.log);
  if (!failure) return true;
  l.unsaved_settings_told = true;
  // The start sequence may have put an unpacked or copied folder in the chosen one's place.
  l.verdict = folder_verdict(l.description, l.options);
  l.other_copy_target.reset();
  l.notice = LauncherNotice{.text = "Your settings couldn't be saved (" + failure->reason + ")",
                            .help = {"Start again to play with them this time only",
                                     failure->path.empty() ? "" : "Settings: " + path_text(failure->path)}};
  select_kind_or_first(l, RowKind::Start);
  return false;
}

void start_if_ready(Launcher& l) {
  if (!still_playable(l)) {
    l.state = RunState::running;
    return;
  }
  const auto progress_for = [&l](std::string_view label) {
    l.progress = ProgressScreen{.window = &l.window, .description = &l.description, .label = std::string(label)};
    return progress_callbacks(l.progress);
  };
  const auto failure = run_start_sequence(l.description, l.options, progress_for, l.environment.log);
  if (!failure) {
    if (!settings_saved_or_told(l)) l.state = RunState::running;
    return;
  }
  l.log(failure->message);
  // The verdict stays: once the player has dealt with the reason, Start tries again.
  l.notice = LauncherNotice{.text = failure->message};
  if (failure->run_log) l.notice->help = {"The details are in the run log at", path_text(*failure->run_log)};
  l.other_copy_target.reset();
  if (failure->message == waiting_stopped_text && !l.progress.waited_for.empty())
    l.other_copy_target = l.progress.waited_for;
  l.state = l.progress.quit_requested ? RunState::quit : RunState::running;
  l.progress.quit_requested = false;
  select_kind_or_first(l, failure->row);
}

// A failure of making a game folder; when the base folder can't be written
// to, that is what the player is told, and the details go to the run log,
// whose place (not that folder either) the player is shown.
StartFailure making_failure(const std::string& message, RowKind row, std::string_view to_do,
                            const std::function<void(std::string_view)>& write_log) {
  // Once the other copy is done, starting again takes what it made.
  if (message == waiting_stopped_text) return {message, RowKind::Start};
  const fs::path base = game_base_folder();
  if (message == unpacking_cancelled_text || message == copying_cancelled_text || passes_write_test(base))
    return {message, row};
  write_log(message);
  const std::string text = "Can't write to " + path_text(base) + " to " + std::string(to_do);
  if (const auto log = run_log_path()) return {text, row, *log};
  return {text + "; no run log could be written either", row};
}

// Once the other copy that this one stopped waiting for lets go of the folder
// it was making (made, or given up), the status line shows the verdict again.
void watch_other_copy(Launcher& l) {
  if (!l.other_copy_target || preparation_lock_held(*l.other_copy_target)) return;
  l.log("the other copy is done with " + path_text(*l.other_copy_target));
  recompute_verdict(l);
}

std::string window_error(const LauncherEnvironment& environment) {
  if (!environment.sdl) return "SDL3 couldn't be loaded";
  const char* text = require_sdl3_function<sdl3::GetErrorFn>(*environment.sdl, "SDL_GetError")();
  return text != nullptr ? text : "";
}

}  // namespace

fs::path resolve_picked_folder(const ProgramDescription& description, const fs::path& picked) {
  // A file named as a disc image stays one, so that the image check gives its verdict.
  std::error_code error;
  if (is_disc_image_path(picked) && !is_folder(picked) && fs::exists(picked, error)) return picked;
  fs::path folder = picked;
  if (!is_folder(picked)) {
    // A file of the game stands for its folder, as on the command line. Any
    // other file, or a path that isn't there, stays itself: its verdict says
    // that it is no game folder, in the command line's words.
    const auto of_file = game_folder_of_file(description, picked);
    if (!of_file) return picked;
    folder = *of_file;
  }
  if (is_folder(folder) && !passes_write_test(folder))
    if (auto device = find_mounted_disc_device(folder)) return *device;
  if (!check_game_files(description, folder)) return folder;
  if (is_folder(folder))
    if (auto image = find_disc_image_in_folder(folder); image && opens_as_disc_image(*image)) return *image;
  if (!folder.empty())
    if (auto parent = parent_folder(folder); parent && !check_game_files(description, *parent)) return *parent;
  return folder;
}

std::optional<StartFailure> run_start_sequence(const ProgramDescription& description, LaunchOptions& options,
                                               const std::function<UnpackProgress(std::string_view label)>& progress,
                                               const RunLogWriter& log) {
  const std::function<void(std::string_view)> write_log = [&](std::string_view text) { write_launcher_log(log, text); };
  const auto progress_of = [&](std::string_view label) { return progress ? progress(label) : UnpackProgress{}; };

  if (installed_copy_cached(description, options.folder)) {
    const FolderChoice disc = installed_copy_disc_cached(description, options.disc);
    if (!disc.ok()) return StartFailure{disc.error, RowKind::Disc};
    if (is_disc_image_path(disc.path)) write_log("unpacking the installed copy's disc");
    const FolderChoice prepared = prepare_disc_folder(description, disc.path, progress_of("Unpacking the disc"));
    if (!prepared.ok()) return making_failure(prepared.error, RowKind::Disc, "unpack the disc", write_log);
    options.disc = prepared.path;
  }

  if (is_disc_image_path(options.folder)) {
    write_log("unpacking the disc image");
    // The same check as for an image given on the command line.
    if (const DiscCheck check = check_disc_image(description.builds, options.folder); !check.matched())
      return StartFailure{check.error, RowKind::Folder};
    const FolderChoice prepared = prepare_disc_folder(description, options.folder, progress_of("Unpacking the disc"));
    if (!prepared.ok()) return making_failure(prepared.error, RowKind::Folder, "unpack the disc", write_log);
    options.folder = prepared.path;
  }

  if (is_folder(options.folder) && !passes_write_test(options.folder)) {
    write_log("copying the read-only game folder");
    const FolderChoice copy =
        copy_read_only_game_folder(description, options.folder, progress_of("Copying the game from the disc"));
    if (!copy.ok()) return making_failure(copy.error, RowKind::Folder, "copy the game", write_log);
    options.folder = copy.path;
  }
  return std::nullopt;
}

LaunchResult run_launcher(const ProgramDescription& description, LaunchOptions options) {
  const LauncherEnvironment environment{.sdl = open_sdl3_library(),
                                        .sdl_pref_folder = sdl_pref_folder(std::string(description.title)),
                                        .log = write_run_log_line};
  return run_launcher_in(environment, description, std::move(options));
}

LaunchResult run_launcher_in(const LauncherEnvironment& environment, const ProgramDescription& description,
                             LaunchOptions options) {
  const auto log = [&](std::string_view text) { write_launcher_log(environment.log, text); };
  apply_settings_file(description, options, environment.sdl_pref_folder);
  set_launcher_style(parse_launcher_style(description.launcher_style));
  log_launcher_summary(description.renderers, options, environment.log);

  log("opening the window");
  std::optional<LauncherWindow> window;
  if (environment.sdl) window = open_launcher_window_on(*environment.sdl, description);
  if (!window) {
    log("no window: " + window_error(environment));
    return {LaunchOutcome::no_window, std::move(options)};
  }

  const HotkeyBindings hotkeys_at_start = get_hotkeys();
  log("window open, checking the game");
  Launcher l{.environment = environment, .description = description, .options = options, .window = *window};
  show_screen(l, false);
  recompute_verdict(l);
  if (options.folder.empty()) {
    std::string places;
    for (const fs::path& place : game_search_folders()) places += (places.empty() ? "" : ", ") + path_text(place);
    log("the game was looked for in " + places);
  }
  l.warnings = find_case_duplicates(options.folder);
  select_for_verdict(l);
  l.notice = start_notice(l);

  sdl3::Event event{};
  while (l.state == RunState::running) {
    while (l.state == RunState::running && window->f.poll_event(&event)) {
      window->f.convert_event_to_render_coordinates(window->renderer, &event);
      handle_event(l, event);
    }
    take_picks(l);
    watch_other_copy(l);
    for (const pid_t chooser : watch_chooser_processes())
      l.log("the file chooser runs as process " + std::to_string(chooser));
    if (l.state == RunState::start) start_if_ready(l);
    if (l.state != RunState::running) break;
    draw_launcher_screen(*window, description, options, l.rows, l.verdict, l.warnings, l.selected, l.advanced,
                         l.notice, l.disc_choice);
    window->f.delay(16);
  }

  const bool start = l.state == RunState::start;
  log(start ? "closing to start the game" : "closing, the player quit");
  drop_open_pickers();
  if (end_chooser_processes()) log("the file chooser still open was ended");
  log_launcher_summary(description.renderers, options, environment.log);
  close_launcher_window(*window);
  if (!start) {
    // Rebinding is done on a screen of its own; quitting keeps it.
    if (get_hotkeys() != hotkeys_at_start) save_hotkeys(environment.sdl_pref_folder, environment.log);
    return {LaunchOutcome::quit, {}};
  }
  return {LaunchOutcome::start, std::move(options)};
}

}  // namespace recomp
