// The DOS modem set-up and modem strings screens.
#include "front_end_screens/modem_screens.h"

#include "display_driver/driver.h"
#include "front_end_screens/screen_loop.h"
#include "front_end_screens/stereo_pairs.h"

namespace kolv {

using L = Dos;
using recomp::return_point;

namespace {

constexpr u32 frame_show_mode = 3;
constexpr u32 fade_three_steps = 0x300;
constexpr u8 last_blink_shown = 7;
constexpr u16 text_cursor_image = 57;
constexpr u8 opening_left_effect = 27, opening_right_effect = 28;

// The modem texts, under the names of the settings file that stores them.
constexpr u32 modem_text_1 = L::settings_text_10f7acd, modem_text_2 = L::settings_field_10f7fc8,
              modem_text_3 = L::link_command_text, modem_text_4 = L::settings_field_112c98a;
// The modem settings, likewise.
constexpr recomp::Global<u8> serial_speed_index = L::option_byte_1124bfd;
constexpr recomp::Global<u16> serial_port_base = L::option_word_1124e8a;
constexpr recomp::Global<u8> modem_answer_mode = L::link_option_byte_112c97d;
constexpr u32 telephone_number = L::link_setup_text;

// Call sites of the screens' own steps (after those of the procedure).
namespace site {
// Each value marks one return point within a routine, so two different calls of the same routine
// must not share one; the two screens may, as their routines differ. The stereo pair takes
// first_own to first_own + 4, and the later steps start clear of it at first_own + 8.
enum : u32 {
  opening_pair = screen_site::first_own,  // and the four calls after it
  first_clear_states = screen_site::first_own + 8,
  clear_states,
  translate_key,
  edit_key,
  strings_screen,
  setup_fade_out,
};
}  // namespace site

// A false result means that the guest call was unwound instead of coming back to this site. The
// callers then return at once, without guest_return and without popping what they had pushed.
[[nodiscard]] bool call_at(CpuState& c, recomp::Routine callee, recomp::Routine self, u32 site) {
  return recomp::call_guest(c, callee, return_point(self, site));
}

// REP MOVSB of `count` bytes: ESI and EDI end past them, ECX at 0.
void copy_bytes(CpuState& c, u32 from, u32 to, u32 count) {
  c.esi = from;
  c.edi = to;
  c.ecx = count;
  // A clear direction flag makes the string move run upward through both buffers.
  c.df = 0;
  recomp::move_string(c, 1, 1);
}

// The drawing calls of the two screens, by call site.
struct Drawer {
  CpuState& c;
  recomp::Routine self;

  [[nodiscard]] bool image(u32 number, u32 x, u32 y, u32 at) {
    recomp::set_cx(c, number);
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    return call_slot<L>(c, slot::draw_image, return_point(self, at));
  }
  // The text at ESI, plain (the highlighted glyph set) or accent.
  [[nodiscard]] bool text(bool plain, u32 x, u32 y, u32 at) {
    // ESI has to point at the text already, set by fit_tail or by the caller.
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    return call_at(c, plain ? L::draw_clipped_text_font_a : L::draw_clipped_text_font_b, self, at);
  }
  // ESI = the end of the text that fits in `width` pixels when it is wider.
  [[nodiscard]] bool fit_tail(u32 text_address, u32 width, u32 at) {
    // Takes two call sites, `at` and `at + 1`. The width test is signed and lets an exact fit
    // through: with a width of 74, a text of 74 pixels is drawn whole and one of 75 is cut at the
    // front.
    c.esi = text_address;
    GUEST_GO_ON_OR(call_at(c, L::measure_text_font_b, self, at), false);
    if (static_cast<i32>(c.eax) <= static_cast<i32>(width)) return true;
    c.ecx = width;
    return call_at(c, L::find_fitting_text_tail, self, at + 1);
  }
  // The text cursor just after the last text, all registers kept.
  [[nodiscard]] bool cursor(u32 at) {
    // The position comes from the pen of the clipped text routines, so this has to follow the text
    // it belongs to before another text is drawn.
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(image(text_cursor_image, static_cast<u32>(get(c, L::clipped_text_pen_x)),
                         static_cast<u32>(get(c, L::clipped_text_pen_y)), at),
                   false);
    recomp::pop_all_registers(c);
    return true;
  }
};

struct Image {
  u16 number, x, y;
};

// Draws `images` with sites from `first_site` on.
template <std::size_t N>
[[nodiscard]] bool draw_images(Drawer& d, const Image (&images)[N], u32 first_site) {
  // An array of N images uses N sites in a row, so the caller must number its next call after
  // them: six images from site 1 take 1 to 6.
  for (std::size_t i = 0; i < N; ++i)
    GUEST_GO_ON_OR(d.image(images[i].number, images[i].x, images[i].y, first_site + static_cast<u32>(i)), false);
  return true;
}

// Shown at counter values 0 to 7 and hidden from 8 on; both frame functions advance the counter
// once between two draws.
bool cursor_shown(CpuState& c) { return get(c, L::screen_blink_counter) <= last_blink_shown; }

// ---- The modem strings screen ----

constexpr u32 modem_texts[] = {modem_text_1, modem_text_2, modem_text_3, modem_text_4};
constexpr u32 field_text_x = 204;
constexpr u32 field_text_y[] = {64, 80, 96, 112};
constexpr i32 field_text_width = 74;

// The more button's state is on this list but not on that of the set-up screen, which reads it to
// open this one. Whoever changes either list must make sure that one press isn't acted on twice.
constexpr u32 strings_cleared_bytes[] = {L::more_button_state.address, L::cancel_button_state.address,
                                         L::accept_button_state.address};

bool strings_before_first_draw(CpuState& c, const FrontEndScreen& s) {
  // With 2 in the flag the states are cleared twice: the call below clears them and leaves 1, the
  // first frame clears them again after its draw and leaves 0. From then on they stay until
  // something raises the flag again.
  put(c, L::hotspot_hit_flag, 2);
  return call_at(c, L::clear_modem_strings_states, s.self, site::first_clear_states);
}

// The exit tests are empty because modem_strings_frame tests the keys and buttons itself and
// reports the result as a ScreenEnd.
const FrontEndScreen modem_strings_screen{
    .self = L::run_modem_strings_screen,
    .picture_name = L::modem_strings_picture_name,
    .hotspot_list = L::modem_strings_hotspots,
    .save = L::save_modem_strings,
    .restore = L::restore_modem_strings,
    .draw = L::draw_modem_strings_screen,
    .cleared_bytes = strings_cleared_bytes,
    .exit_tests = {},
    .advances_blink_counter = true,
    .before_first_draw = &strings_before_first_draw,
    .sets_pointer_image = false,
};

// One frame of the modem strings screen.
ScreenEnd modem_strings_frame(CpuState& c) {
  const FrontEndScreen& s = modem_strings_screen;
  const recomp::Routine self = s.self;
  // The states are drawn first, then cleared, and the hot spots are polled last, so what a poll
  // sets lasts until the next frame has drawn it. Clearing after the poll would lose the highlight
  // before it is seen.
  GUEST_GO_ON_OR(call_at(c, s.draw, self, screen_site::draw), ScreenEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::clear_modem_strings_states, self, site::clear_states), ScreenEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::advance_press_counters, self, screen_site::press_counters), ScreenEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::advance_blink_counter, self, screen_site::blink_counter), ScreenEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::run_palette_fade_step, self, screen_site::fade_step), ScreenEnd::unwound);
  c.eax = frame_show_mode;
  GUEST_GO_ON_OR(call_slot<L>(c, slot::show_screen, return_point(self, screen_site::show)), ScreenEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::poll_hotspots, self, screen_site::poll), ScreenEnd::unwound);
  // Reset before the read, so that a frame without a key doesn't leave the previous key behind.
  put(c, L::screen_key_char, no_key_char);
  GUEST_GO_ON_OR(call_at(c, L::read_key_dos, self, screen_site::read_key), ScreenEnd::unwound);
  // Carry set means that a key was read into AL. The raw character is stored before the
  // translation replaces AL.
  if (c.cf != 0) {
    put(c, L::raw_key_char, recomp::al(c));
    GUEST_GO_ON_OR(call_at(c, L::translate_key_dos, self, site::translate_key), ScreenEnd::unwound);
    const u8 key = recomp::al(c);
    put(c, L::screen_key_char, key);
    // While a field is being edited, the quit letters and escape are input for the editor; they
    // end the screen only when no field is open.
    if (get(c, L::text_entry_flag) == 0) {
      if (key == key_quit_lower || key == key_quit_upper) return ScreenEnd::quit;
      if (key == key_escape) return ScreenEnd::cancel;
    }
    GUEST_GO_ON_OR(call_at(c, L::edit_text_field_key, self, site::edit_key), ScreenEnd::unwound);
  }
  // Cancel is tested first, so it wins if both buttons reach the acting state in the same frame.
  if (get(c, L::cancel_button_state) == press_state_acts) return ScreenEnd::cancel;
  if (get(c, L::accept_button_state) == press_state_acts) return ScreenEnd::accept;
  return ScreenEnd::none;
}

// ---- The modem set-up screen ----

constexpr u32 speed_text_x = 202;
constexpr u16 top_speed_divisor = 1;
// The dividend needs 17 bits, hence the two halves for DX:AX: 1 * 65536 + 49664 = 115200.
constexpr u16 bits_per_second_high = 1, bits_per_second_low = 0xC200;  // 115200
constexpr u16 speed_digits = 5, port_address_digits = 3;
// One less than the digits printed, so at least one digit is left even if the number were 0.
constexpr unsigned leading_zeros_skipped = 4;
constexpr i32 telephone_number_width = 70;

constexpr u32 setup_cleared_bytes[] = {L::cancel_button_state.address, L::modem_extra_button_state.address,
                                       L::accept_button_state.address};

bool setup_before_first_draw(CpuState& c, const FrontEndScreen& s) {
  put(c, L::hotspot_hit_flag, 1);
  return call_at(c, L::clear_link_button_states, s.self, site::first_clear_states);
}

const FrontEndScreen modem_setup_screen{
    .self = L::run_modem_setup_screen,
    .picture_name = L::modem_setup_picture_name,
    .hotspot_list = L::modem_setup_hotspots,
    .save = L::save_modem_settings,
    .restore = L::restore_modem_settings,
    .draw = L::draw_modem_setup_screen,
    .cleared_bytes = setup_cleared_bytes,
    .exit_tests = {},
    .advances_blink_counter = true,
    .before_first_draw = &setup_before_first_draw,
    .sets_pointer_image = false,
};

// How a frame of the modem set-up screen ended: besides the procedure's
// ends, the more button (the strings screen, then this screen again).
enum class SetupEnd : u8 { none, quit, cancel, accept, more, unwound };

// Runs the same order of draw, clear, show and poll as the strings screen. The key differs: AL is
// stored as read_key_dos leaves it, without a translation step, and the telephone number editor is
// called in each frame that a quit or escape key hasn't already ended.
SetupEnd modem_setup_frame(CpuState& c) {
  const FrontEndScreen& s = modem_setup_screen;
  const recomp::Routine self = s.self;
  GUEST_GO_ON_OR(call_at(c, s.draw, self, screen_site::draw), SetupEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::clear_link_button_states, self, site::clear_states), SetupEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::advance_press_counters, self, screen_site::press_counters), SetupEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::advance_blink_counter, self, screen_site::blink_counter), SetupEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::run_palette_fade_step, self, screen_site::fade_step), SetupEnd::unwound);
  c.eax = frame_show_mode;
  GUEST_GO_ON_OR(call_slot<L>(c, slot::show_screen, return_point(self, screen_site::show)), SetupEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::poll_hotspots, self, screen_site::poll), SetupEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::read_key_dos, self, screen_site::read_key), SetupEnd::unwound);
  const u8 key = recomp::al(c);
  put(c, L::screen_key_char, key);
  if (get(c, L::text_entry_flag) == 0) {
    if (key == key_quit_lower || key == key_quit_upper) return SetupEnd::quit;
    if (key == key_escape) return SetupEnd::cancel;
  }
  GUEST_GO_ON_OR(call_at(c, L::edit_telephone_number_key, self, site::edit_key), SetupEnd::unwound);
  // The order sets the priority when several buttons act in one frame: cancel, then accept, then
  // more.
  if (get(c, L::cancel_button_state) == press_state_acts) return SetupEnd::cancel;
  if (get(c, L::accept_button_state) == press_state_acts) return SetupEnd::accept;
  if (get(c, L::more_button_state) == press_state_acts) return SetupEnd::more;
  return SetupEnd::none;
}

}  // namespace

// ---- The modem strings screen ----

void run_modem_strings_screen(CpuState& c) {
  const FrontEndScreen& s = modem_strings_screen;
  recomp::function_entry(c, s.self);
  // EAX and EDX are kept across the two opening sounds and popped in reverse order, so the screen
  // opens with the caller's values. If the sounds are unwound, the pushed values stay on the guest
  // stack.
  recomp::push32(c, c.eax);
  recomp::push32(c, c.edx);
  if (!play_stereo_pair<L>(c, s.self, site::opening_pair, opening_left_effect, opening_right_effect)) return;
  c.edx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  if (!open_front_end_screen(c, s)) return;
  ScreenEnd end = ScreenEnd::none;
  while ((end = modem_strings_frame(c)) == ScreenEnd::none) recomp::service_check(c);
  if (end == ScreenEnd::unwound) return;
  if (!close_front_end_screen(c, s, end)) return;
  recomp::guest_return(c);
}

// The snapshot that restore_modem_strings copies back. The two routines mirror each other, so a
// text's address, snapshot and length have to be changed in both.
void save_modem_strings(CpuState& c) {
  recomp::function_entry(c, L::save_modem_strings);
  copy_bytes(c, modem_text_1, L::modem_strings_snapshot, modem_text_1_bytes);
  copy_bytes(c, modem_text_2, L::modem_text_2_snapshot, modem_text_2_bytes);
  copy_bytes(c, modem_text_3, L::modem_text_3_snapshot, modem_text_3_bytes);
  recomp::guest_return(c);
}

void restore_modem_strings(CpuState& c) {
  recomp::function_entry(c, L::restore_modem_strings);
  copy_bytes(c, L::modem_strings_snapshot, modem_text_1, modem_text_1_bytes);
  copy_bytes(c, L::modem_text_2_snapshot, modem_text_2, modem_text_2_bytes);
  copy_bytes(c, L::modem_text_3_snapshot, modem_text_3, modem_text_3_bytes);
  recomp::guest_return(c);
}

// Clears the highlights only while the flag is non-zero and counts it down by one, so a flag of n
// clears them on n calls in a row. With the flag at 0 the states are left as they are.
void clear_modem_strings_states(CpuState& c) {
  recomp::function_entry(c, L::clear_modem_strings_states);
  const u8 flag = get(c, L::hotspot_hit_flag);
  recomp::set_compare_flags(c, flag, 0, 1);
  if (flag != 0) {
    // One 32-bit write clears the four state bytes, one for each text field.
    recomp::wr32(c, L::modem_strings_states, 0);
    put(c, L::hotspot_hit_flag, static_cast<u8>(flag - 1));
    // This follows DEC, which sets the other arithmetic flags but leaves carry alone; the carry of
    // the compare with 0 therefore has to be put back.
    const u8 carry = c.cf;
    recomp::set_compare_flags(c, flag, 1, 1);
    c.cf = carry;
  }
  recomp::guest_return(c);
}

void draw_modem_strings_screen(CpuState& c) {
  constexpr recomp::Routine self = L::draw_modem_strings_screen;
  recomp::function_entry(c, self);
  Drawer d{c, self};
  static constexpr Image always[] = {{6681, 32, 32}, {5792, 176, 120}, {5793, 296, 120},
                                     {6685, 8, 120}, {6686, 128, 120}, {6657, 195, 59}};
  static constexpr Image field_marks[] = {{6677, 32, 32}, {6678, 32, 40}, {6679, 32, 56}, {6680, 32, 72}};
  static constexpr Image cancel_lit[] = {{6682, 8, 144}};
  static constexpr Image cancel_pressed[] = {{6683, 8, 120}, {6684, 128, 120}};
  static constexpr Image accept_lit[] = {{6687, 168, 144}};
  static constexpr Image accept_pressed[] = {{6688, 176, 120}, {6689, 296, 120}};
  if (!draw_images(d, always, 1)) return;
  // State byte k belongs to field k, and its mark uses site 7 + k, which fills 7 to 10 after the
  // six fixed images.
  for (u32 k = 0; k < 4; ++k)
    if (recomp::rd8(c, L::modem_strings_states + k) != 0 &&
        !d.image(field_marks[k].number, field_marks[k].x, field_marks[k].y, 7 + k))
      return;
  // A button's look: 1 (and, as a signed byte, any negative state) lit,
  // 2 and up pressed.
  const auto button = [&](recomp::Global<u8> state, const auto& lit, const auto& pressed, u32 at) {
    // The lit image uses site `at` and the pressed pair `at + 1` and `at + 2`. Cancel thus takes
    // 11 to 13 and accept 14 to 16.
    const i8 value = static_cast<i8>(get(c, state));
    if (value == 0) return true;
    return value <= 1 ? draw_images(d, lit, at) : draw_images(d, pressed, at + 1);
  };
  if (!button(L::cancel_button_state, cancel_lit, cancel_pressed, 11)) return;
  if (!button(L::accept_button_state, accept_lit, accept_pressed, 14)) return;
  // 0 when no field is being edited, otherwise the field's number counted from 1, hence the
  // compare with k + 1 below.
  const u8 entry = get(c, L::text_entry_flag);
  for (u32 k = 0; k < 4; ++k) {
    // Each field has eight sites and uses four of them: measuring, finding the tail, the text and
    // the cursor. Field 2 starts at 20 + 16 = 36 and uses 36 to 39.
    const u32 at = 20 + 8 * k;
    // A text too wide for its field shows its end, which keeps the place of typing and the cursor
    // in view.
    if (!d.fit_tail(modem_texts[k], field_text_width, at)) return;
    const bool typed = entry == k + 1;
    if (!d.text(typed || recomp::rd8(c, L::modem_strings_states + k) != 0, field_text_x, field_text_y[k], at + 2))
      return;
    if (typed && cursor_shown(c) && !d.cursor(at + 3)) return;
  }
  recomp::guest_return(c);
}

// ---- The modem set-up screen ----

void run_modem_setup_screen(CpuState& c) {
  const FrontEndScreen& s = modem_setup_screen;
  recomp::function_entry(c, s.self);
  // Each pass opens the screen afresh. Only a return from the strings screen without the quit flag
  // starts another pass; the other ends leave the loop or the routine.
  for (;;) {
    if (!open_front_end_screen(c, s)) return;
    SetupEnd end = SetupEnd::none;
    while ((end = modem_setup_frame(c)) == SetupEnd::none) recomp::service_check(c);
    if (end == SetupEnd::unwound) return;
    // This end doesn't go through close_front_end_screen. If the strings screen comes back with
    // the quit flag set, the set-up screen fades out here and returns too.
    if (end == SetupEnd::more) {
      GUEST_CALL(c, L::run_modem_strings_screen, return_point(s.self, site::strings_screen));
      if (get(c, L::screen_quit_flag) == 0) {
        recomp::service_check(c);
        continue;  // the whole set-up again, with a fresh snapshot
      }
      c.eax = fade_three_steps;
      GUEST_CALL(c, L::fade_out_to_black, return_point(s.self, site::setup_fade_out));
      break;
    }
    // Only quit, cancel and accept can arrive here: none stays in the frame loop, and unwound and
    // more are dealt with above.
    const ScreenEnd close = end == SetupEnd::quit     ? ScreenEnd::quit
                            : end == SetupEnd::cancel ? ScreenEnd::cancel
                                                      : ScreenEnd::accept;
    if (!close_front_end_screen(c, s, close)) return;
    break;
  }
  recomp::guest_return(c);
}

void save_modem_settings(CpuState& c) {
  constexpr recomp::Routine self = L::save_modem_settings;
  recomp::function_entry(c, self);
  const u32 snapshot = L::modem_settings_snapshot;
  recomp::wr8(c, snapshot + modem_snapshot::speed_index, get(c, serial_speed_index));
  // If the interrupt line in use is marked as claimed, another COM port is selected before the
  // port is recorded. The line is therefore read again below, and a cancel goes back to the newly
  // selected port, not to the claimed one.
  const u8 line = get(c, L::com_port_irq);
  c.eax = line;
  const u8 held = recomp::rd8(c, L::irq_claimed_table + line);
  recomp::set_compare_flags(c, held, 0, 1);
  if (held != 0) GUEST_CALL(c, L::select_next_com_port, return_point(self, 1));
  recomp::wr8(c, snapshot + modem_snapshot::irq, get(c, L::com_port_irq));
  // The index is a 16-bit variable but the snapshot keeps only its low byte;
  // restore_modem_settings widens it again with a zero high byte.
  recomp::set_ax(c, recomp::rd16(c, L::com_port_index.address));
  recomp::wr8(c, snapshot + modem_snapshot::com_port, recomp::al(c));
  recomp::wr8(c, snapshot + modem_snapshot::answer_mode, get(c, modem_answer_mode));
  copy_bytes(c, telephone_number, snapshot + modem_snapshot::telephone_number, modem_snapshot::telephone_number_bytes);
  recomp::guest_return(c);
}

void restore_modem_settings(CpuState& c) {
  recomp::function_entry(c, L::restore_modem_settings);
  const u32 snapshot = L::modem_settings_snapshot;
  put(c, serial_speed_index, recomp::rd8(c, snapshot + modem_snapshot::speed_index));
  // Loading the byte into EAX clears the upper bits, so the 16-bit write below also sets the high
  // byte of the index to 0.
  c.eax = recomp::rd8(c, snapshot + modem_snapshot::com_port);
  recomp::wr16(c, L::com_port_index.address, recomp::ax(c));
  put(c, L::com_port_irq, recomp::rd8(c, snapshot + modem_snapshot::irq));
  put(c, modem_answer_mode, recomp::rd8(c, snapshot + modem_snapshot::answer_mode));
  copy_bytes(c, snapshot + modem_snapshot::telephone_number, telephone_number, modem_snapshot::telephone_number_bytes);
  recomp::guest_return(c);
}

void draw_modem_setup_screen(CpuState& c) {
  constexpr recomp::Routine self = L::draw_modem_setup_screen;
  recomp::function_entry(c, self);
  Drawer d{c, self};
  static constexpr Image always[] = {{6620, 32, 24},   {6621, 32, 151},  {6637, 256, 48}, {6690, 0, 144},
                                     {6691, 120, 144}, {6695, 96, 136},  {6696, 216, 136}, {6729, 192, 120},
                                     {6730, 312, 120}, {6619, 197, 57}};
  if (!draw_images(d, always, 1)) return;
  // The five setting rows: the row's label highlight, its arrow frame, and
  // the arrow that was pressed (2 forward, 3 back).
  static constexpr u16 row_labels[] = {5161, 5162, 5163, 5164, 6638};
  static constexpr u16 row_label_y[] = {24, 32, 48, 64, 88};
  for (u32 k = 0; k < 5; ++k) {
    const u8 state = recomp::rd8(c, L::link_button_states + k);
    if (state == 0) continue;
    // Four sites for each row: label, frame, forward arrow and back arrow. The five rows fill 11
    // to 30, right after the ten fixed images.
    const u32 at = 11 + 4 * k;
    if (!d.image(row_labels[k], 32, row_label_y[k], at)) return;
    // The arrow images come in threes, frame, forward and back, with rows 16 pixels apart. Row 4
    // uses 6634, 6635 and 6636, its frame at y 48 + 64 = 112.
    if (!d.image(6622 + 3 * k, 264, 48 + 16 * k, at + 1)) return;
    if (state == 2 && !d.image(6623 + 3 * k, 280, 56 + 16 * k, at + 2)) return;
    if (state == 3 && !d.image(6624 + 3 * k, 272, 56 + 16 * k, at + 3)) return;
  }
  const auto state_of = [&c](u32 row) { return recomp::rd8(c, L::link_button_states + row); };
  // The sixth state belongs to the telephone number, which has a label highlight but no arrows.
  if (state_of(5) != 0 && !d.image(6639, 32, 96, 31)) return;
  // The buttons: 1 lit, any other non-zero state pressed.
  struct Button {
    recomp::Global<u8> state;
    Image lit[2];
    unsigned lit_count;
    Image pressed[2];
  };
  static constexpr Button buttons[] = {
      {L::cancel_button_state, {{6699, 0, 144}, {}}, 1, {{6697, 0, 144}, {6698, 120, 144}}},
      {L::accept_button_state, {{6731, 192, 144}, {6732, 312, 144}}, 2, {{6733, 192, 120}, {6734, 312, 120}}},
      {L::more_button_state, {{6692, 96, 136}, {}}, 1, {{6693, 96, 136}, {6694, 216, 136}}},
  };
  for (u32 b = 0; b < 3; ++b) {
    const Button& button = buttons[b];
    const u8 state = get(c, button.state);
    if (state == 0) continue;
    // Four sites for each button, the first two for the lit look and the last two for the pressed
    // one: accept uses 36 and 37, or 38 and 39.
    const u32 at = 32 + 4 * b;
    if (state == 1) {
      for (unsigned i = 0; i < button.lit_count; ++i)
        if (!d.image(button.lit[i].number, button.lit[i].x, button.lit[i].y, at + i)) return;
    } else {
      for (unsigned i = 0; i < 2; ++i)
        if (!d.image(button.pressed[i].number, button.pressed[i].x, button.pressed[i].y, at + 2 + i)) return;
    }
  }

  // The speed: 115200 / the UART divisor, without leading zeros; the top
  // speed (a divisor of 1) by its own text. A divisor of 0 from the
  // settings file shows the top speed's text as well.
  const u16 divisor = recomp::rd16(c, L::serial_speed_divisors + static_cast<u8>(2 * get(c, serial_speed_index)));
  // These two can't go through the 16-bit division below: 115200 / 1 doesn't fit the quotient, and
  // 0 can't divide. From 2 on the result fits, as 115200 / 2 = 57600.
  if (divisor == top_speed_divisor || divisor == 0) {
    c.esi = L::top_speed_text;
  } else {
    recomp::set_dx(c, bits_per_second_high);
    recomp::set_ax(c, bits_per_second_low);
    recomp::set_cx(c, divisor);
    recomp::divide_u16(c, divisor);
    // The quotient goes to the formatter in DX and the number of digits in CX. A divisor of 12
    // gives 9600, written as 09600 and shown from its second character as 9600.
    recomp::set_dx(c, recomp::ax(c));
    recomp::set_cx(c, speed_digits);
    GUEST_CALL(c, L::format_decimal_16, return_point(self, 45));
    c.esi = L::number_text;
    for (unsigned i = 0; i < leading_zeros_skipped && recomp::rd8(c, c.esi) == '0'; ++i) ++c.esi;
  }
  if (!d.text(state_of(0) != 0, speed_text_x, 61, 46)) return;

  // The IRQ: one digit below 10, else two.
  const u8 line = get(c, L::com_port_irq) & 15;
  c.esi = L::port_digits_text;
  if (line < 10) {
    recomp::wr8(c, L::port_digits_text, static_cast<u8>('0' + line));
    recomp::wr8(c, L::port_digits_text + 1, 0);
  } else {
    recomp::set_ax(c, line);
    recomp::set_bl(c, 10);
    recomp::divide_u8(c, 10);
    recomp::wr8(c, L::port_digits_text, static_cast<u8>('0' + recomp::al(c)));
    recomp::wr8(c, L::port_digits_text + 1, static_cast<u8>('0' + recomp::ah(c)));
    recomp::wr8(c, L::port_digits_text + 2, 0);
  }
  // The IRQ and the COM port share one text buffer, so this one must be drawn before the next is
  // written. The states don't follow the order on screen: the IRQ, state 2, stands below the COM
  // port, state 1.
  if (!d.text(state_of(2) != 0, speed_text_x, 92, 47)) return;

  // The COM port number, 1 to 4 for ports 0 to 3.
  recomp::wr8(c, L::port_digits_text, static_cast<u8>((get(c, L::com_port_index) & 15) + '1'));
  recomp::wr8(c, L::port_digits_text + 1, 0);
  c.esi = L::port_digits_text;
  if (!d.text(state_of(1) != 0, speed_text_x, 77, 48)) return;

  // The port address in three hexadecimal digits.
  recomp::set_dx(c, get(c, serial_port_base));
  recomp::set_cx(c, port_address_digits);
  GUEST_CALL(c, L::format_hex_16_a_to_f, return_point(self, 49));
  c.esi = L::number_text;
  if (!d.text(state_of(3) != 0, speed_text_x, 108, 50)) return;

  // Two text pointers of four bytes each: mode 0 takes the first and any other value the second,
  // so an unexpected mode can't read past the pair.
  c.esi = recomp::rd32(c, L::answer_mode_labels + (get(c, modem_answer_mode) == 0 ? 0 : 4));
  if (!d.text(state_of(4) != 0, speed_text_x, 123, 51)) return;

  // The number takes sites 52 and 53 for fitting, 54 for its text and 55 for the cursor. As in the
  // strings screen, the end of a long number is what stays visible.
  if (!d.fit_tail(telephone_number, telephone_number_width, 52)) return;
  // This screen has a single text field, so 1 is the only entry number it looks for.
  const bool typed = get(c, L::text_entry_flag) == 1;
  if (!d.text(typed || state_of(5) != 0, speed_text_x, 139, 54)) return;
  if (typed && cursor_shown(c) && !d.cursor(55)) return;
  recomp::guest_return(c);
}

}  // namespace kolv
