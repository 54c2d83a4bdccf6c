/*
 * Runs the state-42 starters and the idle action step on both releases, with the random values
 * queued in advance so that every counter and choice can be predicted. The starters ask a stubbed
 * terrain check first and fill the object's counters only when it returns with CF clear. The idle
 * step counts a delay down, draws a new +123, tries the starters its second draw selects, and, if
 * they all refuse, calls an action from a table of five rows and four columns. The number of
 * values drawn shows how far a step got, so the order of the queue matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

template <class L>
class StateStarters : public HandlerWorld<L> {
 public:
  StateStarters() {
    // The stub reads refuse when it is called, not when it is installed, so a test can still set
    // it after the machine is built.
    this->stub(L::check_second_family_terrain, {.body = [this](CpuState& c) { c.cf = refuse; },
                                                .kept = kept_registers::all & ~kept_registers::eax &
                                                        ~kept_registers::esi});
  }
  bool refuse = false;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(StateStarters, Releases);

TYPED_TEST(StateStarters, Kinds28And30StartState42WithFreshCounters) {
  using L = TypeParam;
  struct Case {
    recomp::Routine starter;
    u8 kind;
    unsigned draws;
  };
  // Kind 28 makes one extra draw before the two counters, and its value 0x1234 shows up in none of
  // the checked bytes. For both kinds 0x8000 then gives 6 in +123, and 0xFFFF gives (0xFFFF AND
  // 0x0D) OR 2 = 0x0F in +125.
  for (const Case& k : {Case{L::start_object_state_42_kind_28, 28, 3}, Case{L::start_object_state_42_kind_30, 30, 2}}) {
    SCOPED_TRACE(int(k.kind));
    TestFixture t;
    // random_between(5, 7) takes the middle third for 0x8000.
    t.randoms = k.draws == 3 ? std::deque<u32>{0x1234, 0x8000, 0xFFFF} : std::deque<u32>{0x8000, 0xFFFF};
    // +50 and +124 start at 9 so that the zeros expected below must have been written by the
    // starter.
    t.set_byte(t.object + 50, 9);
    t.set_byte(t.object + 124, 9);
    t.run_on_object(k.starter);
    EXPECT_FALSE(t.t.c.cf);
    EXPECT_EQ(t.byte(t.object + 133), k.kind);
    EXPECT_EQ(t.byte(t.object + 53), 42);
    EXPECT_EQ(t.byte(t.object + 134), 4);
    EXPECT_EQ(t.byte(t.object + 50), 0);
    EXPECT_EQ(t.byte(t.object + 127), 0);
    EXPECT_EQ(t.byte(t.object + 123), 6);
    EXPECT_EQ(t.byte(t.object + 124), 0);
    EXPECT_EQ(t.byte(t.object + 125), 0x0F);
    EXPECT_EQ(t.draws, k.draws);
  }
}

TYPED_TEST(StateStarters, ARefusalWritesNothingAndDrawsNothing) {
  using L = TypeParam;
  for (recomp::Routine starter : {L::start_object_state_42_kind_28, L::start_object_state_42_kind_30}) {
    TestFixture t;
    t.refuse = true;
    t.set_byte(t.object + 53, 1);
    t.run_on_object(starter);
    EXPECT_TRUE(t.t.c.cf);
    EXPECT_EQ(t.byte(t.object + 53), 1);
    EXPECT_EQ(t.byte(t.object + 133), 0);
    EXPECT_EQ(t.draws, 0u);
  }
}

TYPED_TEST(StateStarters, ThePauseIsNeverOneOfTheExcludedValues) {
  using L = TypeParam;
  // The pause is (r AND 0x0D) OR 2: bit 1 is forced on and the draw decides bits 0, 2 and 3. So r
  // = 0 gives 2, r = 5 gives 7 and r = 8 gives 10; sixteen draws cover every combination. The
  // leading 0 in the queue is used up by +123.
  for (u32 r = 0; r < 16; ++r) {
    TestFixture t;
    t.randoms = {0, r};
    t.run_on_object(L::start_object_state_42_kind_30);
    const u8 pause = t.byte(t.object + 125);
    EXPECT_TRUE(pause == 2 || pause == 3 || pause == 6 || pause == 7 || pause == 10 || pause == 11 || pause == 14 ||
                pause == 15)
        << int(pause);
  }
}

// A made-up routine address that encodes its table entry, so a recorded call tells which row and
// column were picked: action(2, 2) is 0x4b0220.
constexpr u32 action(u32 row, u32 column) { return 0x4b0000 + 0x100 * row + 0x10 * column; }

template <class L>
class IdleActions : public HandlerWorld<L> {
 public:
  static constexpr u32 group = L::group_records + 72 * 20;
  IdleActions() {
    for (u32 row = 0; row < 5; ++row) {
      for (u32 column = 0; column < 4; ++column) {
        this->set_dword(L::group_idle_action_table + 16 * row + 4 * column, action(row, column));
        // An action promises to keep only EBP, so the EAX check in step() shows that the step
        // itself restores EAX around the call.
        this->t.stub(action(row, column), {.body = {}, .kept = kept_registers::ebp});
      }
    }
    // CF set means the starter refused. The lambda copies r because the loop variable is gone by
    // the time the stub runs, and reads started through this so that a test can choose it later.
    // With started at 0 all three refuse.
    for (recomp::Routine r : {L::init_object_state_from_level_b, L::init_object_state_from_level_a,
                              L::start_object_state_42_kind_69})
      this->stub(r, {.body = [this, r](CpuState& c) { c.cf = !(started == r.address); }});
    // These defaults let a step run to its end: state 1, a mode that counts the delay, a delay of
    // 1 that runs out at once, a link to group 20, and phase 0. Tests change single bytes to stop
    // it earlier.
    this->set_byte(this->object + 53, 1);
    this->set_byte(this->object + 121, 0);
    this->set_byte(this->object + 122, 1);
    this->set_byte(this->object + 92, 1);
    this->set_byte(this->object + 93, 20);
    this->put(L::step_phase_counter, 0);
  }
  void step() {
    this->t.c.eax = 0xEAEAEAEA;
    this->run_on_object(L::step_object_idle_actions);
    EXPECT_EQ(this->t.c.eax, 0xEAEAEAEAu);
    EXPECT_EQ(this->t.c.ebp, this->object);
  }
  u32 started = 0;  // the starter that takes the object
};
TYPED_TEST_SUITE(IdleActions, Releases);

TYPED_TEST(IdleActions, TheStartersTriedByTheRandomValue) {
  using L = TypeParam;
  const u32 b = L::init_object_state_from_level_b.address, a = L::init_object_state_from_level_a.address,
            k69 = L::start_object_state_42_kind_69.address;
  struct Case {
    u32 r;
    std::vector<u32> tried;
  };
  // The low two bits of the second draw pick where the attempts begin and end: 0 tries all three
  // starters, 1 skips the first, 2 tries only level a and 3 only kind 69.
  const Case cases[] = {{0, {b, a, k69}}, {1, {a, k69}}, {2, {a}}, {3, {k69}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.r);
    TestFixture t;
    t.set_byte(t.group + 65, 2);
    // The first draw gives +123 = (5 AND 7) OR 2 = 7. The second has bit 8 set as well, which must
    // not change the choice. The third is the column, 2, and with +65 = 2 the row starts 32 bytes
    // into the table.
    t.randoms = {0x0005, 0x0100 | k.r, 0x0002};
    t.step();
    std::vector<u32> tried;
    for (u32 address : t.calls())
      if (address == b || address == a || address == k69) tried.push_back(address);
    EXPECT_EQ(tried, k.tried);
    EXPECT_EQ(t.byte(t.object + 122), 0);
    EXPECT_EQ(t.byte(t.object + 123), 7);
    EXPECT_EQ(t.byte(t.object + 124), 0);
    const auto actions = t.calls_of(recomp::Routine{action(2, 2)});
    ASSERT_EQ(actions.size(), 1u) << "no starter took the object";
    EXPECT_EQ(actions[0].eax, 2u);
    EXPECT_EQ(actions[0].esi, L::group_idle_action_table + 32);
    EXPECT_EQ(t.draws, 3u);
  }
}

TYPED_TEST(IdleActions, AStarterThatTakesTheObjectEndsTheStep) {
  using L = TypeParam;
  this->started = L::init_object_state_from_level_a.address;
  // A second draw of 1 begins with level a, which accepts. Kind 69 is then not tried and no column
  // is drawn, hence two draws.
  this->randoms = {0, 1};
  this->step();
  EXPECT_EQ(this->calls().back(), L::init_object_state_from_level_a.address);
  EXPECT_EQ(this->draws, 2u);
}

TYPED_TEST(IdleActions, WhoCountsTheDelayAndWhatTheyGet) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 state, mode, flags135, delay, link, group;
    u16 phase;
    u8 delay_after;
    unsigned draws;
    bool action;
  };
  // The draws column tells where a step stops: 0 before +123 is drawn, 1 after it, 2 after the
  // starters, 3 once a column is drawn. A link of 255 still counts the delay down to 0 but draws
  // nothing.
  const Case cases[] = {
      {"a member whose delay runs out", 1, 0, 0, 1, 1, 20, 0, 0, 3, true},
      {"a delay still running", 1, 16, 0, 5, 1, 20, 0, 4, 0, false},
      {"another phase", 1, 0, 0, 1, 1, 20, 2, 1, 0, false},
      {"no delay", 1, 0, 0, 0, 1, 20, 0, 0, 0, false},
      {"mode 1", 1, 1, 0, 1, 1, 20, 0, 1, 0, false},
      {"mode 4", 1, 4, 0, 1, 1, 20, 0, 1, 0, false},
      {"not idle", 2, 0, 0, 1, 1, 20, 0, 1, 0, false},
      {"+135 bit 5", 1, 0, 0x20, 1, 1, 20, 0, 1, 0, false},
      {"stands for its group", 1, 0, 0, 1, 255, 20, 0, 0, 0, false},
      {"no group", 1, 18, 0, 1, 0, 20, 0, 0, 1, false},
      {"a member without a group record", 1, 3, 0, 1, 1, 255, 0, 0, 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture t;
    t.set_byte(t.object + 53, k.state);
    t.set_byte(t.object + 121, k.mode);
    t.set_byte(t.object + 135, k.flags135);
    t.set_byte(t.object + 122, k.delay);
    t.set_byte(t.object + 92, k.link);
    t.set_byte(t.object + 93, k.group);
    t.set_byte(t.object + 123, 0x55);
    t.put(L::step_phase_counter, k.phase);
    t.randoms = {0x0004, 0x0001, 0x0003};
    t.step();
    EXPECT_EQ(t.byte(t.object + 122), k.delay_after);
    EXPECT_EQ(t.draws, k.draws);
    // The first queued value is 4, so a redrawn +123 is (4 AND 7) OR 2 = 6; otherwise the 0x55
    // marker must survive.
    EXPECT_EQ(t.byte(t.object + 123), k.draws > 0 ? 6 : 0x55);
    bool acted = false;
    // The whole table is searched, so an action called from an unexpected row or column also
    // counts.
    for (u32 row = 0; row < 5; ++row)
      for (u32 column = 0; column < 4; ++column) acted |= !t.calls_of(recomp::Routine{action(row, column)}).empty();
    EXPECT_EQ(acted, k.action);
  }
}

TYPED_TEST(IdleActions, AGroupRowOfFiveOrMoreIsRowZero) {
  this->set_byte(this->group + 65, 7);
  // The second draw, 2, tries only level a, which refuses; the third picks column 3.
  this->randoms = {0, 2, 3};
  this->step();
  EXPECT_EQ(this->calls_of(recomp::Routine{action(0, 3)}).size(), 1u);
}

}  // namespace
}  // namespace kolv::testing
