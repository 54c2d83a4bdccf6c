// The behaviour handlers of states 50 to 52 as the object pass meets them:
// a behaviour step that moves the object on, even into one of these states,
// is left alone; the frame counter compares the reload with the queued
// record.
#include <gtest/gtest.h>

#include "handler_world.h"

namespace kolv::testing {
namespace {

// Byte offsets from the object's address; queued_record holds a dword pointer, the other three are
// single bytes.
constexpr u32 state = 53, frame = 50, reload_counter = 120, queued_record = 8;

template <class L>
class BehaviourHandlers : public HandlerWorld<L> {
 public:
  static constexpr u32 record = L::queued_record_table + 44 * 3;
  BehaviourHandlers() {
    // moved_to is read when the stub runs, so a test can still change it after construction.
    this->stub(L::run_object_behaviour, {.body = [this](CpuState& c) { recomp::wr8(c, c.ebp + state, moved_to); },
                                         .kept = kept_registers::ebp});
    this->set_dword(this->object + queued_record, record);
    // The reload that matches is 100 minus this byte: 30 asks for 70 here, and the 10 of the last
    // test asks for 90.
    this->set_byte(record + 32, 30);
    this->set_byte(this->object + frame, 0x5A);
  }
  // After state 4 the handlers go on: the frame byte is written, and the state 52 handler puts 52
  // back. After 50, 51, 52 or 1 they leave both alone.
  u8 moved_to = 4;
};
TYPED_TEST_SUITE(BehaviourHandlers, Releases);

TYPED_TEST(BehaviourHandlers, AStateChosenByTheBehaviourStandsEvenWhenItIsTheirOwn) {
  using L = TypeParam;
  const recomp::Routine handlers[] = {L::object_state_50_step, L::object_state_51_step, L::object_state_52_step};
  for (const recomp::Routine& handler : handlers) {
    for (u8 chosen : {50, 51, 52, 1}) {
      SCOPED_TRACE(handler.address * 100 + chosen);
      TestFixture w;
      w.moved_to = chosen;
      // 70 is the matching reload, so a handler that went on would turn the frame byte into 1 and
      // 0x5A would be lost.
      w.set_byte(w.object + reload_counter, 70);
      w.run_on_object(handler);
      EXPECT_EQ(w.byte(w.object + state), chosen);
      EXPECT_EQ(w.byte(w.object + frame), 0x5A);
    }
  }
}

TYPED_TEST(BehaviourHandlers, TheFrameCounterMarksAReloadOfExactlyTheRecordsValue) {
  using L = TypeParam;
  struct Case {
    u8 reload, counter;
  };
  for (const recomp::Routine& handler : {L::object_state_51_step, L::object_state_52_step}) {
    for (const Case& k : {Case{70, 1}, Case{69, 0}, Case{71, 0}}) {
      SCOPED_TRACE(handler.address * 1000 + k.reload);
      TestFixture w;
      w.set_byte(w.object + reload_counter, k.reload);
      w.run_on_object(handler);
      EXPECT_EQ(w.byte(w.object + frame), k.counter);
    }
  }
}

TYPED_TEST(BehaviourHandlers, WindowsReadsTheEmptyRecordForANullPointer) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    TestFixture& w = *this;
    w.set_dword(w.object + queued_record, 0);
    // 100 - 10 = 90 matches the reload below. Had the fixture's record with its 30 been read, 90
    // would not match and the frame would be 0.
    w.set_byte(L::empty_queued_record + 32, 10);
    w.set_byte(w.object + reload_counter, 90);
    w.run_on_object(L::object_state_52_step);
    EXPECT_EQ(w.byte(w.object + frame), 1);
    EXPECT_EQ(w.byte(w.object + state), 52);
  }
}

}  // namespace
}  // namespace kolv::testing
