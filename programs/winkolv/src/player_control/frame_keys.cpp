// Small routines of the in-game frame: two hidden key sequences typed while
// the left button is held (the first shows a hidden message), the sweep that
// frees every path node nothing refers to, the deselection by a long, still
// right press, and the test for a territory marker under the pointer.
#include "player_control/frame_keys.h"

#include "core_services/object_record.h"
#include "cpu/instructions.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u8 no_key = 255;
constexpr u8 left_button = 0x01;
constexpr u8 right_button = 0x02;
constexpr u16 sequence_end = 8765;
constexpr u16 message_end = 2084;
constexpr u32 message_limit = 256;  // words, when the data has no end word
constexpr u16 message_start = 32;
constexpr u16 message_gap = 32;
constexpr u32 message_tail_length = 10;
constexpr u32 path_node_count = 4800;
constexpr u32 path_node_size = 8;
constexpr u32 path_node_next = 4;
constexpr u32 none = 0xFFFFFFFFu;
constexpr u32 least_press_ticks = 15;
constexpr u16 most_still_distance = 4;
constexpr u32 panel_open = 0x04;  // Windows pointer state bit 2

// `position` counts the codes matched so far and `done` goes to 1 on success. `offsets` is the
// address of four words used in turn, `codes` that of a word list closed by sequence_end.
struct Sequence {
  recomp::Global<u32> position, done;
  u32 offsets, codes;
};

template <class L>
void match_sequence(CpuState& c, const Sequence& s) {
  // Letting go of the left button drops the progress. While pointer input is disabled the button
  // isn't looked at, so the progress is kept and keys still count.
  if (get(c, L::pointer_input_disabled) == 0 && (get(c, L::mouse_buttons) & left_button) == 0) {
    put(c, s.position, 0u);
    return;
  }
  const u8 key = get(c, L::frame_key_code);
  if (key == no_key) return;
  const u32 p = get(c, s.position);
  // The expected key is the stored word less one of four offsets, picked by the position modulo 4:
  // position 5 takes codes[5] - offsets[1].
  c.eax = static_cast<u16>(rd16(c, s.codes + 2 * p) - rd16(c, s.offsets + 2 * (p & 3)));
  c.ecx = p;
  // Only the low byte of the code takes part; a wrong key restarts.
  if (static_cast<u8>(c.eax) != key) {
    // The wrong key is used up here; it isn't tried as the first key of a new attempt.
    put(c, s.position, 0u);
    return;
  }
  put(c, s.position, p + 1);
  // Looks one word ahead, so the last key completes the sequence in the same call. The end word is
  // compared as stored, with no offset taken off.
  if (rd16(c, s.codes + 2 * (p + 1)) == sequence_end) {
    put(c, s.done, 1u);
    put(c, s.position, 0u);
  }
}

// Draws character CX at the pen and moves the pen on.
template <class L>
[[nodiscard]] bool draw_char(CpuState& c, recomp::Routine self, u16 code, u32 site) {
  recomp::set_cx(c, code);
  recomp::set_ax(c, get(c, L::hidden_message_x));
  recomp::set_bx(c, get(c, L::hidden_message_y));
  // False tells the caller that the guest call did not come back normally; it must then return at
  // once, without its own guest_return.
  GUEST_CALL_OR(c, L::draw_small_font_char, return_point(self, site), false);
  put(c, L::hidden_message_x, recomp::ax(c));
  return true;
}

// The mark byte of the node at `address`, or 0 for an address outside the
// pool (which the sweep leaves alone).
template <class L>
u32 node_mark(u32 address) {
  // The subtraction is unsigned, so an address below the pool wraps to a huge offset and one
  // comparison rejects both sides. The pool is 4800 * 8 = 38400 bytes; offset 24 gives mark byte
  // 3.
  const u32 offset = address - L::path_nodes;
  if (offset >= path_node_count * path_node_size) return 0;
  return L::path_node_marks + offset / path_node_size;
}

}  // namespace

template <class L>
void match_key_sequence_a(CpuState& c) {
  recomp::function_entry(c, L::match_key_sequence_a);
  match_sequence<L>(c, {L::key_sequence_a_position, L::key_sequence_a_done, L::key_sequence_a_offsets,
                        L::key_sequence_a_codes});
  recomp::guest_return(c);
}

template <class L>
void match_key_sequence_b(CpuState& c) {
  recomp::function_entry(c, L::match_key_sequence_b);
  match_sequence<L>(c, {L::key_sequence_b_position, L::key_sequence_b_done, L::key_sequence_b_offsets,
                        L::key_sequence_b_codes});
  recomp::guest_return(c);
}

template <class L>
void draw_hidden_message(CpuState& c) {
  constexpr recomp::Routine self = L::draw_hidden_message;
  recomp::function_entry(c, self);
  if (get(c, L::key_sequence_a_done) == 0) return recomp::guest_return(c);
  put(c, L::hidden_message_x, message_start);
  put(c, L::hidden_message_y, message_start);
  // Decoding must start from the first offset on each draw, as a leftover index would garble the
  // text.
  put(c, L::hidden_message_offset_index, u8{0});
  for (u32 n = 0; n < message_limit; ++n) {
    c.esi = L::hidden_message_words + 2 * n;
    const u16 word = rd16(c, c.esi);
    if (word == message_end) break;
    const u8 index = get(c, L::hidden_message_offset_index);
    // The same scheme as the key codes: each word is its character plus one of four offsets, the
    // index running 0, 1, 2, 3, 0. The end word is tested before this step.
    const u16 code = static_cast<u16>(word - rd16(c, L::hidden_message_offsets + 2 * index));
    put(c, L::hidden_message_offset_index, static_cast<u8>((index + 1) & 3));
    if (!draw_char<L>(c, self, code, 1)) return;
  }
  put(c, L::hidden_message_x, static_cast<u16>(get(c, L::hidden_message_x) + message_gap));
  for (u32 i = 0; i < message_tail_length; ++i) {
    c.esi = L::hidden_message_tail + i;
    if (!draw_char<L>(c, self, rd8(c, c.esi), 2)) return;
  }
  recomp::guest_return(c);
}

template <class L>
void set_object_own_path(CpuState& c) {
  recomp::function_entry(c, L::set_object_own_path);
  // EAX becomes the path of the object at EBP. The old path isn't freed here;
  // release_unreferenced_path_nodes collects its nodes.
  wr32(c, c.ebp + ObjectRecord::own_path, c.eax);
  recomp::guest_return(c);
}

// A node stays when a node's link or the path of an object on the map points at it. All marks are
// made before the first node is freed, so an abandoned chain shrinks from its head by one node per
// call: with A -> B -> C, the first call frees A, the second B and the third C.
template <class L>
void release_unreferenced_path_nodes(CpuState& c) {
  recomp::function_entry(c, L::release_unreferenced_path_nodes);
  for (u32 i = 0; i < path_node_count; ++i) wr8(c, L::path_node_marks + i, 0);
  for (u32 i = 0; i < path_node_count; ++i) {
    const u32 next = rd32(c, L::path_nodes + i * path_node_size + path_node_next);
    // A link of `none` means the node is already free; marking it makes the last loop pass over
    // it. A link of 0 points nowhere.
    if (next == none) {
      wr8(c, L::path_node_marks + i, 1);
    } else if (next != 0) {
      if (const u32 mark = node_mark<L>(next)) wr8(c, mark, 1);
    }
  }
  for (u32 n = 0; n < OBJECT_COUNT; ++n) {
    const u32 object = L::object_table + n * OBJECT_RECORD_SIZE;
    const u32 path = rd32(c, object + ObjectRecord::own_path);
    if ((rd8(c, object + ObjectRecord::side_flags) & present_on_map) == 0 || path == 0 || path == none) continue;
    if (const u32 mark = node_mark<L>(path)) wr8(c, mark, 1);
  }
  for (u32 i = 0; i < path_node_count; ++i) {
    c.esi = L::path_nodes + i * path_node_size;
    if (rd8(c, L::path_node_marks + i) == 0) wr32(c, c.esi + path_node_next, none);
  }
  recomp::service_check(c);
  recomp::guest_return(c);
}

template <class L>
void deselect_after_still_right_press(CpuState& c) {
  constexpr recomp::Routine self = L::deselect_after_still_right_press;
  recomp::function_entry(c, self);
  if constexpr (!L::is_dos) {
    if ((get(c, L::pointer_mode_flags) & panel_open) != 0) return recomp::guest_return(c);
  }
  if ((get(c, L::mouse_buttons) & right_button) != 0) {
    // Later frames of the same press keep these start values, so time and distance are measured
    // over the whole press.
    if (get(c, L::right_press_start_tick) == none) {
      put(c, L::right_press_start_tick, get(c, L::current_tick));
      put(c, L::right_press_start_camera_x, get(c, L::camera_x));
      put(c, L::right_press_start_camera_y, get(c, L::camera_y));
    }
    return recomp::guest_return(c);
  }
  if (get(c, L::right_press_start_tick) == none) return recomp::guest_return(c);
  // Unsigned, so a tick counter that has wrapped still gives the right length: start 0xFFFFFFFA
  // and now 10 make 16.
  c.eax = get(c, L::current_tick) - get(c, L::right_press_start_tick);
  // Cleared before the tests, so a press that fails them doesn't run on into the next one.
  put(c, L::right_press_start_tick, none);
  if (c.eax < least_press_ticks) return recomp::guest_return(c);
  const i16 dx = static_cast<i16>(get(c, L::right_press_start_camera_x) - get(c, L::camera_x));
  const i16 dy = static_cast<i16>(get(c, L::right_press_start_camera_y) - get(c, L::camera_y));
  // The distance is the camera's movement summed over both axes; the pointer's own movement isn't
  // measured. 3 and 1 make 4 and count as still, 3 and 2 don't.
  const u16 moved = static_cast<u16>((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy));
  if (moved > most_still_distance) return recomp::guest_return(c);
  if (get(c, L::current_object_id) != 0) GUEST_CALL(c, L::deselect_and_report, return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void find_region_marker_under_pointer(CpuState& c) {
  constexpr recomp::Routine self = L::find_region_marker_under_pointer;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::set_ax(c, get(c, L::handled_pointer_x) + get(c, L::camera_x));
  recomp::set_bx(c, get(c, L::handled_pointer_y) + get(c, L::camera_y));
  put(c, L::item_box_from_byte20, u8{1});
  GUEST_CALL(c, L::find_region_marker_near_point, return_point(self, 1));
  put(c, L::item_box_from_byte20, u8{0});
  // The carry flag is the whole result. It is put aside while the caller's registers come back,
  // then set again.
  const bool found = c.cf;
  recomp::pop_all_registers(c);
  c.cf = found;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(match_key_sequence_a)
KOLV_FOR_BOTH_RELEASES(match_key_sequence_b)
KOLV_FOR_BOTH_RELEASES(draw_hidden_message)
KOLV_FOR_BOTH_RELEASES(set_object_own_path)
KOLV_FOR_BOTH_RELEASES(release_unreferenced_path_nodes)
KOLV_FOR_BOTH_RELEASES(deselect_after_still_right_press)
KOLV_FOR_BOTH_RELEASES(find_region_marker_under_pointer)

}  // namespace kolv
