// The press routines that start a text field's entry and the hover
// routines of the modem strings' fields.
#include "front_end_screens/text_entry.h"

#include "display_driver/driver.h"
#include "front_end_screens/stereo_pairs.h"

namespace kolv {

using recomp::return_point;

namespace {

constexpr u16 pointer_off_frames = 3;
constexpr u32 dos_page_control_slot = 20;
constexpr u8 modem_text_hover_hit = 2;

// A field as its press routine starts it.
struct TextField {
  // Passed to function_entry and used as the base of every return point, so it must name the very
  // routine that begin_entry stands in for.
  recomp::Routine self;
  bool link_guard;        // does nothing while the link is up
  bool sound;             // plays the pair 29/30
  recomp::Routine hover;  // called before the entry starts (none: 0)
  u8 allow_empty;
  // Guest addresses. begin_entry only records them and copies no text, so the saved copy must
  // already be filled when Esc restores from it.
  u32 text, saved;
  // Counts characters without the closing zero: with 12, the cursor can reach text + 12 and the
  // zero is written there, so the field needs 13 bytes.
  u8 capacity;
  // Becomes text_entry_flag, where 0 means no entry is running, so it must not be 0.
  u8 field_number;
};

// play_stereo_pair uses five return points from its site: 1 stops the effects, 2 and 3 start and
// pan the left one, 4 and 5 the right one. The next free number is therefore 6.
enum Site : u32 { pair = 1, hover_call = 6, flush_keys, wait_frames, pointer_off, present_frames };

// The pointer leaves the display for the entry: DOS waits three frames (CX
// kept) and runs the page control slot; Windows clears the mouse flag and
// presents two frames, every register kept.
template <class L>
[[nodiscard]] bool take_pointer_off(CpuState& c, recomp::Routine self) {
  if constexpr (L::is_dos) {
    // A 16-bit push done by hand: ESP moves by 2, and the matching pop below must move it back by
    // the same amount.
    c.esp -= 2;
    recomp::wr16(c, c.esp, recomp::cx(c));
    recomp::set_cx(c, pointer_off_frames);
    GUEST_CALL_OR(c, L::wait_display_frames, return_point(self, wait_frames), false);
    recomp::set_cx(c, recomp::rd16(c, c.esp));
    c.esp += 2;
    GUEST_GO_ON_OR(call_slot<L>(c, dos_page_control_slot, return_point(self, pointer_off)), false);
    put(c, L::pointer_drawn_flag, 0);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::clear_mouse_flag, return_point(self, pointer_off), false);
    GUEST_CALL_OR(c, L::present_frame_twice, return_point(self, present_frames), false);
    recomp::pop_all_registers(c);
  }
  return true;
}

// Runs the steps shared by the press routines. When a nested call reports false, it leaves at once
// without guest_return.
template <class L>
void begin_entry(CpuState& c, const TextField& f) {
  const recomp::Routine self = f.self;
  recomp::function_entry(c, self);
  if (f.link_guard && get(c, L::link_connected_flag) != 0) return recomp::guest_return(c);
  // A press during a running entry changes nothing, so that entry keeps its cursor, length and
  // saved address.
  if (get(c, L::text_entry_flag) != 0) return recomp::guest_return(c);
  if (f.sound) {
    if (!play_kept_stereo_pair<L>(c, self, pair, 29, 30)) return;
  }
  put(c, L::text_entry_allow_empty, f.allow_empty);
  // Has to come before text_entry_flag is set, because hover_modem_text does nothing once an entry
  // runs.
  if (f.hover.exists()) GUEST_CALL(c, f.hover, return_point(self, hover_call));
  put(c, L::text_entry_saved_text, f.saved);
  put(c, L::text_entry_text, f.text);
  constexpr recomp::Routine flush = L::is_dos ? L::flush_keyboard_buffer : L::flush_keyboard;
  GUEST_CALL(c, flush, return_point(self, flush_keys));
  put(c, L::text_entry_length, 0);
  c.esi = f.text;
  c.ecx = f.capacity;
  put(c, L::text_entry_max_length, f.capacity);
  // Finds the end of the present text, reading at most `capacity` bytes. "ATZ" in a field of 12
  // gives length 3 and cursor text + 3; a full field stops at length 12, where the editors take no
  // more characters. ECX is tested after the decrement, so a capacity of 0 would not bound the
  // loop.
  while (recomp::rd8(c, c.esi) != 0) {
    put(c, L::text_entry_length, static_cast<u8>(get(c, L::text_entry_length) + 1));
    ++c.esi;
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }
  put(c, L::text_entry_flag, f.field_number);
  put(c, L::hotkeys_disabled_flag, 1);
  put(c, L::text_entry_cursor, c.esi);
  put(c, L::pointer_enable_flag, 0);
  if (!take_pointer_off<L>(c, self)) return;
  recomp::guest_return(c);
}

// `field` counts from 0 and picks one byte of modem_strings_states.
template <class L>
void hover_modem_text(CpuState& c, recomp::Routine self, u32 field) {
  recomp::function_entry(c, self);
  const u8 entry = get(c, L::text_entry_flag);
  recomp::set_compare_flags(c, entry, 0, 1);
  if (entry != 0) return recomp::guest_return(c);
  put(c, L::hotspot_hit_flag, modem_text_hover_hit);
  recomp::wr8(c, L::modem_strings_states + field, 1);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void begin_telephone_number_entry(CpuState& c) {
  begin_entry<L>(c, {L::begin_telephone_number_entry, false, false, {}, 0, L::telephone_number,
                     L::telephone_number_snapshot, telephone_number_capacity, 1});
}
template <class L>
void begin_link_text_entry(CpuState& c) {
  // Typing changes link_text_edit, while link_text serves as the saved copy that a cancel reads
  // back.
  begin_entry<L>(c, {L::begin_link_text_entry, true, true, L::hover_link_row_3, 0, L::link_text_edit, L::link_text,
                     link_text_entry_capacity, 1});
}
template <class L>
void begin_modem_text_1_entry(CpuState& c) {
  // The 1 after the hover routine lets edit_text_field_key accept Enter on an empty field.
  begin_entry<L>(c, {L::begin_modem_text_1_entry, false, false, L::hover_modem_text_1, 1, L::modem_text_1,
                     L::modem_strings_snapshot, modem_text_1_capacity, 1});
}
template <class L>
void begin_modem_text_2_entry(CpuState& c) {
  // The copy starts at byte 35 and its 12 characters and zero end at byte 47, short of the third
  // copy at 52.
  begin_entry<L>(c, {L::begin_modem_text_2_entry, false, false, L::hover_modem_text_2, 0, L::modem_text_2,
                     L::modem_strings_snapshot + modem_text_2_snapshot_offset, modem_text_2_capacity, 2});
}
template <class L>
void begin_modem_text_3_entry(CpuState& c) {
  begin_entry<L>(c, {L::begin_modem_text_3_entry, false, false, L::hover_modem_text_3, 0, L::modem_text_3,
                     L::modem_strings_snapshot + modem_text_3_snapshot_offset, modem_text_3_capacity, 3});
}

template <class L>
void hover_modem_text_1(CpuState& c) {
  hover_modem_text<L>(c, L::hover_modem_text_1, 0);
}
template <class L>
void hover_modem_text_2(CpuState& c) {
  hover_modem_text<L>(c, L::hover_modem_text_2, 1);
}
template <class L>
void hover_modem_text_3(CpuState& c) {
  hover_modem_text<L>(c, L::hover_modem_text_3, 2);
}
template <class L>
void hover_modem_text_4(CpuState& c) {
  hover_modem_text<L>(c, L::hover_modem_text_4, 3);
}

// The template bodies are visible only here, so a routine needs its line in this list to be usable
// from elsewhere.
KOLV_FOR_BOTH_RELEASES(begin_telephone_number_entry)
KOLV_FOR_BOTH_RELEASES(begin_link_text_entry)
KOLV_FOR_BOTH_RELEASES(begin_modem_text_1_entry)
KOLV_FOR_BOTH_RELEASES(begin_modem_text_2_entry)
KOLV_FOR_BOTH_RELEASES(begin_modem_text_3_entry)
KOLV_FOR_BOTH_RELEASES(hover_modem_text_1)
KOLV_FOR_BOTH_RELEASES(hover_modem_text_2)
KOLV_FOR_BOTH_RELEASES(hover_modem_text_3)
KOLV_FOR_BOTH_RELEASES(hover_modem_text_4)

}  // namespace kolv
