/*
 * Draws one whole frame of the launcher's main or advanced screen on a 320 x 240 canvas. It works
 * from what the caller passes in: background and header first, then each row's box with its text
 * on top, then two lines at the bottom. Places and cut texts come from the row functions, so the
 * picture matches what the pointer finds. Small text is drawn by changing the renderer's scale,
 * which has to go back to 1 each time because everything else counts in canvas units. A single
 * flag decides whether the finished frame is presented.
 */
#include "host/launcher/launcher_screen.h"

#include <atomic>

#include "base/run_log.h"
#include "base/text.h"
#include "host/launcher/game_folder.h"
#include "host/launcher/launcher_box.h"
#include "host/launcher/settings.h"

namespace recomp {
namespace {

// While set, frames are drawn but not presented. It is atomic, so it can be switched from a thread
// other than the one that draws.
std::atomic<bool> picture_mode{false};

// The label a value row shows on its left.
std::string value_row_label(const ProgramDescription& description, const LauncherRow& row) {
  // draw_row comes here only for rows that show a value, so the default is left with the skip row
  // alone. A switch or mod index outside its list gives an empty label.
  switch (row.kind) {
    case RowKind::Scale: return "3D resolution";
    case RowKind::Drawing: return "3D drawn by";
    case RowKind::Display: return "Display";
    case RowKind::Renderer: return "Renderer";
    case RowKind::Language: return "Text language";
    case RowKind::Switch:
      return row.index < description.switches.size() ? std::string(description.switches[row.index].label) : "";
    case RowKind::Mod: return row.index < description.mods.size() ? std::string(description.mods[row.index].label) : "";
    case RowKind::Files: return "Files kept";
    default: return "Skip launcher next time";
  }
}

// The paths that the launcher's status texts name: the chosen folder and
// disc, the folder where games are unpacked or copied to, the run log, and
// those a notice names.
std::vector<std::string> status_text_paths(const LaunchOptions& options, std::span<const std::string> named) {
  // The folder is listed both as it was chosen and in its absolute form, because fit_status_text
  // looks for a path by its exact text and a message may hold either. Entries that are empty or
  // not in the message do no harm there.
  std::vector<std::string> paths{utf8_lossy(options.folder.string()), absolute_display_path(options.folder),
                                 utf8_lossy(options.disc.string()), utf8_lossy(game_base_folder().string())};
  if (const auto log = run_log_path()) paths.push_back(utf8_lossy(log->string()));
  paths.insert(paths.end(), named.begin(), named.end());
  return paths;
}

// The status line: the verdict, or the notice in its place, shortened to fit.
void draw_status_line(const LauncherWindow& window, const LaunchOptions& options, std::string_view text,
                      std::span<const std::string> named, Rgb colour, float y) {
  // 36 characters of 8 units reach from x 16 to 304, the rows' text width. Anything longer goes to
  // the small font, on up to two lines.
  if (character_count(text) <= status_line_full_size) return draw_launcher_text(window, text, colour, 16, y + 34);
  // Shortened only when two small lines would lose the end; a text that fits them keeps its paths
  // whole.
  const std::string shown =
      status_text_fits(text) ? std::string(text) : fit_status_text(text, status_text_paths(options, named));
  constexpr float small = 0.75f;
  const std::vector<std::string> lines = status_lines(shown);
  window.f.set_render_scale(window.renderer, small, small);
  // Positions are divided by the scale because the renderer multiplies them by it: 16 / 0.75 lands
  // on 16 again. The lines are 6 units high and start at y + 31 and y + 38, so the second ends at
  // y + 44, inside the header box of 46.
  for (std::size_t i = 0; i < lines.size(); ++i)
    draw_launcher_text(window, lines[i], colour, 16 / small, (y + 31 + 7 * static_cast<float>(i)) / small);
  window.f.set_render_scale(window.renderer, 1, 1);
}

void draw_folder_row(const LauncherWindow& window, const LauncherStyle& style, const LaunchOptions& options,
                     const GameFileVerdict& verdict, const std::optional<LauncherNotice>& notice, float y) {
  draw_launcher_text(window, "Game files", style.text, 16, y + 4);
  draw_launcher_text(window, "Choose folder...", style.dim, 176, y + 4);
  constexpr float small = 0.75f;
  // No folder: the search found no game; where it looked takes the path's place.
  const std::vector<std::string> lines = options.folder.empty()
                                             ? search_place_lines(game_search_folders())
                                             : folder_path_lines(absolute_display_path(options.folder));
  // Up to two lines at y + 15 and y + 23, which end before the status text begins at y + 31.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    window.f.set_render_scale(window.renderer, small, small);
    draw_launcher_text(window, lines[i], style.value, 16 / small, (y + 15 + 8 * static_cast<float>(i)) / small);
    window.f.set_render_scale(window.renderer, 1, 1);
  }
  // A notice without text leaves the verdict in place, so a notice can bring only its help lines
  // for the bottom of the screen.
  if (notice && !notice->text.empty()) draw_status_line(window, options, notice->text, notice->paths, style.bad, y);
  else draw_status_line(window, options, verdict.text, {}, verdict.found ? style.good : style.bad, y);
}

void draw_disc_row(const LauncherWindow& window, const LauncherStyle& style, const ProgramDescription& description,
                   const LaunchOptions& options, const LauncherRowBox& place, std::optional<DiscSource> choosing) {
  const float t = place.text_y;
  draw_launcher_text(window, "CD", style.text, 16, t);
  // While the player is choosing, the two buttons take the place of the disc's name. Only the
  // marked one gets an outline, and each label sits 2 units inside its box, as disc_source_box
  // allows for.
  if (choosing) {
    for (const DiscSource source : {DiscSource::folder, DiscSource::file}) {
      const sdl3::FRect box = disc_source_box(source, place);
      const bool marked = source == *choosing;
      if (marked) outline_launcher_rect(window, box, style.border);
      draw_launcher_text(window, disc_source_label(source), marked ? style.value : style.text, box.x + 2, t);
    }
    return;
  }
  // Asked through the remembered answer, since this runs for each frame drawn.
  const FolderChoice disc = installed_copy_disc_cached(description, options.disc);
  if (!disc.ok()) {
    draw_launcher_text(window, choose_disc_text, style.bad, right_aligned_x(choose_disc_text), t);
    return;
  }
  const std::string name =
      cut_disc_name(utf8_lossy((disc.path.has_filename() ? disc.path.filename() : disc.path).native()));
  draw_launcher_text(window, name, style.value, right_aligned_x(name), t);
}

void draw_row(const LauncherWindow& window, const LauncherStyle& style, const ProgramDescription& description,
              const LaunchOptions& options, const GameFileVerdict& verdict,
              const std::optional<LauncherNotice>& notice, const LauncherRow& row, const LauncherRowBox& place,
              std::optional<DiscSource> disc_choice) {
  const float t = place.text_y;
  const bool software = renderer_is_software(description.renderers, options.renderer);
  const auto dim_pair = [&](std::string_view label, std::string_view value, float value_x) {
    draw_launcher_text(window, label, style.dim, 16, t);
    draw_launcher_text(window, value, style.dim, value_x, t);
  };
  // Kinds without a value draw their text and return. The others leave the switch for the label
  // and value below, unless their value can't be changed now: then dim_pair shows it greyed and
  // without arrows.
  switch (row.kind) {
    case RowKind::Folder: return draw_folder_row(window, style, options, verdict, notice, place.box.y);
    case RowKind::File: return draw_launcher_text(window, "Choose a disc image or game file", style.text, 16, t);
    case RowKind::Disc: return draw_disc_row(window, style, description, options, place, disc_choice);
    case RowKind::Hotkeys: return draw_launcher_text(window, "Hotkeys...", style.text, 120, t);
    case RowKind::Advanced: return draw_launcher_text(window, "Advanced settings...", style.text, 80, t);
    case RowKind::Back: return draw_launcher_text(window, "Back", style.text, 144, t);
    case RowKind::Quit: return draw_launcher_text(window, "Quit", style.text, 144, t);
    case RowKind::Start:
      return draw_launcher_text(window, "Start game", verdict.found ? style.good : style.dim, 120, t);
    case RowKind::Scale:
      // The x is where right_aligned_x would put the text: "640 x 480" has 9 characters, and 304 -
      // 72 = 232. The 3-character values below start at 280 for the same reason.
      if (software) return dim_pair("3D resolution", "640 x 480", 232);
      break;
    case RowKind::Drawing:
      if (software) return dim_pair("3D drawn by", "CPU", 280);
      break;
    case RowKind::SkipLauncher:
      // Shown as "Off" whatever the option holds while no game is found, in step with
      // change_launcher_value, which refuses to change it while the folder isn't good.
      if (!verdict.found) return dim_pair("Skip launcher next time", "Off", 280);
      break;
    default:
      break;
  }
  draw_launcher_text(window, value_row_label(description, row), style.text, 16, t);
  // No value comes back for a renderer or language outside its list; the row then shows its label
  // alone.
  if (const auto value = launcher_value_text(description, row, options))
    draw_launcher_text(window, *value, style.value, right_aligned_x(*value), t);
}

}  // namespace

// The software renderer is tested first, because it fixes the resolution and a warning about a
// high scale would mean nothing. The second hint begins at scale 4, which is 2560 x 1920, and only
// when the CPU draws.
std::string_view launcher_hint(const ProgramDescription& description, const LaunchOptions& options) {
  if (renderer_is_software(description.renderers, options.renderer)) return "Software draws 3D at 640 x 480";
  if (options.scale >= 4 && options.drawing) return "Higher 3D resolutions need a fast CPU";
  return "Drop a disc image or folder here";
}

void draw_launcher_screen(const LauncherWindow& window, const ProgramDescription& description,
                          const LaunchOptions& options, std::span<const LauncherRow> rows,
                          const GameFileVerdict& verdict, const std::optional<CaseDuplicates>& warnings,
                          std::size_t selected, bool advanced, const std::optional<LauncherNotice>& notice,
                          std::optional<DiscSource> disc_choice) {
  const LauncherStyle style = launcher_style();
  draw_launcher_background(window);
  draw_launcher_header(window, upper_case(description.title), description.version);
  // This screen has no header row, so the three lines fill the room above its first row at y 86.
  if (advanced) {
    draw_launcher_text(window, "Advanced settings", style.text, 16, 38);
    draw_launcher_text(window, "The defaults suit most machines.", style.dim, 16, 51);
    draw_launcher_text(window, "Change them if the game runs badly.", style.dim, 16, 64);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LauncherRowBox place = launcher_row_box(i, rows.size(), advanced);
    draw_launcher_box(window, place.box, i == selected);
    // Only the selected row is told about the CD choice, so the buttons vanish as soon as the
    // selection is elsewhere.
    draw_row(window, style, description, options, verdict, notice, rows[i], place,
             i == selected ? disc_choice : std::nullopt);
  }
  const auto bottom_line = [&](std::string_view text, Rgb colour, float y) {
    const FittedLine line = fit_bottom_line(text);
    // An exact comparison works here, since the scale is one of the constants in fit_bottom_line
    // and not a computed number.
    if (line.scale == 1) return draw_launcher_text(window, line.text, colour, centred_text_x(line.text), y);
    // Smaller, about the same middle.
    const float width = 8 * line.scale * static_cast<float>(character_count(line.text));
    window.f.set_render_scale(window.renderer, line.scale, line.scale);
    // Centred both ways, then divided by the scale. At half size 60 characters are 240 wide and
    // start at 40; for y 214 the text starts at 216 and is 4 high, so its middle is 218, the same
    // as for a full-size line.
    draw_launcher_text(window, line.text, colour, (320 - width) / 2 / line.scale, (y + 4 - 4 * line.scale) / line.scale);
    window.f.set_render_scale(window.renderer, 1, 1);
  };
  // Help from a notice goes before the warnings, and those before the usual hint. The first help
  // line decides for both: if it is empty, the second isn't shown.
  if (notice && !notice->help[0].empty()) {
    bottom_line(notice->help[0], style.value, 214);
    bottom_line(notice->help[1], style.value, 226);
  } else if (warnings) {
    bottom_line(warnings->headline, style.value, 214);
    bottom_line(warnings->hint, style.value, 226);
  } else {
    bottom_line(launcher_hint(description, options), style.dim, 214);
    // Escape closes the CD row's choice as it leaves the advanced screen.
    bottom_line(advanced || disc_choice ? "Arrows/d-pad, Enter/A, Esc to go back" : "Arrows/d-pad, Enter/A, Esc to quit",
                style.dim, 226);
  }
  // In picture mode the frame stays in the renderer, where it can still be read; SDL treats the
  // drawn contents as invalid once they have been presented.
  if (!picture_mode.load()) window.f.render_present(window.renderer);
}

void set_launcher_picture_mode(bool on) { picture_mode.store(on); }

}  // namespace recomp
