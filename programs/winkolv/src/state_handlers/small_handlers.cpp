// Small routines of the module: the spread bytes of a queued record, the
// wait while an object link holds, the terrain test of a tile square, the
// heading of a group's move, and the marker-proximity and countdown
// handlers.
#include "state_handlers/small_handlers.h"

#include "state_handlers/removal.h"
#include "state_handlers/tile_squares.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

// The marker records hold one record per object at the most.
constexpr u32 marker_limit = 240;
// The limit is exclusive and applies to each axis by itself: a marker 23 away in both x and y is
// near, one 24 away in either is not.
constexpr u32 marker_size = 20, near = 24;

}  // namespace

template <class L>
void set_queued_record_bytes_19_20(CpuState& c) {
  recomp::function_entry(c, L::set_queued_record_bytes_19_20);
  c.edi = rd32(c, c.ebp + 8);
  // The Windows copy sends the two writes to a stand-by record when the object has none; the DOS
  // copy uses the pointer as it is.
  if constexpr (!L::is_dos) {
    if (no_queued_record(c.edi)) c.edi = L::empty_queued_record;
  }
  // The difference is halved as a signed byte: 27 gives 100 and then 50, while 200 gives -73 and
  // then -37, stored as 219.
  const auto value = static_cast<u8>(static_cast<int8_t>(static_cast<u8>(127 - rd8(c, c.ebp + 6))) >> 1);
  recomp::set_al(c, value);
  wr8(c, c.edi + 19, value);
  wr8(c, c.edi + 20, value);
  recomp::guest_return(c);
}

template <class L>
void run_state_while_link_holds(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_while_link_holds;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::check_object_link_holds, return_point(self, 1));
  // CF = 0 leaves the object in its state for another call. CF = 1 ends the wait: bit 0 of +111 is
  // cleared, then the state is reset.
  if (!c.cf) return recomp::guest_return(c);
  wr8(c, c.ebp + 111, rd8(c, c.ebp + 111) & 0xFE);
  GUEST_CALL(c, L::reset_object_state, return_point(self, 2));
  recomp::guest_return(c);
}

template <class L>
void check_tile_square_blocked(CpuState& c) {
  constexpr recomp::Routine self = L::check_tile_square_blocked;
  recomp::function_entry(c, self);
  bool blocked = false;
  // On false the routine ends at once, without setting CF or making the guest return; the result
  // counts only after true.
  if (!tile_squares::test_square<L>(c, self, blocked)) return;
  c.cf = blocked;
  recomp::guest_return(c);
}

template <class L>
void set_group_heading(CpuState& c) {
  constexpr recomp::Routine self = L::set_group_heading;
  recomp::function_entry(c, self);
  for (u32 r : {c.eax, c.ebx, c.ecx, c.edx}) push32(c, r);
  GUEST_CALL(c, L::direction_from_delta, return_point(self, 1));
  // The direction is negated modulo 8 and scaled by 128: direction 3 becomes 5 and heading 640.
  // The result lies between 0 and 896.
  const u16 heading = static_cast<u16>(((0u - c.eax) & 7) * 128);
  const u32 group = get(c, L::current_group_record);
  // An unchanged heading leaves the members alone; a new one clears bit 7 of +49 in each listed
  // member. ESI and EDI are not restored afterwards.
  if (rd16(c, group + 10) != heading) {
    wr16(c, group + 10, heading);
    c.esi = group + 19;
    for (u32 i = 0; i < 21; ++i, ++c.esi) {
      const u8 member = rd8(c, c.esi);
      if (member == 255) continue;
      c.edi = L::object_table + 49 + 184 * member;
      wr8(c, c.edi, rd8(c, c.edi) & 0x7F);
    }
  }
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::guest_return(c);
}

template <class L>
void run_state_wait_near_markers(CpuState& c) {
  recomp::function_entry(c, L::run_state_wait_near_markers);
  const u32 object = c.ebp;
  c.esi = L::marker_list;
  c.ecx = get(c, L::marker_count);
  c.eax = rd16(c, object + 44);
  c.ebx = rd16(c, object + 46);
  const auto distance = [](u32 a, u32 b) {
    const auto d = static_cast<i32>(a - b);
    return d < 0 ? -d : d;
  };
  // One marker near on both axes is enough to return with the state unchanged. An empty list falls
  // straight through to the state change.
  for (u32 n = 0; c.ecx != 0 && n < marker_limit; ++n, c.esi += marker_size, --c.ecx) {
    c.edx = static_cast<u32>(distance(rd32(c, c.esi + 4), c.eax));
    if (static_cast<i32>(c.edx) < static_cast<i32>(near)) {
      c.edx = static_cast<u32>(distance(rd32(c, c.esi + 8), c.ebx));
      if (static_cast<i32>(c.edx) < static_cast<i32>(near)) return recomp::guest_return(c);
    }
    recomp::service_check(c);
  }
  // State 46 goes on to 47, any other state to 24.
  wr8(c, object + 53, rd8(c, object + 53) == 46 ? 47 : 24);
  wr8(c, object + 115, 0);
  recomp::guest_return(c);
}

template <class L>
void run_state_short_countdown(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_short_countdown;
  recomp::function_entry(c, self);
  // The frame steps only while the flag is 0, the opposite phase to the ageing of the removal
  // marks.
  if (get(c, L::step_parity_flag) != 0) return recomp::guest_return(c);
  const u8 frame = static_cast<u8>(rd8(c, c.ebp + 50) + 1);
  wr8(c, c.ebp + 50, frame);
  // Counting from 0, the eleventh step reaches 11 and resets the state. The test is signed, so
  // bytes from 128 up count as below 11.
  if (static_cast<int8_t>(frame) < 11) return recomp::guest_return(c);
  GUEST_CALL(c, L::reset_object_state, return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_queued_record_bytes_19_20)
KOLV_FOR_BOTH_RELEASES(run_state_while_link_holds)
KOLV_FOR_BOTH_RELEASES(check_tile_square_blocked)
KOLV_FOR_BOTH_RELEASES(set_group_heading)
KOLV_FOR_BOTH_RELEASES(run_state_wait_near_markers)
KOLV_FOR_BOTH_RELEASES(run_state_short_countdown)

}  // namespace kolv
