// The strike on a nearby enemy: every seventh frame of its cycle the striker
// wears down the nearest object of another side and hands it to the order
// step once it is worn out.
#include "core_services/object_record.h"
#include "state_handlers/small_handlers.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

constexpr u32 step_counter = 60, strength = 58, facing = 64, turn_step = 65;
constexpr u8 idle = 1, no_object = 255;

// An enemy in reach: one was chosen and its weight is at most 2.
bool enemy_in_reach(const CpuState& c) {
  return recomp::dh(c) != no_object && static_cast<i8>(recomp::dl(c)) <= 2;
}

// A byte lowered by 5 that does not go below 1.
void wear(CpuState& c, u32 address) {
  u8 v = rd8(c, address) - 5;
  if (v & 0x80) v = 1;
  wr8(c, address, v);
}

}  // namespace

template <class L>
void run_state_strike_nearby_enemy(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_strike_nearby_enemy;
  recomp::function_entry(c, self);
  const u32 striker = c.ebp;
  const u8 wait = rd8(c, striker + step_counter) - 1;
  wr8(c, striker + step_counter, wait);
  if ((wait & 0x80) == 0) return recomp::guest_return(c);
  wr8(c, striker + step_counter, 1);
  const u8 frame = rd8(c, striker + ObjectRecord::frame_counter) + 1;
  wr8(c, striker + ObjectRecord::frame_counter, frame);
  if (frame == 2) wr8(c, striker + step_counter, 3);
  if (frame != 3) return recomp::guest_return(c);

  recomp::set_al(c, 0);
  GUEST_CALL(c, L::choose_nearby_enemy_object, return_point(self, 1));
  c.ebp = striker;
  if (enemy_in_reach(c)) {
    c.eax = recomp::dh(c) * OBJECT_RECORD_SIZE;
    c.edi = L::object_table + c.eax;
    const u32 target = c.edi;
    if (rd8(c, target + ObjectRecord::state) == idle) {
      recomp::set_al(c, (rd8(c, striker + ObjectRecord::direction) & 7) ^ 4);
      if (recomp::al(c) != rd8(c, target + facing)) {
        wr8(c, target + facing, recomp::al(c));
        GUEST_CALL(c, L::random_next, return_point(self, 2));
        wr8(c, target + turn_step, (recomp::al(c) & 2) - 1);
      }
    }
    recomp::set_bl(c, rd8(c, striker + ObjectRecord::flags0) >> 3);
    recomp::set_bh(c, rd8(c, target + strength));
    const u8 left = recomp::bh(c) - recomp::bl(c);
    wr8(c, target + strength, left);
    if (left & 0x80) {
      c.edi = target;
      GUEST_CALL(c, L::step_object_orders, return_point(self, 3));
      c.ebp = striker;
    } else if ((left & 0xF0) != (recomp::bh(c) & 0xF0)) {
      wear(c, target + ObjectRecord::flags0);
      wear(c, target + ObjectRecord::type_index);
    }
  }

  recomp::set_al(c, 0);
  GUEST_CALL(c, L::choose_nearby_enemy_object, return_point(self, 4));
  c.ebp = striker;
  if (enemy_in_reach(c)) {
    wr16(c, striker + ObjectRecord::frame_counter, 0);
    wr8(c, striker + step_counter, 0);
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::reset_object_state, return_point(self, 5));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_state_strike_nearby_enemy)

}  // namespace kolv
