// The spot searches: each tries the point itself, one offset of its ring
// drawn at random, then the whole ring in order, and hands back the first
// candidate that passes in ECX, EDX with the carry set.
#include "core_services/object_record.h"
#include "object_actions/point_probes.h"
#include "session_win/queued_record.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 shot_reach = 113;  // ObjectRecord: the range byte of modes 3 and 15
constexpr u32 half_range = 5;    // QueuedRecord
constexpr u8 accept_at_once = 0x20;  // flags103
constexpr u8 half_range_step = 5;
constexpr u8 probe_item_size = 8;

// What a test or a search step says: yes, no, or that the guest stack did
// not come back to one of its calls (the routine then returns at once).
enum class Answer : u8 { no, yes, unwound };

Answer carry_set(const CpuState& c) { return c.cf ? Answer::yes : Answer::no; }
Answer carry_clear(const CpuState& c) { return c.cf ? Answer::no : Answer::yes; }

// Calls an area, structure or item test at AX, BX with every register kept;
// yes when it sets the carry.
Answer saved_test(CpuState& c, recomp::Routine test, u32 return_address) {
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, test, return_address, Answer::unwound);
  const Answer hit = carry_set(c);
  recomp::pop_all_registers(c);
  return hit;
}

template <class L>
void start_probe(CpuState& c) {
  put(c, L::probe_start_x, recomp::ax(c));
  put(c, L::probe_candidate_x, recomp::ax(c));
  put(c, L::probe_start_y, recomp::bx(c));
  put(c, L::probe_candidate_y, recomp::bx(c));
}

bool accepts_at_once(CpuState& c) { return (rd8(c, c.ebp + ObjectRecord::flags103) & accept_at_once) != 0; }

// The candidate becomes the start point again, in AX, BX too.
template <class L>
void back_to_start(CpuState& c) {
  put(c, L::probe_candidate_x, get(c, L::probe_start_x));
  put(c, L::probe_candidate_y, get(c, L::probe_start_y));
  c.eax = get(c, L::probe_start_x);
  c.ebx = get(c, L::probe_start_y);
}

// Candidate = start + entry `i` of `ring`; AX, BX = the candidate. Gives
// whether the entry is the start point itself.
template <class L>
bool load_candidate(CpuState& c, u32 ring, u32 i) {
  const u32 dx = rd32(c, ring + i * PROBE_OFFSET_SIZE);
  const u32 dy = rd32(c, ring + i * PROBE_OFFSET_SIZE + 4);
  put(c, L::probe_candidate_x, get(c, L::probe_start_x) + dx);
  put(c, L::probe_candidate_y, get(c, L::probe_start_y) + dy);
  c.eax = get(c, L::probe_candidate_x);
  c.ebx = get(c, L::probe_candidate_y);
  return dx == 0 && dy == 0;
}

// Draws a random entry of a ring of `count`: random_in_range(0, count - 1)
// masked to the ring's power of two, in `entry`.
template <class L>
[[nodiscard]] bool draw_entry(CpuState& c, u32 count, u32 mask, u32 return_address, u32& entry) {
  recomp::set_bx(c, 0);
  recomp::set_cx(c, static_cast<u16>(count - 1));
  GUEST_CALL_OR(c, L::random_in_range, return_address, false);
  entry = recomp::ax(c) & mask;
  return true;
}

// The range byte that the ring walks shorten: the object's shot reach in
// modes 3 and 15, else its queued record's half range.
template <class L>
u32 range_byte(CpuState& c) {
  const u8 mode = rd8(c, c.ebp + ObjectRecord::mode);
  if (mode == 3 || mode == 15) return c.ebp + shot_reach;
  return object_queued_record<L>(c, c.ebp) + half_range;
}

// Tests the candidate in AX, BX, with the range byte one shorter for a
// candidate off the start point; yes when the test clears the carry (the
// carry survives the restore).
template <class L>
Answer passes_ring_test(CpuState& c, recomp::Routine test, bool at_start, u32 return_address) {
  const u32 range = range_byte<L>(c);
  if (!at_start) wr8(c, range, rd8(c, range) - 1u);
  GUEST_CALL_OR(c, test, return_address, Answer::unwound);
  if (!at_start) wr8(c, range, rd8(c, range) + 1u);
  return carry_clear(c);
}

// The walk of a ring in table order with `test`, CL counting the entries
// down; yes at the first candidate that passes.
template <class L>
Answer walk_ring(CpuState& c, u32 ring, u32 count, recomp::Routine test, u32 return_address) {
  for (u32 i = 0; i < count; ++i) {
    recomp::set_cl(c, static_cast<u8>(count - i));
    const bool at_start = load_candidate<L>(c, ring, i);
    const Answer a = passes_ring_test<L>(c, test, at_start, return_address);
    if (a != Answer::no) return a;
  }
  return Answer::no;
}

// Writes the object and the accepted point into the log unless it is full.
template <class L>
void log_accepted_point(CpuState& c) {
  const u32 esi = c.esi;
  c.esi = get(c, L::accepted_point_log_next);
  if (c.esi < L::accepted_point_log_next.address) {
    wr32(c, c.esi, c.ebp);
    wr16(c, c.esi + 4, recomp::cx(c));
    wr16(c, c.esi + 6, recomp::dx(c));
    c.esi += ACCEPTED_POINT_SIZE;
  }
  put(c, L::accepted_point_log_next, c.esi);
  c.esi = esi;
}

// The distance test of CX, DX = (x, y), with the half range of the object's
// queued record 5 shorter around it; yes when the search is to pass over the
// point. The DOS release goes by the test: yes when the object is 32 tiles
// or more from the point. The Windows release goes by the restoring
// addition: yes when it carries (the half range was below 5), whatever the
// distance.
template <class L>
Answer out_of_reach(CpuState& c, u32 x, u32 y, u32 return_address) {
  const u32 range = object_queued_record<L>(c, c.ebp) + half_range;
  wr8(c, range, rd8(c, range) - half_range_step);
  recomp::set_cx(c, static_cast<u16>(x));
  recomp::set_dx(c, static_cast<u16>(y));
  GUEST_CALL_OR(c, L::is_object_within_32_tiles, return_address, Answer::unwound);
  const bool far = c.cf;
  const u8 lowered = rd8(c, range);
  wr8(c, range, lowered + half_range_step);
  if constexpr (L::is_dos) return far ? Answer::yes : Answer::no;
  return lowered + u32{half_range_step} > 0xFFu ? Answer::yes : Answer::no;
}

template <class L>
Answer search_order_point(CpuState& c, recomp::Routine self) {
  if (accepts_at_once(c)) return Answer::yes;
  Answer a = saved_test(c, L::find_area_at_point, return_point(self, 1));
  if (a != Answer::no) return a;
  GUEST_CALL_OR(c, L::test_point_passable_in_range, return_point(self, 2), Answer::unwound);
  if (!c.cf) return Answer::yes;
  u32 drawn = 0;
  if (!draw_entry<L>(c, NEAR_PROBE_OFFSETS, 15, return_point(self, 3), drawn)) return Answer::unwound;
  load_candidate<L>(c, L::probe_offsets_near, drawn);
  GUEST_CALL_OR(c, L::test_point_passable_in_range, return_point(self, 4), Answer::unwound);
  if (!c.cf) return Answer::yes;
  a = walk_ring<L>(c, L::probe_offsets_near, NEAR_PROBE_OFFSETS, L::test_point_passable_in_range,
                   return_point(self, 5));
  if (a != Answer::no) return a;
  GUEST_CALL_OR(c, L::announce_group_event, return_point(self, 6), Answer::unwound);
  back_to_start<L>(c);
  return saved_test(c, L::find_map_item_at_point, return_point(self, 7));
}

template <class L>
Answer search_unobstructed_point(CpuState& c, recomp::Routine self) {
  if (accepts_at_once(c)) return Answer::yes;
  Answer a = saved_test(c, L::find_area_at_point, return_point(self, 1));
  if (a != Answer::no) return a;
  a = saved_test(c, L::find_flagged_area_at_point, return_point(self, 2));
  if (a != Answer::no) return a == Answer::yes ? Answer::no : a;
  put(c, L::structure_test_any_state, u8{1});
  a = saved_test(c, L::find_structure_at_point, return_point(self, 3));
  if (a == Answer::unwound) return a;
  put(c, L::structure_test_any_state, u8{0});
  if (a == Answer::yes) return a;
  a = saved_test(c, L::find_any_structure_at_point, return_point(self, 4));
  if (a != Answer::no) return a == Answer::yes ? Answer::no : a;
  GUEST_CALL_OR(c, L::test_point_free_for_object, return_point(self, 5), Answer::unwound);
  if (!c.cf) return Answer::yes;
  u32 drawn = 0;
  if (!draw_entry<L>(c, FAR_PROBE_OFFSETS, 63, return_point(self, 6), drawn)) return Answer::unwound;
  load_candidate<L>(c, L::probe_offsets_far, drawn);
  GUEST_CALL_OR(c, L::test_point_free_for_object, return_point(self, 7), Answer::unwound);
  if (!c.cf) return Answer::yes;
  a = walk_ring<L>(c, L::probe_offsets_far, FAR_PROBE_OFFSETS, L::test_point_free_for_object, return_point(self, 8));
  if (a != Answer::no) return a;
  back_to_start<L>(c);
  return saved_test(c, L::find_map_item_at_point, return_point(self, 9));
}

template <class L>
Answer search_near_marked_item(CpuState& c, recomp::Routine self) {
  if (accepts_at_once(c)) return Answer::yes;
  GUEST_CALL_OR(c, L::test_no_marked_item_near_point, return_point(self, 1), Answer::unwound);
  if (!c.cf) return Answer::yes;
  u32 drawn = 0;
  if (!draw_entry<L>(c, MID_PROBE_OFFSETS, 31, return_point(self, 2), drawn)) return Answer::unwound;
  const u32 dx = rd32(c, L::probe_offsets_mid + drawn * PROBE_OFFSET_SIZE);
  const u32 dy = rd32(c, L::probe_offsets_mid + drawn * PROBE_OFFSET_SIZE + 4);
  // The DOS release measures to the drawn candidate, the Windows release to
  // the offset itself.
  const u32 x = L::is_dos ? get(c, L::probe_start_x) + dx : dx;
  const u32 y = L::is_dos ? get(c, L::probe_start_y) + dy : dy;
  Answer skip = Answer::no;
  if (dx != 0 || dy != 0) skip = out_of_reach<L>(c, x, y, return_point(self, 3));
  if (skip == Answer::unwound) return skip;
  if (skip == Answer::no) {
    load_candidate<L>(c, L::probe_offsets_mid, drawn);
    recomp::push32(c, get(c, L::probe_start_x));
    recomp::push32(c, get(c, L::probe_start_y));
    GUEST_CALL_OR(c, L::test_no_marked_item_near_point, return_point(self, 4), Answer::unwound);
    put(c, L::probe_start_y, recomp::pop32(c));
    put(c, L::probe_start_x, recomp::pop32(c));
    if (!c.cf) return Answer::yes;
  }
  for (u32 i = 0; i < MID_PROBE_OFFSETS; ++i) {
    if (!load_candidate<L>(c, L::probe_offsets_mid, i)) {
      const Answer beyond = out_of_reach<L>(c, c.eax, c.ebx, return_point(self, 5));
      if (beyond != Answer::no) return beyond == Answer::yes ? Answer::no : beyond;
      c.eax = get(c, L::probe_candidate_x);
      c.ebx = get(c, L::probe_candidate_y);
    }
    GUEST_CALL_OR(c, L::test_no_marked_item_near_point, return_point(self, 6), Answer::unwound);
    if (!c.cf) return Answer::yes;
  }
  return Answer::no;
}

// Ends a search: ECX, EDX = the candidate; the carry says whether it passed.
// An accepted order point is logged.
template <class L>
void finish_search(CpuState& c, Answer a, bool logged) {
  if (a == Answer::unwound) return;
  if (a == Answer::yes) {
    c.ecx = get(c, L::probe_candidate_x);
    c.edx = get(c, L::probe_candidate_y);
    if (logged) log_accepted_point<L>(c);
  }
  c.cf = a == Answer::yes;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void probe_order_point(CpuState& c) {
  static constexpr recomp::Routine self = L::probe_order_point;
  recomp::function_entry(c, self);
  start_probe<L>(c);
  finish_search<L>(c, search_order_point<L>(c, self), true);
}

template <class L>
void test_point_obstructed(CpuState& c) {
  static constexpr recomp::Routine self = L::test_point_obstructed;
  recomp::function_entry(c, self);
  start_probe<L>(c);
  finish_search<L>(c, search_unobstructed_point<L>(c, self), false);
}

template <class L>
void probe_point_near_marked_item(CpuState& c) {
  static constexpr recomp::Routine self = L::probe_point_near_marked_item;
  recomp::function_entry(c, self);
  start_probe<L>(c);
  const Answer a = search_near_marked_item<L>(c, self);
  if (a == Answer::no) {
    // Nothing found: ECX, EDX keep the last candidate.
    c.ecx = get(c, L::probe_candidate_x);
    c.edx = get(c, L::probe_candidate_y);
  }
  finish_search<L>(c, a, false);
}

template <class L>
void test_point_passable_in_range(CpuState& c) {
  static constexpr recomp::Routine self = L::test_point_passable_in_range;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  GUEST_CALL(c, L::tile_class_for_object, return_point(self, 1));
  bool refused = recomp::al(c) == 0;
  if (!refused) {
    GUEST_CALL(c, L::set_object_target_point, return_point(self, 2));
    refused = c.cf;
  }
  recomp::pop_all_registers(c);
  c.cf = refused;
  recomp::guest_return(c);
}

template <class L>
void test_point_free_for_object(CpuState& c) {
  static constexpr recomp::Routine self = L::test_point_free_for_object;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  put(c, L::item_search_size, probe_item_size);
  GUEST_CALL(c, L::find_map_item_of_kind_near_point, return_point(self, 1));
  put(c, L::item_search_size, u8{0});
  bool blocked = c.cf;
  if (!blocked) {
    GUEST_CALL(c, L::tile_class_for_object, return_point(self, 2));
    blocked = recomp::al(c) == 0;
  }
  recomp::pop_all_registers(c);
  c.cf = blocked;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(probe_order_point)
KOLV_FOR_BOTH_RELEASES(test_point_obstructed)
KOLV_FOR_BOTH_RELEASES(probe_point_near_marked_item)
KOLV_FOR_BOTH_RELEASES(test_point_passable_in_range)
KOLV_FOR_BOTH_RELEASES(test_point_free_for_object)

}  // namespace kolv
