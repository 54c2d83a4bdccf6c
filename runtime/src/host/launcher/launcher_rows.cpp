/*
 * Works out which rows the launcher shows, what they say and where they lie, for drawing and
 * pointer alike; the two agree as long as both pass the same row count and screen. The row builder
 * turns the description and folder into rows, and a row's kind and index then lead the value text
 * and the value change to the same launch option. Texts are measured in characters, not bytes,
 * each 8 canvas units wide at full size. Two remembered answers about an installed copy are the
 * state kept between calls, each behind its own mutex.
 */
#include "host/launcher/launcher_rows.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "base/text.h"
#include "host/launcher/launcher_font.h"
#include "host/launcher/launcher_window.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

// Indexed by the numeric value of RowKind, so the names must stand in the enum's order; a kind
// added there needs its name at the same place here.
constexpr std::array<std::string_view, 17> kind_names = {
    "Folder", "File",     "Disc", "Scale",    "Drawing", "Display", "Renderer", "Language", "Switch",
    "Mod",    "Files",    "SkipLauncher", "Hotkeys", "Advanced", "Back", "Start", "Quit"};

// One remembered question and answer.
template <typename Answer>
struct Remembered {
  std::mutex mutex;
  // Empty until the first question and after forget(). An empty optional differs from every path,
  // the empty one too, so the next call has to ask.
  std::optional<std::string> question;
  Answer answer{};
};

// The remembered answer when the path's bytes are the question's, else a new
// one that replaces it.
template <typename Answer, typename Ask>
Answer answer_once(Remembered<Answer>& remembered, const fs::path& question, Ask&& ask) {
  // Held while `ask` runs, so a second thread waits for the answer instead of asking too. `ask`
  // must not come back to the same Remembered, since the mutex can't be locked twice by one
  // thread.
  std::lock_guard lock(remembered.mutex);
  if (remembered.question != question.native()) {
    // The answer is stored before its question: if `ask` throws, the old question still stands
    // beside its old answer.
    remembered.answer = ask();
    remembered.question = question.native();
  }
  return remembered.answer;
}

// The text split into its characters, as they are drawn.
std::vector<std::string_view> characters(std::string_view text) { return launcher_characters(text); }

std::string joined(std::span<const std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

std::string on_off(bool on) { return on ? "On" : "Off"; }

// (index + step, or + 1 for a step of 0) modulo the list's length, never negative.
std::size_t stepped_choice(std::size_t index, int step, std::size_t count) {
  // Done in signed 64 bits, where an index below 2^32 plus any int step can't overflow. An empty
  // list returns the index as it was, which also avoids a remainder by 0.
  const i64 length = static_cast<i64>(static_cast<u32>(count));
  if (length == 0) return index;
  const i64 next = static_cast<i64>(static_cast<u32>(index)) + (step == 0 ? 1 : step);
  // The remainder of a negative number is negative in C++, hence the added length. From index 0 of
  // 3 with step -1: -1 % 3 is -1, plus 3 is 2, the last entry.
  return static_cast<std::size_t>(((next % length) + length) % length);
}

// Forgets the answer, so that the next question is asked anew.
template <typename Answer>
void forget(Remembered<Answer>& remembered) {
  std::lock_guard lock(remembered.mutex);
  // Only the question goes. The old answer stays in place but can't be returned, because the next
  // question finds nothing to match.
  remembered.question.reset();
}

Remembered<bool> installed_copy_answer;
Remembered<FolderChoice> installed_copy_disc_answer;

}  // namespace

std::string_view row_kind_name(RowKind kind) { return kind_names[static_cast<std::size_t>(kind)]; }

std::string row_log_name(const LauncherRow& row) {
  std::string name(row_kind_name(row.kind));
  // Switches and mods are the kinds that can have several rows, so their name alone wouldn't tell
  // which one is meant.
  if (row.kind == RowKind::Switch || row.kind == RowKind::Mod) name += "(" + std::to_string(row.index) + ")";
  return name;
}

bool renderer_is_software(std::span<const CommandChoice> renderers, std::size_t index) {
  // An index outside the list counts as not software, so with no renderers listed the 3D values
  // stay changeable.
  return index < renderers.size() && equals_ignore_ascii_case(renderers[index].label, "software");
}

bool glide_renderer_listed(std::span<const CommandChoice> renderers) {
  return std::any_of(renderers.begin(), renderers.end(),
                     [](const CommandChoice& choice) { return equals_ignore_ascii_case(choice.label, "glide"); });
}

// Only the folder's path is compared. A change inside the same folder goes unnoticed until
// forget_installed_copy_answers() is called, and so would a different description.
bool installed_copy_cached(const ProgramDescription& description, const fs::path& folder) {
  return answer_once(installed_copy_answer, folder, [&] { return needs_installed_copy_disc(description, folder); });
}

FolderChoice installed_copy_disc_cached(const ProgramDescription& description, const fs::path& disc) {
  return answer_once(installed_copy_disc_answer, disc, [&] { return find_installed_copy_disc(description, disc); });
}

void forget_installed_copy_answers() {
  forget(installed_copy_answer);
  forget(installed_copy_disc_answer);
}

// The order of the push_back calls is the order on the screen. Fixed rows come without a
// condition; a choice between renderers or languages gets a row only when there are at least two
// to choose from.
std::vector<LauncherRow> build_launcher_rows(const ProgramDescription& description, const fs::path& folder,
                                             bool advanced) {
  std::vector<LauncherRow> rows;
  const bool glide = glide_renderer_listed(description.renderers);
  if (advanced) {
    if (glide) rows.push_back({RowKind::Drawing});
    if (description.renderers.size() >= 2) rows.push_back({RowKind::Renderer});
    // The index stored is the mod's place in the whole list, not among the rows shown, since the
    // options' mods are looked up by the same index. Each mod lands on exactly one of the two
    // screens.
    for (std::size_t i = 0; i < description.mods.size(); ++i)
      if (!description.mods[i].on_first_screen) rows.push_back({RowKind::Mod, i});
    rows.push_back({RowKind::Files});
    rows.push_back({RowKind::Back});
    return rows;
  }
  // Has to stay first on the main screen, because launcher_row_box gives position 0 there the tall
  // header box.
  rows.push_back({RowKind::Folder});
  rows.push_back({RowKind::File});
  // This row comes and goes with the folder and moves those below it, so a row position kept
  // across a change of folder may point at another row; find_row gives the new one.
  if (installed_copy_cached(description, folder)) rows.push_back({RowKind::Disc});
  if (glide) rows.push_back({RowKind::Scale});
  rows.push_back({RowKind::Display});
  if (description.languages.size() >= 2) rows.push_back({RowKind::Language});
  for (std::size_t i = 0; i < description.switches.size(); ++i) rows.push_back({RowKind::Switch, i});
  for (std::size_t i = 0; i < description.mods.size(); ++i)
    if (description.mods[i].on_first_screen) rows.push_back({RowKind::Mod, i});
  for (RowKind kind : {RowKind::SkipLauncher, RowKind::Hotkeys, RowKind::Advanced, RowKind::Start, RowKind::Quit})
    rows.push_back({kind});
  return rows;
}

std::optional<std::size_t> find_row(std::span<const LauncherRow> rows, RowKind kind) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].kind == kind) return i;
  return std::nullopt;
}

// A kind that leaves `value` unset yields none, which launcher_step_at then reads as a row without
// arrows. Under the software renderer that holds for both 3D rows.
std::optional<std::string> launcher_value_text(const ProgramDescription& description, const LauncherRow& row,
                                               const LaunchOptions& options) {
  const bool software = renderer_is_software(description.renderers, options.renderer);
  std::optional<std::string> value;
  switch (row.kind) {
    case RowKind::Scale:
      // Widened to 64 bits before multiplying, so no scale can overflow. A scale of 2 gives "1280
      // x 960".
      if (!software)
        value = std::to_string(640 * u64{options.scale}) + " x " + std::to_string(480 * u64{options.scale});
      break;
    case RowKind::Drawing:
      if (!software) value = options.drawing ? "CPU" : "GPU (OpenGL)";
      break;
    case RowKind::Display:
      value = options.fullscreen ? "Fullscreen" : "Window";
      break;
    case RowKind::Renderer:
      if (options.renderer < description.renderers.size())
        value = std::string(description.renderers[options.renderer].label);
      break;
    case RowKind::Language:
      if (options.language < description.languages.size())
        value = std::string(description.languages[options.language].label);
      break;
    case RowKind::Switch:
      // An index past the end of the options reads as "Off" instead of reaching outside the list;
      // the mods below do the same.
      value = on_off(row.index < options.switches.size() && options.switches[row.index]);
      break;
    case RowKind::Mod:
      value = on_off(row.index < options.mods.size() && options.mods[row.index] != 0);
      break;
    case RowKind::Files:
      // Without arrows where no other place can be chosen.
      if (options.xdg_for_build_folder) return "Home (XDG)";
      value = options.xdg ? "Home (XDG)" : "Beside program";
      break;
    case RowKind::SkipLauncher:
      value = on_off(options.skip_launcher);
      break;
    default:
      break;
  }
  if (!value) return std::nullopt;
  return "< " + *value + " >";
}

// Kinds with two states flip whatever the step is, so both arrows do the same there; only scale,
// renderer and language use its direction.
void change_launcher_value(const ProgramDescription& description, const LauncherRow& row, LaunchOptions& options,
                           int step, bool verdict_good) {
  const bool software = renderer_is_software(description.renderers, options.renderer);
  switch (row.kind) {
    case RowKind::Scale:
      if (!software) {
        const i64 scale = static_cast<i64>(options.scale) + (step == 0 ? 1 : step);
        // Keeps the scale within 1 to 6 and wraps at both ends: 6 + 1 = 7 becomes 1, and 1 - 1 = 0
        // becomes 6. A value from outside the range is brought back into it by the same test.
        options.scale = scale <= 0 ? 6 : scale >= 7 ? 1 : static_cast<u32>(scale);
      }
      break;
    case RowKind::Drawing:
      if (!software) options.drawing = !options.drawing;
      break;
    case RowKind::Display:
      options.fullscreen = !options.fullscreen;
      break;
    case RowKind::Renderer:
      options.renderer = stepped_choice(options.renderer, step, description.renderers.size());
      break;
    case RowKind::Language:
      options.language = stepped_choice(options.language, step, description.languages.size());
      break;
    case RowKind::Switch:
      if (row.index < options.switches.size()) options.switches[row.index] = !options.switches[row.index];
      break;
    case RowKind::Mod:
      if (row.index < options.mods.size()) options.mods[row.index] = options.mods[row.index] != 0 ? 0 : 1;
      break;
    case RowKind::Files:
      // launcher_step_at goes by position alone and reports steps on this row even when its value
      // shows no arrows, so the refusal has to be here.
      if (!options.xdg_for_build_folder) options.xdg = !options.xdg;
      break;
    case RowKind::SkipLauncher:
      if (verdict_good) options.skip_launcher = !options.skip_launcher;
      break;
    default:
      break;
  }
}

// On the main screen the header row fills y 34 to 80 and the others share the 124 units from 86 to
// 210, just above the bottom lines. The advanced screen has no header row, but its rows start at
// 86 as well.
LauncherRowBox launcher_row_box(std::size_t index, std::size_t row_count, bool advanced) {
  const std::size_t headers = advanced ? 0 : 1;
  if (index < headers) return {{12, 34, 296, 46}, 34 + (46 - 8) / 2.0f};
  // At least 1, so that a screen without other rows doesn't divide by zero.
  const float others = static_cast<float>(std::max<std::size_t>(row_count > headers ? row_count - headers : 0, 1));
  // Up to six rows get the full 20 units each; more are squeezed together. Ten rows get 12.4 each.
  const float pitch = std::min(124.0f / others, 20.0f);
  const float y = 86.0f + static_cast<float>(index - headers) * pitch;
  // Leaves a gap of a tenth of the pitch, but no less than 1 unit, before the next row: a pitch of
  // 20 gives a box 18 high. The text, 8 units high, is then centred in it.
  const float height = pitch - std::max(pitch / 10.0f, 1.0f);
  return {{12, y, 296, height}, y + (height - 8) / 2};
}

std::optional<std::size_t> launcher_row_at(float x, float y, std::size_t row_count, bool advanced) {
  // Put as a negated range so that a NaN coordinate finds no row either. The limits are the boxes'
  // own, 12 and 12 + 296.
  if (!(x >= 12 && x < 308)) return std::nullopt;
  for (std::size_t i = 0; i < row_count; ++i) {
    const sdl3::FRect box = launcher_row_box(i, row_count, advanced).box;
    // The lower edge is excluded, and a point in the gap between two boxes belongs to no row.
    if (y >= box.y && y < box.y + box.h) return i;
  }
  return std::nullopt;
}

float right_aligned_x(std::string_view text) { return 304.0f - 8.0f * static_cast<float>(character_count(text)); }

std::string_view disc_source_label(DiscSource source) {
  return source == DiscSource::folder ? "Folder..." : "Image or file...";
}

sdl3::FRect disc_source_box(DiscSource source, const LauncherRowBox& row) {
  // The labels are plain ASCII, so their byte length is their character count. "Image or file..."
  // has 16 characters: 132 wide with its margins, from x 174 to 306. "Folder..." is 76 wide and
  // ends 8 units before it, from 90 to 166.
  const auto width = [](DiscSource of) { return 8.0f * static_cast<float>(disc_source_label(of).size()) + 4; };
  const float file_x = 306 - width(DiscSource::file);
  const float x = source == DiscSource::file ? file_x : file_x - 8 - width(DiscSource::folder);
  return {x, row.text_y - 2, width(source), 12};
}

std::optional<DiscSource> disc_source_at(float x, float y, const LauncherRowBox& row) {
  if (!(y >= row.box.y && y < row.box.y + row.box.h)) return std::nullopt;
  for (const DiscSource source : {DiscSource::folder, DiscSource::file}) {
    const sdl3::FRect box = disc_source_box(source, row);
    if (x >= box.x && x < box.x + box.w) return source;
  }
  return std::nullopt;
}

int launcher_step_at(float x, const std::optional<std::string>& value_text) {
  if (!value_text) return 0;
  const float v = right_aligned_x(*value_text);
  // The arrow's own 8 units, with 8 more on its left and 4 on its right to make it easier to hit.
  // For "< On >" the text starts at 256, so the left arrow answers from 248 to 268. The right
  // arrow's place is fixed, since each value ends at 304.
  if (x >= v - 8 && x < v + 12) return -1;
  if (x >= 292 && x < 312) return 1;
  return 0;
}

std::vector<std::string> folder_path_lines(std::string_view path) {
  std::vector<std::string_view> chars = characters(path);
  if (chars.size() <= 48) return {std::string(path)};
  if (chars.size() > 96) {
    // 93 characters and three dots make 96, exactly two full lines.
    chars.erase(chars.begin(), chars.end() - 93);
    chars.insert(chars.begin(), {".", ".", "."});
  }
  std::size_t first_length = 48;
  // The earliest cut that leaves no more than 48 characters for the second line. With 60
  // characters it is position 11, so separators from 47 down to 11 are tried and the last one
  // wins; the separator stays on the first line. The subtraction can't wrap, as at least 49
  // characters remain here.
  const std::size_t lowest = chars.size() - 49;
  for (std::size_t p = 47 + 1; p-- > lowest;) {
    if (chars[p] == "/" || chars[p] == "\\") {
      first_length = p + 1;
      break;
    }
  }
  const std::span<const std::string_view> all(chars);
  return {joined(all.first(first_length)), joined(all.subspan(first_length))};
}

namespace {

constexpr std::size_t status_small_line = 48;

// The small font's lines of a long status text, and whether they hold all of it.
struct StatusWrap {
  std::vector<std::string> lines;
  bool whole = true;
};

bool is_separator(std::string_view c) { return c == "/" || c == "\\"; }

// Where the first of two lines ends (the second begins there, after any
// spaces) for a text that goes on past one line from `at`, so that the rest
// fits the second line: at the last space that does; else just after the
// last separator ("/" or a backslash) or "-" that does; else, inside a path,
// after a whole line.
// When none does, the text doesn't fit the two lines: at the last space, or
// after a whole line of a word too long for one.
std::size_t first_line_end(std::span<const std::string_view> chars, std::size_t at) {
  // Spaces at the break aren't counted, because wrap_status_text skips them before it starts the
  // next line.
  const auto rest_fits = [&](std::size_t end) {
    while (end < chars.size() && chars[end] == " ") ++end;
    return chars.size() - end <= status_small_line;
  };
  // More than 48 characters must remain from `at`, as the caller has checked, so `full` is still a
  // valid position. The search for a space begins there: a space right after 48 characters allows
  // a full first line.
  const std::size_t full = at + status_small_line;
  std::optional<std::size_t> space;
  for (std::size_t p = full; p > at && !space; --p)
    if (chars[p] == " ") space = p;
  if (space && rest_fits(*space)) return *space;
  // The last of these leaves the least for the second line.
  for (std::size_t p = full; p-- > at;) {
    if (!is_separator(chars[p]) && chars[p] != "-") continue;
    if (rest_fits(p + 1)) return p + 1;
    break;
  }
  // The word that lies across the end of a full line. It may be broken there only if it holds a
  // separator, so an ordinary word isn't split when a space could end the line.
  std::size_t word = full, word_end = full;
  while (word > at && chars[word - 1] != " ") --word;
  while (word_end < chars.size() && chars[word_end] != " ") ++word_end;
  const bool in_a_path = std::any_of(chars.begin() + static_cast<std::ptrdiff_t>(word),
                                     chars.begin() + static_cast<std::ptrdiff_t>(word_end), is_separator);
  if (in_a_path && rest_fits(full)) return full;
  return space.value_or(full);
}

// Each line begins after skipped spaces, and first_line_end returns a position past `at`, so the
// loop moves on each time. A text of nothing but spaces still gives one empty line.
StatusWrap wrap_status_text(std::span<const std::string_view> chars) {
  StatusWrap wrap;
  std::size_t at = 0;
  while (wrap.lines.size() < 2) {
    while (at < chars.size() && chars[at] == " ") ++at;
    if (at == chars.size()) break;
    const std::size_t rest = chars.size() - at;
    if (rest <= status_small_line) {
      wrap.lines.push_back(joined(chars.subspan(at)));
      at = chars.size();
      break;
    }
    if (wrap.lines.size() == 1) {
      // 45 characters and the dots fill the 48. This is the one place where text is lost, and so
      // where `whole` turns false.
      wrap.lines.push_back(joined(chars.subspan(at, status_small_line - 3)) + "...");
      wrap.whole = false;
      break;
    }
    const std::size_t end = first_line_end(chars, at);
    wrap.lines.push_back(joined(chars.subspan(at, end - at)));
    at = end;
  }
  if (wrap.lines.empty()) wrap.lines.emplace_back();
  return wrap;
}

// The characters with all but `keep` of them cut from the middle: a third of
// those kept from the start (at least one), the rest from the end, "..."
// between them.
std::string cut_middle(std::span<const std::string_view> chars, std::size_t keep) {
  if (keep >= chars.size()) return joined(chars);
  // Keeping 16 gives 5 from the start and 11 from the end. The end gets more because a path's last
  // parts tell the most.
  const std::size_t head = keep == 0 ? 0 : std::max<std::size_t>(keep / 3, 1);
  return joined(chars.first(head)) + "..." + joined(chars.last(keep - head));
}

// The text with the piece [from, from + length) replaced by the largest cut of
// it, keeping at least `least` characters, with which the text fits; the
// smallest allowed cut when none does. Nothing changes when the piece is too
// short to cut.
std::string fit_by_cutting(const std::string& text, std::size_t from, std::size_t length, std::size_t least) {
  // `from` and `length` count bytes, as std::string::find gives them, while the amounts kept count
  // characters, so no character is cut apart.
  const std::vector<std::string_view> piece = characters(std::string_view(text).substr(from, length));
  // With `least` characters kept, the three dots would make a piece this short no shorter.
  if (piece.size() <= least + 3) return text;
  const auto with_keep = [&](std::size_t keep) {
    return text.substr(0, from) + cut_middle(piece, keep) + text.substr(from + length);
  };
  std::size_t low = least, high = piece.size() - 4;  // keeping `high` or fewer makes the text shorter
  // Even the smallest cut isn't enough, but it is returned all the same so that the caller can go
  // on to shorten something else.
  if (!status_text_fits(with_keep(low))) return with_keep(low);
  while (low < high) {
    // Rounded up so that `middle` lies above `low`: with 16 and 17 it tries 17, where rounding
    // down would try 16 for ever. `low` is at each moment a length that was tried and fits.
    const std::size_t middle = (low + high + 1) / 2;
    if (status_text_fits(with_keep(middle))) low = middle;
    else high = middle - 1;
  }
  return with_keep(low);
}

}  // namespace

std::vector<std::string> status_lines(std::string_view text) {
  const std::vector<std::string_view> chars = characters(text);
  if (chars.size() <= status_line_full_size) return {std::string(text)};
  return wrap_status_text(chars).lines;
}

bool status_text_fits(std::string_view text) {
  const std::vector<std::string_view> chars = characters(text);
  return chars.size() <= status_line_full_size || wrap_status_text(chars).whole;
}

std::string fit_status_text(std::string_view text, std::span<const std::string> paths) {
  std::string fitted(text);
  if (status_text_fits(fitted)) return fitted;
  constexpr std::size_t least_of_a_path = 16;
  // The path named first gives way first, so that one named later (where a
  // message sends the player) stays whole when that is enough.
  std::vector<std::string> left(paths.begin(), paths.end());
  for (;;) {
    std::size_t first = left.size(), first_at = std::string::npos;
    for (std::size_t i = 0; i < left.size(); ++i) {
      // find() reports an empty string at position 0 of any text, so empty paths are left out
      // here.
      const std::size_t at = left[i].empty() ? std::string::npos : fitted.find(left[i]);
      if (at == std::string::npos) continue;
      // Of two paths found at the same place the longer is taken: with "/games" and "/games/disc"
      // both listed, the cut should treat the whole path as one piece. The first find passes the
      // left test, so left[first] isn't read before `first` is set.
      if (at < first_at || (at == first_at && left[i].size() > left[first].size())) {
        first = i;
        first_at = at;
      }
    }
    if (first == left.size()) break;
    fitted = fit_by_cutting(fitted, first_at, left[first].size(), least_of_a_path);
    if (status_text_fits(fitted)) return fitted;
    // Each pass removes one path whether or not its cut was enough, so the loop ends after at most
    // as many passes as there are paths.
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(first));
  }
  // What comes before the reason: the text up to its last ": ", or all of it.
  const std::size_t reason = fitted.rfind(": ");
  const std::size_t before = reason == std::string::npos ? fitted.size() : reason;
  fitted = fit_by_cutting(fitted, 0, before, 24);
  if (status_text_fits(fitted)) return fitted;
  // With nothing that must be kept, the cut can go down to "..." alone, so this last step returns
  // a text that fits.
  return fit_by_cutting(fitted, 0, fitted.size(), 0);
}

std::vector<std::string> search_place_lines(std::span<const fs::path> places) {
  if (places.empty()) return {};
  constexpr std::string_view looked = "Looked in ";
  // Must outlive `path`, whose pieces point into it.
  const std::string first = utf8_lossy(places.front().native());
  const std::vector<std::string_view> path = characters(first);
  // 48 less the 10 characters of "Looked in " leaves 38. A longer path keeps 35 characters around
  // the dots.
  const std::size_t room = 48 - looked.size();
  std::vector<std::string> lines{std::string(looked) + (path.size() <= room ? joined(path) : cut_middle(path, room - 3))};
  if (const std::size_t others = places.size() - 1; others > 0)
    lines.push_back("and " + std::to_string(others) + (others == 1 ? " other place" : " other places") +
                    " (the README lists them)");
  return lines;
}

FittedLine fit_bottom_line(std::string_view text) {
  const std::vector<std::string_view> chars = characters(text);
  // The width of the rows' boxes, so that a line keeps their margin.
  constexpr float width = 296;
  // Largest first, and the first that fits is taken: 37 characters at full size are 296 units
  // wide, 49 at three quarters are 294 and 74 at half size are 296.
  constexpr float sizes[] = {1.0f, 0.75f, 0.5f};
  for (const float size : sizes)
    if (static_cast<float>(chars.size()) * 8 * size <= width) return {std::string(text), size};
  constexpr std::size_t half_size_line = 74;
  return {cut_middle(chars, half_size_line - 3), 0.5f};
}

std::string cut_disc_name(std::string_view text) {
  const std::vector<std::string_view> chars = characters(text);
  if (chars.size() <= 28) return std::string(text);
  // 25 and the dots make 28 characters, 224 units, so a right-aligned name starts no further left
  // than x 80 and stays clear of the row's "CD".
  return joined(std::span(chars).first(25)) + "...";
}

}  // namespace recomp
