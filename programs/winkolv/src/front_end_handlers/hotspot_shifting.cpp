// The DOS release can also fit a menu's hot-spot list to the screen by
// moving its rectangles: a shift stores the origin it is given (EAX, EBX) as
// the menu origin and adds it to every x1, y1, x2, y2 of the list's records,
// each word modulo 65536; its unshift subtracts the stored origin again and
// leaves the origin as it is. The last record of a list, the one stretched
// to the bottom of the screen, never moves. Two group routines move six
// lists at once and remember which of them ran last, so that a list is not
// moved twice. The session's slot screen is moved this way around its
// visits, and its two buttons take the rectangles of the game's language.
#include "front_end_handlers/hotspot_shifting.h"

#include <initializer_list>

#include "cpu/instructions.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::rd16;
using recomp::return_point;
using recomp::Routine;
using recomp::wr16;

constexpr u8 group_unshifted = 1;
constexpr u8 group_shifted = 2;
constexpr u32 rectangle_words = 4;

// Records `first` to `first + count - 1` of the list at `list`.
struct Records {
  u32 list, first, count;
};

// Word `field` of the record at `record` through AX: loaded, the origin
// added to (or taken from) all of EAX, stored back.
void move_word(CpuState& c, u32 record, u32 field, bool add) {
  const u32 address = record + 2 * field;
  recomp::set_ax(c, rd16(c, address));
  const u32 origin = get(c, field % 2 == 0 ? L::menu_origin_x : L::menu_origin_y);
  if (add) {
    recomp::set_add_flags(c, c.eax, origin, 4);
    c.eax += origin;
  } else {
    recomp::set_compare_flags(c, c.eax, origin, 4);
    c.eax -= origin;
  }
  wr16(c, address, recomp::ax(c));
}

void move_records(CpuState& c, std::initializer_list<Records> ranges, bool add) {
  c.eax = 0;
  for (const Records& r : ranges)
    for (u32 k = r.first; k < r.first + r.count; ++k)
      for (u32 f = 0; f < rectangle_words; ++f) move_word(c, r.list + L::hotspot_record_size * k, f, add);
}

// Every register kept: EAX and EBX are saved on the stack around the moves.
void shift(CpuState& c, Routine self, std::initializer_list<Records> ranges) {
  recomp::function_entry(c, self);
  put(c, L::menu_origin_x, c.eax);
  put(c, L::menu_origin_y, c.ebx);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  move_records(c, ranges, true);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

// EAX ends with the last difference.
void unshift(CpuState& c, Routine self, std::initializer_list<Records> ranges) {
  recomp::function_entry(c, self);
  move_records(c, ranges, false);
  recomp::guest_return(c);
}

constexpr Records main_menu{L::main_menu_hotspots, 0, 7};
constexpr Records load_menu{L::load_menu_hotspots, 0, 7};
constexpr Records save_menu{L::save_menu_hotspots, 0, 8};
constexpr Records sound_menu{L::sound_menu_hotspots, 0, 13};
constexpr Records options{L::options_hotspots, 0, 12};
constexpr Records confirm_box{L::confirm_box_hotspots, 0, 3};
// The slot screen's records, and the load menu's seventh record with them.
constexpr Records session_slot_screen{L::session_slot_screen_hotspots, 0, 6};
constexpr Records load_menu_record_6{L::load_menu_hotspots, 6, 1};

// The slot screen's two buttons: records 4 and 5 of its list.
constexpr u32 first_button = L::session_slot_screen_hotspots + 4 * L::hotspot_record_size;
constexpr u32 second_button = L::session_slot_screen_hotspots + 5 * L::hotspot_record_size;
constexpr u32 button_entry_bytes = 16;
constexpr u32 saved_words_bytes = 6;  // x1, y1, x2

// x1 and y1 as a dword through EAX, then x2 through AX.
void copy_x1_y1_x2(CpuState& c) {
  c.eax = recomp::rd32(c, c.esi);
  recomp::wr32(c, c.edi, c.eax);
  recomp::set_ax(c, rd16(c, c.esi + 4));
  wr16(c, c.edi + 4, recomp::ax(c));
}

// The four words of a rectangle from ESI to EDI, both stepping 2, ECX
// counting down to 0.
void move_rectangle(CpuState& c) {
  for (c.ecx = rectangle_words; c.ecx != 0; --c.ecx, c.esi += 2, c.edi += 2) wr16(c, c.edi, rd16(c, c.esi));
}

}  // namespace

void shift_main_menu_hotspots(CpuState& c) { shift(c, L::shift_main_menu_hotspots, {main_menu}); }
void unshift_main_menu_hotspots(CpuState& c) { unshift(c, L::unshift_main_menu_hotspots, {main_menu}); }
void shift_load_menu_hotspots(CpuState& c) { shift(c, L::shift_load_menu_hotspots, {load_menu}); }
void unshift_load_menu_hotspots(CpuState& c) { unshift(c, L::unshift_load_menu_hotspots, {load_menu}); }
void shift_save_menu_hotspots(CpuState& c) { shift(c, L::shift_save_menu_hotspots, {save_menu}); }
void unshift_save_menu_hotspots(CpuState& c) { unshift(c, L::unshift_save_menu_hotspots, {save_menu}); }
void shift_sound_menu_hotspots(CpuState& c) { shift(c, L::shift_sound_menu_hotspots, {sound_menu}); }
void shift_options_hotspots(CpuState& c) { shift(c, L::shift_options_hotspots, {options}); }
void unshift_options_hotspots(CpuState& c) { unshift(c, L::unshift_options_hotspots, {options}); }
void shift_confirm_box_hotspots(CpuState& c) { shift(c, L::shift_confirm_box_hotspots, {confirm_box}); }
void unshift_confirm_box_hotspots(CpuState& c) { unshift(c, L::unshift_confirm_box_hotspots, {confirm_box}); }

void shift_session_slot_screen_hotspots(CpuState& c) {
  shift(c, L::shift_session_slot_screen_hotspots, {session_slot_screen, load_menu_record_6});
}

void unshift_session_slot_screen_hotspots(CpuState& c) {
  unshift(c, L::unshift_session_slot_screen_hotspots, {session_slot_screen, load_menu_record_6});
}

// The six lists by the caller's origin, unless they are shifted already.
void shift_menu_hotspots(CpuState& c) {
  constexpr Routine self = L::shift_menu_hotspots;
  recomp::function_entry(c, self);
  const u8 state = get(c, L::hotspot_shift_state);
  recomp::set_compare_flags(c, state, group_shifted, 1);
  if (state == group_shifted) return recomp::guest_return(c);
  GUEST_CALL(c, L::shift_main_menu_hotspots, return_point(self, 1));
  GUEST_CALL(c, L::shift_load_menu_hotspots, return_point(self, 2));
  GUEST_CALL(c, L::shift_save_menu_hotspots, return_point(self, 3));
  GUEST_CALL(c, L::shift_sound_menu_hotspots, return_point(self, 4));
  GUEST_CALL(c, L::shift_options_hotspots, return_point(self, 5));
  GUEST_CALL(c, L::shift_confirm_box_hotspots, return_point(self, 6));
  put(c, L::hotspot_shift_state, group_shifted);
  recomp::guest_return(c);
}

// The six lists back by the stored origin, unless they were unshifted last.
void unshift_menu_hotspots(CpuState& c) {
  constexpr Routine self = L::unshift_menu_hotspots;
  recomp::function_entry(c, self);
  const u8 state = get(c, L::hotspot_shift_state);
  recomp::set_compare_flags(c, state, group_unshifted, 1);
  if (state == group_unshifted) return recomp::guest_return(c);
  GUEST_CALL(c, L::unshift_main_menu_hotspots, return_point(self, 1));
  GUEST_CALL(c, L::unshift_load_menu_hotspots, return_point(self, 2));
  GUEST_CALL(c, L::unshift_save_menu_hotspots, return_point(self, 3));
  GUEST_CALL(c, L::unshift_sound_menu_hotspots, return_point(self, 4));
  GUEST_CALL(c, L::unshift_options_hotspots, return_point(self, 5));
  GUEST_CALL(c, L::unshift_confirm_box_hotspots, return_point(self, 6));
  put(c, L::hotspot_shift_state, group_unshifted);
  recomp::guest_return(c);
}

// x1, y1 and x2 of both buttons saved, then both rectangles replaced by the
// language's entry; a language outside 1-5 keeps them. Languages 4 and 5
// take the entries in the reverse of their order in the table. The saved
// part leaves y2 out, so y2 keeps the entry's value after the restore.
void choose_slot_screen_buttons(CpuState& c) {
  recomp::function_entry(c, L::choose_slot_screen_buttons);
  c.esi = first_button;
  c.edi = L::slot_screen_button_backup;
  copy_x1_y1_x2(c);
  c.edi += saved_words_bytes;
  c.esi = second_button;
  copy_x1_y1_x2(c);

  static constexpr u8 entry_of_language[] = {0, 1, 2, 4, 3};
  const u8 language = get(c, L::language_code);
  bool found = false;
  for (u32 value = 1; value <= 5 && !found; ++value) {
    recomp::set_compare_flags(c, language, value, 1);
    if (language == value) {
      c.esi = L::slot_screen_button_rects + button_entry_bytes * entry_of_language[value - 1];
      found = true;
    }
  }
  if (!found) return recomp::guest_return(c);
  c.edi = first_button;
  move_rectangle(c);
  c.edi = second_button;
  move_rectangle(c);
  recomp::guest_return(c);
}

void restore_slot_screen_buttons(CpuState& c) {
  recomp::function_entry(c, L::restore_slot_screen_buttons);
  c.esi = L::slot_screen_button_backup;
  c.edi = first_button;
  copy_x1_y1_x2(c);
  c.esi += saved_words_bytes;
  c.edi = second_button;
  copy_x1_y1_x2(c);
  recomp::guest_return(c);
}

}  // namespace kolv
