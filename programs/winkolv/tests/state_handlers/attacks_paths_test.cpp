// The attack cycle's step delay read by its sign bit, and the phases above 2
// that end a cycle.
#include <gtest/gtest.h>

#include "handler_world.h"

namespace kolv::testing {
namespace {

// Byte offsets into the object record, added to the object's address by the fixture and the cases.
constexpr u32 retarget_limit = 4, frame = 50, step_counter = 60, action_sequence = 90, reload_bonus = 117,
              reload_counter = 120;

template <class L>
class HandlersPathsAttackCycle : public HandlerWorld<L> {
 public:
  // The enemy stub answers with 0xFF in DH, meaning nobody near, so a finished cycle resets the
  // object instead of giving it an order. The Windows scaling stub leaves the reload alone, which
  // lets both releases expect the same value.
  HandlersPathsAttackCycle() {
    this->stub(L::fire_attack_shot, {.body = [](CpuState& c) { c.cf = false; }, .kept = kept_registers::ebp});
    if constexpr (!L::is_dos) this->stub(L::scale_object_value_by_setting);
    this->stub(L::choose_nearby_enemy_object, {.body = [](CpuState& c) { c.edx = 0xFF00; },
                                               .kept = kept_registers::all & ~kept_registers::edx});
    this->stub(L::compare_object_sides);
    this->stub(L::run_object_order);
    this->stub(L::reset_object_state);
    this->set_byte(this->object + retarget_limit, 127);
    this->set_byte(this->object + reload_bonus, 30);
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsAttackCycle, Releases);

TYPED_TEST(HandlersPathsAttackCycle, TheDelayRunsOutWheneverItsBit7IsSet) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 delay, phase, reload;
    u8 delay_after, phase_after;
    bool fires, ends;
  };
  // The delay is lowered first and the sign bit of the result is tested: 129 becomes 128, which is
  // negative as a byte, so the phase step runs and its shot sets the delay to 0. From 128 the
  // result is 127, which is positive, so nothing else happens.
  const Case cases[] = {
      {"129 becomes 128: the phase step runs", 129, 0, 0, 0, 1, true, false},
      {"128 becomes 127: only counted", 128, 0, 0, 127, 0, false, false},
      {"255 becomes 254: the phase step runs", 255, 0, 7, 254, 0, false, false},
      {"1 becomes 0: only counted", 1, 1, 0, 0, 1, false, false},
      {"phase 3 ends the cycle", 0, 3, 0, 255, 0, false, true},
      {"phase 126 ends the cycle", 0, 126, 9, 255, 0, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture w;
    w.set_byte(w.object + step_counter, k.delay);
    w.set_byte(w.object + frame, k.phase);
    w.set_byte(w.object + reload_counter, k.reload);
    w.set_byte(w.object + action_sequence, 0);
    w.run_on_object(L::step_attack_cycle);
    EXPECT_EQ(w.byte(w.object + step_counter), k.delay_after);
    EXPECT_EQ(w.byte(w.object + frame), k.phase_after);
    EXPECT_EQ(w.count(L::fire_attack_shot), k.fires ? 1u : 0u);
    if (k.fires) {
      // A shot sets the reload to 100 less the bonus: 100 - 30 = 70.
      EXPECT_EQ(w.byte(w.object + reload_counter), 70);
    } else {
      EXPECT_EQ(w.byte(w.object + reload_counter), k.reload);
    }
    EXPECT_EQ(w.count(L::choose_nearby_enemy_object), k.ends ? 1u : 0u);
    EXPECT_EQ(w.count(L::reset_object_state), k.ends ? 1u : 0u);
    EXPECT_EQ(w.count(L::run_object_order), 0u);
  }
}

}  // namespace
}  // namespace kolv::testing
