// The menu that opens over the running game of the Windows release, and the
// confirmation window beside it. Both are drawn once per frame; the menu's
// pages are the front end's dialogs, driven by the hot-spot lists each page
// puts on the hot-spot stack and by the press countdowns that the lists'
// handlers store. A page button acts when its countdown comes down to 2; a
// standard button acts in the frame whose drawing lowers its countdown and
// leaves it non-zero. After each change of page a hold-off clears the
// countdowns for a few frames, so that a click meant for one page does not
// land on the next.
#include "front_end_menus/in_game_menu.h"

#include "display_driver/driver.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::Routine;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Pages of the menu.
enum : u32 { menu_closed = 0, main_page = 1, load_page = 2, save_page = 3, settings_dialog = 4, sound_dialog = 5, confirm_page = 6 };
// menu_frame lowers the hold-off once per frame, and draw_game_menu_main_page lowers it a second
// time. Where menu_frame alone lowers it, 10 lasts ten frames; on the main page it goes 10, 8, 6,
// 4, 2, 0 and lasts five. The confirmation page also takes two off per frame, because it draws the
// main page beneath itself.
constexpr u8 hold_off_frames = 10;
constexpr u8 load_page_hold_off_frames = 4;
constexpr u32 page_buttons = 5;
// A page button acts when its countdown, lowered once per frame, comes down
// to this.
constexpr i32 page_button_acts = 2;

constexpr u32 high_resolution_origin_x = 160;
constexpr u32 high_resolution_origin_y = 100;

// A page button's label is measured in the small font and drawn in the
// button font.
constexpr u32 text_font = 4733;
constexpr u32 button_font = 4889;
// Passed in edx with each question line that draw_two_texts draws.
constexpr u32 text_width_limit = 128;

// Pictures.
constexpr u32 frame_picture = 6431;
constexpr u32 main_page_title_picture = 6432;
constexpr u32 main_page_picture = 4731;
// The first of three pictures in a row. draw_game_menu_main_page adds one for bit 0 of the
// button's state and one more when it is pressed, so 6420 to 6422 are used.
constexpr u32 page_button_picture = 6420;
constexpr u32 unavailable_mark_picture = 6438;
// The pressed look of a standard button is the picture after it: 6408 becomes 6409, and 6406
// becomes 6407.
constexpr u32 first_standard_button_picture = 6408;
constexpr u32 second_standard_button_picture = 6406;

// The panels' places (before the origin is added).
constexpr i32 menu_box_x = 72, menu_box_y = 41;
// Both edges count as inside the menu when the pointer is tested.
constexpr i32 menu_right = 184, menu_bottom = 159;
// The frame serves both for drawing and for the pointer test of the confirmation window, so a
// change to it must keep the picture and the test in step.
constexpr i32 frame_x = 72, frame_y = 71, frame_right = 184, frame_bottom = 131;
constexpr i32 question_x = 80, first_question_y = 91, second_question_y = 101;
constexpr i32 first_standard_x = 80, second_standard_x = 138, standard_y = 112;
constexpr i32 main_picture_dx = 64, main_picture_dy = 100;
constexpr i32 page_button_x = 80, page_label_x = 86, page_label_dy = 3;
// Half the label's width is taken from this. A label 40 wide gets the offset 45 - 20 = 25 and
// starts at 86 + 25 = 111, so its middle is at 131 before the origin is added.
constexpr i32 page_label_centre = 45;

// The front-end texts of the three questions.
constexpr u32 leave_question_text = 10;
constexpr u32 second_question_text = 208;
constexpr u32 third_question_text = 232;

// Volumes are divided by this for the bars and multiplied by it on the way back, so a volume loses
// its remainder: 203 gives bar 25, which gives 200.
constexpr u32 sound_setting_bars_scale = 8;
constexpr u32 brightness_palette_entries = 256;

u32 origin_x(CpuState& c) { return get(c, L::menu_origin_x); }
u32 origin_y(CpuState& c) { return get(c, L::menu_origin_y); }
// The table holds 32-bit pointers, hence four bytes for each text number; n is not checked against
// the table's length.
u32 front_end_text(CpuState& c, u32 n) { return rd32(c, L::text_pointer_table + 4 * n); }

// A picture at (x, y) plus origin through the render driver; whether the
// caller goes on.
[[nodiscard]] bool draw_picture(CpuState& c, u32 picture, i32 x, i32 y, u32 return_address) {
  // eax, ebx and ecx are overwritten here, so a caller that still needs them must save them first.
  c.eax = static_cast<u32>(x) + origin_x(c);
  c.ebx = static_cast<u32>(y) + origin_y(c);
  c.ecx = picture;
  // A false result means that control is unwinding past the caller. The caller must then return at
  // once, without its own guest_return and without touching more state.
  return call_slot<L>(c, slot::draw_image, return_address);
}

void clear_standard_countdowns(CpuState& c) {
  put(c, L::first_standard_countdown, 0);
  put(c, L::second_standard_countdown, 0);
}

// The two standard buttons of the confirmation window, each drawn pressed
// while its countdown runs and its countdown lowered, unless hidden.
[[nodiscard]] bool draw_standard_buttons(CpuState& c, Routine self, u32 first_site) {
  // Describes one button by the globals that steer it, so that one loop can handle both.
  struct Button {
    recomp::Global<u8> suppressor, countdown;
    u32 picture;
    i32 x;
  };
  const Button buttons[] = {
      {L::first_button_suppressor, L::first_standard_countdown, first_standard_button_picture, first_standard_x},
      {L::second_button_suppressor, L::second_standard_countdown, second_standard_button_picture, second_standard_x},
  };
  u32 site = first_site;
  for (const Button& b : buttons) {
    // The site number is taken before the hidden test, so the second button keeps the same return
    // address whether or not the first is drawn.
    const u32 call_site = site++;
    // A hidden button also keeps its countdown as it is; nothing is lowered for it.
    if (get(c, b.suppressor) != 0) continue;
    u32 pressed = 0;
    if (get(c, b.countdown) != 0) {
      pressed = 1;
      // The countdown is lowered before the callers test it. A stored 2 becomes 1 and the button
      // acts in this frame; a stored 1 is still drawn pressed but becomes 0 and does not act.
      put(c, b.countdown, static_cast<u8>(get(c, b.countdown) - 1));
    }
    // draw_picture loads its arguments into registers, so the caller's are kept on the stack
    // around it.
    recomp::push_all_registers(c);
    if (!draw_picture(c, b.picture + pressed, b.x, standard_y, return_point(self, call_site))) return false;
    recomp::pop_all_registers(c);
  }
  return true;
}

// Takes the previous page's list off the hot-spot stack and puts `list`
// on; whether the caller goes on.
[[nodiscard]] bool replace_hotspot_list(CpuState& c, u32 list, Routine self, u32 first_site) {
  // One list comes off and one goes on, so the stack keeps its depth from page to page. The single
  // pop in run_game_menu when the menu closes relies on this.
  GUEST_CALL_OR(c, L::pop_hotspot_list, return_point(self, first_site), false);
  c.ebp = list;
  GUEST_CALL_OR(c, L::push_hotspot_list, return_point(self, first_site + 1), false);
  return true;
}

void begin_page(CpuState& c, u32 page, u8 hold_off) {
  put(c, L::game_menu_page, page);
  put(c, L::menu_hold_off, hold_off);
}

}  // namespace

// Answers in the carry flag: set when the stored pointer is inside the menu box, clear when it is
// outside or the menu is closed. It reads the position that test_pointer_over_panels stored, so
// that must be up to date.
void stored_pointer_over_game_menu(CpuState& c) {
  recomp::function_entry(c, L::stored_pointer_over_game_menu);
  if (get(c, L::game_menu_page) == menu_closed) {
    c.cf = false;
    recomp::guest_return(c);
    return;
  }
  c.esi = get(c, L::pointer_view_x);
  c.edi = get(c, L::pointer_view_y);
  const i32 x = static_cast<i32>(c.esi), y = static_cast<i32>(c.edi);
  const i32 ox = static_cast<i32>(origin_x(c)), oy = static_cast<i32>(origin_y(c));
  // The comparisons are signed and take in the edges. With origin (0, 0) x may be 72 to 184 and y
  // 41 to 159; with origin (160, 100) the ranges are 232 to 344 and 141 to 259.
  c.cf = menu_box_x + ox <= x && x <= menu_right + ox && menu_box_y + oy <= y && y <= menu_bottom + oy;
  recomp::guest_return(c);
}

// Gives its answer in the carry flag, like the other panel tests. With no question open it clears
// the flag itself; otherwise the flag is left as point_in_rectangle set it, so nothing that
// changes it may be put after that call.
void stored_pointer_over_confirmation_window(CpuState& c) {
  constexpr Routine self = L::stored_pointer_over_confirmation_window;
  recomp::function_entry(c, self);
  if (get(c, L::confirmation_number) == 0) {
    c.cf = false;
    recomp::guest_return(c);
    return;
  }
  c.eax = frame_x + origin_x(c);
  c.ebx = frame_y + origin_y(c);
  c.ecx = frame_right + origin_x(c);
  c.edx = frame_bottom + origin_y(c);
  c.esi = get(c, L::pointer_view_x);
  c.edi = get(c, L::pointer_view_y);
  GUEST_CALL(c, L::point_in_rectangle, return_point(self, 1));
  recomp::guest_return(c);
}

// Takes the pointer's position once, then runs four panel tests against it. Each panel gets its
// own flag, and pointer_over_panel gets the OR of the four. The registers are saved around the
// work, so the caller sees only the stored flags.
void test_pointer_over_panels(CpuState& c) {
  constexpr Routine self = L::test_pointer_over_panels;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::pointer_view_position, return_point(self, 1));
  // The position must be stored before the loop below, because the stored-pointer tests read these
  // globals and not the registers. Only the low 16 bits are kept.
  put(c, L::pointer_view_x, static_cast<u16>(c.eax));
  put(c, L::pointer_view_y, static_cast<u16>(c.ebx));
  const struct {
    Routine test;
    recomp::Global<u8> flag;
  } panels[] = {
      {L::stored_pointer_over_confirmation_window, L::pointer_over_confirmation_window_flag},
      {L::stored_pointer_over_box_b, L::pointer_over_box_b_flag},
      {L::stored_pointer_over_game_menu, L::pointer_over_game_menu_flag},
      {L::pointer_over_box_a, L::pointer_over_box_a_flag},
  };
  // The flags are cleared first because the loop only ever sets them; without this a panel the
  // pointer has left would stay marked.
  for (const auto& p : panels) put(c, p.flag, 0);
  u32 site = 2;
  u8 any = 0;
  for (const auto& p : panels) {
    GUEST_CALL(c, p.test, return_point(self, site++));
    // Each test reports through the carry flag, which has to be read before another call can
    // change it.
    if (c.cf) put(c, p.flag, 1);
    any |= get(c, p.flag);
  }
  put(c, L::pointer_over_panel, any);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Takes the first text in esi at (eax, ebx) and the second in edi at (ecx, edx), both relative to
// the menu origin. The caller's registers are restored at the end.
void draw_two_texts(CpuState& c) {
  constexpr Routine self = L::draw_two_texts;
  recomp::function_entry(c, self);
  // ecx and edx are reused for the font and width limit of the first text, so the second text's
  // arguments are set aside before that.
  const u32 second_text = c.edi, second_x = c.ecx, second_y = c.edx;
  recomp::push_all_registers(c);
  c.eax += origin_x(c);
  c.ebx += origin_y(c);
  c.ecx = text_font;
  c.edx = text_width_limit;
  GUEST_CALL(c, L::draw_string, return_point(self, 1));
  c.esi = second_text;
  c.eax = second_x + origin_x(c);
  c.ebx = second_y + origin_y(c);
  c.ecx = text_font;
  c.edx = text_width_limit;
  GUEST_CALL(c, L::draw_string, return_point(self, 2));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void draw_confirmation_frame(CpuState& c) {
  constexpr Routine self = L::draw_confirmation_frame;
  recomp::function_entry(c, self);
  if (!draw_picture(c, frame_picture, frame_x, frame_y, return_point(self, 1))) return;
  recomp::guest_return(c);
}

// Runs one frame of the question that confirmation_number selects: draws the frame, its two lines
// and the buttons, then acts on a press. The second button stores 1 in the question's answer flag,
// the first only dismisses the window, and the first wins if both countdowns are running.
void run_confirmation_window(CpuState& c) {
  constexpr Routine self = L::run_confirmation_window;
  recomp::function_entry(c, self);
  const u32 question = get(c, L::confirmation_number);
  if (question == 0) {
    recomp::guest_return(c);
    return;
  }
  // draw_game_menu_main_page may have left the second button hidden, and without it the question
  // could not be answered with yes.
  put(c, L::second_button_suppressor, 0);
  GUEST_CALL(c, L::draw_confirmation_frame, return_point(self, 1));
  // Numbers other than 1 and 2 keep these third-question defaults.
  u32 first_text = third_question_text;
  recomp::Global<u32> answer = L::third_question_answer;
  if (question == 1) {
    first_text = leave_question_text;
    answer = L::leave_request;
  } else if (question == 2) {
    first_text = second_question_text;
    answer = L::second_question_answer;
  }
  c.esi = front_end_text(c, first_text);
  c.edi = front_end_text(c, first_text + 1);
  c.eax = question_x;
  c.ebx = first_question_y;
  c.ecx = question_x;
  c.edx = second_question_y;
  GUEST_CALL(c, L::draw_two_texts, return_point(self, 2));
  if (!draw_standard_buttons(c, self, 3)) return;
  // The countdowns are read after draw_standard_buttons has lowered them; reading them earlier
  // would let a press act on a countdown that is just running out.
  if (get(c, L::first_standard_countdown) == 0) {
    if (get(c, L::second_standard_countdown) == 0) {
      recomp::guest_return(c);
      return;
    }
    put(c, answer, 1);
  }
  // Both buttons end here. Zeroing the number makes later calls return at once and lets
  // open_game_menu work again, as it refuses while a question is open.
  GUEST_CALL(c, L::pop_hotspot_list, return_point(self, 5));
  put(c, L::confirmation_number, 0);
  recomp::guest_return(c);
}

// Pushes its list without popping one, so the caller must have no menu list on the stack:
// open_game_menu calls it with the menu closed, and back_to_main_page pops first. It also zeroes
// the button countdowns, so an old press cannot act on the new page.
void show_game_menu_main_page(CpuState& c) {
  constexpr Routine self = L::show_game_menu_main_page;
  recomp::function_entry(c, self);
  begin_page(c, main_page, hold_off_frames);
  for (u32 i = 0; i < page_buttons; ++i) wr8(c, L::page_button_countdowns + i, 0);
  clear_standard_countdowns(c);
  c.ebp = L::game_menu_main_hotspots;
  GUEST_CALL(c, L::push_hotspot_list, return_point(self, 1));
  recomp::guest_return(c);
}

// Does nothing when a page or a question is already open, which keeps a second list from being
// pushed. The origin is fixed here for as long as the menu stays open, and the set-up's own
// guest_return ends this routine too.
void open_game_menu(CpuState& c) {
  recomp::function_entry(c, L::open_game_menu);
  if (get(c, L::game_menu_page) != menu_closed || get(c, L::confirmation_number) != 0) {
    recomp::guest_return(c);
    return;
  }
  const bool high = get(c, L::high_resolution_flag) != 0;
  put(c, L::menu_origin_x, high ? high_resolution_origin_x : 0);
  put(c, L::menu_origin_y, high ? high_resolution_origin_y : 0);
  // The main page's set-up follows in the code.
  show_game_menu_main_page(c);
}

void show_game_menu_confirm_page(CpuState& c) {
  constexpr Routine self = L::show_game_menu_confirm_page;
  recomp::function_entry(c, self);
  begin_page(c, confirm_page, hold_off_frames);
  clear_standard_countdowns(c);
  if (!replace_hotspot_list(c, L::confirm_box_hotspots, self, 1)) return;
  recomp::guest_return(c);
}

// Opens the load page on the slot that find_first_used_save_slot reports, copies that slot's name
// and scrolls the list to it before the page's hot spots replace the old ones.
void show_game_menu_load_page(CpuState& c) {
  constexpr Routine self = L::show_game_menu_load_page;
  recomp::function_entry(c, self);
  begin_page(c, load_page, load_page_hold_off_frames);
  put(c, L::second_button_suppressor, 0);
  GUEST_CALL(c, L::find_first_used_save_slot, return_point(self, 1));
  // Carry set selects slot 0; otherwise the slot is the low byte of eax.
  const u8 first = c.cf ? 0 : static_cast<u8>(c.eax);
  put(c, L::selected_save_slot, first);
  put(c, L::first_listed_save_slot, first);
  recomp::set_al(c, get(c, L::selected_save_slot));
  GUEST_CALL(c, L::copy_slot_name, return_point(self, 2));
  // The list shows the selected slot among its four rows.
  const i8 selected = static_cast<i8>(get(c, L::selected_save_slot));
  // The first row is kept between 0 and 6, so four rows end at slot 9 at the latest: slot 2 gives
  // 0, slot 5 gives 5 and slot 9 gives 6.
  put(c, L::first_listed_save_slot, static_cast<u8>(selected < 4 ? 0 : selected > 6 ? 6 : selected));
  clear_standard_countdowns(c);
  if (!replace_hotspot_list(c, L::load_menu_hotspots, self, 3)) return;
  recomp::guest_return(c);
}

// Unlike the load page, this one starts at slot 0 with the list at its top, without looking for a
// used slot.
void show_game_menu_save_page(CpuState& c) {
  constexpr Routine self = L::show_game_menu_save_page;
  recomp::function_entry(c, self);
  begin_page(c, save_page, hold_off_frames);
  put(c, L::second_button_suppressor, 0);
  put(c, L::menu_page_byte_5a2380, 0);
  put(c, L::menu_request_flag, 0);
  put(c, L::level_list_mode, 0);
  GUEST_CALL(c, L::select_save_slot_handler, return_point(self, 1));
  put(c, L::menu_page_byte_5a23b0, 0);
  // These stores follow select_save_slot_handler, so slot 0 holds whatever that call selected.
  put(c, L::selected_save_slot, 0);
  put(c, L::first_listed_save_slot, 0);
  recomp::set_al(c, 0);
  GUEST_CALL(c, L::copy_slot_name, return_point(self, 2));
  clear_standard_countdowns(c);
  if (!replace_hotspot_list(c, L::save_menu_hotspots, self, 3)) return;
  recomp::guest_return(c);
}

// Keeps a copy of the volumes and two switches for cancelling, then fills the dialog's toggles and
// bars from the live settings. apply_sound_page turns the toggles and bars back into settings.
void show_game_menu_sound_page(CpuState& c) {
  constexpr Routine self = L::show_game_menu_sound_page;
  recomp::function_entry(c, self);
  begin_page(c, sound_dialog, hold_off_frames);
  // Four cells of four bytes each, in the order sound_dialog_buttons reads them back. The third
  // switch is not among them, so cancelling does not touch it.
  wr32(c, L::sound_settings_backup + 0, get(c, L::music_volume));
  wr32(c, L::sound_settings_backup + 4, get(c, L::second_volume));
  wr32(c, L::sound_settings_backup + 8, get(c, L::music_switch));
  wr32(c, L::sound_settings_backup + 12, get(c, L::second_sound_switch));
  put(c, L::menu_page_byte_5a2380, 0);
  put(c, L::second_button_suppressor, 0);
  put(c, L::menu_request_flag, 0);
  // The toggle rows: the first of a pair is "on".
  wr8(c, L::sound_row_3_toggles, 0);
  wr8(c, L::sound_row_3_toggles + 1, 0);
  // The third switch is stored the other way round from the two below: 0 means on and marks the
  // first toggle, while rows 1 and 2 are on when their switch is non-zero.
  wr8(c, L::sound_row_3_toggles + (get(c, L::third_sound_switch) == 0 ? 0 : 1), 1);
  wr8(c, L::sound_row_1_toggles + (get(c, L::music_switch) != 0 ? 0 : 1), 1);
  wr8(c, L::sound_row_2_toggles + (get(c, L::second_sound_switch) != 0 ? 0 : 1), 1);
  put(c, L::music_volume_bar, static_cast<u16>(get(c, L::music_volume) / sound_setting_bars_scale));
  put(c, L::second_volume_bar, static_cast<u16>(get(c, L::second_volume) / sound_setting_bars_scale));
  if (!replace_hotspot_list(c, L::sound_menu_hotspots, self, 1)) return;
  clear_standard_countdowns(c);
  recomp::guest_return(c);
}

void show_game_menu_settings_page(CpuState& c) {
  constexpr Routine self = L::show_game_menu_settings_page;
  recomp::function_entry(c, self);
  begin_page(c, settings_dialog, hold_off_frames);
  put(c, L::menu_page_byte_5a2380, 0);
  put(c, L::second_button_suppressor, 0);
  put(c, L::menu_request_flag, 0);
  put(c, L::settings_page, 0);
  GUEST_CALL(c, L::load_display_page_state, return_point(self, 1));
  if (!replace_hotspot_list(c, L::display_page_hotspots, self, 2)) return;
  recomp::guest_return(c);
}

// Reads only the first toggle of each pair, since that one means "on", and writes the live
// settings from the toggles and bars.
void apply_sound_page(CpuState& c) {
  constexpr Routine self = L::apply_sound_page;
  recomp::function_entry(c, self);
  // This call comes before music_switch is overwritten, so it still finds the earlier switch
  // beside the new toggle; moving it below the store would take that difference away.
  GUEST_CALL(c, L::apply_music_switch, return_point(self, 1));
  put(c, L::music_switch, rd8(c, L::sound_row_1_toggles) != 0 ? 1 : 0);
  put(c, L::second_sound_switch, rd8(c, L::sound_row_2_toggles) != 0 ? 1 : 0);
  // The product is cut to a byte: bar 31 gives 248, but bar 32 would give 256 and wrap to 0.
  put(c, L::music_volume, static_cast<u8>(get(c, L::music_volume_bar) * sound_setting_bars_scale));
  put(c, L::second_volume, static_cast<u8>(get(c, L::second_volume_bar) * sound_setting_bars_scale));
  GUEST_CALL(c, L::apply_sound_volumes, return_point(self, 2));
  // The inverted sense again: on is stored as 0 and off as 255, in both bytes of the switch.
  const u8 third = rd8(c, L::sound_row_3_toggles) != 0 ? 0 : 255;
  wr8(c, L::third_sound_switch.address, third);
  wr8(c, L::third_sound_switch.address + 1, third);
  recomp::guest_return(c);
}

// Draws the box, its picture and the five buttons, and also advances state: it can lower the
// buttons' countdowns and takes one from the hold-off. The confirmation page calls it too, so
// drawing it more often shortens both.
void draw_game_menu_main_page(CpuState& c) {
  constexpr Routine self = L::draw_game_menu_main_page;
  recomp::function_entry(c, self);
  // This page has a single standard button. The flag stays set after the drawing, so a page with
  // two buttons must clear it before drawing its own.
  put(c, L::second_button_suppressor, 1);
  c.eax = menu_box_x;
  c.ebx = menu_box_y;
  c.ecx = main_page_title_picture;
  GUEST_CALL(c, L::draw_dialog_box, return_point(self, 1));
  if (!draw_picture(c, main_page_picture, get(c, L::dialog_box_x) + main_picture_dx,
                    get(c, L::dialog_box_y) + main_picture_dy, return_point(self, 2)))
    return;
  // The five page buttons: load, save, leave, settings, sound. The load and
  // save pages are always marked unavailable over a game; the sound page
  // while neither sound output is open.
  const bool sound_open = get(c, L::sound_device_open) != 0 || get(c, L::music_device_open) != 0;
  const struct {
    i32 row;
    u16 availability;
  } buttons[page_buttons] = {{61, 2}, {77, 2}, {93, 0}, {109, 0}, {125, static_cast<u16>(sound_open ? 0 : 2)}};
  // Each button takes four site numbers, so the first uses 3 to 6 and the last 19 to 22.
  u32 site = 3;
  for (u32 i = 0; i < page_buttons; ++i) {
    const u32 state_at = L::page_button_countdowns + i;
    const u16 availability = buttons[i].availability;
    const i32 row = buttons[i].row;
    put(c, L::option_availability, availability);
    u8 state = rd8(c, state_at);
    // With no click pending, bits 1 and 2 count down by one step while bit 0 is kept and higher
    // bits are dropped: 7 becomes 5, then 3, then 1. This comes on top of the lowering by one in
    // menu_frame.
    if (get(c, L::click_pending_flag) == 0 && (state & 6) != 0) {
      state = static_cast<u8>((state & 1) | ((state & 6) - 2));
      wr8(c, state_at, state);
    }
    const u32 label = rd32(c, L::game_menu_label_pointers + 4 * i);
    c.esi = label;
    c.ecx = text_font;
    GUEST_CALL(c, L::measure_string, return_point(self, site++));
    // Only the low half of eax is taken as the width. A label wider than 90 gives a negative
    // offset, which wraps as unsigned and comes out right when added to the position.
    put(c, L::label_centring_offset, static_cast<u32>(page_label_centre - static_cast<i32>((c.eax & 0xFFFFu) >> 1)));
    const bool pressed = (state & 0x0e) != 0;
    if (!draw_picture(c, page_button_picture + (state & 1u) + (pressed ? 1u : 0u), page_button_x, row,
                      return_point(self, site++)))
      return;
    // A pressed button's label moves one pixel right and down with the picture.
    put(c, L::label_offset_x, pressed ? 1u : 0u);
    put(c, L::label_offset_y, pressed ? 1u : 0u);
    c.esi = label;
    c.ecx = button_font;
    c.edx = get(c, L::label_width_limit);
    c.eax = page_label_x + get(c, L::label_offset_x) + get(c, L::label_centring_offset) + origin_x(c);
    c.ebx = static_cast<u32>(row + page_label_dy) + get(c, L::label_offset_y) + origin_y(c);
    GUEST_CALL(c, L::draw_string, return_point(self, site++));
    // The number is taken even when no mark is drawn, so the next button's return addresses do not
    // shift.
    const u32 mark_site = site++;
    // Availability 2 draws the mark in either case, and another non-zero value only while
    // game_mode is non-zero. The mark is a picture only; it does not stop the button's countdown
    // from acting.
    if (availability == 2 || (availability != 0 && get(c, L::game_mode) != 0)) {
      if (!draw_picture(c, unavailable_mark_picture, page_button_x, row, return_point(self, mark_site))) return;
    }
  }
  if (get(c, L::menu_hold_off) != 0) put(c, L::menu_hold_off, static_cast<u8>(get(c, L::menu_hold_off) - 1));
  recomp::guest_return(c);
}

// The volumes are applied in each frame the page runs, not only on acceptance, which is why
// cancelling has to restore and apply them again.
void run_game_menu_sound_page(CpuState& c) {
  constexpr Routine self = L::run_game_menu_sound_page;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::draw_sound_settings_dialog, return_point(self, 1));
  GUEST_CALL(c, L::apply_sound_volumes, return_point(self, 2));
  recomp::guest_return(c);
}

// Steps the dialog from page 0 to 1 to 2 when the next-page button is due, then draws whichever
// page is current. On page 2 the button has no further effect here.
void run_game_menu_settings_page(CpuState& c) {
  constexpr Routine self = L::run_game_menu_settings_page;
  recomp::function_entry(c, self);
  constexpr u8 next_page_pressed = 2;
  if (get(c, L::next_page_countdown) == next_page_pressed) {
    const u8 page = get(c, L::settings_page);
    if (page == 0 || page == 1) {
      if (page == 0) {
        GUEST_CALL(c, L::replace_with_play_page_hotspots, return_point(self, 1));
        GUEST_CALL(c, L::load_play_page_state, return_point(self, 2));
        put(c, L::settings_page, 1);
      } else {
        GUEST_CALL(c, L::replace_with_pointer_page_hotspots, return_point(self, 3));
        GUEST_CALL(c, L::load_pointer_page_state, return_point(self, 4));
        put(c, L::settings_page, 2);
      }
      // Left at 2, the countdown would move the dialog on again in the next frame. The standard
      // countdowns are cleared too, because settings_dialog_buttons reads them later in this same
      // frame.
      put(c, L::next_page_countdown, 0);
      clear_standard_countdowns(c);
    }
  }
  // Read again after a possible step, so the new page is already drawn in this frame.
  const u8 page = get(c, L::settings_page);
  if (page == 2) {
    GUEST_CALL(c, L::draw_pointer_settings_page, return_point(self, 5));
  } else if (page == 1) {
    GUEST_CALL(c, L::draw_play_settings_page, return_point(self, 6));
  } else {
    GUEST_CALL(c, L::draw_display_settings_dialog, return_point(self, 7));
  }
  recomp::guest_return(c);
}

// Draws the leave question with both buttons and lowers their countdowns, but decides nothing;
// confirm_page_frame tests the countdowns afterwards.
void draw_game_menu_confirm_page(CpuState& c) {
  constexpr Routine self = L::draw_game_menu_confirm_page;
  recomp::function_entry(c, self);
  put(c, L::second_button_suppressor, 0);
  if (!draw_picture(c, frame_picture, frame_x, frame_y, return_point(self, 1))) return;
  c.esi = front_end_text(c, leave_question_text);
  c.edi = front_end_text(c, leave_question_text + 1);
  c.eax = question_x;
  c.ebx = first_question_y;
  c.ecx = question_x;
  c.edx = second_question_y;
  GUEST_CALL(c, L::draw_two_texts, return_point(self, 2));
  if (!draw_standard_buttons(c, self, 3)) return;
  recomp::guest_return(c);
}

namespace {

// The call sites of `run_game_menu`, in the order of its code.
enum MenuSite : u32 {
  page_setup = 1,  // five sites, one per page button
  main_page_drawing = 6,
  settings_page_step = 7,
  sound_page_step = 8,
  brightness_build = 9,
  brightness_apply = 10,
  palette_upload = 11,
  settings_cancel_pop = 12,
  settings_cancel_main = 13,
  settings_cancel_drawing = 14,
  settings_back_pop = 15,
  settings_back_display = 16,
  settings_back_play = 17,
  apply_pointer = 18,
  apply_play = 19,
  apply_display = 20,
  sound_cancel_volumes = 21,
  sound_cancel_pop = 22,
  sound_cancel_main = 23,
  sound_cancel_drawing = 24,
  sound_apply = 25,
  confirm_main_drawing = 26,
  confirm_page_drawing = 27,
  confirm_cancel_pop = 28,
  confirm_cancel_main = 29,
  confirm_cancel_drawing = 30,
  close_pop = 31,
};

constexpr Routine menu_self = L::run_game_menu;
constexpr u32 at(MenuSite s) { return return_point(menu_self, s); }

// What follows a step of `run_game_menu`.
enum class Next { close, finish, unwound };

// The main page drawn in this frame: its standard button closes the menu.
Next main_page_frame(CpuState& c, MenuSite site) {
  GUEST_CALL_OR(c, L::draw_game_menu_main_page, at(site), Next::unwound);
  // Tested after the drawing, in keeping with the rule for standard buttons.
  return get(c, L::first_standard_countdown) != 0 ? Next::close : Next::finish;
}

// Back to the main page, drawn in the same frame.
Next back_to_main_page(CpuState& c, MenuSite pop, MenuSite show, MenuSite drawing) {
  GUEST_CALL_OR(c, L::pop_hotspot_list, at(pop), Next::unwound);
  // The set-up zeroes the standard countdowns, so the press that cancelled a page cannot also
  // close the menu when the main page is tested below.
  GUEST_CALL_OR(c, L::show_game_menu_main_page, at(show), Next::unwound);
  return main_page_frame(c, drawing);
}

// The first button goes back one page, or from page 0 cancels to the main page; the second applies
// and closes. The first is tested before the second, so it wins if both are running.
Next settings_dialog_buttons(CpuState& c) {
  const u8 page = get(c, L::settings_page);
  if (get(c, L::first_standard_countdown) != 0) {
    if (page == 0) {
      // Cancelled on its first page: the brightness as it was.
      const u32 level = get(c, L::brightness_before_edit);
      // The order matters: the setting is restored, the table built from it, the palette worked
      // out through the table, and only then uploaded.
      put(c, L::brightness_setting, level);
      GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::build_brightness_table, {level}, at(brightness_build)),
                     Next::unwound);
      recomp::push_all_registers(c);
      GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::apply_brightness_table,
                                              {L::game_screen_palette, L::working_palette, brightness_palette_entries},
                                              at(brightness_apply)),
                     Next::unwound);
      recomp::pop_all_registers(c);
      GUEST_CALL_OR(c, L::upload_palette, at(palette_upload), Next::unwound);
      return back_to_main_page(c, settings_cancel_pop, settings_cancel_main, settings_cancel_drawing);
    }
    GUEST_CALL_OR(c, L::pop_hotspot_list, at(settings_back_pop), Next::unwound);
    if (page == 1) {
      GUEST_CALL_OR(c, L::replace_with_display_page_hotspots, at(settings_back_display), Next::unwound);
      put(c, L::settings_page, 0);
    } else {
      GUEST_CALL_OR(c, L::replace_with_play_page_hotspots, at(settings_back_play), Next::unwound);
      put(c, L::settings_page, 1);
    }
    // Without this the same press would step back again in the next frame, from page 2 through 1
    // to 0 and then out of the dialog.
    put(c, L::first_standard_countdown, 0);
    return Next::finish;
  }
  if (get(c, L::second_standard_countdown) == 0) return Next::finish;
  // Every page visited is applied, the last first.
  if (page != 0 && page != 1) GUEST_CALL_OR(c, L::apply_pointer_page, at(apply_pointer), Next::unwound);
  // What is applied depends on the page shown now: pointer, play and display on page 2, play and
  // display on page 1, and display alone on page 0. Accepting after going back therefore leaves
  // the later pages unapplied.
  if (page != 0) GUEST_CALL_OR(c, L::apply_play_page, at(apply_play), Next::unwound);
  GUEST_CALL_OR(c, L::apply_display_page, at(apply_display), Next::unwound);
  return Next::close;
}

Next sound_dialog_buttons(CpuState& c) {
  if (get(c, L::first_standard_countdown) != 0) {
    // The backup cells are 32 bits wide, but only the low byte of each is needed here.
    put(c, L::music_volume, rd8(c, L::sound_settings_backup + 0));
    put(c, L::second_volume, rd8(c, L::sound_settings_backup + 4));
    put(c, L::music_switch, rd8(c, L::sound_settings_backup + 8));
    put(c, L::second_sound_switch, rd8(c, L::sound_settings_backup + 12));
    // Has to follow the restored values, since run_game_menu_sound_page has already applied the
    // edited volumes.
    GUEST_CALL_OR(c, L::apply_sound_volumes, at(sound_cancel_volumes), Next::unwound);
    return back_to_main_page(c, sound_cancel_pop, sound_cancel_main, sound_cancel_drawing);
  }
  if (get(c, L::second_standard_countdown) == 0) return Next::finish;
  GUEST_CALL_OR(c, L::apply_sound_page, at(sound_apply), Next::unwound);
  return Next::close;
}

Next confirm_page_frame(CpuState& c) {
  // The main page shows under the question with its button unpressed.
  const u8 first = get(c, L::first_standard_countdown);
  const u8 second = get(c, L::second_standard_countdown);
  // The main page shares these countdowns, so they are zeroed while it is drawn and put back
  // before draw_game_menu_confirm_page, which lowers them and draws the pressed buttons.
  clear_standard_countdowns(c);
  GUEST_CALL_OR(c, L::draw_game_menu_main_page, at(confirm_main_drawing), Next::unwound);
  put(c, L::first_standard_countdown, first);
  put(c, L::second_standard_countdown, second);
  GUEST_CALL_OR(c, L::draw_game_menu_confirm_page, at(confirm_page_drawing), Next::unwound);
  if (get(c, L::first_standard_countdown) != 0)
    return back_to_main_page(c, confirm_cancel_pop, confirm_cancel_main, confirm_cancel_drawing);
  if (get(c, L::second_standard_countdown) == 0) return Next::finish;
  // The same request flag that the first question of run_confirmation_window sets.
  put(c, L::leave_request, 1);
  return Next::close;
}

Next menu_frame(CpuState& c) {
  // A closing request ends the menu before anything is drawn or a button is tested.
  if (get(c, L::menu_closing_flag) != 0) return Next::close;
  if (get(c, L::menu_hold_off) != 0) {
    put(c, L::menu_hold_off, static_cast<u8>(get(c, L::menu_hold_off) - 1));
    // Clearing on each held frame, not just once, also drops presses that arrive during the
    // hold-off.
    for (u32 i = 0; i < page_buttons; ++i) wr8(c, L::page_button_countdowns + i, 0);
    clear_standard_countdowns(c);
  } else {
    // Buttons 1, 2, 5, 4, 3 lead to the load, save, sound, settings and
    // confirmation pages.
    const struct {
      u32 button;
      Routine setup;
    } buttons[] = {{0, L::show_game_menu_load_page},
                   {1, L::show_game_menu_save_page},
                   {4, L::show_game_menu_sound_page},
                   {3, L::show_game_menu_settings_page},
                   {2, L::show_game_menu_confirm_page}};
    u32 site = page_setup;
    // Two buttons due in one frame both run their set-up; each replaces the list, so the stack
    // stays even and the later entry decides the page.
    for (const auto& b : buttons) {
      const u32 call_site = site++;
      const u32 state_at = L::page_button_countdowns + b.button;
      const u8 state = rd8(c, state_at);
      if (state == 0) continue;
      wr8(c, state_at, static_cast<u8>(state - 1));
      // The comparison is signed and takes in smaller values, so a stored 3, 2 or 1 acts at once,
      // while 5 is stored as 4 and waits for a later frame.
      if (static_cast<i8>(state - 1) <= page_button_acts)
        GUEST_CALL_OR(c, b.setup, return_point(menu_self, call_site), Next::unwound);
    }
  }
  // Read after the set-ups, so a page opened in this frame is also run in it.
  switch (get(c, L::game_menu_page)) {
    case main_page:
      return main_page_frame(c, main_page_drawing);
    case settings_dialog:
      GUEST_CALL_OR(c, L::run_game_menu_settings_page, at(settings_page_step), Next::unwound);
      return settings_dialog_buttons(c);
    case sound_dialog:
      GUEST_CALL_OR(c, L::run_game_menu_sound_page, at(sound_page_step), Next::unwound);
      return sound_dialog_buttons(c);
    case confirm_page:
      return confirm_page_frame(c);
    // The load and save pages come here too: this routine neither draws them nor tests their
    // buttons, and the menu stays open.
    default:
      return Next::finish;
  }
}

}  // namespace

// Runs one frame of the menu and carries out the outcome that menu_frame returns, so closing is
// done in this one place for all pages.
void run_game_menu(CpuState& c) {
  recomp::function_entry(c, menu_self);
  if (get(c, L::game_menu_page) == menu_closed) {
    recomp::guest_return(c);
    return;
  }
  const Next next = menu_frame(c);
  // Control is already leaving through the callers, so neither the menu state nor the guest stack
  // may be touched.
  if (next == Next::unwound) return;
  if (next == Next::close) {
    // Takes off the one list that the open page holds; a page that returns close must not have
    // popped it already.
    GUEST_CALL(c, L::pop_hotspot_list, at(close_pop));
    put(c, L::game_menu_page, menu_closed);
    put(c, L::click_pending_flag, 0);
  }
  // Undoes the hiding done by the main page, so that it does not carry over to later users of the
  // flag.
  put(c, L::second_button_suppressor, 0);
  recomp::guest_return(c);
}

}  // namespace kolv
