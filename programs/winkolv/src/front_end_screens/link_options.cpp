// The DOS link options screen: a number 0..15 with two arrows and a two-way
// choice, edited over a full-screen picture through the front end's screen
// procedure; and the controls behind them. The Windows release keeps the
// number's arrows and hover handler.
#include "cpu/instructions.h"
#include "front_end_screens/link_screen.h"
#include "front_end_screens/screen_loop.h"
#include "front_end_screens/stereo_pairs.h"

namespace kolv {

using link_screen_detail::draw_image_at;
using link_screen_detail::draw_text_at;
using recomp::return_point;

namespace {

// The number's look doubles as an offset from arrow_image_base: 2 gives image 6666 and 3 gives
// 6667, so these values can't be renumbered without moving the pictures.
constexpr u8 look_pointer_over = 1, look_up_pressed = 2, look_down_pressed = 3;
constexpr u8 choice_switched = 3;
constexpr u16 number_mask = 15;
constexpr u8 choice_mask = 1;
constexpr u16 number_digits = 2;
constexpr u16 arrow_image_base = 6664;

namespace dos {

using L = Dos;

// Guest addresses of the four state bytes that the drawing reads to pick its looks.
constexpr u32 cleared_at_start[] = {L::cancel_button_state.address, L::accept_button_state.address,
                                    L::number_arrow_state.address, L::choice_state.address};
// Esc does nothing here.
constexpr ScreenExitTest exits[] = {ScreenExitTest::quit_keys, ScreenExitTest::cancel_button,
                                    ScreenExitTest::accept_button};

// The looks last one frame.
bool clear_looks(CpuState& c, const FrontEndScreen&) {
  // Runs after the drawing, so a look set by a handler has been shown once by the time it is
  // dropped; the number and the choice themselves stay.
  put(c, L::number_arrow_state, 0);
  put(c, L::choice_state, 0);
  return true;
}

// One more key is read and dropped.
bool drop_key(CpuState& c, const FrontEndScreen& s) {
  return recomp::call_guest(c, L::read_key_dos, return_point(s.self, screen_site::first_own));
}

const FrontEndScreen link_options_screen{.self = L::run_link_options_screen,
                                         .picture_name = L::link_options_picture_name,
                                         .hotspot_list = L::link_options_hotspots,
                                         .save = L::save_link_options,
                                         .restore = L::restore_link_options,
                                         .draw = L::draw_link_options_screen,
                                         .cleared_bytes = cleared_at_start,
                                         .exit_tests = exits,
                                         .advances_blink_counter = false,
                                         .after_draw = &clear_looks,
                                         .after_failed_exits = &drop_key};

// The site number gives the return address inside the drawing routine. On false the caller must
// return at once, without guest_return.
[[nodiscard]] bool draw(CpuState& c, ScreenImage image, u32 site) {
  return draw_image_at<L>(c, image, return_point(L::draw_link_options_screen, site));
}

}  // namespace dos

// The arrows: nothing at all while the link is up; otherwise the pair 21/22,
// the arrows' look and one step of the number, wrapping within 0..15.
template <class L>
void step_link_number(CpuState& c, recomp::Routine self, u8 look, u16 step) {
  recomp::function_entry(c, self);
  const u8 connected = get(c, L::link_connected_flag);
  recomp::set_compare_flags(c, connected, 0, 1);
  if (connected == 0) {
    // The sound comes before any change: if the pair does not complete, the look and the number
    // are still the old ones.
    if (!play_kept_stereo_pair<L>(c, self, 1, 21, 22)) return;
    put(c, L::number_arrow_state, look);
    constexpr recomp::Global<u16> number = link_number_setting_of<L>();
    // The mask does the wrapping both ways: 15 + 1 = 16 becomes 0, and 0 + 0xFFFF = 65535 becomes
    // 15. It also pulls a stored value above 15 back into range.
    const u16 value = static_cast<u16>((get(c, number) + step) & number_mask);
    recomp::set_logic_flags(c, value, 2);
    put(c, number, value);
    recomp::set_ax(c, value);
  }
  recomp::guest_return(c);
}

}  // namespace

// The snapshot is two bytes, the choice at 0 and the low byte of the number at 1. That is enough
// for 0..15; a number of 300 would come back as 44.
void save_link_options(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::save_link_options);
  recomp::wr8(c, L::link_options_snapshot, get(c, L::link_sub_choice));
  const u16 number = get(c, L::link_number_setting);
  recomp::set_ax(c, number);
  recomp::wr8(c, L::link_options_snapshot + 1, number);
  recomp::guest_return(c);
}

// The number comes back from its low byte alone.
void restore_link_options(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::restore_link_options);
  // Loading all of EAX zeroes the upper bytes, so the 16-bit store below writes a clean high byte.
  // The number has to be stored before AL is reused for the choice.
  c.eax = recomp::rd8(c, L::link_options_snapshot + 1);
  put(c, L::link_number_setting, static_cast<u16>(c.eax));
  recomp::set_al(c, recomp::rd8(c, L::link_options_snapshot));
  put(c, L::link_sub_choice, recomp::al(c));
  recomp::guest_return(c);
}

// Paints in layers: the fixed frame, then highlights over it according to the state bytes, then
// the two texts. It changes none of the states, and any image or text call that fails ends it
// early.
void draw_link_options_screen(CpuState& c) {
  using L = Dos;
  using dos::draw;
  constexpr recomp::Routine self = L::draw_link_options_screen;
  recomp::function_entry(c, self);
  constexpr ScreenImage frame[] = {{6659, 32, 40},   {6672, 16, 112},  {6673, 136, 112}, {6654, 160, 112},
                                   {6655, 280, 112}, {6668, 248, 56},  {6656, 208, 71}};
  // The seven frame images take sites 1 to 7 and the later calls have fixed sites from 8 on, so
  // another frame image would collide with site 8.
  u32 site = 1;
  for (const ScreenImage& image : frame)
    if (!draw(c, image, site++)) return;
  const u8 arrows = get(c, L::number_arrow_state);
  // Any look lights the row; a pressed arrow is then drawn on top of it.
  if (arrows != 0) {
    if (!draw(c, {6661, 32, 40}, 8) || !draw(c, {6662, 152, 40}, 9) || !draw(c, {6665, 248, 64}, 10)) return;
  }
  if (arrows == look_up_pressed && !draw(c, {static_cast<u16>(arrow_image_base + arrows), 272, 72}, 11)) return;
  if (arrows == look_down_pressed && !draw(c, {static_cast<u16>(arrow_image_base + arrows), 264, 72}, 12)) return;
  // The images land on the frame's own button positions: the pointer-over look replaces the left
  // part at x 16, a press both parts at 16 and 136.
  const u8 cancel = get(c, L::cancel_button_state);
  if (cancel == 1 && !draw(c, {6669, 16, 112}, 13)) return;
  if (cancel >= press_state_pressed && (!draw(c, {6670, 16, 112}, 14) || !draw(c, {6671, 136, 112}, 15))) return;
  // Same scheme for the accept button, at x 160 and 280.
  const u8 accept = get(c, L::accept_button_state);
  if (accept == 1 && !draw(c, {6674, 160, 112}, 16)) return;
  if (accept >= press_state_pressed && (!draw(c, {6675, 160, 112}, 17) || !draw(c, {6676, 280, 112}, 18))) return;

  // Value in DX, digit count in CX; two digits are enough for the largest number, 15.
  recomp::set_dx(c, get(c, L::link_number_setting));
  recomp::set_cx(c, number_digits);
  GUEST_CALL(c, L::format_decimal_16, return_point(self, 19));
  if (!draw_text_at<L>(c, arrows != 0, L::number_text, 221, 74, return_point(self, 20))) return;
  // Zero selects the first text, any other value the second.
  const u32 choice = get(c, L::link_sub_choice) == 0 ? get(c, L::choice_text_a) : get(c, L::choice_text_b);
  if (!draw_text_at<L>(c, get(c, L::choice_state) != 0, choice, 215, 91, return_point(self, 21))) return;
  recomp::guest_return(c);
}

// What is particular to this screen reaches the shared procedure through the table: picture, hot
// spots, save, restore, drawing and exits.
void run_link_options_screen(CpuState& c) {
  recomp::function_entry(c, Dos::run_link_options_screen);
  run_front_end_screen(c, dos::link_options_screen);
}

// Adding 0xFFFF is a step of -1 in 16 bits: 7 becomes 6, and 0 wraps to 15.
template <class L>
void select_previous_link_number(CpuState& c) {
  step_link_number<L>(c, L::select_previous_link_number, look_down_pressed, 0xFFFF);
}

template <class L>
void select_next_link_number(CpuState& c) {
  step_link_number<L>(c, L::select_next_link_number, look_up_pressed, 1);
}

// Unlike the arrows, this does not test the link, and it overwrites a pressed look that is still
// set.
template <class L>
void hover_link_number(CpuState& c) {
  recomp::function_entry(c, L::hover_link_number);
  put(c, L::number_arrow_state, look_pointer_over);
  recomp::guest_return(c);
}

// No sound and no guard; link_mode follows the choice at once.
void toggle_link_sub_choice(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::toggle_link_sub_choice;
  recomp::function_entry(c, self);
  put(c, L::choice_state, choice_switched);
  // Subtracting one and masking flips the bit: 0 gives -1, masked to 1, and 1 gives 0.
  put(c, L::link_sub_choice, static_cast<u8>((get(c, L::link_sub_choice) - 1) & choice_mask));
  GUEST_CALL(c, L::update_link_mode, return_point(self, 1));
  recomp::guest_return(c);
}

// The drawing only tests this state for non-zero, so hovering and switching look the same.
void hover_link_sub_choice(CpuState& c) {
  recomp::function_entry(c, Dos::hover_link_sub_choice);
  put(c, Dos::choice_state, look_pointer_over);
  recomp::guest_return(c);
}

// The header only declares these templates, so each one needs its instantiation here for callers
// in other files to link.
KOLV_FOR_BOTH_RELEASES(select_previous_link_number)
KOLV_FOR_BOTH_RELEASES(select_next_link_number)
KOLV_FOR_BOTH_RELEASES(hover_link_number)

}  // namespace kolv
