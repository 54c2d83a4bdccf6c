/*
 * Checks the buttons that flip three display options and the one that runs a collect command. Each
 * button has a press byte that is set to 1 when it acts: bytes 0 to 2 go with the options, byte 3
 * with the collect button. The tests run a button's routine and then read the option bytes, the
 * press bytes and the calls made to the stubbed command.
 */
#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

template <class L>
class DisplayOptionButtons : public ReleaseHarness<L> {
 public:
  DisplayOptionButtons() {
    // Enabled from the start, so that in the lock test the locks alone can refuse the collect
    // button.
    this->put(L::collect_button_c_enabled, 1);
    this->stub(L::run_collect_command_c);
  }
  u8 option(u32 n) { return this->byte(L::display_option_toggles + n); }
  u8 press(u32 n) { return this->byte(L::option_press_bytes + n); }
};

TYPED_TEST_SUITE(DisplayOptionButtons, Releases);

TYPED_TEST(DisplayOptionButtons, EachButtonFlipsItsOptionAndStartsItsPress) {
  using L = TypeParam;
  const recomp::Routine buttons[] = {L::toggle_display_option_0, L::toggle_display_option_1,
                                     L::toggle_display_option_2};
  for (u32 n = 0; n < 3; ++n) {
    this->run(buttons[n]);
    EXPECT_EQ(this->option(n), 1) << n;
    EXPECT_EQ(this->press(n), 1) << n;
    for (u32 m = 0; m < 3; ++m)
      if (m > n) { EXPECT_EQ(this->option(m), 0) << n << m; }
    // A press already under way at 3 has to go back to 1, not count on or stay as it is.
    this->set_byte(L::option_press_bytes + n, 3);
    this->run(buttons[n]);
    EXPECT_EQ(this->option(n), 0) << n;
    EXPECT_EQ(this->press(n), 1) << n;
  }
  EXPECT_EQ(this->press(3), 0);
}

TYPED_TEST(DisplayOptionButtons, LocksStopEveryButton) {
  using L = TypeParam;
  for (int lock = 0; lock < 2; ++lock) {
    // One lock is set at a time, which shows that either is enough by itself.
    this->put(L::panel_lock_a, lock == 0 ? 1 : 0);
    this->put(L::panel_lock_b, lock == 1 ? 1 : 0);
    this->run(L::toggle_display_option_1);
    this->run(L::press_collect_button_c);
    EXPECT_EQ(this->option(1), 0);
    EXPECT_EQ(this->press(1), 0);
    EXPECT_EQ(this->press(3), 0);
  }
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(DisplayOptionButtons, CollectButtonCRunsTheCommandThenPresses) {
  using L = TypeParam;
  this->put(L::collect_button_c_enabled, 0);
  this->run(L::press_collect_button_c);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->press(3), 0);
  this->put(L::collect_button_c_enabled, 1);
  // The command sets a lock while it runs, and the press still follows: the locks are tested
  // before the command and not again after it.
  this->stub(L::run_collect_command_c, keeping(kept::all, [](CpuState& c) { recomp::put(c, L::panel_lock_a, 1); }));
  this->run(L::press_collect_button_c);
  EXPECT_EQ(this->calls(), std::vector<u32>{L::run_collect_command_c.address});
  EXPECT_EQ(this->press(3), 1);
}

class CollectButtonCVariant : public ReleaseHarness<Win> {};

TEST_F(CollectButtonCVariant, RunsCollectCWithVariant0) {
  using L = Win;
  CollectButtonCVariant& h = *this;
  h.put(L::collect_button_c_enabled, 1);
  h.put(L::command_variant, 6);
  // 9 is neither expected value, so the checks also fail if the command is never called.
  u8 seen_variant = 9, seen_active = 9;
  h.stub(L::run_collect_command_c, keeping(kept::all, [&](CpuState& c) {
           seen_variant = recomp::get(c, L::command_variant);
           seen_active = recomp::get(c, L::panel_command_active);
           // The command leaves 2 in the variant, so the 6 found afterwards must come from a copy
           // saved before the call; that 6 is also returned in AL.
           recomp::put(c, L::command_variant, 2);
         }));
  h.run(L::collect_button_c_variant_0);
  EXPECT_EQ(seen_variant, 0);
  EXPECT_EQ(seen_active, 1);
  EXPECT_EQ(h.get(L::command_variant), 6);
  EXPECT_EQ(h.get(L::panel_command_active), 0);
  EXPECT_EQ(h.byte(L::option_press_bytes + 3), 1);
  EXPECT_EQ(h.t.c.eax & 0xFF, 6u);
}

}  // namespace
}  // namespace kolv
