// Giving an object back a kind and mode put aside in its record, and two
// small routines that the game reaches through its data.
#include <utility>

#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"
#include "object_types/worker_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

inline constexpr u32 search_range = 4;
inline constexpr u32 tile_cell = 16;  // pointer to the object's layer-2 cell
inline constexpr u32 reach = 113;
inline constexpr u32 pending_kind = 138;
inline constexpr u32 pending_mode = 139;
inline constexpr u32 mode_copy = 157;
inline constexpr u8 kept_terrain = 16;
inline constexpr u8 searching_kind = 4;
inline constexpr u16 restored_drop = 10;
inline constexpr u8 class_changed = 255;
inline constexpr u8 state_58 = 58;

}  // namespace

template <class L>
void restore_object_kind_and_mode(CpuState& c) {
  constexpr recomp::Routine self = L::restore_object_kind_and_mode;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 o = c.ebp;
  if ((rd8(c, rd32(c, o + tile_cell)) & terrain_code_mask) != kept_terrain) {
    GUEST_CALL(c, L::reapply_object_queued_record, return_point(self, 1));
    wr16(c, o + ObjectRecord::y, rd16(c, o + ObjectRecord::y) + restored_drop);
    const u8 kind = rd8(c, o + pending_kind);
    wr8(c, o + ObjectRecord::kind, kind);
    if (kind == searching_kind) wr8(c, o + search_range, rd8(c, o + reach) * 2);
    const u8 mode = rd8(c, o + pending_mode);
    wr8(c, o + ObjectRecord::mode, mode);
    wr8(c, o + mode_copy, mode);
    wr8(c, o + MoveField::step_class, class_changed);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void clear_side_flags_103_152(CpuState& c) {
  recomp::function_entry(c, Dos::clear_side_flags_103_152);
  const u8 side = rd8(c, c.ebp + ObjectRecord::side_flags) & side_mask;
  for (u32 i = 0; i < OBJECT_COUNT; ++i) {
    const u32 r = Dos::object_table + i * OBJECT_RECORD_SIZE;
    if ((rd8(c, r + ObjectRecord::side_flags) & side_mask) == side) {
      wr8(c, r + ObjectRecord::flags103, rd8(c, r + ObjectRecord::flags103) & 0xEF);
      wr8(c, r + ObjectRecord::flags152, rd8(c, r + ObjectRecord::flags152) & 0xF7);
    }
    recomp::service_check(c);
  }
  // The registers the loop used come back as they were.
  recomp::guest_return(c);
}

// Needs a queued record: without one, the words go to our own stand-in
// record, never to guest address 13 or 15.
void set_queued_reference_58(CpuState& c) {
  recomp::function_entry(c, Dos::set_queued_reference_58);
  const u32 o = c.ebp;
  c.ebx = state_58;
  wr8(c, o + ObjectRecord::flags98, rd8(c, o + ObjectRecord::flags98) | took_kind_state);
  c.edi = rd32(c, o + ObjectRecord::queued_record);
  const QueuedRecordAccess queued = queued_record_access<Dos>(c, o);
  for (const auto& [to, from] : {std::pair<u32, u32>{14, 2}, std::pair<u32, u32>{16, 4}}) {
    recomp::set_ax(c, rd16(c, o + MoveField::saved_point + from));
    queued.write8(c, to, recomp::al(c));
    queued.write8(c, to + 1, recomp::ah(c));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(restore_object_kind_and_mode)

}  // namespace kolv
