// The state wrappers 53, 54, 55 and 58 and the burst state 60, over both
// releases.
#include <gtest/gtest.h>

#include "core_services/object_record.h"
#include "object_types/worker_record.h"
#include "object_types_fixture.h"

namespace kolv {
namespace {

// Runs one object state step at a time against stubbed callees and checks the bytes it leaves and
// the registers it hands on. The update stub links fixture and tests: it notes the state code it
// finds, overwrites it and names the current group, so a test can tell what a step did before the
// update from what it did after. Burst tests read back byte 135, whose bit 2 marks a running
// burst, and the counter in byte 142. Each test sets the object's bytes first and then calls
// step().
template <class L>
class StateWrappers : public ObjectTypesHarness<L> {
 protected:
  static constexpr u32 queued = 0x2D00000;
  const u32 object = this->record(9);
  // The state code the object carried when the update stub was entered.
  u8 state_in_update = 0;
  // What the stub leaves as the state code, standing in for an update that changes state.
  u8 state_after_update = 0;

  void SetUp() override {
    clear_own_queued_record();
    this->stub(L::step_object_update_mode, {.body = [this](CpuState&) {
                                              state_in_update = this->byte(object + ObjectRecord::state);
                                              this->set_byte(object + ObjectRecord::state, state_after_update);
                                              this->put(L::current_group_record, this->group(4));
                                            }});
    this->stub(L::choose_object_offset_target, {.body = {}, .kept = kept::ebp | kept::edi | kept::esi});
    this->stub(L::select_type_offset_table, {.body =
                                                 [](CpuState& c) {
                                                   // The set upper halves show whether the step carries
                                                   // more than the low words into its sums.
                                                   c.eax = 0xFFFF0000 | 700;
                                                   c.ebx = 0xFFFF0000 | 800;
                                                 },
                                             .kept = kept::ebp | kept::edi});
    this->stub(L::launch_shot_kind_66, {.body = {}, .kept = kept::none});
    this->stub(L::halt_object_in_place, {.body = {}, .kept = kept::ebp});
    this->set_dword(object + ObjectRecord::queued_record, queued);
    this->set_dword(object + ObjectRecord::structure_ptr, 8324);
    for (u32 d = 0; d < 8; ++d) {
      // One entry is two words, x then y, each different per direction, so a shot's position
      // reveals the entry used: direction 7 gives (40, 107), direction 0 gives (-30, 100).
      this->set_word(L::burst_direction_offsets + 4 * d, static_cast<u16>(10 * d - 30));
      this->set_word(L::burst_direction_offsets + 4 * d + 2, static_cast<u16>(100 + d));
    }
  }
  // Drops earlier calls, so calls_of() covers this step alone. EBP is set after the poisoning,
  // which would otherwise overwrite the step's only input.
  void step(recomp::Routine r) {
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = object;
    this->run(r);
  }
};
TYPED_TEST_SUITE(StateWrappers, Releases);

TYPED_TEST(StateWrappers, WrappersKeepTheirStateCode) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u8 own;
    u8 during;
  };
  // All but 58 show the update state 9 and then put their own code back over the 17. State 58 runs
  // under its own code and also loses bit 0 of flags152, 0xFF becoming 0xFE.
  const Case cases[] = {{L::object_state_53_step, 53, 9},
                        {L::object_state_54_step, 54, 9},
                        {L::object_state_55_step, 55, 9},
                        {L::object_state_58_step, 58, 58},
                        {L::object_state_60_step, 60, 9}};
  for (const Case& k : cases) {
    this->set_byte(this->object + ObjectRecord::state, k.own);
    this->set_byte(this->object + ObjectRecord::flags152, 0xFF);
    this->state_after_update = 17;  // the update moves the object on
    this->step(k.routine);
    EXPECT_EQ(this->state_in_update, k.during) << int(k.own);
    EXPECT_EQ(this->byte(this->object + ObjectRecord::state), k.own);
    EXPECT_EQ(this->byte(this->object + ObjectRecord::flags152), k.own == 58 ? 0xFE : 0xFF) << int(k.own);
    EXPECT_EQ(this->calls_of(L::step_object_update_mode).size(), 1u);
  }
}

TYPED_TEST(StateWrappers, BurstTurnsAndFiresTwoShotsAFrame) {
  using L = TypeParam;
  this->set_byte(this->object + ObjectRecord::state, 60);
  // Bit 2 is the running burst; 0x40 is an unrelated bit that must survive when the burst ends.
  this->set_byte(this->object + 135, 0x42);
  this->set_byte(this->object + 142, 0);
  // Bit 7 is set, so the expected ESI of 0x9C also shows that the byte is widened without its
  // sign.
  this->set_byte(this->object + 118, 0x9C);
  this->set_byte(StateWrappers<L>::queued + QueuedRecord::direction, 6);
  this->step(L::object_state_60_step);
  EXPECT_EQ(this->byte(StateWrappers<L>::queued + QueuedRecord::direction), 7);
  auto shots = this->calls_of(L::launch_shot_kind_66);
  ASSERT_EQ(shots.size(), 2u);
  // The direction advances before firing, so entry 7 applies: x is 700 + 40 and y is 800 + 107 =
  // 907. The launch stub keeps no registers, yet the second shot must receive the same values.
  for (const auto& s : shots) {
    EXPECT_EQ(s.eax & 0xFFFF, 700u);
    EXPECT_EQ(s.ebx & 0xFFFF, 800u);
    EXPECT_EQ(s.ecx & 0xFFFF, 740u);  // 700 + 40
    EXPECT_EQ(s.edx, 907u) << "upper half of EDX 0";
    EXPECT_EQ(s.esi, 0x9Cu);
    EXPECT_EQ(s.ebp, this->object);
  }
  EXPECT_EQ(this->calls_of(L::choose_object_offset_target)[0].edi, StateWrappers<L>::queued);
  // The counter went from 0 to 255 with the burst still on; the next frame finds 255, fires once
  // more and clears bit 2.
  EXPECT_EQ(this->byte(this->object + 142), 255);
  EXPECT_EQ(this->byte(this->object + 135), 0x42) << "still running";
  // The second frame: direction wraps 7 -> 0, shots again, then the burst ends.
  this->step(L::object_state_60_step);
  EXPECT_EQ(this->byte(StateWrappers<L>::queued + QueuedRecord::direction), 0);
  shots = this->calls_of(L::launch_shot_kind_66);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].ecx & 0xFFFF, 670u);  // 700 - 30
  EXPECT_EQ(this->byte(this->object + 135), 0x40);
  this->step(L::object_state_60_step);
  EXPECT_TRUE(this->calls_of(L::launch_shot_kind_66).empty());
}

TYPED_TEST(StateWrappers, BurstOfNFramesPlusTwo) {
  using L = TypeParam;
  // With n = 1 the counter goes 1, 0, 255 over two frames and the third ends the burst, hence n +
  // 2. For 127 that is 129 frames, well under the loop's cap of 300, which only stops a burst that
  // never ends.
  for (const u8 n : {0, 1, 5, 127}) {
    this->set_byte(this->object + 135, 2);
    this->set_byte(this->object + 142, n);
    u32 frames = 0;
    for (u32 i = 0; i < 300 && (this->byte(this->object + 135) & 2) != 0; ++i) {
      this->step(L::object_state_60_step);
      ++frames;
    }
    EXPECT_EQ(frames, n + 2u) << int(n);
  }
}

TYPED_TEST(StateWrappers, MissingQueuedRecordOfTheBurst) {
  using L = TypeParam;
  // A small field offset added to the pointer 0xFFFFFFFF wraps round to the lowest addresses, so
  // this pattern would show a direction written through it.
  for (u32 a = 0; a < 0x40; ++a) this->set_byte(a, 0xA5);
  this->set_dword(this->object + ObjectRecord::queued_record, 0xFFFFFFFFu);
  this->set_byte(this->object + 135, 2);
  this->set_byte(this->object + 142, 5);
  if constexpr (!L::is_dos) this->set_byte(L::default_queued_record + QueuedRecord::direction, 3);
  this->step(L::object_state_60_step);
  for (u32 a = 0; a < 0x40; ++a) EXPECT_EQ(this->byte(a), 0xA5) << a;
  EXPECT_EQ(this->calls_of(L::launch_shot_kind_66).size(), 2u);
  // Here the default record takes the missing one's place: its direction turns from 3 to 4 and its
  // address goes on in EDI.
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->byte(L::default_queued_record + QueuedRecord::direction), 4);
    EXPECT_EQ(this->calls_of(L::choose_object_offset_target)[0].edi, u32{L::default_queued_record});
  }
}

TYPED_TEST(StateWrappers, HaltWhenTheStructuresConditionIsFull) {
  using L = TypeParam;
  const u32 s = this->structure(2);
  struct Case {
    u32 site;
    u16 full, current;
    u8 burst;
    bool halted;
  };
  // The first row makes the two words of s equal but points the object elsewhere, so nothing
  // halts. The third shows that a running burst does not prevent the halt; the last, one short of
  // full, does not halt.
  const Case cases[] = {
      {8324, 0, 0, 0, false}, {s, 50, 50, 0, true}, {s, 50, 50, 2, true}, {s, 50, 49, 0, false},
  };
  for (const Case& k : cases) {
    this->set_dword(this->object + ObjectRecord::structure_ptr, k.site);
    this->set_word(s + StructureRecord::full_condition, k.full);
    this->set_word(s + StructureRecord::active, k.current);
    this->set_byte(this->object + 135, k.burst);
    this->set_byte(this->object + 142, 3);
    this->set_byte(this->object + ObjectRecord::side_flags, 0xFF);
    this->step(L::object_state_60_step);
    const auto halts = this->calls_of(L::halt_object_in_place);
    ASSERT_EQ(halts.size(), k.halted ? 1u : 0u);
    // A halt clears only bit 0x10 of the side flags.
    EXPECT_EQ(this->byte(this->object + ObjectRecord::side_flags), k.halted ? 0xEF : 0xFF);
    if (k.halted) {
      // EAX carries the group that the update stub stored as current.
      EXPECT_EQ(halts[0].eax, this->group(4));
      EXPECT_EQ(halts[0].ebp, this->object);
    }
  }
}

}  // namespace
}  // namespace kolv
