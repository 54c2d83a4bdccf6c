// Removing an object with its remains: a combat visual where the situation
// allows one, a map item at the object's point that takes over the bytes of
// the object's queued record, a last step by the item's code, and the kind
// 255 of a removed object.
#include "state_handlers/removal.h"

#include "cpu/instructions.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr u32 kind = 48, mode = 121, queued_record = 8;
constexpr u8 removed = 255;


// The kinds whose combat visual comes with the skip of the last step.
constexpr bool visual_skips_final_step(u8 k) { return k == 5 || k == 21 || k == 22 || k == 23; }

// The code of the map item on the combat-visual path.
constexpr u8 visual_code(u8 k) {
  switch (k) {
    case 6: return 8;
    case 30: return 29;
    case 25: return 26;
    case 24: return 24;
    case 34: return 33;
    case 38: return 37;
    case 32: return 31;
    case 36: return 35;
    default: return k;
  }
}

// The code of the map item on the plain path.
constexpr u8 plain_code(u8 k) {
  switch (k) {
    case 5: return 65;
    case 21: return 63;
    case 22: return 64;
    case 23: return 66;
    case 24: return 27;
    default: return k;
  }
}

enum class FinalStep { none, short_step, full };
constexpr FinalStep final_step(u8 code) {
  switch (code) {
    case 6: case 25: case 30: case 34: case 38: case 32: case 36: case 27: return FinalStep::full;
    case 65: case 63: case 64: case 66: return FinalStep::short_step;
    default: return FinalStep::none;
  }
}

// The kinds that reach the gate and the combat visual; 32 keeps its point.
constexpr bool has_visual_path(u8 k) {
  switch (k) {
    case 6: case 25: case 30: case 24: case 32: case 34: case 36: case 38: case 5: case 21: case 22: case 23:
      return true;
    default:
      return false;
  }
}

template <class L>
void end_removed(CpuState& c, u32 object) {
  wr8(c, object + kind, removed);
  recomp::guest_return(c);
}

// The queued record's bytes go into the map item at ESI; the record is freed.
template <class L>
void take_over_queued_record(CpuState& c, u32 object, u8 code) {
  const u32 item = c.esi;
  push32(c, c.edi);
  c.ebp = object;
  const u32 record = rd32(c, object + queued_record);
  c.edi = record;
  put(c, L::last_taken_queued_record, record);
  wr32(c, object + queued_record, 0xFFFFFFFFu);
  wr8(c, item + 14, rd8(c, record + 5));
  wr8(c, item + 17, code == 31 ? 0 : rd8(c, record + 6));
  static constexpr std::pair<u32, u32> copies[] = {{16, 7}, {24, 32}, {25, 33}, {30, 38},
                                                  {29, 37}, {27, 35}, {28, 36}};
  for (auto [to, from] : copies) wr8(c, item + to, rd8(c, record + from));
  put(c, L::last_remains_map_item, item);

  c.edx = 0;
  c.ebx = (c.ebx & 0xFFFF0000u) | 25;
  c.eax = (c.eax & 0xFFFF0000u) | rd16(c, record + 10);
  recomp::divide_u16(c, 25);
  wr8(c, item + 39, c.eax);
  push32(c, c.ebx);
  c.eax = (c.eax & 0xFFFF0000u) | rd16(c, record + 8);
  c.edx = 0;
  c.ebx = 25;
  recomp::divide_u16(c, 25);
  if ((c.eax & 0xFF) == 0) c.eax |= 1;
  wr8(c, item + 15, c.eax);
  wr16(c, record, 0xFFFF);
  c.ebx = pop32(c);
  c.edi = pop32(c);
}

}  // namespace

template <class L>
void apply_object_queued_record(CpuState& c) {
  constexpr recomp::Routine self = L::apply_object_queued_record;
  recomp::function_entry(c, self);
  const u32 object = c.edi;
  c.esi = L::scratch_buffer;
  put(c, L::removal_skip_final_step, 0);
  const u8 k = rd8(c, object + kind);
  if (k == removed) return recomp::guest_return(c);
  c.ecx = k;
  if (k == 4) return end_removed<L>(c, object);

  u16 x = rd16(c, object + 44), y = rd16(c, object + 46);
  if (k != 32) {
    x = static_cast<u16>(x + rd16(c, L::kind_point_offsets + 4 * k));
    y = static_cast<u16>(y + rd16(c, L::kind_point_offsets + 4 * k + 2));
  }
  bool visual = false;
  if (has_visual_path(k)) {
    if (k != 32) x = static_cast<u16>(x - 4);
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    const u8 m = rd8(c, object + mode);
    const bool marking = get(c, L::impact_marking_active) != 0 && (m == 2 || m == 1);
    if (!marking && get(c, L::state_order_step_flag) != 0) return recomp::guest_return(c);
    // The whole-table pass of the side removal: no visuals.
    if (get(c, L::side_orders_busy_flag) == 0) {
      u32 record = rd32(c, object + queued_record);
      if constexpr (!L::is_dos) {
        if (no_queued_record(record)) record = L::empty_queued_record;
      }
      visual = (rd16(c, record + 8) & 0x8000) == 0;
    }
  }
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);

  u8 code = plain_code(k);
  if (visual) {
    code = visual_code(k);
    c.ecx = (c.ecx & 0xFFFFFF00u) | code;
    if (visual_skips_final_step(k)) {
      GUEST_CALL(c, L::combat_visual_and_skip_final_step, return_point(self, 1));
    } else {
      push32(c, c.ebp);
      push32(c, c.ecx);
      push32(c, c.eax);
      const u32 scratch = L::scratch_dwords;
      for (u32 i = 0; i < 4; ++i) push32(c, rd32(c, scratch + 4 * i));
      c.ebp = object;
      if (get(c, L::combat_visuals_suppressed) == 0)
        GUEST_CALL(c, L::combat_visual_for_object, return_point(self, 2));
      for (u32 i = 4; i-- > 0;) wr32(c, scratch + 4 * i, pop32(c));
      c.eax = pop32(c);
      c.ecx = pop32(c);
      c.ebp = pop32(c);
    }
  } else {
    c.ecx = (c.ecx & 0xFFFFFF00u) | code;
    if (k == 34) GUEST_CALL(c, L::combat_visual_at_point, return_point(self, 3));
  }

  push32(c, c.ecx);
  GUEST_CALL(c, L::create_map_item_at_point, return_point(self, 4));
  c.ecx = pop32(c);
  if (c.cf) return end_removed<L>(c, object);

  // Without a queued record there is nothing to take over; the item keeps
  // what its slot held.
  const u32 item = c.esi;
  if (!no_queued_record(rd32(c, object + queued_record))) take_over_queued_record<L>(c, object, code);
  c.edi = object;
  c.ebp = object;
  wr8(c, item + 18, 0);
  wr8(c, item + 33, 0);
  wr8(c, item + 34, 0);
  wr8(c, item + 19, 15);
  wr8(c, item + 13, (rd8(c, item + 13) | 0x40) & 0xFE);
  if (get(c, L::removal_skip_final_step) == 0) {
    const FinalStep step = final_step(code);
    if (step != FinalStep::none) {
      wr8(c, item + 19, 0);
      wr16(c, item + 35, 288);
      push32(c, c.eax);
      GUEST_CALL(c, L::random_next, return_point(self, 5));
      wr8(c, item + 37, c.eax & 3);
      c.eax = pop32(c);
      if (step == FinalStep::full) {
        push32(c, c.esi);
        GUEST_CALL(c, L::apply_map_item_to_tiles, return_point(self, 6));
        c.esi = pop32(c);
      } else {
        recomp::service_check(c);
      }
    }
  }
  end_removed<L>(c, object);
}

KOLV_FOR_BOTH_RELEASES(apply_object_queued_record)

}  // namespace kolv
