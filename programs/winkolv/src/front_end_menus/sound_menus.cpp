// The sound menus. On entry a menu keeps a copy of the four sound settings
// (music volume, effects volume, music switch, effects switch) and sets its
// On/Off pairs and slider steps from them; the hot-spot handlers then change
// only the menu's bytes (and switch the music at once), and the menu hands
// the two slider steps to the sound layer every frame. OK takes the choices
// over; Esc, the cancel button, a confirmed quit box and an exit request put
// the copy back.
//
// The DOS menu draws its frame itself; the Windows menu has a drawing
// routine of its own, a third pair for the random sounds, a quit key that
// needs a Control key, and puts the music back by pausing or resuming it.
//
// An On/Off byte: bit 0 chosen, bits 1-2 a press count that goes down by 2
// a frame, 5 when just clicked; drawn pressed while any of bits 1-3 is set.
#include "front_end_menus/sound_menus.h"

#include "display_driver/driver.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

namespace {

constexpr u8 key_escape = 27, key_enter = 13, key_quit = 113;
constexpr u8 first_input_delay = 2;
constexpr u8 chosen_bit = 0x01;
constexpr u8 press_count_bits = 0x06;
constexpr u8 pressed_bits = 0x0E;
constexpr u8 press_count_step = 2;
constexpr u32 volume_step_shift = 3;
constexpr u8 random_sounds_off_value = 255;

// A frame button acts once its countdown has come down to a value with
// bits 1-3 clear.
bool button_acts(u8 countdown) { return countdown != 0 && (countdown & pressed_bits) == 0; }

// The call sites of the two menus (each menu uses its own of them).
enum Site : u32 {
  install = 1,
  frame,
  fade_step,
  music_first_button,
  music_first_label,
  music_cover,
  music_second_button,
  music_second_label,
  effects_first_button,
  effects_first_label,
  effects_cover,
  effects_second_button,
  effects_second_label,
  music_down_arrow,
  music_up_arrow,
  effects_down_arrow,
  effects_up_arrow,
  music_bar,
  music_knob,
  effects_bar,
  effects_knob,
  music_caption,
  music_slider_caption,
  effects_caption,
  effects_slider_caption,
  draw_menu,
  key,
  ctrl_key,
  quit_box,
  install_again,
  poll,
  show,
  frame_volumes,
  ok_music,
  ok_settings,
  ok_volumes,
  cancel_volumes,
  cancel_music,
  leave_list,
};

template <class L>
constexpr recomp::Routine self = L::is_dos ? L::run_sound_menu_dos : L::run_sound_menu_win;

template <class L>
constexpr u32 at(Site s) {
  return recomp::return_point(self<L>, s);
}

// The settings in the order of the copy.
template <class L>
constexpr recomp::Global<u8> saved_settings[] = {L::music_volume, L::effects_volume, L::music_on_flag,
                                                 L::effects_on_flag};

// The copy taken on entry, through EDI with EAX kept.
template <class L>
void save_settings(CpuState& c) {
  recomp::push32(c, c.eax);
  c.edi = L::saved_option_bytes;
  for (const recomp::Global<u8> g : saved_settings<L>) {
    recomp::set_al(c, get(c, g));
    wr8(c, c.edi, recomp::al(c));
    ++c.edi;
  }
  c.eax = recomp::pop32(c);
}

// The copy put back through ESI; EAX ends at 0.
template <class L>
void restore_settings(CpuState& c) {
  recomp::push32(c, c.eax);
  c.esi = L::saved_option_bytes;
  for (const recomp::Global<u8> g : saved_settings<L>) {
    recomp::set_al(c, rd8(c, c.esi));
    put(c, g, recomp::al(c));
    ++c.esi;
  }
  c.esp += 4;
  c.eax = 0;
}

// A pair from its setting: exactly one of the two chosen.
template <class L>
void set_pair(CpuState& c, recomp::Global<u8> on, recomp::Global<u8> off, bool on_chosen) {
  put(c, on, 0);
  put(c, off, 0);
  put(c, on_chosen ? on : off, 1);
}

template <class L>
void steps_from_volumes(CpuState& c) {
  put(c, L::music_volume_step, static_cast<u16>(get(c, L::music_volume) >> volume_step_shift));
  put(c, L::effects_volume_step, static_cast<u16>(get(c, L::effects_volume) >> volume_step_shift));
}

// OK: the switches from the On buttons, the volumes from the steps (a shift
// of the step's low byte).
template <class L>
void take_over_choices(CpuState& c) {
  put(c, L::music_on_flag, get(c, L::music_on_button) != 0 ? 1 : 0);
  put(c, L::effects_on_flag, get(c, L::effects_on_button) != 0 ? 1 : 0);
  put(c, L::music_volume, static_cast<u8>(static_cast<u8>(get(c, L::music_volume_step)) << volume_step_shift));
  put(c, L::effects_volume, static_cast<u8>(static_cast<u8>(get(c, L::effects_volume_step)) << volume_step_shift));
}

// Up to the frame loop: the copy, the flags, the pairs and steps, then the
// registers saved and the menu's hot spots installed.
template <class L>
[[nodiscard]] bool set_up(CpuState& c) {
  save_settings<L>(c);
  put(c, L::hide_slot_codes, 0);
  put(c, L::menu_input_delay, first_input_delay);
  put(c, L::pointer_image, 0);
  put(c, L::menu_exit_request, 0);
  if constexpr (!L::is_dos) {
    put(c, L::random_sounds_on_button, 0);
    put(c, L::random_sounds_off_button, 0);
    put(c, get(c, L::random_sounds_off) != 0 ? L::random_sounds_off_button : L::random_sounds_on_button, 1);
  }
  set_pair<L>(c, L::music_on_button, L::music_off_button, get(c, L::music_on_flag) != 0);
  set_pair<L>(c, L::effects_on_button, L::effects_off_button, get(c, L::effects_on_flag) != 0);
  steps_from_volumes<L>(c);
  recomp::push_all_registers(c);
  c.esi = L::sound_menu_hotspots;
  GUEST_CALL_OR(c, L::set_hotspot_list, at<L>(install), false);
  put(c, L::left_button_countdown, 0);
  put(c, L::right_button_countdown, 0);
  return true;
}

enum class Exit { next_frame, cancel, ok, unwound };

// Whether "q" opens the quit box: in the DOS release always, in the Windows
// release while a Control key is down (every register saved around the
// question).
template <class L>
Exit quit_key_counts(CpuState& c, bool& counts) {
  counts = true;
  if constexpr (!L::is_dos) {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::is_ctrl_down, at<L>(ctrl_key), Exit::unwound);
    counts = c.eax != 0;
    recomp::pop_all_registers(c);
  }
  return Exit::next_frame;
}

// The key, the hot spots, the shown frame and the buttons' presses of one
// frame, after its drawing.
template <class L>
Exit take_input(CpuState& c) {
  put(c, L::hotspot_handled_flag, 0);
  GUEST_CALL_OR(c, L::read_menu_key, at<L>(key), Exit::unwound);
  const u8 pressed = recomp::al(c);
  if (pressed == key_escape) return Exit::cancel;
  if (pressed == key_enter) return Exit::ok;
  const u8 delay = get(c, L::menu_input_delay);
  if (delay != 0) {
    put(c, L::menu_input_delay, static_cast<u8>(delay - 1));
  } else if (pressed == key_quit) {
    bool counts = false;
    if (quit_key_counts<L>(c, counts) == Exit::unwound) return Exit::unwound;
    if (counts) {
      put(c, L::quit_confirmed_flag, 0);
      put(c, L::skip_description_field, 1);
      GUEST_CALL_OR(c, L::menu_input_loop, at<L>(quit_box), Exit::unwound);
      put(c, L::skip_description_field, 0);
      if (c.cf) {
        put(c, L::quit_confirmed_flag, 1);
        return Exit::cancel;
      }
    }
  }
  recomp::push32(c, c.eax);
  c.esi = L::sound_menu_hotspots;
  GUEST_CALL_OR(c, L::set_hotspot_list, at<L>(install_again), Exit::unwound);
  c.eax = recomp::pop32(c);
  GUEST_CALL_OR(c, L::poll_hotspots, at<L>(poll), Exit::unwound);
  c.eax = 0;
  if (!call_slot<L>(c, slot::show_screen, at<L>(show))) return Exit::unwound;
  if (get(c, L::menu_exit_request) != 0) return Exit::cancel;
  if (button_acts(get(c, L::left_button_countdown))) return Exit::cancel;
  GUEST_CALL_OR(c, L::apply_volume_steps, at<L>(frame_volumes), Exit::unwound);
  if (button_acts(get(c, L::right_button_countdown))) return Exit::ok;
  return Exit::next_frame;
}

// The DOS menu's own drawing, every position from the 320 x 200 layout
// with the menu origin added.
namespace dos_drawing {

using L = Dos;

constexpr u32 frame_x = 72, frame_y = 41;
constexpr u32 title_image = 6348;
constexpr u32 button_image = 6324;  // +1 chosen, +1 more pressed
constexpr u32 cover_image = 6355;
constexpr u32 down_arrow_image = 6331, up_arrow_image = 6329;  // +1 pressed
constexpr u32 bar_image = 6337;
constexpr u32 knob_image = 6328;
constexpr u32 text_font = 4874;
constexpr u32 on_text = 11, off_text = 12;
constexpr u32 music_caption_text = 17, slider_caption_text = 18, effects_caption_text = 19;
constexpr u32 first_button_x = 122, second_button_x = 158;
constexpr u32 first_label_x = 128, second_label_x = 163, unavailable_effects_off_label_x = 164;
constexpr u32 label_dy = 3;
constexpr u32 music_row_y = 64, effects_row_y = 104;
constexpr u32 down_arrow_x = 110, up_arrow_x = 174, music_arrow_y = 84, effects_arrow_y = 124;
constexpr u32 bar_x = 118, music_bar_y = 85, effects_bar_y = 125;
constexpr u32 knob_x = 120, knob_spacing = 3, music_knob_y = 86, effects_knob_y = 126;
constexpr u32 caption_x = 80;

[[nodiscard]] bool draw_picture(CpuState& c, u32 picture, u32 x, u32 y, Site site) {
  c.ecx = picture;
  c.eax = x + get(c, L::menu_origin_x);
  c.ebx = y + get(c, L::menu_origin_y);
  return call_slot<L>(c, slot::draw_image, at<L>(site));
}

[[nodiscard]] bool draw_text(CpuState& c, u32 entry, u32 x, u32 y, Site site) {
  c.esi = rd32(c, L::frontend_text_table + 4 * entry);
  c.eax = x + get(c, L::menu_origin_x);
  c.ebx = y + get(c, L::menu_origin_y);
  c.ecx = text_font;
  c.edx = get(c, L::text_width_limit);
  GUEST_CALL_OR(c, L::draw_string, at<L>(site), false);
  return true;
}

struct Button {
  u32 state;  // address of its byte
  u32 x;
  u32 label;
  u32 label_x;
  bool clears_grey;  // the greying word set to 0 first
  Site picture_site, label_site;
};

// One On/Off button: its press counted down, its picture and its label (the
// label one pixel right and down while pressed), every register saved
// around both.
[[nodiscard]] bool draw_button(CpuState& c, const Button& b, u32 y) {
  if (b.clears_grey) put(c, L::working_point_x, 0);
  u8 state = rd8(c, b.state);
  if (get(c, L::pointer_hold_flag) == 0 && (state & press_count_bits) != 0) {
    state = static_cast<u8>((state & chosen_bit) | ((state & press_count_bits) - press_count_step));
    wr8(c, b.state, state);
  }
  const u32 shift = (state & pressed_bits) != 0 ? 1 : 0;
  recomp::push_all_registers(c);
  if (!draw_picture(c, button_image + (state & chosen_bit) + shift, b.x, y, b.picture_site)) return false;
  recomp::pop_all_registers(c);
  put(c, L::text_offset_x, shift);
  put(c, L::text_offset_y, shift);
  recomp::push_all_registers(c);
  if (!draw_text(c, b.label, b.label_x + shift, y + label_dy + shift, b.label_site)) return false;
  recomp::pop_all_registers(c);
  return true;
}

struct Row {
  bool available;
  recomp::Global<u8> on, off;
  u32 y;
  u32 unavailable_off_label_x;
  Site first, first_label, cover, second, second_label;
};

// A row: its own pair while its driver is open, else the unavailable pair
// with the cover over the first button.
[[nodiscard]] bool draw_row(CpuState& c, const Row& r) {
  if (r.available) {
    return draw_button(c, {r.on.address, first_button_x, on_text, first_label_x, true, r.first, r.first_label}, r.y) &&
           draw_button(c, {r.off.address, second_button_x, off_text, second_label_x, true, r.second, r.second_label},
                       r.y);
  }
  const u32 pair = L::unavailable_option_buttons;
  return draw_button(c, {pair, first_button_x, on_text, first_label_x, false, r.first, r.first_label}, r.y) &&
         draw_picture(c, cover_image, first_button_x, r.y, r.cover) &&
         draw_button(c, {pair + 1, second_button_x, off_text, r.unavailable_off_label_x, true, r.second, r.second_label},
                     r.y);
}

// An arrow: drawn pressed while its countdown runs, which goes down by one.
[[nodiscard]] bool draw_arrow(CpuState& c, recomp::Global<u8> countdown, u32 picture, u32 x, u32 y, Site site) {
  u32 k = 0;
  const u8 left = get(c, countdown);
  if (left != 0) {
    k = 1;
    put(c, countdown, static_cast<u8>(left - 1));
  }
  return draw_picture(c, picture + k, x, y, site);
}

constexpr u32 knob_position(u16 step) { return static_cast<u16>(knob_x + knob_spacing * step); }

Exit draw_menu(CpuState& c) {
  c.eax = frame_x;
  c.ebx = frame_y;
  c.ecx = title_image;
  GUEST_CALL_OR(c, L::draw_menu_highlight, at<L>(frame), Exit::unwound);
  GUEST_CALL_OR(c, L::run_palette_fade_step, at<L>(fade_step), Exit::unwound);
  const bool drawn =
      draw_row(c, {get(c, L::midi_music_available) != 0, L::music_on_button, L::music_off_button, music_row_y,
                   second_label_x, music_first_button, music_first_label, music_cover, music_second_button,
                   music_second_label}) &&
      draw_row(c, {get(c, L::digital_sound_available) != 0, L::effects_on_button, L::effects_off_button,
                   effects_row_y, unavailable_effects_off_label_x, effects_first_button, effects_first_label,
                   effects_cover, effects_second_button, effects_second_label}) &&
      draw_arrow(c, L::music_down_countdown, down_arrow_image, down_arrow_x, music_arrow_y, music_down_arrow) &&
      draw_arrow(c, L::music_up_countdown, up_arrow_image, up_arrow_x, music_arrow_y, music_up_arrow) &&
      draw_arrow(c, L::effects_down_countdown, down_arrow_image, down_arrow_x, effects_arrow_y, effects_down_arrow) &&
      draw_arrow(c, L::effects_up_countdown, up_arrow_image, up_arrow_x, effects_arrow_y, effects_up_arrow) &&
      draw_picture(c, bar_image, bar_x, music_bar_y, music_bar) &&
      draw_picture(c, knob_image, knob_position(get(c, L::music_volume_step)), music_knob_y, music_knob) &&
      draw_picture(c, bar_image, bar_x, effects_bar_y, effects_bar) &&
      draw_picture(c, knob_image, knob_position(get(c, L::effects_volume_step)), effects_knob_y, effects_knob);
  if (!drawn) return Exit::unwound;
  put(c, L::text_offset_x, 0);
  put(c, L::text_offset_y, 0);
  const bool captioned = draw_text(c, music_caption_text, caption_x, 70, music_caption) &&
                         draw_text(c, slider_caption_text, caption_x, 85, music_slider_caption) &&
                         draw_text(c, effects_caption_text, caption_x, 109, effects_caption) &&
                         draw_text(c, slider_caption_text, caption_x, 124, effects_slider_caption);
  return captioned ? Exit::next_frame : Exit::unwound;
}

}  // namespace dos_drawing

// The Windows menu's frame: the fade step, then the whole frame by the
// menu's drawing routine, which also runs the press countdowns.
Exit draw_windows_menu(CpuState& c) {
  GUEST_CALL_OR(c, Win::run_palette_fade_step, at<Win>(fade_step), Exit::unwound);
  GUEST_CALL_OR(c, Win::draw_sound_menu_win, at<Win>(draw_menu), Exit::unwound);
  return Exit::next_frame;
}

// The way out of both menus but OK, up to the music: the copy back and the
// volumes handed to the sound layer as they were.
template <class L>
[[nodiscard]] bool put_settings_back(CpuState& c) {
  restore_settings<L>(c);
  steps_from_volumes<L>(c);
  GUEST_CALL_OR(c, L::apply_volume_steps, at<L>(cancel_volumes), false);
  return true;
}

// The last steps of every way out but OK: the main menu's hot spots, the
// registers back; CF=1 unless the quit box was confirmed or an exit was
// requested.
template <class L>
void leave_to_main_menu(CpuState& c) {
  c.esi = L::is_dos ? L::main_menu_hotspots : L::front_end_hotspot_source;
  GUEST_CALL(c, L::set_hotspot_list, at<L>(leave_list));
  recomp::pop_all_registers(c);
  c.cf = get(c, L::quit_confirmed_flag) == 0 && get(c, L::menu_exit_request) == 0;
  recomp::guest_return(c);
}

// The DOS menu's ways out. Cancel: the music started again unless its On
// button stayed chosen, or stopped without a test.
void leave_dos_menu_by_cancel(CpuState& c) {
  using L = Dos;
  if (!put_settings_back<L>(c)) return;
  if (get(c, L::music_on_flag) != 0) {
    if (get(c, L::music_on_button) != 1) {
      c.eax = 0;
      GUEST_CALL(c, L::play_music_sequence_dos, at<L>(cancel_music));
    }
  } else {
    c.eax = 0;
    GUEST_CALL(c, L::stop_music_sequence_dos, at<L>(cancel_music));
  }
  leave_to_main_menu<L>(c);
}

// OK: the music switched as chosen against the setting from before, then
// the choices taken over and handed to the sound layer. The menu's hot
// spots stay: the main menu closes and installs the game screen's.
void leave_dos_menu_by_ok(CpuState& c) {
  using L = Dos;
  GUEST_CALL(c, L::apply_music_choice, at<L>(ok_music));
  take_over_choices<L>(c);
  GUEST_CALL(c, L::apply_volume_steps, at<L>(ok_volumes));
  recomp::pop_all_registers(c);
  c.cf = false;
  recomp::guest_return(c);
}

// The Windows menu's ways out. Cancel: the music resumed unless its On
// button stayed chosen, or paused unless its Off button did; the random
// sounds and the settings words are left alone.
void leave_windows_menu_by_cancel(CpuState& c) {
  using L = Win;
  if (!put_settings_back<L>(c)) return;
  const bool music_on = get(c, L::music_on_flag) != 0;
  const bool resume = music_on && get(c, L::music_on_button) != 1;
  const bool pause = !music_on && get(c, L::music_off_button) != 1;
  if (resume || pause) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, resume ? L::resume_music : L::pause_music, at<L>(cancel_music));
    recomp::pop_all_registers(c);
  }
  leave_to_main_menu<L>(c);
}

// OK: the choices taken over, written to the settings words and handed to
// the sound layer; both random-sound bytes 0 for On, 255 for Off.
void leave_windows_menu_by_ok(CpuState& c) {
  using L = Win;
  take_over_choices<L>(c);
  GUEST_CALL(c, L::store_sound_settings_win, at<L>(ok_settings));
  GUEST_CALL(c, L::apply_volume_steps, at<L>(ok_volumes));
  const u8 random = get(c, L::random_sounds_on_button) != 0 ? 0 : random_sounds_off_value;
  put(c, L::random_sounds_off, random);
  put(c, L::random_sounds_frequent, random);
  recomp::pop_all_registers(c);
  c.cf = false;
  recomp::guest_return(c);
}

}  // namespace

void run_sound_menu_dos(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::run_sound_menu_dos);
  if (!set_up<L>(c)) return;
  for (;;) {
    Exit e = dos_drawing::draw_menu(c);
    if (e == Exit::next_frame) e = take_input<L>(c);
    if (e == Exit::unwound) return;
    if (e == Exit::cancel) return leave_dos_menu_by_cancel(c);
    if (e == Exit::ok) return leave_dos_menu_by_ok(c);
    recomp::service_check(c);
  }
}

void run_sound_menu_win(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::run_sound_menu_win);
  if (!set_up<L>(c)) return;
  for (;;) {
    Exit e = draw_windows_menu(c);
    if (e == Exit::next_frame) e = take_input<L>(c);
    if (e == Exit::unwound) return;
    if (e == Exit::cancel) return leave_windows_menu_by_cancel(c);
    if (e == Exit::ok) return leave_windows_menu_by_ok(c);
    recomp::service_check(c);
  }
}

}  // namespace kolv
