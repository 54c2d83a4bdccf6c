// Resetting an object's state, and the Windows entries inside that routine.
#include <functional>
#include <string>
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

using testing::addresses;

using recomp::testing::kept_registers::all;
using recomp::testing::kept_registers::eax;
using recomp::testing::kept_registers::ecx;
using recomp::testing::kept_registers::edx;

// Byte offset in the group record. The tests store 4 there for a group with a target, and 255
// stands for no target.
inline constexpr u32 GROUP_TARGET = 59;
inline constexpr u32 scratch = 0x30000000;  // free guest memory for the decoded instructions

// The callees of the routine, with scripted answers.
struct Answers {
  // Inverted on the way to the stub: false makes start_object_path return with CF set, so by
  // default no path starts and the routine goes on to ask for a waypoint.
  bool path_started = false;  // start_object_path: CF clear
  u8 next_waypoint = 0;       // advance_path_waypoint: AL
  // 255 is the answer for nobody found. Another value is an object id, which the routine compares
  // by distance first and by side afterwards.
  u8 enemy = 255;             // find_enemy_in_sector: DH, DL
  u8 distance = 127;
  bool not_an_enemy = false;  // compare_object_sides: CF
};

// Scripts the callees and puts the object, record 40, in EBP and group 9 in current_group_record.
// Each stub writes its answer where the routine reads it, in a flag or a byte register, so a case
// is chosen by Answers alone. Tests may call it again on the same harness to change the answers.
template <class L>
void prepare(ReleaseHarness<L>& h, const Answers& a) {
  // The low byte 0x7E ends in the bits 10, which gives the 2 expected at +60. The other digits are
  // there to show that they do not reach the record.
  h.stub(L::random_next, {.body = [](CpuState& c) { c.eax = 0x1234567E; }, .kept = all & ~eax});
  // 0x29 is 41, inside the bounds 12 and 64 that the routine passes, and it is the value expected
  // at +122.
  h.stub(L::random_between, {.body = [](CpuState& c) { c.eax = 0x00000029; }, .kept = all & ~eax & ~ecx & ~edx});
  h.stub(L::start_object_path, {.body = [a](CpuState& c) { c.cf = !a.path_started; }});
  h.stub(L::advance_path_waypoint, {.body = [a](CpuState& c) { recomp::set_al(c, a.next_waypoint); }, .kept = all & ~eax});
  h.stub(L::find_enemy_in_sector, {.body = [a](CpuState& c) {
                                     recomp::set_dh(c, a.enemy);
                                     recomp::set_dl(c, a.distance);
                                   },
                                   .kept = all & ~edx});
  h.stub(L::compare_object_sides, {.body = [a](CpuState& c) { c.cf = a.not_an_enemy; }});
  h.stub(L::run_object_order);
  put(h.t.c, L::current_group_record, h.group(9));
  h.t.c.ebp = h.record(40);
}

template <class L>
class StateReset : public ReleaseHarness<L> {
 public:
  static constexpr u32 object() { return ReleaseHarness<L>::record(40); }
};

TYPED_TEST_SUITE(StateReset, Releases);

TYPED_TEST(StateReset, IdleSetUpOutsideModes1And2) {
  using L = TypeParam;
  const u32 o = this->object();
  // Modes 1 and 2 skip the idle set-up, while 0 and 3 on either side of them go through it. Each
  // mode gets a fresh machine, so no record bytes or recorded calls carry over.
  for (const u8 mode : {0, 1, 2, 3}) {
    testing::Machine<L> h;
    prepare<L>(h, {});
    h.set_byte(o + ObjectRecord::mode, mode);
    h.set_byte(o + ObjectRecord::direction, 6);
    // With all bits set, the expected 0xF7 shows that bit 3 is cleared and the other seven are
    // kept, in all four modes.
    h.set_byte(o + ObjectRecord::flags135, 0xFF);
    h.set_byte(o + ObjectRecord::state, 33);
    // A value the routine would not produce itself: it must still be there when the set-up is
    // skipped, and become 1 when it runs.
    h.set_word(o + ObjectRecord::frame_counter, 0x4444);
    h.set_byte(o + 65, 9);
    h.set_byte(o + ObjectRecord::action_sequence, 0x85);
    h.set_byte(o + ObjectRecord::group_link, 255);
    h.set_byte(h.group(9) + GROUP_TARGET, 4);
    h.run(L::reset_object_state);
    EXPECT_EQ(h.byte(o + ObjectRecord::flags135), 0xF7);
    EXPECT_EQ(h.byte(h.group(9) + GROUP_TARGET), 255);
    const bool idles = mode != 1 && mode != 2;
    EXPECT_EQ(h.byte(o + ObjectRecord::state), idles ? 1 : 33) << int(mode);
    EXPECT_EQ(h.word(o + ObjectRecord::frame_counter), idles ? 1 : 0x4444);
    if (idles) {
      EXPECT_EQ(h.byte(o + 61), 8);
      EXPECT_EQ(h.byte(o + 60), 2);
      EXPECT_EQ(h.byte(o + 64), 6);
      EXPECT_EQ(h.byte(o + 65), 0);
      EXPECT_EQ(h.byte(o + 122), 0x29);
      ASSERT_EQ(h.calls_of(L::random_between).size(), 1u);
      // BX and CX carry the lower and upper bound of the idle delay. The upper halves are masked
      // off because the test makes no demand on them.
      EXPECT_EQ(h.calls_of(L::random_between)[0].ebx & 0xFFFF, 12u);
      EXPECT_EQ(h.calls_of(L::random_between)[0].ecx & 0xFFFF, 64u);
    }
    // The suspended sequence with no path stays negative; mode 2 never
    // looks at it.
    EXPECT_EQ(h.byte(o + ObjectRecord::action_sequence), 0x85);
    // The two calls are random_next and random_between. The negative sequence adds none, because
    // the object has no path of its own.
    EXPECT_EQ(h.calls().size(), idles ? 2u : 0u);
  }
}

// Mode 1 leaves the action sequence as the one thing that makes calls. A sequence of zero or more
// is left alone. A negative one other than -5 first tries the object's path, while -5 goes
// straight to the group's target. Without a target the sequence becomes 0. With one, an enemy is
// looked for, and the sequence is negated to run again if none qualifies.
TYPED_TEST(StateReset, SuspendedSequenceResumesItsPathEndsAttacksOrRunsAgain) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 sequence;
    u32 own_path;
    u8 group_target;
    Answers answers;
    // The exact order of the calls, which tells apart cases that end with the same sequence value.
    std::vector<recomp::Routine> calls;
    u8 sequence_after;
  };
  // Sequences are signed bytes: 0xFE is -2 and 0xFB is -5, which negates to 5. 0x80 is -128, whose
  // negation does not fit in a byte and gives 0x80 again, so that case ends as it began although
  // the search was made. A waypoint found makes start_object_path run a second time before the
  // group's target is looked at.
  const std::vector<Case> cases = {
      {"running", 3, 1, 4, {}, {}, 3},
      {"no path", 0xFE, 0, 4, {}, {}, 0xFE},
      {"path started", 0xFE, 1, 4, {.path_started = true}, {L::start_object_path}, 0xFE},
      {"no waypoint", 0xFE, 1, 4, {}, {L::start_object_path, L::advance_path_waypoint}, 0xFE},
      {"no group target", 0xFE, 1, 255, {.next_waypoint = 1},
       {L::start_object_path, L::advance_path_waypoint, L::start_object_path}, 0},
      {"-5 without target", 0xFB, 1, 255, {}, {}, 0},
      {"no enemy", 0xFB, 0, 4, {}, {L::find_enemy_in_sector}, 5},
      {"enemy at 20", 0xFB, 0, 4, {.enemy = 7, .distance = 20},
       {L::find_enemy_in_sector, L::compare_object_sides, L::run_object_order}, 0xFB},
      {"enemy at 21", 0xFB, 0, 4, {.enemy = 7, .distance = 21}, {L::find_enemy_in_sector}, 5},
      {"8-bit doubling", 0xFB, 0, 4, {.enemy = 7, .distance = 130}, {L::find_enemy_in_sector, L::compare_object_sides,
                                                                      L::run_object_order}, 0xFB},
      {"friend", 0xFB, 0, 4, {.enemy = 7, .distance = 2, .not_an_enemy = true},
       {L::find_enemy_in_sector, L::compare_object_sides}, 5},
      {"-128", 0x80, 1, 4, {.next_waypoint = 1},
       {L::start_object_path, L::advance_path_waypoint, L::start_object_path, L::find_enemy_in_sector}, 0x80},
  };
  const u32 o = this->object();
  for (const Case& k : cases) {
    testing::Machine<L> h;
    prepare<L>(h, k.answers);
    // Mode 1 skips the idle set-up, so neither random routine may show up in the expected call
    // lists.
    h.stub(L::random_next);
    h.stub(L::random_between);
    h.set_byte(o + ObjectRecord::mode, 1);
    // The routine doubles the distance in eight bits and compares it with this range: 20 gives 40
    // and passes, 21 gives 42 and fails, and 130 gives 260, which wraps to 4 and passes.
    h.set_byte(o + 4, 40);  // the search range
    h.set_byte(o + ObjectRecord::action_sequence, k.sequence);
    h.set_dword(o + ObjectRecord::own_path, k.own_path);
    h.set_byte(h.group(9) + GROUP_TARGET, k.group_target);
    h.run(L::reset_object_state);
    EXPECT_EQ(h.calls(), addresses(k.calls)) << k.what;
    EXPECT_EQ(h.byte(o + ObjectRecord::action_sequence), k.sequence_after) << k.what;
    EXPECT_EQ(h.t.c.ebp, o);
    for (const auto& call : h.calls_of(L::find_enemy_in_sector)) EXPECT_EQ(call.eax & 0xFF, 0u) << k.what;
    // DH must still hold the enemy's id when the order is run, so the side comparison in between
    // may not disturb it.
    for (const auto& call : h.calls_of(L::run_object_order)) EXPECT_EQ((call.edx >> 8) & 0xFF, 7u) << k.what;
  }
}

// The Windows entries inside the routine: what the bytes at each do before
// joining the body.
class ResetEntries : public ReleaseHarness<Win> {
 public:
  static constexpr u32 o = ReleaseHarness<Win>::record(40);
  ResetEntries() {
    prepare<Win>(*this, {});
    set_byte(o + ObjectRecord::direction, 3);
  }
  // Gives the fixture a body so that it is no longer abstract and the tests can create a fresh
  // ResetEntries for each case inside their loops.
  void TestBody() override {}
};

TEST_F(ResetEntries, JoinTheIdleSetUpAtTheirSteps) {
  struct Case {
    recomp::Routine entry;
    std::function<void(ResetEntries&)> setup;
    std::function<void(ResetEntries&)> check;
  };
  // Each entry is recognised by which stores are missing. The normal set-up writes 1 to the state,
  // 8 to +61, the random step to +60, the direction to +64 and the delay to +122, so an entry
  // further down leaves the earlier fields at 0.
  const std::vector<Case> cases = {
      {Win::reset_state_at_mode_jump,
       [](ResetEntries& h) { h.t.c.zf = 1; },
       [](ResetEntries& h) { EXPECT_TRUE(h.calls().empty()); }},
      {Win::reset_state_at_mode_jump,
       [](ResetEntries& h) { h.t.c.zf = 0; },
       [](ResetEntries& h) {
         EXPECT_EQ(h.byte(o + ObjectRecord::state), 1);
         EXPECT_EQ(h.byte(o + 60), 2);
       }},
      {Win::reset_state_at_idle_countdown,
       [](ResetEntries& h) {
         // The entry adds EAX to the dword EAX points to, so EAX must be a writable address. The 5
         // stored there becomes 0x30000005.
         h.t.c.eax = scratch;
         h.set_dword(scratch, 5);
       },
       [](ResetEntries& h) {
         EXPECT_EQ(h.dword(scratch), scratch + 5);
         EXPECT_EQ(h.byte(o + ObjectRecord::state), 0);  // joined after the state
         EXPECT_EQ(h.byte(o + 61), 8);
       }},
      {Win::reset_state_at_draw_step_counter, {},
       [](ResetEntries& h) {
         // The store of 8 lies before this entry and is passed over, while the steps after it
         // still run.
         EXPECT_EQ(h.byte(o + 61), 0);
         EXPECT_EQ(h.byte(o + 60), 2);
         EXPECT_EQ(h.byte(o + 64), 3);
       }},
      {Win::reset_state_at_add_edi,
       [](ResetEntries& h) {
         // Stands in for the random number, since the entry lies after the call to random_next. It
         // reaches +60 whole, where the usual path would have reduced it.
         h.t.c.eax = 0x77;
         h.t.c.esi = scratch;
         h.t.c.edi = 0x100;
         h.set_dword(scratch, 0x23);
       },
       [](ResetEntries& h) {
         EXPECT_EQ(h.t.c.edi, 0x123u);
         EXPECT_EQ(h.byte(o + 60), 0x77);  // not masked
         EXPECT_TRUE(h.calls_of(Win::random_next).empty());
       }},
      {Win::reset_state_at_store_step_counter, [](ResetEntries& h) { h.t.c.eax = 0x55; },
       [](ResetEntries& h) { EXPECT_EQ(h.byte(o + 60), 0x55); }},
      {Win::reset_state_at_unprefixed_store, [](ResetEntries& h) { h.t.c.eax = 0x56; },
       [](ResetEntries& h) { EXPECT_EQ(h.byte(o + 60), 0x56); }},
      {Win::reset_state_at_shifted_turn_target, {},
       [](ResetEntries& h) {
         // One byte further on: the facing read from +58, the stores at
         // +65, +66 and +123.
         EXPECT_EQ(h.t.c.ebp, o + 1);
         EXPECT_EQ(h.byte(o + 65), 0);
         EXPECT_EQ(h.byte(o + 123), 0x29);
         // The fields at their usual places stay 0, although the direction is 3, because the
         // shifted EBP moves the stores one byte on.
         EXPECT_EQ(h.byte(o + 64), 0);
         EXPECT_EQ(h.byte(o + 122), 0);
       }},
      {Win::reset_state_at_shifted_idle_delay,
       [](ResetEntries& h) {
         // AH is 3 and is added to the byte at ESI - 0x45, which is scratch: 4 + 3 = 7.
         h.t.c.eax = 0x0300;
         h.t.c.esi = scratch + 0x45;
         // The load of 12 into BX is passed over here, so the lower bound is whatever the caller
         // had.
         h.t.c.ebx = 77;
         h.set_byte(scratch, 4);
       },
       [](ResetEntries& h) {
         EXPECT_EQ(h.byte(scratch), 7);
         EXPECT_EQ(h.t.c.ebp, o + 1);
         EXPECT_EQ(h.byte(o + 123), 0x29);
         ASSERT_EQ(h.calls_of(Win::random_between).size(), 1u);
         EXPECT_EQ(h.calls_of(Win::random_between)[0].ebx & 0xFFFF, 77u);  // the caller's BX
       }},
  };
  for (const Case& k : cases) {
    ResetEntries h;
    // An entry that needs no registers set has an empty function here, and calling an empty
    // std::function throws.
    if (k.setup) k.setup(h);
    h.run(k.entry);
    k.check(h);
  }
}

// Enters the sequence part at its inner steps with sequence -5, a path and a group target. The
// calls show where each entry joins, and the final sequence shows how it left: 5 after a search or
// side test that failed, 0xFB when the routine returned without negating it.
TEST_F(ResetEntries, JoinTheSequenceStepsAtTheirSteps) {
  struct Case {
    const char* what;
    recomp::Routine entry;
    std::function<void(ResetEntries&)> setup;
    Answers answers;
    std::vector<recomp::Routine> calls;
    u8 sequence_after;
  };
  const std::vector<Case> cases = {
      {"sequence test", Win::reset_state_at_sequence_test, {}, {}, {Win::find_enemy_in_sector}, 5},
      {"-5 test",
       Win::reset_state_at_minus_5_test,
       [](ResetEntries& h) {
         // An access at ECX + 0x6A then falls on scratch instead of an arbitrary address.
         h.t.c.ecx = scratch - 0x6A;
         h.t.c.ebx = 0x0200;
       },
       {},
       {Win::find_enemy_in_sector},
       5},
      {"pop edx", Win::reset_state_at_pop_edx,
       [](ResetEntries& h) {
         h.t.c.ecx = scratch - 0x6A;
         // The entry pops a dword before it joins the body, which uses up the return address
         // pushed by the run. This second one is what the final return takes, and ESP comes out
         // even.
         recomp::push32(h.t.c, recomp::testing::sentinel_return_address);
       },
       {}, {Win::find_enemy_in_sector}, 5},
      {"jge taken", Win::reset_state_at_signed_jump,
       [](ResetEntries& h) {
         // A signed greater-or-equal jump is taken when SF equals OF, here with both set. It lands
         // on the branch after the side comparison, so a clear CF means an enemy and the order is
         // run with the id in DH.
         h.t.c.sf = h.t.c.of = 1;
         h.t.c.cf = 0;
         recomp::set_dh(h.t.c, 9);
       },
       {}, {Win::run_object_order}, 0xFB},
      {"jge taken, carry", Win::reset_state_at_signed_jump,
       [](ResetEntries& h) {
         // SF and OF are equal again, this time both clear, and CF set now means no enemy, which
         // negates the sequence without any call.
         h.t.c.sf = h.t.c.of = 0;
         h.t.c.cf = 1;
       },
       {}, {}, 5},
      {"jge not taken, ZF", Win::reset_state_at_signed_jump,
       [](ResetEntries& h) {
         // SF differs from OF and the jump falls through to the test for -5, which ZF answers: set
         // leads to the enemy search, clear to the object's path.
         h.t.c.sf = 1;
         h.t.c.zf = 1;
       },
       {}, {Win::find_enemy_in_sector}, 5},
      {"jge not taken, no ZF", Win::reset_state_at_signed_jump,
       [](ResetEntries& h) {
         h.t.c.sf = 1;
         h.t.c.zf = 0;
       },
       {}, {Win::start_object_path, Win::advance_path_waypoint}, 0xFB},
      {"exchange, CL 0", Win::reset_state_at_exchange, [](ResetEntries& h) { h.t.c.ecx = 0x100; }, {}, {}, 0xFB},
      {"exchange, CL 1", Win::reset_state_at_exchange, [](ResetEntries& h) { h.t.c.ecx = 1; }, {},
       {Win::start_object_path, Win::find_enemy_in_sector}, 5},
      {"restart path", Win::reset_state_at_restart_path, {}, {}, {Win::start_object_path, Win::find_enemy_in_sector},
       5},
      {"game mode jump, zero sum", Win::reset_state_at_game_mode_jump,
       [](ResetEntries& h) {
         // The low byte of scratch is 0, so adding AL to the zero byte gives zero and sets ZF. The
         // routine then loads the group record itself, and the EBX of 0 does no harm.
         h.t.c.eax = scratch;
         h.set_byte(scratch, 0);
         h.t.c.ebx = 0;
       },
       {}, {Win::find_enemy_in_sector}, 5},
      {"side test, carry", Win::reset_state_at_side_test,
       [](ResetEntries& h) {
         h.t.c.eax = scratch;
         // 0xF0000000 + 0x30000000 passes 32 bits and sets CF, which the routine takes as the
         // answer of the side comparison. With 1 stored instead, there is no carry and the order
         // is run.
         h.set_dword(scratch, 0xF0000000);
       },
       {}, {}, 5},
      {"side test, no carry", Win::reset_state_at_side_test,
       [](ResetEntries& h) {
         h.t.c.eax = scratch;
         h.set_dword(scratch, 1);
       },
       {}, {Win::run_object_order}, 0xFB},
      {"ESP unchanged", Win::reset_state_at_adjust_esp,
       [](ResetEntries& h) {
         h.set_dword(0x3EC30001, 0);
         h.t.c.cf = 0;
       },
       {}, {}, 5},
      {"final return", Win::reset_state_at_final_return, [](ResetEntries& h) { recomp::push32(h.t.c, recomp::testing::sentinel_return_address); }, {},
       {}, 0xFB},
  };
  for (const Case& k : cases) {
    ResetEntries h;
    // Runs after the constructor's own prepare and replaces its default answers with those of the
    // case.
    prepare<Win>(h, k.answers);
    h.set_byte(o + ObjectRecord::action_sequence, 0xFB);
    h.set_dword(o + ObjectRecord::own_path, 1);
    h.set_byte(h.group(9) + GROUP_TARGET, 4);
    // Read before the set-up, so a dword that the set-up pushes has to be consumed by the entry
    // for the later check to hold.
    const u32 esp = h.t.c.esp;
    if (k.setup) k.setup(h);
    ASSERT_TRUE(h.t.run(k.entry.address)) << k.what;
    EXPECT_EQ(h.t.c.esp, esp) << k.what;
    EXPECT_EQ(h.calls(), addresses(k.calls)) << k.what;
    EXPECT_EQ(h.byte(o + ObjectRecord::action_sequence), k.sequence_after) << k.what;
  }
  // The game-mode jump on the flags of add [eax], al: a zero sum reloads
  // the group record, another keeps the caller's EBX.
  for (const u8 sum : {0, 1}) {
    ResetEntries h;
    h.set_byte(o + ObjectRecord::action_sequence, 0xFB);
    // AL is 0, so the sum is the byte stored at scratch: 0 sets ZF and 1 clears it.
    h.t.c.eax = scratch;
    h.t.c.ebx = 0x4321;
    h.set_byte(scratch, sum);
    h.run(Win::reset_state_at_game_mode_jump);
    ASSERT_EQ(h.calls_of(Win::find_enemy_in_sector).size(), 1u);
    EXPECT_EQ(h.calls_of(Win::find_enemy_in_sector)[0].ebx, sum == 0 ? h.group(9) : 0x4321u);
  }
}

TEST_F(ResetEntries, TableJumpAndTheEntriesThatLeaveTheStackUneven) {
  // cmp; std; jmp [ebx+eax]: the target returns to the caller.
  t.stub(record(200), {});
  t.c.ebx = 0x30000000;
  t.c.eax = 0x10;
  set_dword(0x30000010, record(200));
  run(Win::reset_state_at_table_jump);
  EXPECT_EQ(calls(), std::vector<u32>{record(200)});
  // The entry sets the direction flag on its way to the jump and does not clear it again.
  EXPECT_EQ(t.c.df, 1);

  // push ebp and push es: the routine's return goes to the address pushed,
  // the caller's return address stays on the stack.
  for (const auto& [entry, pushed] : {std::pair<recomp::Routine, u32>{Win::reset_state_at_push_ebp, o},
                                     std::pair<recomp::Routine, u32>{Win::reset_state_at_push_es, 0x2B}}) {
    ResetEntries h;
    // Sequence -5 without a group target is the shortest way through: it makes no calls and goes
    // straight to the return under test.
    h.set_byte(o + ObjectRecord::action_sequence, 0xFB);
    h.set_byte(h.group(9) + GROUP_TARGET, 255);
    EXPECT_FALSE(h.t.run(entry.address));
    EXPECT_EQ(h.t.c.return_check, pushed);
    // The run pushes a return address and the entry one more dword. The return takes the latter,
    // so four bytes remain on the stack.
    EXPECT_EQ(h.t.c.esp, recomp::testing::initial_stack_pointer - 4);
  }
}

}  // namespace
}  // namespace kolv
