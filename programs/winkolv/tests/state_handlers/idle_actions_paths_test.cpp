// The idle action step on its other ways: the full list of modes that count
// the delay, +135 bit 4, the other phases, the last row and column of the
// group actions, and the registers it leaves alone.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

constexpr u32 action(u32 row, u32 column) { return 0x4c0000 + 0x100 * row + 0x10 * column; }

template <class L>
class HandlersPathsIdleActions : public HandlerWorld<L> {
 public:
  static constexpr u32 group = L::group_records + 72 * 33;
  HandlersPathsIdleActions() {
    for (u32 row = 0; row < 5; ++row) {
      for (u32 column = 0; column < 4; ++column) {
        this->set_dword(L::group_idle_action_table + 16 * row + 4 * column, action(row, column));
        this->t.stub(action(row, column), {.body = {}, .kept = kept_registers::all});
      }
    }
    for (recomp::Routine r : {L::init_object_state_from_level_b, L::init_object_state_from_level_a,
                              L::start_object_state_42_kind_69})
      this->stub(r, {.body = [](CpuState& c) { c.cf = true; }});
    this->set_byte(this->object + 53, 1);
    this->set_byte(this->object + 121, 0);
    this->set_byte(this->object + 122, 1);
    this->set_byte(this->object + 92, 1);
    this->set_byte(this->object + 93, 33);
    this->set_byte(this->object + 123, 0x55);
    this->put(L::step_phase_counter, 0);
  }
  void step() {
    CpuState& c = this->t.c;
    c.eax = 0xA0A0A0A0;
    c.ebx = 0xB0B0B0B0;
    c.ecx = 0xC0C0C0C0;
    c.edx = 0xD0D0D0D0;
    c.esi = 0x50505050;
    c.edi = 0xE0E0E0E0;
    this->run_on_object(L::step_object_idle_actions);
    EXPECT_EQ(c.eax, 0xA0A0A0A0u);
    EXPECT_EQ(c.ebx, 0xB0B0B0B0u);
    EXPECT_EQ(c.ecx, 0xC0C0C0C0u);
    EXPECT_EQ(c.edx, 0xD0D0D0D0u);
    EXPECT_EQ(c.edi, 0xE0E0E0E0u);
    EXPECT_EQ(c.ebp, this->object);
  }
  std::vector<u32> actions() const {
    std::vector<u32> out;
    for (u32 a : this->calls())
      if ((a & 0xFFFF0000u) == 0x4c0000) out.push_back(a);
    return out;
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsIdleActions, Releases);

// Modes 0, 3, 15, 16, 17 and 18 count the delay; every other mode and
// either bit of +135's mask 0x30 leaves it alone.
TYPED_TEST(HandlersPathsIdleActions, TheModesThatCountTheDelay) {
  struct Case {
    u8 mode, flags135;
    bool counts;
  };
  const Case cases[] = {
      {15, 0, true},    {17, 0, true},    {0, 0, true},     {2, 0, false},   {5, 0, false},
      {14, 0, false},   {19, 0, false},   {255, 0, false},  {0, 0x10, false}, {15, 0x30, false},
      {0, 0xCF, true},  // the other bits of +135 do not matter
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << int(k.mode) << " +135 " << int(k.flags135));
    TestFixture t;
    t.set_byte(t.object + 121, k.mode);
    t.set_byte(t.object + 135, k.flags135);
    t.set_byte(t.object + 92, 0);  // no group: only +123 and +124
    t.set_byte(t.object + 124, 9);
    t.randoms = {0x1234};
    t.step();
    EXPECT_EQ(t.byte(t.object + 122), k.counts ? 0 : 1);
    EXPECT_EQ(t.byte(t.object + 123), k.counts ? (0x34 & 7) | 2 : 0x55);
    EXPECT_EQ(t.byte(t.object + 124), k.counts ? 0 : 9);
    EXPECT_EQ(t.draws, k.counts ? 1u : 0u);
    EXPECT_EQ(t.t.c.esi, 0x50505050u);
  }
}

// Phases 1 and 3 count nothing; a delay of 0 does not wrap; a delay above 1
// is only counted.
TYPED_TEST(HandlersPathsIdleActions, OtherPhasesAndDelays) {
  using L = TypeParam;
  struct Case {
    u16 phase;
    u8 delay, after;
  };
  for (const Case& k : {Case{1, 1, 1}, Case{3, 5, 5}, Case{0x100, 1, 1}, Case{0, 0, 0}, Case{0, 2, 1}}) {
    SCOPED_TRACE(::testing::Message() << k.phase << " " << int(k.delay));
    TestFixture t;
    t.put(L::step_phase_counter, k.phase);
    t.set_byte(t.object + 122, k.delay);
    t.step();
    EXPECT_EQ(t.byte(t.object + 122), k.after);
    EXPECT_EQ(t.byte(t.object + 123), 0x55);
    EXPECT_EQ(t.draws, 0u);
    EXPECT_TRUE(t.calls().empty());
    EXPECT_EQ(t.t.c.esi, 0x50505050u);
  }
}

// The last row (+65 = 4) and the last column (a draw of 3): the action at
// the table's last entry gets EAX = 3 and ESI = the row.
TYPED_TEST(HandlersPathsIdleActions, TheLastRowAndColumnOfTheGroupActions) {
  using L = TypeParam;
  this->set_byte(TestFixture::group + 65, 4);
  this->randoms = {0x0000, 0xFF02, 0xFFFF};  // +123, starter choice 2, column 3
  this->step();
  EXPECT_EQ(this->actions(), (std::vector<u32>{action(4, 3)}));
  const auto calls = this->calls_of(recomp::Routine{action(4, 3)});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].eax, 3u);
  EXPECT_EQ(calls[0].esi, L::group_idle_action_table + 64);
  EXPECT_EQ(calls[0].ebp, this->object);
  EXPECT_EQ(this->byte(this->object + 123), 2);
  EXPECT_EQ(this->count(L::init_object_state_from_level_a), 1u);
  EXPECT_EQ(this->draws, 3u);
}

// The state-42 starters' counters at the ends of their draws: +123 from
// random_between(5, 7), +125 from (AX AND 0x0D) OR 2.
template <class L>
class HandlersPathsStarters : public HandlerWorld<L> {
 public:
  HandlersPathsStarters() {
    this->stub(L::check_second_family_terrain, {.body = [](CpuState& c) { c.cf = false; },
                                                .kept = kept_registers::all & ~kept_registers::eax &
                                                        ~kept_registers::esi});
  }
};
TYPED_TEST_SUITE(HandlersPathsStarters, Releases);

TYPED_TEST(HandlersPathsStarters, TheCountersAtTheEndsOfTheDraws) {
  using L = TypeParam;
  struct Case {
    u32 between, pause_draw;
    u8 repeats, pause;
  };
  const Case cases[] = {{0x0000, 0x0000, 5, 2}, {0xFFFF, 0xFFFF, 7, 15}, {0x5555, 0x0004, 5, 6},
                        {0x5556, 0x00F0, 6, 2}, {0xAAAC, 0x0009, 7, 11}};
  for (recomp::Routine starter : {L::start_object_state_42_kind_28, L::start_object_state_42_kind_30}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << starter.address << " " << k.between << " " << k.pause_draw);
      TestFixture t;
      const bool kind_28 = starter.address == L::start_object_state_42_kind_28.address;
      t.randoms = kind_28 ? std::deque<u32>{0x7777, k.between, k.pause_draw} : std::deque<u32>{k.between, k.pause_draw};
      t.run_on_object(starter);
      EXPECT_FALSE(t.t.c.cf);
      EXPECT_EQ(t.byte(t.object + 123), k.repeats);
      EXPECT_EQ(t.byte(t.object + 125), k.pause);
      EXPECT_EQ(t.draws, kind_28 ? 3u : 2u);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
