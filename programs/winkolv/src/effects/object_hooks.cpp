// Small routines on an object's record; all of them keep every register and
// answer in the flags.
#include "effects/object_hooks.h"

#include "effects/object_fields.h"

namespace kolv {
namespace {

template <class L>
void test_direction_bit2(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  recomp::set_logic_flags(c, recomp::rd8(c, c.ebp + ObjectRecord::direction) & 4u, 1);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void direction_bit2_hook_1(CpuState& c) {
  test_direction_bit2<L>(c, L::direction_bit2_hook_1);
}

template <class L>
void direction_bit2_hook_2(CpuState& c) {
  test_direction_bit2<L>(c, L::direction_bit2_hook_2);
}

template <class L>
void count_down_step_countdown(CpuState& c) {
  recomp::function_entry(c, L::count_down_step_countdown);
  const u32 at = c.ebp + EffectObject::step_countdown;
  const u8 counter = recomp::rd8(c, at);
  recomp::set_compare_flags(c, counter, 0, 1);
  if (counter != 0) {
    // A decrement: the carry stays as the compare left it.
    const u8 cf = c.cf;
    recomp::set_compare_flags(c, counter, 1, 1);
    c.cf = cf;
    recomp::wr8(c, at, counter - 1u);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(direction_bit2_hook_1)
KOLV_FOR_BOTH_RELEASES(direction_bit2_hook_2)
KOLV_FOR_BOTH_RELEASES(count_down_step_countdown)

}  // namespace kolv
