// The action handlers around the object's queued record.
#include <vector>

#include "movement_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Movement;

inline constexpr u32 queued = 0x29000000;

// The constructor sets up an object with a queued record, a group whose byte 61 is set, and
// nonzero state, step counter and flags. Each test changes what its case needs and then enters a
// handler through run_action_step, so the checks cover the step and the handler together.
template <class L>
class QueuedActions : public Movement<L> {
 public:
  QueuedActions() {
    // Carry is this routine's answer, and here it is set for the whole suite.
    this->stub(L::group_has_flagged_member, {.body = [](CpuState& c) { c.cf = true; }});
    this->stub(L::for_each_group_member_object);
    this->stub(L::clear_action_parameter_61, keeping(all));
    // `keeping` names the registers that survive the stub. A handler that relies on any other
    // register after the call doesn't get its old value back.
    this->stub(L::set_queued_record_pair, keeping(ebx | ebp | esi));
    this->stub(L::release_object_paths, keeping(ebp | ecx | edx | esi | edi));
    put(this->t.c, L::current_group_record, group());
    this->set_byte(group() + 61, 1);
    this->set_dword(this->object() + ObjectRecord::queued_record, queued);
    // Bit 0x20 is dropped by both queued record handlers and bit 0 must stay, so 0x21 becomes
    // 0x01. keep_state_action leaves both.
    this->set_field(ObjectRecord::flags152, 0x21);
    this->set_field(ObjectRecord::state, 12);
    this->set_field(ObjectRecord::step_counter, 7);
    const u32 o = this->object();
    this->set_word(o + MoveField::saved_point, 0x1234);
    this->set_word(o + MoveField::saved_point + 2, 0x0567);
    this->set_word(o + MoveField::saved_point + 4, 0x0003);
  }
  using ReleaseHarness<L>::group;
  // The using declaration above keeps the inherited group(index) visible; without it this
  // overload, fixed to group 7, would hide it.
  static constexpr u32 group() { return ReleaseHarness<L>::group(7); }
  // Runs handler `r` as the action step enters it, for action code 9.
  void run_handler(recomp::Routine r, u32 state = 0x77000001) {
    this->set_dword(L::action_handler_table + 4 * 9, r.address);
    this->set_field(ObjectRecord::action_sequence, 9);
    this->t.c.ebx = state;
    this->run(L::run_action_step);
  }
};
TYPED_TEST_SUITE(QueuedActions, Releases);

// Both 0 and 0xFFFFFFFF count as no record. The new state 4 comes back in BL while the state field
// still reads 12, and the action and the group's byte 61 stay pending.
TYPED_TEST(QueuedActions, WithoutAQueuedRecordTheObjectGoesToStateFour) {
  using L = TypeParam;
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    QueuedActions<L> h;
    h.set_dword(h.object() + ObjectRecord::queued_record, pointer);
    h.run_handler(L::start_queued_record_action);
    EXPECT_EQ(h.t.c.ebx, 0x77000004u);
    EXPECT_EQ(h.field(ObjectRecord::action_sequence), 9);
    EXPECT_EQ(h.byte(h.group() + 61), 1);
    EXPECT_EQ(h.field(ObjectRecord::flags152), 0x01);
    EXPECT_EQ(h.field(ObjectRecord::step_counter), 0);
    EXPECT_EQ(h.field(ObjectRecord::state), 12);
    EXPECT_TRUE(h.calls_of(L::clear_action_parameter_61).empty());
  }
}

TYPED_TEST(QueuedActions, OutsidePathModeThePointIsHandedOver) {
  using L = TypeParam;
  // The low byte of the third word decides whether bit 0x20 of flags111 survives. 0x0100 is
  // nonzero as a word, but its low byte is 0, so the bit is cleared; with 0x0003 it stays.
  for (const u16 kind_word : {u16{0x0003}, u16{0x0100}}) {
    QueuedActions<L> h;
    h.set_word(h.object() + MoveField::saved_point + 4, kind_word);
    h.set_field(MoveField::flags111, 0x20);
    h.run_handler(L::start_queued_record_action);
    EXPECT_EQ(h.t.c.ebx, 0x77000004u);
    EXPECT_EQ(h.field(ObjectRecord::action_sequence), 0);
    EXPECT_EQ(h.byte(h.group() + 61), 0);
    EXPECT_EQ(h.word(queued + 14), 0x1234);
    EXPECT_EQ(h.word(queued + 16), 0x0567);
    // Bytes 19 and 20 both take the low byte of the saved y, 0x0567.
    EXPECT_EQ(h.byte(queued + 19), 0x67);
    EXPECT_EQ(h.byte(queued + 20), 0x67);
    EXPECT_EQ(h.field(MoveField::flags111), kind_word == 0x0003 ? 0x20 : 0);
    EXPECT_EQ(h.field(ObjectRecord::side_flags) & 0x10, 0x10);
    EXPECT_EQ(h.field(MoveField::move_code), 3);
    EXPECT_EQ(h.field(ObjectRecord::step_counter), 0);
    EXPECT_EQ(h.calls_of(L::clear_action_parameter_61).size(), 1u);
  }
}

TYPED_TEST(QueuedActions, InPathModeTheKindChoosesTheState) {
  using L = TypeParam;
  struct Case {
    u8 kind, state;
  };
  // Kinds 4 and 57 end in state 54, the same as kind 25. In this mode the state is also written to
  // the object, and EBX holds nothing but the state, so the 0x77 in its top byte is gone.
  const Case cases[] = {{6, 9},   {25, 54}, {30, 55}, {24, 53}, {32, 56},
                        {34, 58}, {36, 59}, {38, 60}, {4, 54},  {57, 54}};
  for (const Case& k : cases) {
    QueuedActions<L> h;
    h.set_field(ObjectRecord::mode, 1);
    h.set_field(ObjectRecord::kind, k.kind);
    h.set_field(102, 40);
    // 0xFF is neither the 40 set before the run nor the expected 0, so a stub that never ran can't
    // pass. The value is read inside the stub because field 102 has to be cleared before the paths
    // are released, which a check after the run couldn't tell.
    u8 delay_at_release = 0xFF;
    h.stub(L::release_object_paths, {.body = [&h, &delay_at_release](CpuState&) { delay_at_release = h.field(102); },
                                     .kept = ebp | ecx | edx | esi | edi});
    h.run_handler(L::start_queued_record_action);
    EXPECT_EQ(h.t.c.ebx, u32{k.state}) << int(k.kind);
    EXPECT_EQ(h.field(ObjectRecord::state), k.state);
    EXPECT_EQ(h.field(ObjectRecord::step_counter), 0);
    EXPECT_EQ(h.field(ObjectRecord::flags98), 0x08);
    EXPECT_EQ(delay_at_release, 0);
    EXPECT_EQ(h.calls(), (std::vector<u32>{L::group_has_flagged_member.address, L::for_each_group_member_object.address,
                                           L::set_queued_record_pair.address, L::release_object_paths.address}));
  }
}

TYPED_TEST(QueuedActions, EndingTheHandOver) {
  using L = TypeParam;
  // Unlike release_object_paths, which uses the default record for 0 alone, this handler falls
  // back to it for 0xFFFFFFFF as well in the releases that aren't DOS. In the DOS release neither
  // value leads to a write at the pointer.
  for (const u32 pointer : {queued, 0u, 0xFFFFFFFFu}) {
    QueuedActions<L> h;
    h.set_dword(h.object() + ObjectRecord::queued_record, pointer);
    // Bit 0x10 is the one the hand-over sets, and ending it takes that bit away again: 0x14
    // becomes 0x04.
    h.set_field(ObjectRecord::side_flags, 0x14);
    h.set_field(61, 9);
    h.set_field(ObjectRecord::state, 31);
    h.run_handler(L::end_queued_record_action);
    EXPECT_EQ(h.t.c.ebx, 0x7700001Fu);  // the state now, not the one the step saw
    EXPECT_EQ(h.t.c.eax & 0xFF, 0x34u);
    EXPECT_EQ(h.field(ObjectRecord::side_flags), 0x04);
    EXPECT_EQ(h.field(ObjectRecord::action_sequence), 0);
    EXPECT_EQ(h.field(61), 0);
    EXPECT_EQ(h.field(MoveField::move_code), 2);
    EXPECT_EQ(h.field(ObjectRecord::flags152), 0x01);
    if (pointer == queued) {
      EXPECT_EQ(h.byte(queued + 18), 255);
    } else {
      EXPECT_EQ(h.byte(pointer + 18), 0);
      if constexpr (!L::is_dos) {
        EXPECT_EQ(h.byte(L::default_queued_record + 18), 255);
        EXPECT_EQ(h.t.c.edi, L::default_queued_record);
      }
    }
  }
}

// The whole of EBX comes back as passed in, and flags152 keeps bit 0x20. So the step itself
// doesn't clear that bit; the other two handlers do.
TYPED_TEST(QueuedActions, KeepStateChangesNothing) {
  using L = TypeParam;
  this->run_handler(L::keep_state_action, 0x1234);
  EXPECT_EQ(this->t.c.ebx, 0x1234u);
  EXPECT_EQ(this->field(ObjectRecord::action_sequence), 9);
  EXPECT_EQ(this->field(ObjectRecord::flags152), 0x21);
}

}  // namespace
}  // namespace kolv
