// The action step before the state handler, the member cancelling, the
// group agreement test and the approach handler.
#include <vector>

#include "movement_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Movement;

// The handlers are placed at this base plus their code, so an address alone tells which one was
// called.
template <class L>
constexpr u32 handler_base = L::is_dos ? 0x1072000 : 0x492000;
// These addresses are never run. They fill the state table so that an entry minus the base gives
// the state number.
template <class L>
constexpr u32 state_base = L::is_dos ? 0x1073000 : 0x493000;

// An action handler as the step enters it: the saved state code on top of
// the stack, which the handler pops; it leaves `state` in BL.
template <class L, u8 state>
void handler_leaving(CpuState& c) {
  // The saved state lies above the return address, so it has to be popped first, or the return
  // would go to the state code. A template argument of 0 leaves the popped state as it was.
  c.ebx = recomp::pop32(c);
  if (state != 0) recomp::set_bl(c, state);
  recomp::guest_return(c);
}

// By default no member is flagged and codes 1 to 14 have a table entry each, so a positive code in
// the object is enough to reach a handler. Tests install the handlers they need at those
// addresses.
template <class L>
class ActionStep : public Movement<L> {
 public:
  ActionStep() {
    this->stub(L::group_has_flagged_member, {.body = [](CpuState& c) { c.cf = true; }});
    this->stub(L::for_each_group_member_object);
    this->stub(L::start_new_action);
    put(this->t.c, L::current_group_record, group());
    for (u32 code = 1; code <= 14; ++code) this->set_dword(L::action_handler_table + 4 * code, handler_base<L> + code);
  }
  using ReleaseHarness<L>::group;
  static constexpr u32 group() { return ReleaseHarness<L>::group(5); }
  // The per-object pass after the step: the state handler that BL names.
  u32 state_run_after(u32 state) {
    this->t.c.ebx = state;
    this->run(L::run_action_step);
    // BL is read as a signed byte and selects a four-byte table entry, as the pass after the step
    // does.
    const auto bl = static_cast<i8>(this->t.c.ebx);
    return this->dword(L::object_state_handler_table + 4 * static_cast<i32>(bl)) - state_base<L>;
  }
  std::vector<u32> handlers_run() {
    std::vector<u32> out;
    for (const auto& call : this->t.calls())
      if (call.address > handler_base<L> && call.address < handler_base<L> + 15) out.push_back(call.address - handler_base<L>);
    return out;
  }
};
TYPED_TEST_SUITE(ActionStep, Releases);

TYPED_TEST(ActionStep, TheHandlerLeavesTheStateThePassRuns) {
  using L = TypeParam;
  for (u32 s = 0; s < 128; ++s) this->set_dword(L::object_state_handler_table + 4 * s, state_base<L> + s);
  this->t.install(handler_base<L> + 1, &handler_leaving<L, 2>);
  this->t.install(handler_base<L> + 2, &handler_leaving<L, 4>);
  this->t.install(handler_base<L> + 3, &handler_leaving<L, 64>);
  this->t.install(handler_base<L> + 4, &handler_leaving<L, 0>);
  struct Case {
    u8 code;
    u32 state;
  };
  // Codes 1 to 3 get the state their handler leaves. Code 4's handler leaves the saved 9 alone,
  // and 0 and 0xFE, which is -2, run no handler and also stay at 9.
  const Case cases[] = {{1, 2}, {2, 4}, {3, 64}, {4, 9}, {0, 9}, {0xFE, 9}};
  for (const Case& k : cases) {
    this->set_field(ObjectRecord::action_sequence, k.code);
    EXPECT_EQ(this->state_run_after(9), k.state) << int(k.code);
  }
}

TYPED_TEST(ActionStep, NoActionLeavesEverythingAlone) {
  using L = TypeParam;
  // Zero and negative codes return before any flag is touched. 0xFD is what the approach handler
  // leaves for code 3 while the object is still moving, so such an action isn't entered again
  // here.
  for (const u8 code : {0, 0x80, 0xFD}) {
    ActionStep<L> h;
    h.set_field(ObjectRecord::action_sequence, code);
    h.set_field(ObjectRecord::flags177, 0xFF);
    h.set_field(ObjectRecord::flags152, 0x30);
    h.t.c.ebx = 0x12345609;
    h.run(L::run_action_step);
    EXPECT_EQ(h.t.c.ebx, 0x12345609u);
    EXPECT_TRUE(h.calls().empty());
    EXPECT_EQ(h.field(ObjectRecord::flags177), 0xFF);
    EXPECT_EQ(h.field(ObjectRecord::flags152), 0x30);
  }
}

TYPED_TEST(ActionStep, NewActionsAreStartedWhileTheFlagIsSet) {
  using L = TypeParam;
  for (const u8 given : {0, 3}) {
    ActionStep<L> h;
    h.put(L::start_new_actions_flag, 1);
    // The stub stands for an action being given or not. With 3 the handler must run within the
    // same step, so the code has to be read again after this call; with 0 the step ends.
    h.stub(L::start_new_action,
           {.body = [given](CpuState& c) { recomp::wr8(c, c.ebp + ObjectRecord::action_sequence, given); }, .kept = ebp});
    h.t.install(handler_base<L> + 3, &handler_leaving<L, 2>);
    h.t.c.ebx = 0x12345609;
    h.run(L::run_action_step);
    EXPECT_EQ(h.calls_of(L::start_new_action).size(), 1u);
    EXPECT_EQ(h.t.c.ebx, given == 0 ? 0x12345609u : 0x12345602u);
    EXPECT_EQ(h.calls_of(L::for_each_group_member_object).size(), given == 0 ? 0u : 1u);
  }
}

TYPED_TEST(ActionStep, FlagBytesBeforeTheHandler) {
  using L = TypeParam;
  struct Case {
    u8 flags152, group_link;
    u8 flags152_after;
    bool countdown, group_flag, handler;
  };
  // Bit 2 of flags152 holds the step, even when bits 4 and 5 are set too. Without it, bits 4 and 5
  // together turn 0x30 into 0x24: bit 4 is cleared, bit 2 is set and the byte at 165 starts at 34.
  // Either bit alone changes nothing.
  const Case cases[] = {
      {0x24, 255, 0x24, false, false, false},  // held: only +177 changes
      {0x34, 255, 0x34, false, false, false},
      {0x30, 255, 0x24, true, true, true},
      {0x30, 3, 0x24, true, false, true},
      {0x10, 255, 0x10, false, false, true},  // bit 5 clear: nothing turns
      {0x20, 255, 0x20, false, false, true},
  };
  for (const Case& k : cases) {
    ActionStep<L> h;
    h.t.install(handler_base<L> + 6, &handler_leaving<L, 0>);
    h.set_field(ObjectRecord::action_sequence, 6);
    h.set_field(ObjectRecord::flags177, 0xFF);
    h.set_field(ObjectRecord::flags152, k.flags152);
    h.set_field(ObjectRecord::flags98, 0xFF);
    h.set_field(ObjectRecord::group_link, k.group_link);
    h.set_byte(h.group() + GroupRecord::flags, 0x01);
    h.t.c.ebx = 9;
    h.run(L::run_action_step);
    // This happens before the hold is tested, and the releases differ: one clears only bit 0, the
    // other bits 0, 1 and 3.
    EXPECT_EQ(h.field(ObjectRecord::flags177), L::is_dos ? 0xFE : 0xF4);
    EXPECT_EQ(h.field(ObjectRecord::flags152), k.flags152_after);
    EXPECT_EQ(h.field(165), k.countdown ? 34 : 0);
    // Only a follower, with link 255, passes the change on to its group, by setting bit 5: 0x01
    // becomes 0x21.
    EXPECT_EQ(h.byte(h.group() + GroupRecord::flags), k.group_flag ? 0x21 : 0x01);
    // Bit 3 is cleared only on the way to a handler, so it also shows whether the step got that
    // far.
    EXPECT_EQ(h.field(ObjectRecord::flags98), k.handler ? 0xF7 : 0xFF);
    EXPECT_EQ(h.calls_of(L::for_each_group_member_object).size(), k.handler ? 1u : 0u);
  }
}

TYPED_TEST(ActionStep, MembersThatDisagreeStopTheStep) {
  using L = TypeParam;
  struct Case {
    // Both member searches return carry set when they find nothing. The members disagree only if
    // both return carry clear, that is, if one member is flagged and another isn't.
    bool none_flagged, all_flagged;
    bool disagree;
  };
  const Case cases[] = {{true, false, false}, {true, true, false}, {false, true, false}, {false, false, true}};
  for (const Case& k : cases) {
    ActionStep<L> h;
    h.stub(L::group_has_flagged_member, {.body = [&k](CpuState& c) { c.cf = k.none_flagged; }});
    h.stub(L::group_has_unflagged_member, {.body = [&k](CpuState& c) { c.cf = k.all_flagged; }});
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(L::check_two_conditions);
    EXPECT_EQ(h.t.c.cf, k.disagree);
    h.expect_registers_kept(before);
    for (const auto& call : h.t.calls()) EXPECT_EQ(call.esi, h.group());
    // The second search is skipped when no member is flagged, since the members then agree
    // already.
    EXPECT_EQ(h.calls_of(L::group_has_unflagged_member).size(), k.none_flagged ? 0u : 1u);
  }
  // Disagreeing members: no handler, +98 bit 3 stays.
  ActionStep<L> h;
  h.stub(L::group_has_flagged_member, {.body = [](CpuState& c) { c.cf = false; }});
  h.stub(L::group_has_unflagged_member, {.body = [](CpuState& c) { c.cf = false; }});
  h.set_field(ObjectRecord::action_sequence, 2);
  h.set_field(ObjectRecord::flags98, 0x08);
  h.run(L::run_action_step);
  EXPECT_EQ(h.field(ObjectRecord::flags98), 0x08);
  EXPECT_TRUE(h.calls_of(L::for_each_group_member_object).empty());
}

TYPED_TEST(ActionStep, CodesWithBitSixTakeTheNegatedSlot) {
  using L = TypeParam;
  constexpr u32 handler = L::is_dos ? 0x1074000 : 0x494000;
  // 0x41 doubled in a byte is 0x82, which negated is 0x7E. Twice that is byte 252 of the table,
  // entry 63, and not the byte 260 that four times the code would give.
  this->set_dword(L::action_handler_table + 2 * 0x7E, handler);
  this->t.install(handler, &handler_leaving<L, 33>);
  this->set_field(ObjectRecord::action_sequence, 0x41);
  this->run(L::run_action_step);
  EXPECT_EQ(this->t.c.ebx & 0xFF, 33u);
}

TYPED_TEST(ActionStep, LeadersCancelTheirMembersPointAttacks) {
  using L = TypeParam;
  this->stub(L::reset_object_state, keeping(ebp));
  this->set_field(ObjectRecord::group_link, 255);
  this->set_field(ObjectRecord::group_index, 5);
  struct Member {
    u32 slot;
    u8 index, code;
    u16 w0;
    bool cancelled;
  };
  // A member's action is cancelled if its code is 5 or -5 and its first target word is at least
  // 3456; 3455 is left alone. Slots 38 and 39 hold indexes 35 and 34, so slot order and index
  // order differ.
  const Member members[] = {
      // In slot order; slot +19 isn't visited.
      {19, 30, 5, 3456, false}, {20, 31, 5, 3456, true},  {25, 32, 0xFB, 3456, true},
      {26, 33, 4, 3456, false}, {38, 35, 5, 3456, true},  {39, 34, 5, 3455, false},
  };
  // Filling the slots with 255 first leaves only the members listed above as objects to visit.
  for (u32 s = 19; s < 40; ++s) this->set_byte(this->group() + s, 255);
  for (const Member& m : members) {
    this->set_byte(this->group() + m.slot, m.index);
    const u32 r = L::object_table + m.index * OBJECT_RECORD_SIZE;
    this->set_byte(r + ObjectRecord::action_sequence, m.code);
    this->set_word(r + MoveField::saved_point, m.w0);
  }
  this->t.poison_registers();
  this->t.c.ebp = this->object();
  const CpuState before = this->t.c;
  this->run(L::cancel_member_point_actions);
  this->expect_registers_kept(before);
  std::vector<u32> reset;
  // EBP at each call is the member being reset, so this list checks the order as well as the
  // choice. The caller's EBP must still be back at the end.
  for (const auto& call : this->calls_of(L::reset_object_state)) reset.push_back(call.ebp);
  std::vector<u32> expected;
  for (const Member& m : members) {
    const u32 r = L::object_table + m.index * OBJECT_RECORD_SIZE;
    EXPECT_EQ(this->byte(r + ObjectRecord::action_sequence), m.cancelled ? 0 : m.code);
    if (m.cancelled) expected.push_back(r);
  }
  EXPECT_EQ(reset, expected);
}

TYPED_TEST(ActionStep, ApproachMovesTowardsTheTargetOrEndsTheAction) {
  using L = TypeParam;
  for (const bool there : {false, true}) {
    ActionStep<L> h;
    h.stub(L::release_object_map_item_claim, keeping(all));
    h.stub(L::update_object_waypoint_counter);
    // The stub doesn't end the action, so code 3 is still there when the object has arrived.
    h.stub(L::run_action_sequence, keeping(all));
    h.set_dword(L::action_handler_table + 4 * 3, L::approach_object_action.address);
    h.set_field(ObjectRecord::action_sequence, 3);
    h.set_field(ObjectRecord::flags152, 0x20);
    h.place(200, 300);
    const u32 target = L::object_table + 17 * OBJECT_RECORD_SIZE;
    // Only x differs between the two runs. A target 60 to the right gives direction 2, and an
    // equal position counts as arrived.
    h.set_word(target + ObjectRecord::x, there ? 200 : 260);
    h.set_word(target + ObjectRecord::y, 300);
    // The target is given as a plain object index here, not as a byte offset.
    h.set_word(h.object() + MoveField::saved_point, 17);
    h.t.c.ebx = 7;
    h.run(L::run_action_step);
    EXPECT_EQ(h.calls_of(L::release_object_map_item_claim).at(0).edi, h.object());
    EXPECT_EQ(h.field(ObjectRecord::flags152), 0x00);
    if (there) {
      EXPECT_EQ(h.t.c.ebx, 7u);
      EXPECT_EQ(h.field(ObjectRecord::action_sequence), 3);
      EXPECT_EQ(h.calls_of(L::run_action_sequence).size(), 1u);
    } else {
      EXPECT_EQ(h.t.c.ebx, 2u);
      // The code is negated while the object is moving: 3 becomes 0xFD, and the state becomes 2.
      // On arrival both stay as they were and the action sequence runs instead.
      EXPECT_EQ(h.field(ObjectRecord::action_sequence), 0xFD);
      EXPECT_EQ(h.field(ObjectRecord::direction), 2);
      EXPECT_TRUE(h.calls_of(L::run_action_sequence).empty());
    }
  }
}

TYPED_TEST(ActionStep, NullHandlersKeepTheState) {
  using L = TypeParam;
  // These are entered from the step with the saved state on the stack, so even a handler that does
  // nothing has to pop it; 0x44 in EBX shows that it did.
  for (const recomp::Routine r : {L::null_action_handler_1, L::null_action_handler_2, L::null_action_handler_3}) {
    ActionStep<L> h;
    h.set_dword(L::action_handler_table + 4 * 5, r.address);
    h.set_field(ObjectRecord::action_sequence, 5);
    h.t.c.ebx = 0x44;
    h.run(L::run_action_step);
    EXPECT_EQ(h.t.c.ebx, 0x44u);
    EXPECT_EQ(h.field(ObjectRecord::action_sequence), 5);
  }
  // These are called directly, with no saved state on the stack, and must leave the registers as
  // they were.
  for (const recomp::Routine r : {L::null_routine_1, L::null_routine_2, L::null_routine_3}) {
    ActionStep<L> h;
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(r);
    h.expect_registers_kept(before);
  }
}

}  // namespace
}  // namespace kolv
