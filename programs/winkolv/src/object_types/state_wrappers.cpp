// States 53, 54, 55 and 58 run the object's update (as state 9, 58 as
// itself) and write their own code back, so the object stays in them from
// frame to frame. State 60 does the same and fires a burst of two shots a
// frame that turns by an eighth each frame, and halts the object once its
// structure's condition is full.
#include "object_types/state_wrappers.h"

#include "core_services/object_record.h"
#include "object_geometry/structure_record.h"
#include "object_types/worker_record.h"

namespace kolv {

using recomp::get;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u8 update_state = 9;
constexpr u8 keep_flag152 = 0xFE;
constexpr u32 attack_target = 118;
constexpr u32 burst_flags = 135;   // bit 1: the burst runs
constexpr u32 burst_counter = 142; // the burst ends once it is negative
constexpr u8 burst_running = 2;
constexpr u32 no_site = 8324;
constexpr u8 halted_clear = 0xEF;  // bit 4 of +49

// The update as state 9 (state 58: as itself, with bit 0 of +152 cleared
// first), then `own` written.
template <class L>
void wrap_update(CpuState& c, recomp::Routine self, u8 own) {
  recomp::function_entry(c, self);
  if (own == 58)
    wr8(c, c.ebp + ObjectRecord::flags152, rd8(c, c.ebp + ObjectRecord::flags152) & keep_flag152);
  else
    wr8(c, c.ebp + ObjectRecord::state, update_state);
  GUEST_CALL(c, L::step_object_update_mode, return_point(self, 1));
  wr8(c, c.ebp + ObjectRecord::state, own);
  recomp::guest_return(c);
}

// Two shots of kind 66 in the turned burst direction. Returns whether the
// routine goes on.
template <class L>
[[nodiscard]] bool fire_burst(CpuState& c, recomp::Routine self) {
  const u32 saved[] = {c.eax, c.ebx, c.ecx, c.edx, c.esi, c.ebp, c.edi};
  for (const u32 v : saved) recomp::push32(c, v);
  const u32 object = c.ebp;
  const QueuedRecordAccess queued = queued_record_access<L>(c, object);
  c.edi = rd32(c, object + ObjectRecord::queued_record);
  if (!queued.own) c.edi = queued.address;
  const u8 d = (queued.read8(c, QueuedRecord::direction) + 1u) & 7u;
  queued.write8(c, QueuedRecord::direction, d);
  GUEST_CALL_OR(c, L::choose_object_offset_target, return_point(self, 2), false);
  GUEST_CALL_OR(c, L::select_type_offset_table, return_point(self, 3), false);
  recomp::set_cx(c, recomp::ax(c) + rd16(c, L::burst_direction_offsets + 4 * d));
  c.edx = static_cast<u16>(recomp::bx(c) + rd16(c, L::burst_direction_offsets + 4 * d + 2));
  c.esi = rd8(c, object + attack_target);
  for (const u32 site : {4u, 5u}) {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::launch_shot_kind_66, return_point(self, site), false);
    recomp::pop_all_registers(c);
  }
  c.edi = recomp::pop32(c);
  c.ebp = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  const u8 counter = rd8(c, c.ebp + burst_counter);
  if ((counter & 0x80) != 0)
    wr8(c, c.ebp + burst_flags, rd8(c, c.ebp + burst_flags) & ~u32{burst_running});
  else
    wr8(c, c.ebp + burst_counter, counter - 1u);
  return true;
}

}  // namespace

template <class L>
void object_state_58_step(CpuState& c) {
  wrap_update<L>(c, L::object_state_58_step, 58);
}

template <class L>
void object_state_55_step(CpuState& c) {
  wrap_update<L>(c, L::object_state_55_step, 55);
}

template <class L>
void object_state_53_step(CpuState& c) {
  wrap_update<L>(c, L::object_state_53_step, 53);
}

template <class L>
void object_state_54_step(CpuState& c) {
  wrap_update<L>(c, L::object_state_54_step, 54);
}

template <class L>
void object_state_60_step(CpuState& c) {
  constexpr recomp::Routine self = L::object_state_60_step;
  recomp::function_entry(c, self);
  wr8(c, c.ebp + ObjectRecord::state, update_state);
  GUEST_CALL(c, L::step_object_update_mode, return_point(self, 1));
  wr8(c, c.ebp + ObjectRecord::state, 60);
  if ((rd8(c, c.ebp + burst_flags) & burst_running) != 0 && !fire_burst<L>(c, self)) return;
  c.edi = rd32(c, c.ebp + ObjectRecord::structure_ptr);
  if (c.edi == no_site) return recomp::guest_return(c);
  if (rd16(c, c.edi + StructureRecord::full_condition) == rd16(c, c.edi + StructureRecord::active)) {
    c.eax = get(c, L::current_group_record);
    GUEST_CALL(c, L::halt_object_in_place, return_point(self, 6));
    wr8(c, c.ebp + ObjectRecord::side_flags, rd8(c, c.ebp + ObjectRecord::side_flags) & halted_clear);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(object_state_58_step)
KOLV_FOR_BOTH_RELEASES(object_state_55_step)
KOLV_FOR_BOTH_RELEASES(object_state_53_step)
KOLV_FOR_BOTH_RELEASES(object_state_54_step)
KOLV_FOR_BOTH_RELEASES(object_state_60_step)

}  // namespace kolv
