// Objects in mode 1 that stand on one another are pushed apart: for every
// marked object with another of its side within 8 pixels, that other object
// moves to a free spot close by.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "orders/sides.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

namespace {

// The code here uses three dwords of a marker: the object's address at +0, its x at +4 and its y
// at +8.
constexpr u32 MARKER_SIZE = 20;
constexpr u32 MARKER_ENTRIES = 240;
constexpr u32 CROWDED = 64;  // 8 pixels, squared
constexpr u32 SPREAD_CANDIDATES = 8;
// Keeps a multiple of 8 from 0 to 56, which is the byte offset of one of eight entries of two
// dwords each.
constexpr u32 SPREAD_MASK = 0x38;
constexpr u32 SECOND_LAYER = 0x4000;
constexpr u32 QUEUED_FLAGS = 23;

// An object may be moved when its group isn't busy and its queued record
// doesn't hold it. The Windows copy reads its stand-in record for a missing
// one; the DOS copy reads through the pointer as it is.
template <class L>
bool eligible(CpuState& c, u32 object) {
  // The record offset is cut to 16 bits before it is added to the table's address.
  const u32 group = L::group_table + static_cast<u16>(GROUP_RECORD_SIZE * rd8(c, object + ObjectRecord::group_index));
  if (rd8(c, group + GroupRecord::busy) != 0) return false;
  u32 queued = rd32(c, object + ObjectRecord::queued_record);
  if constexpr (!L::is_dos)
    if (queued == 0 || queued == 0xFFFFFFFFu) queued = L::default_queued_record;
  return (rd8(c, queued + QUEUED_FLAGS) & 1) == 0;
}

}  // namespace

// Walks the marker list once. For each eligible object it looks for a near neighbour of the same
// side, and it is the neighbour that moves, provided it is eligible too and doesn't stand on a
// structure that the point check reports.
template <class L>
void spread_crowded_objects(CpuState& c) {
  constexpr recomp::Routine self = L::spread_crowded_objects;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::reset_marker_records, return_point(self, 1));
  recomp::set_cl(c, get(c, L::marker_count));
  if (recomp::cl(c) == 0) return recomp::guest_return(c);
  // ESI and CL carry the walk. The continue statements below still run the step, so a skipped
  // marker is counted off like any other.
  for (c.esi = L::marker_list; recomp::cl(c) != 0;
       c.esi += MARKER_SIZE, recomp::set_cl(c, recomp::cl(c) - 1), recomp::service_check(c)) {
    c.ebp = rd32(c, c.esi);
    if (!eligible<L>(c, c.ebp)) continue;
    c.eax = rd32(c, c.esi + 4);
    c.ebx = rd32(c, c.esi + 8);
    // find_marker_near_point uses ESI and CL for its own walk, so both are saved around the call.
    push32(c, c.esi);
    push32(c, c.ecx);
    GUEST_CALL(c, L::find_marker_near_point, return_point(self, 2));
    const bool found = c.cf;
    // ESI still points at the marker that was found, so the neighbour must be read before the pops
    // restore this walk's position.
    c.edi = rd32(c, c.esi);
    c.ecx = pop32(c);
    c.esi = pop32(c);
    if (!found || !eligible<L>(c, c.edi)) continue;
    recomp::set_ax(c, rd16(c, c.edi + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, c.edi + ObjectRecord::y));
    GUEST_CALL(c, L::is_type_zero_structure_at_point, return_point(self, 3));
    if (c.cf) continue;
    // Takes the object in EDI and puts every register back, so the walk goes on undisturbed.
    GUEST_CALL(c, L::move_object_to_free_spot, return_point(self, 4));
  }
  recomp::guest_return(c);
}

// Tries the eight offsets around the object in EDI, starting from a random one, and orders a move
// to the first point that has no marker near it and no blocking terrain. When all eight fail, the
// object gets no order and the caller isn't told.
template <class L>
void move_object_to_free_spot(CpuState& c) {
  constexpr recomp::Routine self = L::move_object_to_free_spot;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::random_next, return_point(self, 1));
  put(c, L::spread_direction, c.eax & SPREAD_MASK);
  const u32 object = c.edi;
  const u32 layer = L::tile_map + SECOND_LAYER;
  for (recomp::set_cl(c, SPREAD_CANDIDATES); recomp::cl(c) != 0; recomp::service_check(c)) {
    const u32 offset = L::spread_offsets + get(c, L::spread_direction);
    c.eax = rd16(c, object + ObjectRecord::x) + rd32(c, offset);
    c.ebx = rd16(c, object + ObjectRecord::y) + rd32(c, offset + 4);
    push32(c, c.eax);
    push32(c, c.ebx);
    push32(c, c.ecx);
    push32(c, c.edi);
    // With -1 in EBP the search leaves out no object and ignores sides, so a marker of either
    // side, even the moving object's own, makes the point taken.
    c.ebp = 0xFFFFFFFFu;
    GUEST_CALL(c, L::find_marker_near_point, return_point(self, 2));
    // The result is in carry, so it is saved before the registers are restored.
    const bool taken = c.cf;
    c.edi = pop32(c);
    c.ecx = pop32(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
    bool blocked = taken;
    if (!taken) {
      // view_rectangle serves as scratch space for the candidate, and the move below reads it back
      // from there.
      wr32(c, L::view_rectangle, c.eax);
      wr32(c, L::view_rectangle + 4, c.ebx);
      // Rounds the point to the nearest 16-pixel cell in rows of 128. For x 100 and y 50, the row
      // part is 464 masked to 384, the column is 108 >> 4 = 6, and the cell is 390.
      const u32 cell = ((c.ebx * 8 + 64) & 0x7FF80u) + ((c.eax + 8) >> 4);
      // Checks the cell, its right neighbour and the two below them; one blocking tile rules the
      // candidate out.
      for (const u32 k : {0u, 1u, 128u, 129u})
        if (rd8(c, L::terrain_block_table + (rd8(c, layer + cell + k) & 0x7F)) != 0) blocked = true;
    }
    if (!blocked) {
      c.ebp = c.edi;
      c.eax = rd32(c, L::view_rectangle);
      c.ebx = rd32(c, L::view_rectangle + 4);
      GUEST_CALL(c, L::start_move_to_point, return_point(self, 3));
      recomp::pop_all_registers(c);
      return recomp::guest_return(c);
    }
    // The offset wraps within the table: a start at 48 goes on to 56, then 0, then 8.
    put(c, L::spread_direction, (get(c, L::spread_direction) + 8) & SPREAD_MASK);
    recomp::set_cl(c, recomp::cl(c) - 1);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// The walk takes marker_count records, at most the 240 the list holds (a
// count of 0 would mean 256).
template <class L>
void find_marker_near_point(CpuState& c) {
  // Looks for the first marker near the point in AX and BX, skipping the object in EBP and those
  // of another side. Carry set means a hit, with ESI left on its marker and the squared distance
  // in EDX.
  recomp::function_entry(c, L::find_marker_near_point);
  c.esi = L::marker_list;
  const u8 count = get(c, L::marker_count);
  u32 left = count == 0 ? MARKER_ENTRIES : count < MARKER_ENTRIES ? count : MARKER_ENTRIES;
  const u16 x = recomp::ax(c), y = recomp::bx(c);
  for (; left != 0; --left, c.esi += MARKER_SIZE, recomp::service_check(c)) {
    recomp::set_cl(c, static_cast<u8>(left));
    const u32 object = rd32(c, c.esi);
    if (c.ebp == object) continue;
    if (c.ebp != 0xFFFFFFFFu && ((rd8(c, object + ObjectRecord::side_flags) ^ rd8(c, c.ebp + ObjectRecord::side_flags)) &
                                 side_mask) != 0)
      continue;
    // The differences are taken as signed 16-bit values, so a marker on either side of the point
    // measures the same.
    const i32 dx = static_cast<i16>(x - rd16(c, c.esi + 4));
    const i32 dy = static_cast<i16>(y - rd16(c, c.esi + 8));
    c.edx = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
    // The limit itself counts as near: offsets of 8 and 0 give 64 and match, 5 and 6 give 61 and
    // match, 6 and 6 give 72 and don't.
    if (static_cast<i32>(c.edx) <= static_cast<i32>(CROWDED)) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
  }
  recomp::set_cl(c, 0);
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(spread_crowded_objects)
KOLV_FOR_BOTH_RELEASES(move_object_to_free_spot)
KOLV_FOR_BOTH_RELEASES(find_marker_near_point)

}  // namespace kolv
