// Object states 50 to 52, over both releases.
#include <gtest/gtest.h>

#include "core_services/object_record.h"
#include "object_types_fixture.h"

namespace kolv {
namespace {

// Runs the step routines of object states 50, 51 and 52 with the behaviour routine stubbed, so
// that a test decides which state the behaviour leaves behind. step writes the object's state
// byte, fills the registers with junk, passes the object in ebp and runs one routine. The stub
// notes the state it finds in state_during, then writes state_after. The tests set state_after
// first and look at the state byte, the frame counter and the registers afterwards.
template <class L>
class BehaviourSteps : public ObjectTypesHarness<L> {
 protected:
  static constexpr u32 queued = 0x2E00000;
  const u32 object = this->record(12);
  // The routines set state 4 before the behaviour runs, so leaving 4 counts as no change and the
  // step restores its own number; another value, such as 7, stays.
  u8 state_after = 4;
  u8 state_during = 0;

  void SetUp() override {
    this->stub(L::run_object_behaviour, {.body = [this](CpuState&) {
                                           state_during = this->byte(object + ObjectRecord::state);
                                           this->set_byte(object + ObjectRecord::state, state_after);
                                         },
                                         .kept = kept::ebp});
    this->set_dword(object + ObjectRecord::queued_record, queued);
  }
  void step(recomp::Routine r, u8 own) {
    this->set_byte(object + ObjectRecord::state, own);
    this->t.poison_registers();
    this->t.c.ebp = object;
    this->run(r);
  }
};
TYPED_TEST_SUITE(BehaviourSteps, Releases);

TYPED_TEST(BehaviourSteps, BackToTheirStateUnlessMovedOn) {
  using L = TypeParam;
  const std::pair<recomp::Routine, u8> steps[] = {
      {L::object_state_50_step, 50}, {L::object_state_51_step, 51}, {L::object_state_52_step, 52}};
  for (const auto& [routine, own] : steps) {
    this->state_after = 4;
    this->step(routine, own);
    EXPECT_EQ(this->state_during, 4);
    EXPECT_EQ(this->byte(this->object + ObjectRecord::state), own);
    this->state_after = 7;
    // 0x5A is a marker: once the behaviour has moved the object on, the routine must not write the
    // counter.
    this->set_byte(this->object + ObjectRecord::frame_counter, 0x5A);
    this->step(routine, own);
    EXPECT_EQ(this->byte(this->object + ObjectRecord::state), 7);
    EXPECT_EQ(this->byte(this->object + ObjectRecord::frame_counter), 0x5A) << int(own);
  }
  // State 50 leaves the frame counter alone.
  this->state_after = 4;
  this->step(L::object_state_50_step, 50);
  EXPECT_EQ(this->byte(this->object + ObjectRecord::frame_counter), 0x5A);
}

TYPED_TEST(BehaviourSteps, FrameCounterFromTheQueuedRecord) {
  using L = TypeParam;
  struct Case {
    u8 queued_value, own_value;
    u8 counter;
  };
  // 100 - 30 = 70; the difference taken in 8 bits: 100 - 200 = 156.
  const Case cases[] = {{30, 70, 1}, {30, 71, 0}, {200, 156, 1}, {100, 0, 1}};
  for (const auto routine : {L::object_state_51_step, L::object_state_52_step}) {
    // The counter becomes 1 when the object's byte at 120 equals the difference, else 0; 71
    // against 70 gives 0.
    for (const Case& k : cases) {
      this->set_byte(BehaviourSteps<L>::queued + 32, k.queued_value);
      this->set_byte(this->object + 120, k.own_value);
      this->step(routine, routine.address == L::object_state_51_step.address ? 51 : 52);
      EXPECT_EQ(this->byte(this->object + ObjectRecord::frame_counter), k.counter);
      EXPECT_EQ(this->t.c.eax, BehaviourSteps<L>::queued);
      EXPECT_EQ(recomp::dl(this->t.c), static_cast<u8>(100 - k.queued_value));
    }
  }
}

TYPED_TEST(BehaviourSteps, MissingQueuedRecord) {
  using L = TypeParam;
  // The DOS release reads through the all-ones pointer, gets 40 and a difference of 60. The
  // Windows release falls back to the default record, gets 10 and a difference of 90.
  this->set_dword(this->object + ObjectRecord::queued_record, 0xFFFFFFFFu);
  this->set_byte(31, 40);  // -1 + 32 wraps to 31
  if constexpr (!L::is_dos) this->set_byte(L::default_queued_record + 32, 10);
  this->set_byte(this->object + 120, 90);
  this->step(L::object_state_51_step, 51);
  EXPECT_EQ(this->byte(this->object + ObjectRecord::frame_counter), L::is_dos ? 0 : 1);
  // 60 is below the Windows difference of 90 and still gives 0, so the comparison is for equality,
  // not a limit.
  this->set_byte(this->object + 120, 60);
  this->step(L::object_state_52_step, 52);
  EXPECT_EQ(this->byte(this->object + ObjectRecord::frame_counter), L::is_dos ? 1 : 0);
  EXPECT_EQ(this->t.c.eax, L::is_dos ? 0xFFFFFFFFu : u32{L::default_queued_record});
}

}  // namespace
}  // namespace kolv
