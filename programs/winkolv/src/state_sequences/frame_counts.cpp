// Frame counts without the phase test or the step guard: one frame every
// few calls, counted in the step counter, and the state's end after a fixed
// number of frames.
#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;
namespace F = ObjectField;

constexpr u32 map_item_size = 40;
constexpr u32 descriptor_size = 25;
constexpr u16 free_item = 0xFFFF;

// Counts a call off the step counter; on 0 reloads it with `pace` and
// answers true (the frame moves on).
bool frame_due(CpuState& c, u32 o, u8 pace) {
  const u8 left = rd8(c, o + ObjectRecord::step_counter) - 1;
  wr8(c, o + ObjectRecord::step_counter, left);
  if (left != 0) return false;
  wr8(c, o + ObjectRecord::step_counter, pace);
  return true;
}

}  // namespace

template <class L>
void run_state_take_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_take_map_item;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if (!frame_due(c, o, 3)) return recomp::guest_return(c);
  const u8 frame = rd8(c, o + F::frame_counter) + 1;
  wr8(c, o + F::frame_counter, frame);
  if (static_cast<int8_t>(frame) > 3) {
    GUEST_CALL(c, L::reset_object_state, return_point(self, 1));
    return recomp::guest_return(c);
  }
  if (frame != 3) return recomp::guest_return(c);
  c.eax = map_item_size * rd8(c, o + F::slot_index);
  recomp::set_bl(c, map_item_size);
  c.esi = L::map_item_records + c.eax;
  if (rd16(c, c.esi) == free_item) return recomp::guest_return(c);
  c.eax = rd32(c, c.esi + 4);
  wr16(c, c.esi, free_item);
  c.eax = (c.eax - L::map_item_descriptor_table) & 0xFFFF;
  recomp::set_bl(c, descriptor_size);
  // A descriptor beyond the 256th gives a quotient too wide for a byte:
  // the kind keeps its low bits.
  recomp::divide_u8(c, descriptor_size);
  wr8(c, o + F::kind, recomp::al(c));
  recomp::guest_return(c);
}

template <class L>
void run_state_4_frames_then_state_17(CpuState& c) {
  recomp::function_entry(c, L::run_state_4_frames_then_state_17);
  const u32 o = c.ebp;
  if (frame_due(c, o, 4)) {
    const u8 frame = rd8(c, o + F::frame_counter) + 1;
    wr8(c, o + F::frame_counter, frame);
    if (static_cast<int8_t>(frame) > 3) {
      wr8(c, o + F::state, 17);
      wr8(c, o + F::frame_counter, 0);
      wr8(c, o + ObjectRecord::step_counter, 2);
      wr8(c, o + F::slot_index, 5);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void run_state_cycle_frames_then_reset(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_cycle_frames_then_reset;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if (!frame_due(c, o, 2)) return recomp::guest_return(c);
  const u8 frame = (rd8(c, o + F::frame_counter) + 1) & 3;
  wr8(c, o + F::frame_counter, frame);
  if (frame != 0) return recomp::guest_return(c);
  const u8 loops = rd8(c, o + F::slot_index) - 1;
  wr8(c, o + F::slot_index, loops);
  if (loops != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::reset_object_state, return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_state_take_map_item)
KOLV_FOR_BOTH_RELEASES(run_state_4_frames_then_state_17)
KOLV_FOR_BOTH_RELEASES(run_state_cycle_frames_then_reset)

}  // namespace kolv
