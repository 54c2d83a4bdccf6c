// The load menu. The player moves the cursor through the ten save slots
// (keys or pointer) and chooses one with Enter or the right button; after a
// Yes in the question box the screen fades out, shows the loading picture,
// reads the saved game and sets up again everything of the level that the
// file does not hold: sound and music, palette, display mode, camera,
// selection, the level's graphics and the renderer's tables. CF = 1: the
// player backed out; CF = 0: the front end closes.
#include "front_end_menus/load_save_menus.h"

#include "display_driver/driver.h"
#include "front_end_menus/load_save_steps.h"

namespace kolv {

using namespace load_save;
using recomp::guest_return;
using recomp::pop_all_registers;
using recomp::push_all_registers;

namespace {

constexpr u32 panel_x = 116, panel_y = 61;
constexpr u32 text_x = 120, text_y = 64;
constexpr u32 text_mode = 0x80;
constexpr u8 hand_over_mode = 2;
constexpr u32 three_fade_steps = 0x300, one_fade_step = 0x100;

enum Site : u32 {
  layout = 1,
  headers,
  install,
  first_used,
  fetch,
  key,
  frame,
  fade_step,
  list,
  panel,
  text,
  ctrl_key,
  quit_box,
  install_again,
  cursor_up,
  cursor_down,
  poll,
  show,
  leave_list,
  confirm,
  stop_music,
  fade_out,
  low_resolution,
  picture,
  load,
  stop_sequences,
  stop_effects,
  release_sequences,
  release_sounds,
  level_sound,
  level_music,
  menu_music,
  music_section,
  black_palette,
  high_resolution,
  camera,
  info_panel,
  deselect,
  tracked,
  level_string,
  movers,
  graphics,
  spans,
  rows,
  overview,
  render,
  fade_in,
  shades,
  shade_table,
};

template <class L>
constexpr u32 at(Site s) {
  return recomp::return_point(L::load_game_screen, s);
}

// The slot chosen for the session code; the releases name it by their own
// declarations.
template <class L>
void store_load_choice(CpuState& c, u8 slot) {
  if constexpr (L::is_dos)
    put(c, L::chosen_slot, slot);
  else
    put(c, L::saved_game_slot, slot);
}

template <class L>
u32 description_pointer(CpuState& c, u8 slot) {
  if constexpr (L::is_dos)
    return recomp::rd32(c, L::slot_description_ptrs + 4u * slot);
  else
    return recomp::rd32(c, L::saved_game_names + 4u * slot);
}

// The description text at its place, the origin added; the panel is drawn
// before.
template <class L>
[[nodiscard]] bool draw_description_text(CpuState& c) {
  c.eax += get(c, L::menu_origin_x);
  c.ebx += get(c, L::menu_origin_y);
  GUEST_CALL_OR(c, L::draw_string, at<L>(text), false);
  return true;
}

template <class L>
[[nodiscard]] bool draw_description_field(CpuState& c) {
  push_all_registers(c);
  c.eax = panel_x + get(c, L::menu_origin_x);
  c.ebx = panel_y + get(c, L::menu_origin_y);
  c.ecx = L::description_panel_image;
  if (!call_slot<L>(c, slot::draw_image, at<L>(panel))) return false;
  pop_all_registers(c);
  put(c, L::text_pen_x, static_cast<u16>(text_x));
  put(c, L::text_pen_y, static_cast<u16>(text_y));
  c.esi = L::description_buffer;
  c.ecx = L::description_font;
  c.edx = text_mode;
  c.eax = text_x;
  c.ebx = text_y;
  return draw_description_text<L>(c);
}

enum class Exit { unwound, cancel, quit, hand_over, loaded };

// The sound and music stopped, everything released, then the level's
// sounds and (when music is on) its music started afresh.
template <class L>
[[nodiscard]] bool restart_sound(CpuState& c) {
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::stop_all_music_sequences_dos, at<L>(stop_sequences), false);
    GUEST_CALL_OR(c, L::stop_all_sound_effects_dos, at<L>(stop_effects), false);
    GUEST_CALL_OR(c, L::release_all_music_sequences_dos, at<L>(release_sequences), false);
    GUEST_CALL_OR(c, L::release_all_sound_requests, at<L>(release_sounds), false);
  } else {
    push_all_registers(c);
    GUEST_CALL_OR(c, L::stop_and_unload_music, at<L>(stop_sequences), false);
    GUEST_CALL_OR(c, L::stop_all_sound_effects_win, at<L>(stop_effects), false);
    GUEST_CALL_OR(c, L::stop_and_unload_music, at<L>(release_sequences), false);
    GUEST_CALL_OR(c, L::release_all_sound_buffers, at<L>(release_sounds), false);
    pop_all_registers(c);
  }
  GUEST_CALL_OR(c, L::play_level_sound, at<L>(level_sound), false);
  if (get(c, L::music_on_flag) == 0) return true;
  c.eax = 0;
  GUEST_CALL_OR(c, L::start_level_music, at<L>(level_music), false);
  GUEST_CALL_OR(c, L::restart_menu_music, at<L>(menu_music), false);
  c.eax = 0;
  c.ebx = 1;
  c.edx = get(c, L::music_resume_section);
  if (c.edx == 0) return true;
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::select_music_section_dos, at<L>(music_section), false);
  } else {
    push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::select_music_section_win, {c.eax, c.edx, c.ebx},
                                            at<L>(music_section)),
                   false);
    pop_all_registers(c);
  }
  return true;
}

// The load of the chosen slot and the set-up of the level after it.
template <class L>
[[nodiscard]] bool load_chosen_slot(CpuState& c) {
  if constexpr (L::is_dos) {
    c.eax = 0;
    GUEST_CALL_OR(c, L::stop_music_sequence_dos, at<L>(stop_music), false);
  } else {
    push_all_registers(c);
    c.eax = 0;
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::stop_and_unload_music, {0}, at<L>(stop_music)), false);
    pop_all_registers(c);
  }
  c.eax = three_fade_steps;
  GUEST_CALL_OR(c, L::fade_out_to_black, at<L>(fade_out), false);
  c.eax = get(c, L::high_resolution_flag);
  recomp::push32(c, c.eax);
  if (c.eax != 0) GUEST_CALL_OR(c, L::switch_to_low_resolution, at<L>(low_resolution), false);
  put(c, L::picture_skip_fade_flag, 1);
  GUEST_CALL_OR(c, L::show_picture_screen, at<L>(picture), false);
  put(c, L::picture_skip_fade_flag, 0);
  const u8 slot = get(c, L::selected_slot);
  c.eax = slot;
  c.esi = description_pointer<L>(c, slot);
  GUEST_CALL_OR(c, L::load_game, at<L>(load), false);
  if (!restart_sound<L>(c)) return false;
  GUEST_CALL_OR(c, L::set_black_palette, at<L>(black_palette), false);
  c.eax = recomp::pop32(c);
  if (c.eax != 0) GUEST_CALL_OR(c, L::switch_to_high_resolution, at<L>(high_resolution), false);
  GUEST_CALL_OR(c, L::adjust_camera_for_display_mode, at<L>(camera), false);
  GUEST_CALL_OR(c, L::close_info_panel, at<L>(info_panel), false);
  push_all_registers(c);
  GUEST_CALL_OR(c, L::deselect_current_object, at<L>(deselect), false);
  GUEST_CALL_OR(c, L::clear_tracked_object, at<L>(tracked), false);
  pop_all_registers(c);
  GUEST_CALL_OR(c, L::select_level_string, at<L>(level_string), false);
  GUEST_CALL_OR(c, L::reset_mover_pool, at<L>(movers), false);
  GUEST_CALL_OR(c, L::load_level_graphics, at<L>(graphics), false);
  GUEST_CALL_OR(c, L::clear_span_table, at<L>(spans), false);
  GUEST_CALL_OR(c, L::init_view_row_tables, at<L>(rows), false);
  GUEST_CALL_OR(c, L::build_map_overview_image, at<L>(overview), false);
  GUEST_CALL_OR(c, L::reset_render_state, at<L>(render), false);
  c.esi = L::reference_palette;
  recomp::set_ax(c, one_fade_step);
  recomp::push32(c, c.esi);
  GUEST_CALL_OR(c, L::fade_in_palette, at<L>(fade_in), false);
  c.esi = recomp::pop32(c);
  c.esi = L::palette_buffer;
  GUEST_CALL_OR(c, L::build_palette_shade_tables, at<L>(shades), false);
  GUEST_CALL_OR(c, L::build_shade_table, at<L>(shade_table), false);
  return true;
}

// Enter or the right button: the slot handed over to the session code, or
// the question and, on Yes, the load. `again` when the screen goes on.
template <class L>
Exit choose_slot(CpuState& c, bool& again) {
  again = false;
  put(c, L::right_button_countdown, 0);
  const u8 slot = get(c, L::selected_slot);
  store_load_choice<L>(c, slot);
  if (get(c, L::session_load_mode) == hand_over_mode) return Exit::hand_over;
  recomp::set_al(c, slot);
  if (!recomp::call_guest(c, L::confirm_load_slot, at<L>(confirm))) return Exit::unwound;
  const bool yes = c.cf;
  forget_last_key<L>(c);
  if (!yes) {
    again = true;
    return Exit::loaded;
  }
  return load_chosen_slot<L>(c) ? Exit::loaded : Exit::unwound;
}

// One frame from the description text on (the Windows entry inside the
// field's drawing joins here), then the frames until one of the exits.
template <class L>
Exit run_frames(CpuState& c, bool from_text) {
  for (;;) {
    if (from_text) {
      from_text = false;
      if (!draw_description_text<L>(c)) return Exit::unwound;
    } else {
      if (!recomp::call_guest(c, L::read_menu_key, at<L>(key))) return Exit::unwound;
      put(c, L::menu_key_char, recomp::al(c));
      put(c, L::menu_key_scan, recomp::ah(c));
      put(c, L::hotspot_handled_flag, 0);
      c.eax = frame_x;
      c.ebx = frame_y;
      c.ecx = L::load_title_image;
      if (!recomp::call_guest(c, L::draw_menu_highlight, at<L>(frame))) return Exit::unwound;
      if (!recomp::call_guest(c, L::run_palette_fade_step, at<L>(fade_step))) return Exit::unwound;
      if (!recomp::call_guest(c, L::draw_save_slot_list, at<L>(list))) return Exit::unwound;
      if (!draw_description_field<L>(c)) return Exit::unwound;
    }
    const u8 key = get(c, L::menu_key_char);
    recomp::set_al(c, key);
    const u8 delay = get(c, L::menu_input_delay);
    if (delay != 0) {
      put(c, L::menu_input_delay, static_cast<u8>(delay - 1));
      recomp::service_check(c);
      continue;
    }
    bool choose = false;
    if (key == key_escape) return Exit::cancel;
    if (key == key_enter) choose = true;
    if (!choose && key == key_quit) {
      bool ctrl = false;
      if (!quit_key_counts<L>(c, at<L>(ctrl_key), ctrl)) return Exit::unwound;
      if (ctrl) {
        put(c, L::quit_confirmed_flag, 0);
        if (!recomp::call_guest(c, L::menu_input_loop, at<L>(quit_box))) return Exit::unwound;
        if (c.cf) {
          put(c, L::quit_confirmed_flag, 1);
          return Exit::quit;
        }
      }
    }
    if (!choose) {
      recomp::push32(c, c.eax);
      c.esi = L::load_menu_hotspots;
      if (!recomp::call_guest(c, L::set_hotspot_list, at<L>(install_again))) return Exit::unwound;
      c.eax = recomp::pop32(c);
      const u8 scan = get(c, L::menu_key_scan);
      if (scan == scan_up) {
        if (!recomp::call_guest(c, L::slot_cursor_up, at<L>(cursor_up))) return Exit::unwound;
      } else if (scan == scan_down) {
        if (!recomp::call_guest(c, L::slot_cursor_down, at<L>(cursor_down))) return Exit::unwound;
      }
      if (!recomp::call_guest(c, L::poll_hotspots, at<L>(poll))) return Exit::unwound;
      c.eax = 0;
      if (!call_slot<L>(c, slot::show_screen, at<L>(show))) return Exit::unwound;
      if (get(c, L::menu_exit_request) != 0) return Exit::cancel;
      if (button_acts(get(c, L::left_button_countdown))) return Exit::cancel;
      choose = button_acts(get(c, L::right_button_countdown));
    }
    if (choose) {
      bool again = false;
      const Exit e = choose_slot<L>(c, again);
      if (!again) return e;
    }
    recomp::service_check(c);
  }
}

// The screen's way out after its frames: the registers put back, the result
// in the carry flag.
template <class L>
void finish(CpuState& c, Exit e) {
  switch (e) {
    case Exit::unwound:
      return;
    case Exit::cancel:
    case Exit::quit:
      c.esi = main_menu_list<L>();
      GUEST_CALL(c, L::set_hotspot_list, at<L>(leave_list));
      pop_all_registers(c);
      c.cf = e == Exit::cancel && get(c, L::menu_exit_request) == 0;
      return guest_return(c);
    case Exit::hand_over:
    case Exit::loaded:
      pop_all_registers(c);
      c.cf = false;
      return guest_return(c);
  }
}

}  // namespace

template <class L>
void load_game_screen(CpuState& c) {
  recomp::function_entry(c, L::load_game_screen);
  push_all_registers(c);
  GUEST_CALL(c, L::load_menu_hotspot_layout, at<L>(layout));
  put(c, L::menu_exit_request, 0);
  put(c, L::pointer_image, 0);
  put(c, L::hide_slot_codes, 0);
  put(c, L::menu_input_delay, first_frames_ignored);
  put(c, L::level_list_mode, 0);
  GUEST_CALL(c, L::read_slot_headers, at<L>(headers));
  c.esi = L::load_menu_hotspots;
  GUEST_CALL(c, L::set_hotspot_list, at<L>(install));
  GUEST_CALL(c, L::find_first_used_slot, at<L>(first_used));
  const u8 start = c.cf ? 0 : recomp::al(c);
  put(c, L::selected_slot, start);
  put(c, L::first_shown_slot, start);
  recomp::set_al(c, get(c, L::selected_slot));
  GUEST_CALL(c, L::fetch_list_entry_text, at<L>(fetch));
  const i8 s = static_cast<i8>(get(c, L::selected_slot));
  put(c, L::first_shown_slot, static_cast<u8>(s < 4 ? 0 : s > 6 ? 6 : s));
  put(c, L::left_button_countdown, 0);
  put(c, L::right_button_countdown, 0);
  finish<L>(c, run_frames<L>(c, false));
}

// The bytes from here read as a subtract with borrow of EDX from the dword
// at EBX and an add of AL to the byte at EAX, then the load of EDX for the
// description text; the frame goes on with the text's drawing.
void load_screen_inside_438000(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::load_screen_inside_438000);
  const u32 dword = recomp::rd32(c, c.ebx);
  recomp::wr32(c, c.ebx, dword - c.edx - (c.cf ? 1u : 0u));
  const u8 byte = recomp::rd8(c, c.eax);
  recomp::set_add_flags(c, byte, recomp::al(c), 1);
  recomp::wr8(c, c.eax, static_cast<u8>(byte + recomp::al(c)));
  c.edx = text_mode;
  finish<L>(c, run_frames<L>(c, true));
}

KOLV_FOR_BOTH_RELEASES(load_game_screen)

}  // namespace kolv
