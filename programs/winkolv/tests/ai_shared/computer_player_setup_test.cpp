// The computer player's set-up for a level with its callees as stubs, and
// the reload of its phase countdown in both releases.
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_shared/ai_setup.h"
#include "panic_message.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// Checks set_up_computer_player with its callees stubbed, and reset_ai_phase_countdown as real
// code. In the set-up tests some stubs copy a global at the moment they are called, which proves
// that a store came before a given call and not just that it happened. The countdown tests use a
// bare harness, poison the registers, and compare both the stored count and the registers left
// behind. The empty TestBody lets these fixtures be created as plain objects inside a test's loop.
template <class L>
class Countdown : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
};

template <class L>
class PlayerSetUp : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  // These start at values the tests do not expect, so a stub that is never reached cannot pass for
  // one that saw the right state.
  u32 sum_at_rate = 1;
  u8 steps_enable_at_marks = 0;
  u16 divisor_base_at_mode = 0;

  // Serves both as the list of routines to stub and as the expected call order, so its order must
  // follow the set-up's. Windows has one more call, placed second.
  static std::vector<recomp::Routine> callees() {
    std::vector<recomp::Routine> all = {L::set_ai_rate, L::mark_region_contents, L::reset_ai_phase_countdown,
                                        L::build_placement_list, L::clear_region_countdowns, L::place_computer_units,
                                        L::ai_unit_value_pass, L::test_region_target_tiles, L::scan_side_units_by_kind,
                                        L::run_ai_region_steps};
    if constexpr (!L::is_dos) all.insert(all.begin() + 1, L::select_mode_value);
    return all;
  }
  PlayerSetUp() {
    for (const recomp::Routine r : callees()) {
      // These three get stubs with a body of their own below.
      if (r.address != L::set_ai_rate.address && r.address != L::mark_region_contents.address &&
          r.address != L::select_mode_value.address)
        this->stub(r, keeping(kept::none));
    }
    this->stub(L::set_ai_rate, {.body = [this](CpuState& c) { sum_at_rate = this->get(L::ai_value_sum); }, .kept = kept::none});
    this->stub(L::mark_region_contents,
               {.body = [this](CpuState& c) { steps_enable_at_marks = this->get(L::ai_region_steps_enable); }, .kept = kept::none});
    if constexpr (!L::is_dos) {
      this->stub(L::select_mode_value,
                 {.body = [this](CpuState& c) { divisor_base_at_mode = this->get(L::timer_divisor_base); }, .kept = kept::none});
    }
    // The starting values are the opposite of the expected results, so a store that is left out
    // shows up.
    this->put(L::ai_value_sum, 0x1234u);
    this->put(L::ai_region_steps_enable, u8{0});
    this->put(L::ai_phase_countdown, 77u);
    this->put(L::ai_unit_event_flag, u8{1});
    // The top bit of 0x81 is set on purpose: over the 0xFFFF below, only a widening with zeros
    // gives 0x0081, while a sign extension would give 0xFF81 and a byte store would leave 0xFF in
    // the high half.
    this->set_byte(L::ai_setting_bytes + 0, 0x81);
    this->set_byte(L::ai_setting_bytes + 1, 0x07);
    this->set_byte(L::ai_setting_bytes + 2, 37);
    this->put(L::default_production_type_2_4, u16{0xFFFF});
    this->put(L::default_production_type_1, u16{0xFFFF});
    this->put(L::timer_divisor, 0xABCD0000u);
  }
  std::vector<u32> addresses(const std::vector<recomp::Routine>& routines) const {
    std::vector<u32> out;
    for (const recomp::Routine r : routines) out.push_back(r.address);
    return out;
  }
};

TYPED_TEST_SUITE(PlayerSetUp, Releases);

TYPED_TEST(PlayerSetUp, RunsEveryPassInOrderOutsideLinkedGames) {
  using L = TypeParam;
  this->put(L::link_game_active, u8{0});
  this->run(L::set_up_computer_player);
  EXPECT_EQ(this->calls(), this->addresses(this->callees()));
  // The sum was already 0 when set_ai_rate ran, so it is cleared ahead of the first call.
  EXPECT_EQ(this->sum_at_rate, 0u);
  EXPECT_EQ(this->steps_enable_at_marks, 1);
  EXPECT_EQ(this->get(L::ai_value_sum), 0u);
  EXPECT_EQ(this->get(L::ai_region_steps_enable), 1);
  EXPECT_EQ(this->get(L::ai_unit_event_flag), 0);
  EXPECT_EQ(this->get(L::default_production_type_2_4), 0x81);
  EXPECT_EQ(this->get(L::default_production_type_1), 0x07);
  if constexpr (L::is_dos) {
    // The divisor is a word whose users read a dword.
    EXPECT_EQ(this->get(L::timer_divisor), 0xABCD0000u | 37u);
  }
}

TYPED_TEST(PlayerSetUp, StopsAfterTheRegionMarksInLinkedGames) {
  using L = TypeParam;
  // The value 2 shows that a nonzero byte other than 1 also counts as a linked game.
  this->put(L::link_game_active, u8{2});
  this->run(L::set_up_computer_player);
  std::vector<recomp::Routine> expected = {L::set_ai_rate, L::mark_region_contents};
  if constexpr (!L::is_dos) expected.insert(expected.begin() + 1, L::select_mode_value);
  EXPECT_EQ(this->calls(), this->addresses(expected));
  EXPECT_EQ(this->get(L::ai_value_sum), 0u);
  EXPECT_EQ(this->get(L::ai_region_steps_enable), 1);
  EXPECT_EQ(this->get(L::default_production_type_2_4), 0x81);
  EXPECT_EQ(this->get(L::ai_phase_countdown), 77u);
  // The event flag keeps its 1, so it is cleared only after the linked-game check, while the sum,
  // the steps enable and the production defaults are written before it.
  EXPECT_EQ(this->get(L::ai_unit_event_flag), 1);
}

TEST(SetUpWindows, TheDivisorBaseFollowsTheLocalPlayerNumber) {
  struct Case {
    u16 player;
    u16 base;
  };
  // Only 2 and 3 have a base of their own; the other values give 23. The number is compared as a
  // whole word: 0x102 has 2 in its low byte and still gives 23.
  for (const Case k : {Case{2, 18}, Case{3, 22}, Case{0, 23}, Case{1, 23}, Case{0x102, 23}, Case{4, 23}}) {
    PlayerSetUp<Win> s;
    s.put(Win::player_count, k.player);
    s.put(Win::timer_divisor_base, u16{0});
    s.run(Win::set_up_computer_player);
    EXPECT_EQ(s.get(Win::timer_divisor_base), k.base) << k.player;
    // The base must be stored before select_mode_value is called.
    EXPECT_EQ(s.divisor_base_at_mode, k.base) << k.player;
    // The third setting byte, 37 from the fixture, is overwritten with the same base.
    EXPECT_EQ(s.byte(Win::ai_setting_bytes + 2), k.base) << k.player;
  }
}

TEST(PhaseCountdown, DosCountsTwiceTheRateBelowTheHighest) {
  // The count is 2 * (127 - rate): rate 27 gives 2 * 100 = 200, and 127 gives 0.
  for (const auto& [rate, countdown] : {std::pair{127, 0}, {0, 254}, {27, 200}, {126, 2}}) {
    Countdown<Dos> s;
    s.put(Dos::ai_activity_rate, static_cast<u8>(rate));
    s.t.poison_registers();
    const CpuState before = s.t.c;
    s.run(Dos::reset_ai_phase_countdown);
    EXPECT_EQ(s.get(Dos::ai_phase_countdown), static_cast<u32>(countdown)) << rate;
    EXPECT_EQ(s.t.c.eax, static_cast<u32>(countdown)) << rate;
    s.expect_registers_kept(before, kept::eax);
  }
}

// The Windows copy adds (mode 0) or subtracts (mode 2, not below 0) the
// percentage term 2v x 100 x percent / 10000 to v = 127 - rate; a term too
// wide for AX keeps its low bits.
TEST(PhaseCountdown, WindowsMovesTheCountByThePercentageTerm) {
  struct Case {
    u8 rate;
    u16 percent;
    u8 mode;
    u32 term, countdown;
  };
  // Rate 27 gives v = 100, and 50 percent a term of 200 * 100 * 50 / 10000 = 100. Mode 0 makes
  // that 200, mode 1 leaves 100 and mode 2 gives 0; at 60 percent the term is 120 and the result
  // stops at 0. Rate 0 with 30000 gives 76200, kept as 10664. With 25801 the term 65534 fits, but
  // adding 127 wraps to 125.
  const Case cases[] = {
      {27, 50, 0, 100, 200}, {27, 50, 1, 100, 100}, {27, 50, 2, 100, 0},     {27, 60, 2, 120, 0},
      {27, 25, 2, 50, 50},   {27, 0, 0, 0, 100},    {127, 90, 0, 0, 0},      {0, 30000, 0, 10664, 10791},
      {0, 25801, 0, 65534, 125}, {0, 100, 7, 254, 127},
  };
  for (const Case& k : cases) {
    Countdown<Win> s;
    s.put(Win::ai_activity_rate, k.rate);
    s.put(Win::ai_countdown_percent, k.percent);
    s.put(Win::ai_countdown_mode, k.mode);
    s.t.poison_registers();
    const CpuState before = s.t.c;
    // An empty message means that the run ended without a panic, including the case whose quotient
    // does not fit in 16 bits.
    EXPECT_EQ(panic_message([&] { s.run(Win::reset_ai_phase_countdown); }), "");
    EXPECT_EQ(s.get(Win::ai_phase_countdown), k.countdown) << int(k.rate) << " " << k.percent << " " << int(k.mode);
    EXPECT_EQ(s.t.c.edx, k.countdown);
    // EAX holds the term even in modes that do not apply it, such as mode 7, where the term is 254
    // and the count stays 127.
    EXPECT_EQ(s.t.c.eax, k.term);
    EXPECT_EQ(s.t.c.ebx, 10000u);
    s.expect_registers_kept(before, kept::eax | kept::ebx | kept::edx);
  }
}

}  // namespace
}  // namespace kolv
