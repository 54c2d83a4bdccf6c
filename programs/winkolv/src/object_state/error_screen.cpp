// The fatal-error report on the text screen: leaving the game's screen for
// the text screen with its pointer, and the report itself: the error's
// message, its address, the saved registers and the fixed texts.
#include <iterator>

#include "host/machine_state.h"
#include "host/video/text_screen.h"
#include "object_state/object_state.h"
#include "object_state/text_screen.h"

namespace kolv {

using recomp::rd32;
using recomp::return_point;

namespace {

// The lines of the register area, from the first; the first two hold four
// register fields each, the third the code and data base fields.
inline constexpr u32 report_line_offsets[] = {0x000, 0x034, 0x068, 0x085, 0x0B4,
                                              0x0E3, 0x112, 0x141, 0x170, 0x19F};
inline constexpr u32 register_field = 4;  // then every 13 bytes
inline constexpr u32 register_field_step = 13;
inline constexpr u32 code_base_field = 0x68 + 5;
inline constexpr u32 data_base_field = 0x68 + 0x13;
inline constexpr u32 second_box_text = 0x35;
inline constexpr u32 address_field = 7;
inline constexpr u32 relative_address_field = 21;
inline constexpr u8 last_report_row = 27;

inline constexpr u8 colour_text_mode = 3;
inline constexpr u32 bios_data_area = 0x400;

constexpr u16 at(u8 row, u8 column) { return static_cast<u16>(row << 8 | column); }

// Music and every sound effect stop; all registers kept. Returns whether
// the caller goes on.
template <class L>
[[nodiscard]] bool stop_music_and_sounds(CpuState& c, recomp::Routine self, u32 site) {
  recomp::push_all_registers(c);
  if constexpr (L::is_dos) {
    c.eax = 0;
    GUEST_CALL_OR(c, L::stop_music_sequence_dos, return_point(self, site), false);
    GUEST_CALL_OR(c, L::stop_all_sound_effects_dos, return_point(self, site + 1), false);
  } else {
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::stop_and_unload_music, {0}, return_point(self, site)), false);
    GUEST_CALL_OR(c, L::stop_all_sound_effects_win, return_point(self, site + 1), false);
  }
  recomp::pop_all_registers(c);
  return true;
}

// One mouse-driver function with its arguments. Returns whether the caller
// goes on.
template <class L>
[[nodiscard]] bool mouse_function(CpuState& c, recomp::Routine self, u32 site, u32 function, u16 cx = 0, u16 dx = 0) {
  c.eax = function;
  recomp::set_cx(c, cx);
  recomp::set_dx(c, dx);
  return call_text_mouse_driver<L>(c, return_point(self, site));
}

// A text at row and column BX in attribute AH. Returns whether the caller
// goes on.
template <class L>
[[nodiscard]] bool print_at(CpuState& c, recomp::Routine self, u32 site, u16 position, u32 text) {
  recomp::set_bx(c, position);
  c.esi = text;
  GUEST_CALL_OR(c, L::print_text_at, return_point(self, site), false);
  return true;
}

}  // namespace

template <class L>
void enter_text_screen(CpuState& c) {
  constexpr recomp::Routine self = L::enter_text_screen;
  recomp::function_entry(c, self);
  put(c, L::text_screen_active, 0);
  if constexpr (L::is_dos) {
    // CX is kept on the stack (a word) over the three-frame wait.
    c.esp -= 2;
    recomp::wr16(c, c.esp, recomp::cx(c));
    recomp::set_cx(c, 3);
    GUEST_CALL(c, L::wait_display_frames, return_point(self, 1));
    recomp::set_cx(c, recomp::rd16(c, c.esp));
    c.esp += 2;
    GUEST_CALL_INDIRECT(c, get(c, L::text_screen_display_routine), return_point(self, 2));
    put(c, L::pointer_background_saved, 0);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::clear_mouse_flag, return_point(self, 1));
    GUEST_CALL(c, L::present_frame_twice, return_point(self, 2));
    recomp::pop_all_registers(c);
  }
  GUEST_CALL(c, L::reset_marker_table, return_point(self, 3));
  c.eax = 0;
  GUEST_CALL(c, L::apply_list_entry, return_point(self, 4));
  put(c, L::text_screen_active, 1);
  if constexpr (!L::is_dos) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::set_mouse_flag, return_point(self, 5));
    recomp::pop_all_registers(c);
  }
  if (!stop_music_and_sounds<L>(c, self, 6)) return;
  GUEST_CALL(c, L::set_up_text_mode, return_point(self, 8));
  GUEST_CALL(c, L::init_mouse_for_text_screen, return_point(self, 9));
  recomp::guest_return(c);
}

// DOS: the 80 x 50 text mode, and the text globals from the BIOS. The
// Windows release keeps the values of its data; its window shows the text
// memory from here until the game presents a frame of its own.
template <class L>
void set_up_text_mode(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_text_mode;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    put(c, L::text_screen_active, 0);
    recomp::set_cx(c, 3);
    GUEST_CALL(c, L::wait_display_frames, return_point(self, 1));
    c.interrupts_disabled = 1;
    if (get(c, L::saved_video_mode) == 0) {
      recomp::set_ah(c, 0x0F);
      recomp::raise_software_interrupt(c, 0x10);
      put(c, L::saved_video_mode, recomp::al(c));
    }
    GUEST_CALL(c, L::set_text_mode_80x50, return_point(self, 2));
    // The text globals are read through EBX at the BIOS data area, which
    // stays in EBX.
    c.ebx = bios_data_area;
    put(c, L::text_page_offset, get(c, L::bios_page_offset));
    put(c, L::text_columns, get(c, L::bios_text_columns));
    put(c, L::text_last_row, get(c, L::bios_last_row));
    c.interrupts_disabled = 0;
    GUEST_CALL(c, L::measure_display_refresh, return_point(self, 3));
  } else {
    recomp::show_text_screen(*c.machine, get(c, L::text_screen_base) + get(c, L::text_page_offset));
  }
  recomp::guest_return(c);
}

template <class L>
void init_mouse_for_text_screen(CpuState& c) {
  constexpr recomp::Routine self = L::init_mouse_for_text_screen;
  recomp::function_entry(c, self);
  put(c, L::pointer_in_view, 0);
  if constexpr (!L::is_dos) {
    put(c, L::button_release_events, 0);
    put(c, L::previous_mouse_buttons, 0);
  }
  if (!mouse_function<L>(c, self, 1, 2)) return;
  if (get(c, L::text_pointer_ready) != 1) {
    if constexpr (L::is_dos) {
      // The reset, in the text mode and with every register 0; its answer
      // is not looked at. The saved mode comes back in ECX, and ESI is left
      // at the BIOS data area.
      if (get(c, L::mouse_present) == 0) {
        recomp::set_al(c, get(c, L::bios_video_mode));
        recomp::push32(c, c.eax);
        put(c, L::bios_video_mode, colour_text_mode);
        c.eax = c.ebx = c.ecx = c.edx = c.esi = c.edi = c.ebp = 0;
        if (!call_text_mouse_driver<L>(c, return_point(self, 2))) return;
        c.ecx = recomp::pop32(c);
        c.esi = bios_data_area;
        put(c, L::bios_video_mode, recomp::cl(c));
        put(c, L::pointer_handler_installed, 0);
      }
    }
    // A software cursor that leaves the cell as it is: the game draws its own.
    recomp::set_bx(c, 0);
    if (!mouse_function<L>(c, self, 3, 10, 0xFFFF, 0)) return;
    if (!mouse_function<L>(c, self, 4, 4, 320, 200)) return;
    if (!mouse_function<L>(c, self, 5, 15, 8, 16)) return;
    if (!mouse_function<L>(c, self, 6, 19, 0, 0)) return;
    if constexpr (L::is_dos) {
      c.edx = L::text_pointer_event_routine;
      if (!mouse_function<L>(c, self, 7, 12, 0x7F, recomp::dx(c))) return;
    } else {
      recomp::push_all_registers(c);
      GUEST_CALL_CDECL(c, L::open_mouse, return_point(self, 7), L::read_pointer_input.address, 0x7F);
      recomp::pop_all_registers(c);
    }
    put(c, L::text_pointer_cell, 0);
    put(c, L::text_pointer_saved_cell, 0);
    put(c, L::pointer_handler_installed, 1);
  }
  if (!mouse_function<L>(c, self, 8, 7, 0, 632)) return;
  if (!mouse_function<L>(c, self, 9, 8, L::is_dos ? 0 : 0xFFF8, 392)) return;
  GUEST_CALL(c, L::restore_text_pointer, return_point(self, 10));
  put(c, L::text_pointer_mode, 1);
  put(c, L::text_pointer_ready, 1);
  recomp::guest_return(c);
}

template <class L>
void show_error_screen(CpuState& c) {
  constexpr recomp::Routine self = L::show_error_screen;
  recomp::function_entry(c, self);
  if (!stop_music_and_sounds<L>(c, self, 1)) return;

  recomp::set_bx(c, at(40, 5));
  c.ecx = 70;
  recomp::set_dx(c, 7);
  recomp::set_al(c, 0xB0);
  GUEST_CALL(c, L::draw_text_box, return_point(self, 3));
  recomp::set_ah(c, 0x0A);
  if (!print_at<L>(c, self, 4, at(42, 7), L::error_box_texts)) return;
  if (!print_at<L>(c, self, 5, at(43, 7), L::error_box_texts + second_box_text)) return;
  recomp::set_ah(c, 0x0E);
  if (!print_at<L>(c, self, 6, at(42, 20), L::error_label_text)) return;
  if (!print_at<L>(c, self, 7, at(43, 20), get(c, L::fatal_error_text))) return;

  recomp::set_bx(c, at(15, 10));
  c.ecx = 60;
  recomp::set_dx(c, 20);
  recomp::set_al(c, 0xC0);
  GUEST_CALL(c, L::draw_text_box, return_point(self, 8));
  c.ebx = 0;
  recomp::set_bl(c, get(c, L::error_code) - 1);
  // The box left its attribute in AH.
  if (!print_at<L>(c, self, 9, at(17, 24), rd32(c, L::error_messages + 4 * c.ebx))) return;

  c.esi = L::error_address_line;
  c.edi = c.esi + address_field;
  c.eax = get(c, L::error_address);
  GUEST_CALL(c, L::write_hex8, return_point(self, 10));
  c.edi = c.esi + relative_address_field;
  c.eax = get(c, L::error_address) - L::error_code_base;
  GUEST_CALL(c, L::write_hex8, return_point(self, 11));
  // AH is 0, as the digits left it.
  if (!print_at<L>(c, self, 12, at(19, 26), L::error_address_line)) return;

  GUEST_CALL(c, L::format_register_dump, return_point(self, 13));
  recomp::set_ah(c, 0x0E);
  u8 row = 21;
  for (u32 i = 0; i < std::size(report_line_offsets); ++i) {
    if (!print_at<L>(c, self, 14 + i, at(row, 14), L::error_report_lines + report_line_offsets[i])) return;
    if (row < last_report_row) ++row;
  }

  GUEST_CALL(c, L::wait_for_acknowledge, return_point(self, 24));
  put(c, L::error_code, 0);
  recomp::guest_return(c);
}

template <class L>
void format_register_dump(CpuState& c) {
  constexpr recomp::Routine self = L::format_register_dump;
  recomp::function_entry(c, self);
  for (u32 k = 0; k < 8; ++k) {
    c.edi = L::error_report_lines + register_field + register_field_step * k;
    c.eax = rd32(c, L::saved_registers + 4 * k);
    GUEST_CALL(c, L::write_hex8, return_point(self, 1 + k));
  }
  c.edi = L::error_report_lines + code_base_field;
  c.eax = L::error_code_base;
  GUEST_CALL(c, L::write_hex8, return_point(self, 9));
  c.edi = L::error_report_lines + data_base_field;
  c.eax = get(c, L::data_base_pointer);
  GUEST_CALL(c, L::write_hex8, return_point(self, 10));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(enter_text_screen)
KOLV_FOR_BOTH_RELEASES(set_up_text_mode)
KOLV_FOR_BOTH_RELEASES(init_mouse_for_text_screen)
KOLV_FOR_BOTH_RELEASES(show_error_screen)
KOLV_FOR_BOTH_RELEASES(format_register_dump)

}  // namespace kolv
