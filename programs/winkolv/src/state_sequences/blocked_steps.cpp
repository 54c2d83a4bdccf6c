// A blocked step: an order at the blocking cell when the cell's terrain
// calls for one, or else waiting with the blocked axis dropped, turned
// towards what is left of the step, until the wait runs out.
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;
namespace F = ObjectField;

// One byte per cell, so the second layer covers 16384 bytes; the neighbour search uses this as its
// upper bound.
constexpr u32 layer_cells = 128 * 128;
constexpr u32 flags111 = 111;
constexpr u32 wait_step = 96;
constexpr u32 wait_counter = 101;
// 255 means no direction is held yet; the wait fills it once, when it starts.
constexpr u32 held_direction = 158;
constexpr u8 order_at_cell = 12;
constexpr u8 terrain_66 = 66;

// After unwound the caller must return at once, because the guest call did not come back to its
// return point and the pushed registers are still on the stack.
enum class Shot { own, borrowed, none, unwound };

// Mode 0, 15 or 16 needs a shot; one is taken from the first member of the
// group that has any.
template <class L>
Shot shot_at_hand(CpuState& c, recomp::Routine self) {
  if (rd8(c, c.ebp + F::shots_left) != 0) return Shot::own;
  // An object without a group has nobody to borrow from.
  if (rd8(c, c.ebp + F::group_index) == 255) return Shot::none;
  recomp::push_all_registers(c);
  recomp::push32(c, c.ebp);
  // The call answers with carry clear and the member in ESI, so both are used before the registers
  // are popped.
  if (!recomp::call_guest(c, L::find_group_member_with_shots.address, return_point(self, 1))) return Shot::unwound;
  c.ebp = recomp::pop32(c);
  const bool found = !c.cf;
  if (found) {
    // The shot moves from one record to the other, so the group's total stays the same.
    wr8(c, c.esi + F::shots_left, rd8(c, c.esi + F::shots_left) - 1);
    wr8(c, c.ebp + F::shots_left, rd8(c, c.ebp + F::shots_left) + 1);
  }
  recomp::pop_all_registers(c);
  return found ? Shot::borrowed : Shot::none;
}

void answer(CpuState& c, bool carry) {
  c.cf = carry;
  recomp::guest_return(c);
}

template <class L>
u32 layer_2() {
  return L::tile_map + 0x4000;
}

}  // namespace

// Carry set means an order was submitted; each refusal answers with carry clear. The borrowed flag
// is cleared on entry, so afterwards it tells of this call alone.
template <class L>
void order_object_at_blocking_cell(CpuState& c) {
  constexpr recomp::Routine self = L::order_object_at_blocking_cell;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  put(c, L::borrowed_shot_flag, 0);
  const bool forced = get(c, L::forced_response_flag) != 0;
  const u8 link = rd8(c, o + F::group_link);
  if (!forced && !(link & 0x80)) return answer(c, false);
  const u8 mode = rd8(c, o + F::mode);
  if (mode == 0 || mode == 15 || mode == 16) {
    // Without the forced flag bit 7 of the link is already known to be set, so this test only
    // stops forced calls whose link is 1 to 127.
    if (static_cast<int8_t>(link) > 0) return answer(c, false);
    const Shot shot = shot_at_hand<L>(c, self);
    if (shot == Shot::unwound) return;
    if (shot == Shot::none) return answer(c, false);
    if (shot == Shot::borrowed) put(c, L::borrowed_shot_flag, 1);
  }
  const u8 kind = rd8(c, o + F::kind);
  // Kind 32 passes only while its announced mode is 3.
  if (kind == 34 || (kind == 32 && rd8(c, o + F::announced_mode) != 3) || kind == 38 || kind == 36)
    return answer(c, false);
  // The cell that blocks the x axis comes first; 0 means that axis is not blocked. The value is an
  // address in the second layer, not an index.
  c.eax = get(c, L::step_block_cell_x);
  if (c.eax == 0) c.eax = get(c, L::step_block_cell_y);
  if (c.eax == 0) return answer(c, false);
  c.ebx = rd8(c, c.eax) & 0x7F;
  if (rd8(c, L::terrain_response_table + c.ebx) == 0) return answer(c, false);
  // An object that had to borrow its shot does not answer terrain 17.
  if (get(c, L::borrowed_shot_flag) != 0 && c.ebx == 17) return answer(c, false);
  // The cell's point, as the cell-to-point routine gives it, 8 to the left.
  const u32 cell = c.eax - layer_2<L>();
  // For cell 389, column 5 of row 3, x is 5 * 16 + 8 - 8 = 80 and y is 48 | 6 = 54.
  c.eax = ((cell & 127) << 4) + 8;
  c.ebx = ((cell >> 3) & ~15u) | 6;
  recomp::set_ax(c, recomp::ax(c) - 8);
  // Any of these conditions skips the distance test below.
  const bool at_once = (rd8(c, o + flags111) & 1) || (rd8(c, o + F::side_flags) & 0x20) ||
                       (get(c, L::route_search_step) != 0xFFFFFFFFu && get(c, L::route_search_object) == o) ||
                       mode == 3 || forced || kind == 6 || kind == 30 || kind == 25 || kind == 24 || kind == 32 ||
                       mode == 15 || mode == 16 || mode == 0;
  // The goal point comes back in CX and DX and must lie within 64 of the cell's point: offsets 64
  // and 0 give 4096 and pass, 64 and 1 give 4097 and are refused.
  if (!at_once) {
    recomp::push32(c, c.eax);
    recomp::push32(c, c.ebx);
    GUEST_CALL(c, L::get_object_goal_point, return_point(self, 2));
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    const i32 dx = static_cast<int16_t>(recomp::ax(c) - recomp::cx(c));
    const i32 dy = static_cast<int16_t>(recomp::bx(c) - recomp::dx(c));
    c.edx = static_cast<u32>(dx * dx + dy * dy);
    if (static_cast<i32>(c.edx) > 4096) return answer(c, false);
  }
  put(c, L::order_object, o);
  // The random number comes back in AX, so x waits on the stack. Each coordinate shifts by -8 to
  // 7: an x of 80 ends between 72 and 87.
  recomp::push32(c, recomp::ax(c));
  GUEST_CALL(c, L::random_next, return_point(self, 3));
  recomp::set_bx(c, recomp::bx(c) + ((recomp::ax(c) & 15) - 8));
  GUEST_CALL(c, L::random_next, return_point(self, 4));
  const u16 x = static_cast<u16>(recomp::pop32(c) + ((recomp::ax(c) & 15) - 8));
  put(c, L::order_args_x, x);
  put(c, L::order_args_y, recomp::bx(c));
  put(c, L::order_code, order_at_cell);
  // Both flags are raised for this one submission and cleared after it, so later orders do not
  // inherit them.
  put(c, L::order_by_code_flag, 1);
  put(c, L::order_group_path_flag, 1);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::submit_order, return_point(self, 5));
  recomp::pop_all_registers(c);
  put(c, L::order_group_path_flag, 0);
  put(c, L::order_by_code_flag, 0);
  answer(c, true);
}

// EAX is a second-layer address. Carry tells whether the code was found, EBX is kept, and AL is
// left with the last code read.
template <class L>
void find_terrain_66_near_cell(CpuState& c) {
  recomp::function_entry(c, L::find_terrain_66_near_cell);
  recomp::push32(c, c.ebx);
  const u32 base = layer_2<L>();
  const u32 p = c.eax;
  auto holds_66 = [&](u32 cell) {
    recomp::set_al(c, rd8(c, cell) & 0x7F);
    return recomp::al(c) == terrain_66;
  };
  bool found = holds_66(p);
  // Left, up-right, up, up-left: each only while the cell lies far enough in.
  for (u32 back : {1u, 127u, 128u, 129u}) {
    // The distances grow, so the first one that would pass the layer's start ends the loop: at
    // offset 100 only the cell one back is read.
    if (found || p < base + back) break;
    found = holds_66(p - back);
  }
  // The layer's last cell has no following cell to read.
  if (!found && p < base + layer_cells - 1) found = holds_66(p + 1);
  c.ebx = recomp::pop32(c);
  c.cf = found;
  recomp::guest_return(c);
}

template <class L>
void turn_towards_step_point(CpuState& c) {
  recomp::function_entry(c, L::turn_towards_step_point);
  recomp::push_all_registers(c);
  const auto x = static_cast<int16_t>(get(c, L::step_point_x));
  const auto y = static_cast<int16_t>(get(c, L::step_point_y));
  const auto ox = static_cast<int16_t>(rd16(c, c.ebp + F::x));
  const auto oy = static_cast<int16_t>(rd16(c, c.ebp + F::y));
  static constexpr int directions[3][3] = {
      // y smaller, equal, greater
      {7, 6, 5},   // x smaller
      {0, -1, 4},  // x equal
      {1, 2, 3},   // x greater
  };
  // Each comparison gives 0, 1 or 2. A point at 100, 40 seen from 90, 60 picks row 2, column 0,
  // which is direction 1. A point equal to the object's position gives -1 and leaves the direction
  // alone.
  const int d = directions[(x > ox) - (x < ox) + 1][(y > oy) - (y < oy) + 1];
  if (d >= 0) wr8(c, c.ebp + F::direction, d);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Carry set ends the wait: terrain 66 is near a blocking cell, the counter has run out, or an
// object of another side is near the step point. Carry clear means the object goes on waiting.
template <class L>
void wait_at_blocked_step(CpuState& c) {
  constexpr recomp::Routine self = L::wait_at_blocked_step;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  // The number counts on even when a cell is 0, so the y cell's call keeps return point 2.
  u32 site = 1;
  for (u32 cell : {get(c, L::step_block_cell_x), get(c, L::step_block_cell_y)}) {
    if (cell != 0) {
      c.eax = cell;
      GUEST_CALL(c, L::find_terrain_66_near_cell, return_point(self, site));
      if (c.cf) return answer(c, true);
    }
    ++site;
  }
  // A counter of 0 means no wait is running, so this call only loads it. With 8 loaded and a wait
  // step of 3, later calls leave 5, 2 and then 255, whose high bit ends the wait.
  const u8 counter = rd8(c, o + wait_counter);
  if (counter != 0) {
    recomp::set_al(c, rd8(c, o + wait_step));
    const u8 left = counter - recomp::al(c);
    wr8(c, o + wait_counter, left);
    if (left == 0 || (left & 0x80)) return answer(c, true);
  } else {
    if (rd8(c, o + held_direction) == 255) wr8(c, o + held_direction, rd8(c, o + F::direction));
    wr8(c, o + wait_counter, rd8(c, o + F::kind) == 34 ? 16 : 8);
  }
  // A blocked axis takes the object's own coordinate, so only the free axis can turn it. With both
  // blocked the point equals the object's position and the direction stays.
  if (get(c, L::step_block_cell_x) != 0) put(c, L::step_point_x, rd16(c, o + F::x));
  if (get(c, L::step_block_cell_y) != 0) put(c, L::step_point_y, rd16(c, o + F::y));
  GUEST_CALL(c, L::find_other_side_object_near_step_point, return_point(self, 3));
  if (c.cf) {
    // The whole step is dropped here, on the free axis too.
    put(c, L::step_point_x, rd16(c, o + F::x));
    put(c, L::step_point_y, rd16(c, o + F::y));
    return answer(c, true);
  }
  GUEST_CALL(c, L::turn_towards_step_point, return_point(self, 4));
  put(c, L::object_turned_flag, 1);
  answer(c, false);
}

KOLV_FOR_BOTH_RELEASES(order_object_at_blocking_cell)
KOLV_FOR_BOTH_RELEASES(find_terrain_66_near_cell)
KOLV_FOR_BOTH_RELEASES(turn_towards_step_point)
KOLV_FOR_BOTH_RELEASES(wait_at_blocked_step)

}  // namespace kolv
