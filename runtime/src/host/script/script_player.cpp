/*
 * Plays an automation script against the running game and prints the results on standard output.
 * step_automation_script takes the due steps off the front of the queue, and run_step splits each
 * at its first ":" and finds its function in the `commands` table. The functions push input
 * messages, change the machine state or call script_host_services; `wait` moves next_step_due,
 * which holds back every later step, and clicks can put follow-up steps at the front of the queue.
 * A failed check ends the process with status 3, a quit step with 0. The player also stamps
 * last_input_poll, from which check_script_stall tells that the game has stopped checking
 * messages.
 */
#include "host/script/script_player.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <unordered_set>

#include "cpu/cpu_state.h"
#include "cpu/guest_memory.h"
#include "host/audio/audio_services.h"
#include "host/dialog_box/dialog_template.h"
#include "host/kernel32/files/file_names.h"
#include "host/script/png_writer.h"
#include "host/script/script_numbers.h"
#include "host/script/script_services.h"
#include "host/user32/windows/message_queue.h"
#include "host/user32/windows/resources.h"
#include "host/video/host_input.h"
#include "host/video/input_state.h"
#include "host/video/screen_capture.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

namespace wm = window_message;

// Where the game's code lies above the first module's base, for the stack
// scans.
constexpr u32 default_module_base = 0x400000;
// Measured from the module base: with the base at 0x400000, the stack scan takes values from
// 0x401000 up to, but not including, 0x49E400.
constexpr u32 windows_code_span = 0x9E400;
constexpr u32 dos_code_span = 0x200000;

// The stall report spells out "10 s" in its text, so the two must change together.
constexpr auto stall_limit = std::chrono::seconds(10);

// A DOS key press is let go this long after it went down.
constexpr auto dos_key_hold = std::chrono::milliseconds(120);

// printf into a text, of any length.
[[gnu::format(printf, 1, 2)]] std::string printed(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  // The first vsnprintf only measures and uses up `arguments`, so the second needs its own copy,
  // made before that call.
  std::va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The size includes the closing zero, which lands on the string's own terminator. A failed
  // measurement (negative length) gives an empty text.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// One line of the player's output; flushed at once, since a scripted run may
// be stopped from outside at any moment.
void report(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string hex(u64 value) { return printed("%llx", static_cast<unsigned long long>(value)); }

// The shortest decimal text that reads back as the same value, without an
// exponent.
std::string shortest_decimal(double value) {
  // Room for any double without an exponent: the largest takes 309 digits, and the smallest ones a
  // little over 320 places after the point.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ec == std::errc() ? result.ptr : text);
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

std::string position_text(const MachineState& m) {
  return printed("(%u, %u)", m.window.pointer_x, m.window.pointer_y);
}

// A part over a span of seconds; 0 for an empty span.
double share(double part, double whole) { return whole > 0.0 ? part / whole : 0.0; }

[[noreturn]] void end_scripted_run(MachineState& m, int status) {
  // _Exit runs no destructors or exit handlers and need not flush streams, so the guest's files
  // and all C streams are flushed first. Output still buffered after this point could be lost.
  flush_guest_files(m);
  std::fflush(nullptr);
  std::_Exit(status);
}

u32 first_module_base(const MachineState& m) { return m.modules.empty() ? default_module_base : m.modules[0].base; }

// Keys whose key-down step also gives their character message.
bool types_on_key_down(u32 virtual_key) {
  // For these four keys the virtual-key code equals the character code, so key_down can send the
  // same number in both messages.
  return virtual_key == 8 || virtual_key == 9 || virtual_key == 13 || virtual_key == 27;
}

// The step under way.
struct Step {
  // The first three refer to one machine, and the two views point into the text held by run_step's
  // caller, so a Step must not outlive the call that runs it.
  CpuState& c;
  MachineState& m;
  ScriptState& script;
  std::string_view whole;  // the step as written
  std::string_view arg;    // after the first ":"
  // Read before the step began; waits and key releases are timed from here, not from the end of
  // the step's own work.
  MonotonicClock::time_point now;
};

std::string path_in_output_folder(const ScriptState& script, std::string_view name, const char* extension) {
  return script.output_folder + "/" + std::string(name) + "." + extension;
}

void write_picture(const Step& s, const RgbFrame& frame) {
  // The whole argument is the file name. write_png_file reports its own failures and returns, so
  // the calling step goes on either way.
  write_png_file(path_in_output_folder(s.script, s.arg, "png"), frame.width, frame.height, frame.pixels);
}

// The game's picture now: the DOS screen for the DOS release, otherwise (or
// when there is none) the Windows release's.
std::optional<RgbFrame> current_frame(CpuState& c) {
  if (c.machine->dos_release_running) {
    // Each successful DOS capture also prints a line describing the screen, so that line comes
    // before the step's own report.
    if (auto frame = capture_dos_frame(c)) return frame;
  }
  return script_host_services.capture_game_frame(c);
}

// The time `seconds` after now, at nanosecond resolution; a wait beyond what
// the clock can count never ends.
MonotonicClock::time_point after_seconds(MonotonicClock::time_point now, double seconds) {
  constexpr auto never = MonotonicClock::time_point::max();
  // Written as a negated test so that not-a-number, like zero and negative values, gives no wait.
  if (!(seconds > 0.0)) return now;
  const double nanoseconds = seconds * 1e9;
  // The bound lies below 2^63 (about 9.22e18), so the conversion to i64 that follows can't
  // overflow.
  if (nanoseconds >= 9e18) return never;  // about 285 years
  const auto wait = std::chrono::duration_cast<MonotonicClock::duration>(
      std::chrono::nanoseconds(static_cast<i64>(nanoseconds)));
  // Compared by subtraction, because now + wait could itself overflow the clock's range.
  if (wait >= never - now) return never;
  return now + wait;
}

// ---- Waiting, pictures and checks ----

void wait(Step& s) {
  // Malformed or overflowing text waits 0 seconds and the script goes straight on; only a readable
  // "inf" or "nan" reaches the error below.
  const double seconds = read_script_seconds(s.arg).value_or(0.0);
  if (!std::isfinite(seconds)) {
    report("script error: " + std::string(s.whole) + " doesn't wait a finite number of seconds");
    return;
  }
  // The function returns at once. The loop in step_automation_script sees the later due time and
  // leaves the remaining steps queued for a later message check.
  s.script.next_step_due = after_seconds(s.now, seconds);
}

void shot(Step& s) {
  const std::string name(s.arg);
  const std::optional<RgbFrame> frame = current_frame(s.c);
  if (!frame) return report("no frame yet for " + name);
  write_picture(s, *frame);
  // Counting stops at 256, so a report of 256 colours means 256 or more.
  const unsigned colours = count_colours(*frame);
  // Kept under its name so that a later `changed` step can compare the screen with it, even if the
  // PNG file couldn't be written.
  remember_shot(s.script, name, *frame);
  report(printed("frame %llu saved as %s.png, %u colours",
                 static_cast<unsigned long long>(s.m.directdraw.flip_counter), name.c_str(), colours));
}

void wide(Step& s) {
  const std::string name(s.arg);
  const std::optional<RgbFrame> frame = script_host_services.capture_wide_frame(s.c);
  if (!frame) return report("no wide frame for " + name);
  write_picture(s, *frame);
  report(printed("wide frame saved as %s.png, %ux%u", name.c_str(), frame->width, frame->height));
}

void window(Step& s) {
  const std::string name(s.arg);
  std::optional<RgbFrame> frame;
  // The window is read back only when it is drawn with OpenGL; otherwise the frame stays empty and
  // the step reports that.
  if (script_host_services.window_drawn_with_opengl(s.m)) frame = script_host_services.read_gl_window(s.c);
  if (!frame) return report("no window drawn with OpenGL for " + name);
  write_picture(s, *frame);
  report("window saved as " + name + ".png");
}

void peek(Step& s) {
  const u32 address = parse_script_hex(s.arg);
  // Reads four bytes as one value; an address that can't be parsed reads as address 0.
  const u32 value = read_guest_memory(s.c, address, 4);
  report(printed("peek %x = 0x%x", address, value));
}

void expect(Step& s) {
  const auto [address_text, rest] = split_at_comma(s.arg);
  const auto [value_text, mask_text] = split_at_comma(rest);
  // Looks for the comma itself, since an empty mask_text alone can't tell a missing mask from an
  // empty one.
  const bool masked = rest.find(',') != std::string_view::npos;
  const u32 address = parse_script_hex(address_text);
  const u32 expected = parse_script_hex(value_text);
  // Without a mask all 32 bits count. With "401000,12ff,ff" only the low byte does: memory holding
  // 0xabff gives 0xff, which equals 0x12ff & 0xff, so the check passes.
  const u32 mask = masked ? parse_script_hex(split_at_comma(mask_text).first) : 0xFFFFFFFFu;
  const u32 held = read_guest_memory(s.c, address, 4) & mask;
  if (held == (expected & mask)) return report(printed("expect %x = 0x%x: ok", address, held));
  report(printed("expect failed: %x holds 0x%x, not 0x%x", address, held, expected));
  // Status 3 marks a failed check, here and in `changed`, apart from the 0 of a script that ends
  // itself.
  end_scripted_run(s.m, 3);
}

void changed(Step& s) {
  const auto [name, percent_text] = split_at_comma(s.arg);
  // The threshold is a percentage, 20 when it is missing or malformed.
  const double threshold = read_script_seconds(percent_text).value_or(20.0);
  double change = 0.0;
  // With no remembered shot of that name, or no frame now, the change stays 0, so any threshold
  // above 0 fails.
  if (const std::optional<RgbFrame> reference = find_shot(s.script, name)) {
    if (const std::optional<RgbFrame> frame = current_frame(s.c)) change = 100.0 * changed_fraction(*frame, *reference);
  }
  const std::string shown_name(name);
  if (change >= threshold) return report(printed("changed %.1f%% from %s: ok", change, shown_name.c_str()));
  report(printed("expect failed: only %.1f%% of the screen changed from %s, not %s%%", change, shown_name.c_str(),
                 shortest_decimal(threshold).c_str()));
  end_scripted_run(s.m, 3);
}

// ---- Pointer, keys and the game pad ----

void move_pointer(Step& s, std::pair<u32, u32> point) {
  // The position is stored before the message is queued, so code that reads the pointer state and
  // code that handles messages get the same point.
  s.m.window.pointer_x = point.first;
  s.m.window.pointer_y = point.second;
  // The point (100, 50) goes out as 0x320064: y in the high 16 bits, x in the low ones.
  push_script_input_message(s.m, wm::mouse_move, 0, point_l_param(point));
}

// Steps that run next, in the order given.
void run_next(Step& s, std::initializer_list<std::string> steps) {
  // Inserted at the front, ahead of the steps already queued, so a click's delayed release comes
  // before whatever the script does next.
  s.script.steps.insert(s.script.steps.begin(), steps);
}

void move(Step& s) { move_pointer(s, parse_script_point(s.arg)); }

void click(Step& s) {
  const auto point = parse_script_point(s.arg);
  move_pointer(s, point);
  // The 1 is the Windows flag for a held left button in a mouse message's wParam; right_click
  // sends 2 for the right one. The release messages carry 0, as no button is held any more.
  push_script_input_message(s.m, wm::left_button_down, 1, point_l_param(point));
  if (!s.m.dos_release_running) {
    push_script_input_message(s.m, wm::left_button_up, 0, point_l_param(point));
  } else {
    // The DOS game polls the mouse driver, so it must see the button held.
    run_next(s, {"wait:0.12", "release:" + std::string(s.arg)});
  }
}

void right_click(Step& s) {
  const auto point = parse_script_point(s.arg);
  move_pointer(s, point);
  push_script_input_message(s.m, wm::right_button_down, 2, point_l_param(point));
  // The right button is held for a tenth of a second in both releases, unlike the left one, which
  // goes up at once outside the DOS release.
  run_next(s, {"wait:0.1", "rrelease:" + std::string(s.arg)});
}

void release(Step& s) {
  push_script_input_message(s.m, wm::left_button_up, 0, point_l_param(parse_script_point(s.arg)));
}

void right_release(Step& s) {
  push_script_input_message(s.m, wm::right_button_up, 0, point_l_param(parse_script_point(s.arg)));
}

void key_down(Step& s) {
  const u32 key = parse_script_decimal(s.arg);
  push_script_input_message(s.m, wm::key_down, key, 0);
  // The character comes right after its key-down, and before the key-up when `key` calls this, the
  // order in which Windows gives them.
  if (types_on_key_down(key)) push_script_input_message(s.m, wm::character, key, 0);
}

void key_up(Step& s) { push_script_input_message(s.m, wm::key_up, parse_script_decimal(s.arg), 0); }

void key(Step& s) {
  // The Windows release gets messages in its queue; the DOS release gets scan codes instead,
  // pressed now and let go later.
  if (!s.m.dos_release_running) {
    key_down(s);
    key_up(s);
    return;
  }
  const std::optional<u8> scan_code = virtual_key_to_scan_code(parse_script_decimal(s.arg));
  // A key without a scan code is passed over without a report.
  if (!scan_code) return;
  script_host_services.queue_keyboard_scan_code(s.c, *scan_code, true);
  // The release is queued for a set time instead of through a `wait` step, so the script's next
  // steps aren't held back.
  script_host_services.queue_keyboard_scan_code_at(s.c, *scan_code, false, s.now + dos_key_hold);
}

void type(Step& s) {
  for (const char ch : s.arg) {
    const u32 character = static_cast<unsigned char>(ch);
    // Bytes above 127 are skipped, so a character that takes several bytes in UTF-8 types nothing.
    if (character > 127) continue;
    // Letter keys have the codes of their capitals: "a" sends key 65 but character 97. Other
    // characters use their own code as the key, and no shift key is sent.
    const u32 key = character >= 'a' && character <= 'z' ? character - 32 : character;
    push_script_input_message(s.m, wm::key_down, key, 0);
    push_script_input_message(s.m, wm::character, character, 0);
    push_script_input_message(s.m, wm::key_up, key, 0);
  }
}

// A stick position; 0 when malformed or not finite.
float stick_value(std::string_view text) {
  const float value = read_script_float(text).value_or(0.0f);
  // "inf" and "nan" do parse as floats, so they are turned into 0 here before they can reach the
  // pad state.
  return std::isfinite(value) ? value : 0.0f;
}

void stick(Step& s) {
  const auto [x, y] = split_at_comma(s.arg);
  // x is stored directly and y goes through apply_gamepad_axis, so the new x is already in place
  // when that call runs.
  s.m.gamepad.axes[0] = stick_value(x);
  apply_gamepad_axis(s.c, 1, stick_value(y));
}

void trigger(Step& s) {
  // Any argument other than "lt" selects axis 5.
  const u32 axis = s.arg == "lt" ? 4 : 5;
  apply_gamepad_axis(s.c, axis, 1.0f);
  // Pulled fully and let go within one step, so the position reported below is the one after both
  // changes.
  apply_gamepad_axis(s.c, axis, 0.0f);
  report("trigger " + std::string(s.arg) + " at " + position_text(s.m));
}

void pad(Step& s) {
  // Any argument other than "start" and "east" presses the south button.
  const u32 button = s.arg == "start" ? gamepad_button::start : s.arg == "east" ? gamepad_button::east
                                                                                : gamepad_button::south;
  apply_gamepad_button(s.c, button, true);
  apply_gamepad_button(s.c, button, false);
  report("pad " + std::string(s.arg) + " at " + position_text(s.m));
}

// ---- Figures ----

void profile(Step& s) {
  // Old counts go first, so a later `hits` step lists only entries made since this step.
  s.c.entry_counts.clear();
  s.c.entry_trace = true;
}

void hits(Step& s) {
  // Tracing stops before the counts are read; `hits` doesn't clear them, so a second one with
  // another base can list the same run again.
  s.c.entry_trace = false;
  for (const auto& [address, count] : collect_hit_counts(s.c, parse_script_hex(s.arg)))
    report(printed("hit %06x %llu", address, static_cast<unsigned long long>(count)));
}

void stats(Step& s) {
  if (s.m.video && script_host_services.window_drawn_with_opengl(s.m)) s.m.video->stats_visible = !s.m.video->stats_visible;
}

// v[i(q)] of the sorted intervals, i(q) the integer part of (n - 1) × q in
// 32-bit floating point.
double quantile(const std::vector<float>& sorted, float q) {
  // With 11 intervals and q = 0.5 this is index 5, the middle one. The list must not be empty, or
  // size() - 1 would wrap around; `fps` returns before that.
  const auto at = static_cast<std::size_t>(static_cast<float>(sorted.size() - 1) * q);
  return sorted[std::min(at, sorted.size() - 1)];
}

// Reports the frame rate and time shares since the previous `fps` step, then resets what it
// reported so that the next step covers a fresh span.
void fps(Step& s) {
  PresentationStatistics& p = s.m.presentation;
  const bool glide = script_host_services.glide_output_open(s.m);
  const double elapsed = std::chrono::duration<double>(s.now - s.script.fps_since).count();
  const u64 frames = s.m.directdraw.flip_counter + (glide ? p.glide_swaps : 0);
  // The total can drop, for example when Glide closes and its swaps no longer count; the
  // difference is then 0 instead of wrapping to a huge number. A rise from 300 to 600 frames over
  // 5 s gives 60.0.
  const u64 delta = frames >= s.script.fps_frames ? frames - s.script.fps_frames : 0;
  s.script.fps_frames = frames;
  s.script.fps_since = s.now;

  report(printed("%.1f frames a second", share(static_cast<double>(delta), elapsed)));
  if (glide) {
    report(printed("%.0f%% of the time drawing, %.0f%% on 2D, %.1f 2D locks a frame",
                   100.0 * share(p.drawing_seconds, elapsed), 100.0 * share(p.two_d_seconds, elapsed),
                   p.two_d_locks / static_cast<double>(std::max<u64>(delta, 1))));
    // Cleared only when Glide output is open, since only then were these figures reported.
    p.drawing_seconds = p.two_d_seconds = p.two_d_locks = 0.0;
    report(printed("longest frame %.0f ms", p.longest_frame_seconds * 1000.0));
    p.longest_frame_seconds = 0.0;
  }
  report(printed("%.0f%% asleep, %.0f%% putting frames on screen", 100.0 * share(s.m.idle_seconds, elapsed),
                 100.0 * share(p.presenting_seconds, elapsed)));
  s.m.idle_seconds = p.presenting_seconds = 0.0;

  std::vector<float> intervals = std::move(p.frame_intervals_ms);
  // A moved-from vector may hold anything valid, so it is cleared to be sure that the next span
  // starts empty.
  p.frame_intervals_ms.clear();
  if (intervals.empty()) return;
  // Not-a-number sorts last, so that the order stays strict.
  std::sort(intervals.begin(), intervals.end(),
            [](float a, float b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
  report(printed("frames shown %.1f ms apart in the middle, 10%% to 90%% %.1f to %.1f, 1%% %.1f, longest %.1f",
                 quantile(intervals, 0.5f), quantile(intervals, 0.1f), quantile(intervals, 0.9f),
                 quantile(intervals, 0.99f), static_cast<double>(intervals.back())));
}

void audio(Step& s) {
  SoundPeaks& peaks = s.m.sound_peaks;
  report(printed("sound peak %.3f, music peak %.3f", static_cast<double>(peaks.sound),
                 static_cast<double>(peaks.music)));
  // Reset after reporting, so each `audio` step gives the peaks since the one before.
  peaks = {};
}

void record(Step& s) {
  const auto [name, seconds_text] = split_at_comma(s.arg);
  double seconds = read_script_seconds(seconds_text).value_or(10.0);
  // An infinite, not-a-number or negative length falls back to the same 10 seconds as a missing
  // one; 0 is passed on as it is.
  if (!std::isfinite(seconds) || seconds < 0.0) seconds = 10.0;
  script_host_services.start_sound_recording(s.c, path_in_output_folder(s.script, name, "wav"), seconds);
}

void stack(Step& s) {
  const u32 span = s.m.dos_release_running ? dos_code_span : windows_code_span;
  // Looks at 256 dwords, the 1 KiB from the stack pointer up; the stall report looks twice as far.
  report("stack " + joined(collect_stack_code_addresses(s.c, first_module_base(s.m), span, 256)));
}

// ---- Menus ----

const std::vector<MenuItem>* window_menu_items(const MachineState& m) {
  const auto found = m.menu.menus.find(m.window.window_menu);
  // The pointer leads into the machine's own menu table, so it is good only until that table
  // changes.
  return found == m.menu.menus.end() ? nullptr : &found->second;
}

void menu(Step& s) {
  const std::vector<MenuItem>* items = window_menu_items(s.m);
  if (!items) return report("the window has no menu");
  print_menu_items(*items, 0);
}

// The item that a path of indices selects, or nullptr.
const MenuItem* item_at(const std::vector<MenuItem>* level, std::string_view path) {
  // Walks one level for each index: "1,2" selects item 1 of the menu bar, then item 2 of its
  // sub-items. Indices count from 0 and include separators, as in the numbers print_menu_items
  // shows.
  const MenuItem* selected = nullptr;
  for (;;) {
    const auto [index_text, rest] = split_at_comma(path);
    const std::optional<u32> index = read_script_decimal(index_text);
    if (!level || !index || *index >= level->size()) return nullptr;
    selected = &(*level)[*index];
    level = &selected->sub_items;
    // Tests for the comma, not for an empty rest, so "1," goes on to read an empty index and
    // selects nothing.
    if (path.find(',') == std::string_view::npos) return selected;
    path = rest;
  }
}

void pick(Step& s) {
  const MenuItem* item = item_at(window_menu_items(s.m), s.arg);
  // Only an item that could really be chosen is taken: not a separator, a greyed item or one that
  // opens a submenu.
  if (!item || !item->sub_items.empty() || item->separator || item->greyed)
    return report("nothing to pick at " + std::string(s.arg));
  post_message(s.m, wm::command, item->command_id, 0);
  report("picked " + item->label + " (" + hex(item->command_id) + ")");
}

void command(Step& s) {
  // The id is posted without being looked up in the menu, so a command that no item offers can be
  // sent too. Unlike `pick`, this also sets menu_command_flag.
  post_message(s.m, wm::command, parse_script_hex(s.arg), 0);
  s.m.window.menu_command_flag = true;
}

void alt(Step& s) { s.m.window.menu_request_flag = true; }

// ---- Dialogs ----

void dialog(Step& s) {
  CpuState& c = s.c;
  // The lambda lets the template printer look up further resources by type and id in the same
  // machine.
  print_dialog_template(c, parse_script_hex(s.arg), [&c](u32 type, u32 id) { return find_resource(c, type, id); });
  std::fflush(stdout);
}

void queue_action(Step& s, DialogAction action) {
  // The action is dropped, not kept for later, when no dialog takes it; a script must open the
  // dialog first.
  if (!script_host_services.queue_dialog_action(s.m, action))
    report("no dialog is open for " + std::string(s.whole));
}

void press(Step& s) { queue_action(s, {.kind = 0, .control_id = parse_script_hex(s.arg)}); }

void slide(Step& s) {
  const auto [id, value] = split_at_comma(s.arg);
  // Widened as a signed number before it becomes unsigned, so -1 arrives as 64 one bits and reads
  // as -1 again when cast back to a signed type.
  const i64 position = read_script_signed(value).value_or(0);
  queue_action(s, {.kind = 1, .control_id = parse_script_hex(id), .value = static_cast<u64>(position)});
}

void line(Step& s) {
  const auto [id, index] = split_at_comma(s.arg);
  queue_action(s, {.kind = 2, .control_id = parse_script_hex(id), .value = read_script_decimal64(index).value_or(0)});
}

// Only the exact text "no" refuses; anything else, even an empty argument, counts as yes.
void answer(Step& s) { s.script.dialog_answer = s.arg != "no"; }

// ---- The end ----

void launcher(Step&) {}  // read by the launcher's scripted picture

void quit(Step& s) {
  report("the script ended the run");
  end_scripted_run(s.m, 0);
}

void menu_quit(Step& s) {
  report("the player quit from the menu");
  end_scripted_run(s.m, 0);
}

struct Command {
  std::string_view word;
  void (*run)(Step&);
};

// Words are matched exactly and in full, case included. A new step needs its function above and an
// entry here.
constexpr Command commands[] = {
    {"wait", wait}, {"shot", shot}, {"wide", wide}, {"window", window},
    {"move", move}, {"click", click}, {"rclick", right_click}, {"release", release}, {"rrelease", right_release},
    {"key", key}, {"keydown", key_down}, {"keyup", key_up}, {"type", type},
    {"stick", stick}, {"trigger", trigger}, {"pad", pad},
    {"peek", peek}, {"expect", expect}, {"changed", changed},
    {"profile", profile}, {"hits", hits}, {"stats", stats}, {"fps", fps}, {"audio", audio}, {"record", record},
    {"menu", menu}, {"pick", pick}, {"command", command}, {"alt", alt},
    {"stack", stack},
    {"dialog", dialog}, {"press", press}, {"slide", slide}, {"line", line}, {"answer", answer}, {"launcher", launcher},
    {"quit", quit}, {"menu-quit", menu_quit},
};

void run_step(CpuState& c, const std::string& text, MonotonicClock::time_point now) {
  const std::size_t colon = text.find(':');
  const std::string_view whole = text;
  // Without a colon the position is npos, and substr then takes the whole text as the word. Later
  // colons stay in the argument, so "type:a:b" types "a:b".
  const std::string_view word = whole.substr(0, colon);
  const std::string_view arg = colon == std::string_view::npos ? std::string_view() : whole.substr(colon + 1);
  for (const Command& command : commands) {
    if (command.word != word) continue;
    Step step{c, *c.machine, c.machine->script, whole, arg, now};
    return command.run(step);
  }
  // An unknown step is reported and skipped; the run goes on with the next one.
  report("unknown script step: " + text);
}

}  // namespace

void step_automation_script(CpuState& c) {
  ScriptState& script = c.machine->script;
  // A run without a script has nothing to do and no watchdog to feed; this
  // runs at every message check, so it doesn't even read the clock.
  if (script.steps.empty() && !script.stall_armed) return;
  auto now = script_host_services.now();
  // Stamped even when no step is due yet, so a long `wait` isn't taken for a stall as long as the
  // game keeps checking messages.
  script.last_input_poll = now;
  while (!script.steps.empty() && now >= script.next_step_due) {
    // Moved out and removed before it runs, because a step may insert new ones at the front and
    // its views must keep pointing at text that stays put.
    const std::string step = std::move(script.steps.front());
    script.steps.pop_front();
    run_step(c, step, now);
    // Read again after each step, since a step can take a while and the next `wait` must count
    // from the present time.
    now = script_host_services.now();
  }
}

void check_script_stall(CpuState& c) {
  MachineState& m = *c.machine;
  ScriptState& script = m.script;
  // Reports at most once in a run, and never for the DOS release.
  if (!script.stall_armed || script.stall_reported || m.dos_release_running) return;
  if (script_host_services.now() - script.last_input_poll < stall_limit) return;
  script.stall_reported = true;
  report("stalled: no message check for 10 s; code on the stack: " +
         joined(collect_stack_code_addresses(c, first_module_base(m), windows_code_span, 512)));
  report(printed("stalled: eax %x ebx %x ecx %x edx %x esi %x edi %x ebp %x esp %x", c.eax, c.ebx, c.ecx, c.edx,
                 c.esi, c.edi, c.ebp, c.esp));
}

void push_script_input_message(MachineState& m, u32 message, u32 w_param, u32 l_param) {
  push_input_message(m, message, w_param, l_param);
}

void print_menu_items(std::span<const MenuItem> items, unsigned depth) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    // Two spaces for each level. The numbers start again at 0 in every submenu, so item 2 under
    // item 0 is reached with "pick:0,2".
    std::string line = "menu " + std::string(2 * std::size_t{depth}, ' ') + std::to_string(i) + " ";
    line += item.separator ? "line" : item.label + " " + hex(item.command_id);
    if (item.greyed) line += " greyed";
    if (item.ticked) line += " ticked";
    report(line);
    print_menu_items(item.sub_items, depth + 1);
  }
}

double changed_fraction(const RgbFrame& a, const RgbFrame& b) {
  // Frames of different shape can't be compared pixel by pixel and count as wholly changed; so do
  // frames without pixels, which also avoids a division by zero.
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 1.0;
  const std::size_t count = a.pixels.size() / 3;
  if (count == 0) return 1.0;
  std::size_t differing = 0;
  // A pixel counts once if any of its three bytes differs, however slightly: one differing pixel
  // out of four gives 0.25.
  for (std::size_t i = 0; i < count; ++i) differing += std::memcmp(&a.pixels[3 * i], &b.pixels[3 * i], 3) != 0;
  return static_cast<double>(differing) / static_cast<double>(count);
}

unsigned count_colours(const RgbFrame& frame) {
  std::unordered_set<u32> colours;
  colours.reserve(512);
  // Ends as soon as the 256th colour is in the set, which keeps it small for pictures with many
  // colours. An incomplete last pixel is ignored.
  for (std::size_t i = 0; i + 3 <= frame.pixels.size() && colours.size() <= 255; i += 3)
    colours.insert(u32{frame.pixels[i]} << 16 | u32{frame.pixels[i + 1]} << 8 | frame.pixels[i + 2]);
  return static_cast<unsigned>(colours.size());
}

std::optional<RgbFrame> capture_dos_frame(CpuState& c) {
  const std::optional<std::vector<u16>> screen = script_host_services.vga_frame_to_rgb(c);
  // Without a VGA picture nothing is printed, and current_frame then turns to the Windows
  // release's capture.
  if (!screen) return std::nullopt;
  report("  " + script_host_services.describe_vga_screen(c));
  return rgb_frame_from_565(*screen, 640, 480);
}

std::vector<std::string> collect_stack_code_addresses(CpuState& c, u32 base, u32 span, u32 dwords) {
  // Worked out in 64 bits so that a module high in the address space can't wrap the upper end. The
  // first 0x1000 bytes above the base are left out.
  const u64 low = u64{base} + 0x1000, high = u64{base} + span;
  std::vector<std::string> found;
  for (u32 i = 0; i < dwords; ++i) {
    const u32 value = read_guest_memory(c, c.esp + 4 * i, 4);
    // Any dword in the range is listed, so plain data or leftovers of finished calls can stand
    // among the real return addresses.
    if (value >= low && value < high) found.push_back(hex(value));
  }
  return found;
}

std::vector<std::pair<u32, u64>> collect_hit_counts(const CpuState& c, u32 base) {
  const u32 end = base + 0x1000000u;
  std::vector<std::pair<u32, u64>> hits;
  for (const auto& [address, count] : c.entry_counts)
    if (base <= address && address < end) hits.emplace_back(address - base + 0x400000u, count);
  // Sorted by address, so the list doesn't depend on the order in which entry_counts is walked.
  std::sort(hits.begin(), hits.end());
  return hits;
}

}  // namespace recomp
