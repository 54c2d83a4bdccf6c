// The computer player's tick: its step list, the early ends, the long pass
// every countdown + 1 frames, and the registers and flags that pass from one
// step to the next through the step label stores.
#include <map>

#include "ai_tick_fixture.h"

namespace kolv::testing {
namespace {

// Runs the computer player's tick against stubs in place of its steps and checks which steps are
// called, in what order and with what state. The constructor lays out a running game and gives
// each step a stub; set_step later swaps one stub's body while the recording around it stays. A
// run then fills two logs, the harness's call records and the fixture's seen list, and the tests
// compare them with the step lists. Both logs grow from run to run, so a test that runs the tick
// again clears the log it is about to read.
template <class L>
class TickSequenceTest : public AiTickFixture<L> {
 protected:
  // Holds what one step found on entry, before its own body changed anything. The label is the one
  // stored last before the call, so it shows whether the tick stored a new label for this step or
  // let several share one.
  struct Seen {
    u32 address;
    u32 label;
    u8 zf, sf;
    bool frame_as_pushed;  // the 36 bytes below the call as PUSHFD/PUSHAD wrote them
  };

  // The first two of these run before the tick tests for an early end, so they are called even in
  // a held or unstarted game. The other three need a running game.
  static std::vector<recomp::Routine> short_steps() {
    return {L::set_ai_rate, L::count_down_region_hold_timers, L::refresh_ai_unit_records, L::review_bound_groups,
            L::move_near_units_onto_region_targets};
  }
  // Kept as a list of its own because its place changes: directly after the short steps when
  // ai_every_tick_flag is set, otherwise inside the long pass after the reload.
  static std::vector<recomp::Routine> trio() {
    return {L::mark_regions_near_structures, L::scan_side_units_by_kind, L::run_ai_region_steps};
  }
  // The order matters here: labels 8 to 24 are matched to these seventeen steps by position, so a
  // step moved in this list shifts the label expected for it.
  static std::vector<recomp::Routine> long_steps_after_trio() {
    return {L::compute_region_balance, L::sum_region_values_percent, L::balance_committed_groups,
            L::run_unit_task_passes, L::structure_group_pass, L::group_search_order_pass, L::group_order_pass,
            L::attack_first_intruder, L::region_intruder_pass, L::region_order_pass, L::group_region_pass,
            L::object_batch_pass, L::kept_group_pass, L::structure_list_pass, L::reroute_committed_groups,
            L::check_structure_task_groups, L::region_value_pass};
  }

  // A game against the computer, running, with every step a stub that
  // records the label it found and the frame below its return address.
  TickSequenceTest() {
    // These values pass the checks for an early end. With the countdown at 0 the first tick takes
    // it to -1, so a test that changes nothing gets the long pass.
    this->put(L::game_mode_byte, 0);
    this->put(L::ai_started, 1);
    this->put(L::game_hold_flag, 0);
    this->put(L::ai_every_tick_flag, 0);
    this->put(L::ai_tick_countdown, 0u);
    this->put(L::current_step_label, 0u);
    std::vector<recomp::Routine> all = short_steps();
    for (auto r : trio()) all.push_back(r);
    all.push_back(L::reload_ai_tick_countdown);
    for (auto r : long_steps_after_trio()) all.push_back(r);
    // An empty body leaves a stub that only records, so registers, flags and globals change only
    // where a test installs a body.
    for (recomp::Routine r : all) set_step(r, {});
  }
  void set_step(recomp::Routine r, std::function<void(CpuState&)> body) {
    this->stub(r, {.body = [this, r, body](CpuState& c) {
                     // The address s is the slot of the return address. PUSHFD wrote the flags to
                     // that same slot before the call overwrote them, so only the eight PUSHAD
                     // dwords below it can still be compared. PUSHAD saves ESP as it stood before
                     // its first push, which is s itself; hence the check of s - 20 against s.
                     const StubCall& call = this->t.calls().back();
                     const u32 s = call.esp;
                     const bool frame = recomp::rd32(c, s - 4) == call.eax && recomp::rd32(c, s - 8) == call.ecx &&
                                        recomp::rd32(c, s - 12) == call.edx && recomp::rd32(c, s - 16) == call.ebx &&
                                        recomp::rd32(c, s - 20) == s && recomp::rd32(c, s - 24) == call.ebp &&
                                        recomp::rd32(c, s - 28) == call.esi && recomp::rd32(c, s - 32) == call.edi;
                     // The entry is stored before the body runs; otherwise the flags and label
                     // would be those the step leaves, not those it was given.
                     seen.push_back({r.address, recomp::get(c, L::current_step_label), c.zf, c.sf, frame});
                     // Calling an empty std::function throws, so a stub without a body must skip
                     // this.
                     if (body) body(c);
                   }});
  }
  std::vector<u32> steps_run() const {
    std::vector<u32> out;
    for (const Seen& s : seen) out.push_back(s.address);
    return out;
  }
  static std::vector<u32> addresses(std::initializer_list<std::vector<recomp::Routine>> lists) {
    std::vector<u32> out;
    for (const auto& list : lists)
      for (recomp::Routine r : list) out.push_back(r.address);
    return out;
  }
  std::vector<Seen> seen;
};
TYPED_TEST_SUITE(TickSequenceTest, Releases);

TYPED_TEST(TickSequenceTest, LongPassRunsEveryStepUnderItsLabel) {
  using L = TypeParam;
  // A reload value of 9 tells the order apart at the end: the tick takes 0 to -1 first and the
  // reload then stores 9. A decrement after the reload would leave 8.
  this->set_step(L::reload_ai_tick_countdown, [](CpuState& c) { recomp::put(c, L::ai_tick_countdown, 9u); });
  // Starting from 1 the flag must end at 0, while the test of the intruder attack starts from 0
  // and expects 1, so the two together show a flip and not a fixed store.
  this->put(L::ai_region_step_flag, 1);
  this->put(L::ai_attack_order_count, 4u);
  this->run(L::run_computer_player_tick);
  EXPECT_EQ(this->steps_run(),
            TestFixture::addresses({TestFixture::short_steps(), {L::reload_ai_tick_countdown}, TestFixture::trio(),
                                    TestFixture::long_steps_after_trio()}));
  // Label 5 is absent because it belongs to the trio when it runs outside the long pass. Here the
  // trio shares label 7, which therefore appears three times, and the first step still finds the 0
  // from the constructor.
  const u32 labels[] = {
      0,                     L::tick_step_label_1,  L::tick_step_label_2,  L::tick_step_label_3,
      L::tick_step_label_4,  L::tick_step_label_6,  L::tick_step_label_7,  L::tick_step_label_7,
      L::tick_step_label_7,  L::tick_step_label_8,  L::tick_step_label_9,  L::tick_step_label_10,
      L::tick_step_label_11, L::tick_step_label_12, L::tick_step_label_13, L::tick_step_label_14,
      L::tick_step_label_15, L::tick_step_label_16, L::tick_step_label_17, L::tick_step_label_18,
      L::tick_step_label_19, L::tick_step_label_20, L::tick_step_label_21, L::tick_step_label_22,
      L::tick_step_label_23, L::tick_step_label_24};
  // A fatal check, since the loop below indexes labels by the length of seen and would read past
  // the array if extra steps had run.
  ASSERT_EQ(this->seen.size(), std::size(labels));
  for (std::size_t i = 0; i < this->seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(this->seen[i].label, labels[i]);
    // Each label store leaves PUSHAD's eight dwords below the return address.
    if (i >= 1 && labels[i] != labels[i - 1]) {
      EXPECT_TRUE(this->seen[i].frame_as_pushed);
    }
  }
  EXPECT_EQ(this->get(L::current_step_label), L::tick_step_label_24);
  EXPECT_EQ(this->get(L::ai_region_step_flag), 0);
  EXPECT_EQ(this->get(L::ai_attack_order_count), 0u);
  EXPECT_EQ(this->get(L::ai_tick_countdown), 9u);
  // The labels are the addresses of the game's texts, in the code before
  // the tick's stores, and differ from step to step.
  EXPECT_EQ(L::tick_step_label_1 - L::run_computer_player_tick.address, 9u);
}

TYPED_TEST(TickSequenceTest, RegistersAndFlagsPassFromStepToStep) {
  using L = TypeParam;
  // Step 14 leaves EBP at the end of the AiGroupTable and CF set; the
  // intruder attack finds both, and its own CF clear, ZF and EDI reach step 16.
  this->set_step(L::group_order_pass, [](CpuState& c) {
    c.ebp = TestFixture::ai_table_end;
    c.eax = 0x1234;
    c.cf = 1;
    c.zf = 1;
    c.sf = 0;
  });
  // CF has to be cleared here, because the tick ends after this step when it comes back set. EBP
  // is left alone, so the next step must still see the value from step 14.
  this->set_step(L::attack_first_intruder, [](CpuState& c) {
    c.cf = 0;
    c.zf = 0;
    c.sf = 1;
    c.edi = 0xABCD;
  });
  // Sets up a second pair of neighbours late in the pass, so that ECX and ZF are also followed
  // across a label store there.
  this->set_step(L::reroute_committed_groups, [](CpuState& c) {
    c.ecx = 0x77;
    c.zf = 1;
  });
  this->t.poison_registers();
  this->run(L::run_computer_player_tick);
  const auto attack = this->calls_of(L::attack_first_intruder);
  ASSERT_EQ(attack.size(), 1u);
  EXPECT_EQ(attack[0].ebp, TestFixture::ai_table_end);
  EXPECT_EQ(attack[0].eax, 0x1234u);
  EXPECT_EQ(attack[0].cf, 1);
  const auto next = this->calls_of(L::region_intruder_pass);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].cf, 0);
  EXPECT_EQ(next[0].edi, 0xABCDu);
  EXPECT_EQ(next[0].ebp, TestFixture::ai_table_end);
  const auto structure_check = this->calls_of(L::check_structure_task_groups);
  ASSERT_EQ(structure_check.size(), 1u);
  EXPECT_EQ(structure_check[0].ecx, 0x77u);
  // ZF and SF are read from the seen entries. They reach the next step only if the label store
  // between the two steps restores the flags it pushed.
  for (const auto& s : this->seen) {
    if (s.address == L::region_intruder_pass.address) {
      EXPECT_EQ(s.zf, 0);
      EXPECT_EQ(s.sf, 1);
    }
    if (s.address == L::check_structure_task_groups.address) {
      EXPECT_EQ(s.zf, 1);
    }
  }
  // The first step gets the registers the tick was called with.
  this->t.forget_calls();
  // With both logs emptied, index 0 of the calls below belongs to the second run.
  this->seen.clear();
  this->t.c.esi = 0x5151;
  this->t.c.cf = 1;
  this->run(L::run_computer_player_tick);
  EXPECT_EQ(this->calls_of(L::set_ai_rate)[0].esi, 0x5151u);
  EXPECT_EQ(this->calls_of(L::set_ai_rate)[0].cf, 1);
}

TYPED_TEST(TickSequenceTest, IntruderAttackWithCarryEndsTheLongPass) {
  using L = TypeParam;
  // This is the only change from a normal long pass, so the missing later steps are due to the
  // carry alone.
  this->set_step(L::attack_first_intruder, [](CpuState& c) { c.cf = 1; });
  this->put(L::ai_region_step_flag, 0);
  this->put(L::ai_attack_order_count, 3u);
  this->run(L::run_computer_player_tick);
  EXPECT_EQ(this->steps_run().back(), L::attack_first_intruder.address);
  // The carry is still set when the tick returns to its caller.
  EXPECT_EQ(this->t.c.cf, 1);
  // Label 15 was stored for the attack itself; a later value would mean the tick had gone on to
  // the next step.
  EXPECT_EQ(this->get(L::current_step_label), L::tick_step_label_15);
  // Step 6's work is done already.
  EXPECT_EQ(this->get(L::ai_region_step_flag), 1);
  EXPECT_EQ(this->get(L::ai_attack_order_count), 0u);
}

TYPED_TEST(TickSequenceTest, EarlyEndsAfterTheHoldTimers) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 mode;
    u16 started;
    u8 byte_after_started;
    u8 hold;
    bool ends;
  };
  // The started value is tested as a whole word: 0x100 counts as started although its low byte is
  // 0, and a 1 in the byte just after the word does not count.
  const Case cases[] = {
      {"game between players", 1, 1, 0, 0, true},
      {"computer player not started", 0, 0, 1, 0, true},
      {"started in the high byte", 0, 0x100, 0, 0, false},
      {"game held", 0, 1, 0, 1, true},
      {"running", 0, 1, 0, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->put(L::game_mode_byte, k.mode);
    this->put(L::ai_started, k.started);
    this->set_byte(L::ai_started.address + 2, k.byte_after_started);
    this->put(L::game_hold_flag, k.hold);
    // From 5 the countdown can only drop to 4 in a running case, which keeps the long pass out of
    // this test. A case that ends early must leave the 5 untouched.
    this->put(L::ai_tick_countdown, 5u);
    this->run(L::run_computer_player_tick);
    if (k.ends) {
      EXPECT_EQ(this->steps_run(), TestFixture::addresses({{L::set_ai_rate, L::count_down_region_hold_timers}}));
      EXPECT_EQ(this->get(L::ai_tick_countdown), 5u);
      // The label is not reset between cases. The held case follows one that ended on label 4, so
      // finding label 1 shows that it was stored again.
      EXPECT_EQ(this->get(L::current_step_label), L::tick_step_label_1);
    } else {
      EXPECT_EQ(this->steps_run(), TestFixture::addresses({TestFixture::short_steps()}));
      EXPECT_EQ(this->get(L::ai_tick_countdown), 4u);
      EXPECT_EQ(this->get(L::current_step_label), L::tick_step_label_4);
      EXPECT_EQ(this->t.c.sf, 0);
    }
    this->t.forget_calls();
    this->seen.clear();
  }
}

TYPED_TEST(TickSequenceTest, EveryTickFlagMovesTheTrioOutOfTheLongPass) {
  using L = TypeParam;
  this->put(L::ai_every_tick_flag, 1);
  // The first tick takes 1 to 0, which is not negative, so the trio is seen without a long pass.
  // The second takes 0 to -1 and must not run the trio a second time.
  this->put(L::ai_tick_countdown, 1u);
  this->run(L::run_computer_player_tick);
  EXPECT_EQ(this->steps_run(), TestFixture::addresses({TestFixture::short_steps(), TestFixture::trio()}));
  EXPECT_EQ(this->seen.back().label, L::tick_step_label_5);
  EXPECT_EQ(this->get(L::current_step_label), L::tick_step_label_5);
  this->t.forget_calls();
  this->seen.clear();
  this->run(L::run_computer_player_tick);  // countdown 0 → -1: the long pass
  EXPECT_EQ(this->steps_run(),
            TestFixture::addresses({TestFixture::short_steps(), TestFixture::trio(), {L::reload_ai_tick_countdown},
                                    TestFixture::long_steps_after_trio()}));
}

TYPED_TEST(TickSequenceTest, LongPassComesEveryCountdownPlusOneFrames) {
  using L = TypeParam;
  // With n = 2 the countdown goes 0 to -1 on frame 0 and is reloaded with 2, then reads 1, 0 and
  // -1 on frames 1, 2 and 3, so the long pass comes on frames 0, 3, 6, 9 and 12. With n = 0 it
  // comes on each frame.
  for (u32 n : {0u, 2u, 5u}) {
    SCOPED_TRACE(n);
    this->set_step(L::reload_ai_tick_countdown, [n](CpuState& c) { recomp::put(c, L::ai_tick_countdown, n); });
    this->put(L::ai_tick_countdown, 0u);
    std::vector<int> long_frames;
    for (int frame = 0; frame < 13; ++frame) {
      this->t.forget_calls();
      this->run(L::run_computer_player_tick);
      if (!this->calls_of(L::reload_ai_tick_countdown).empty()) long_frames.push_back(frame);
    }
    std::vector<int> expected;
    for (int frame = 0; frame < 13; frame += static_cast<int>(n) + 1) expected.push_back(frame);
    EXPECT_EQ(long_frames, expected);
  }
  // A countdown left negative by another writer runs the long pass at once.
  this->t.forget_calls();
  // Without a reload the decrement itself stays visible, from -5 to -6.
  this->set_step(L::reload_ai_tick_countdown, {});
  this->put(L::ai_tick_countdown, static_cast<u32>(-5));
  this->run(L::run_computer_player_tick);
  EXPECT_EQ(this->calls_of(L::reload_ai_tick_countdown).size(), 1u);
  EXPECT_EQ(this->get(L::ai_tick_countdown), static_cast<u32>(-6));
}

TYPED_TEST(TickSequenceTest, HoldFlagFlippedEveryFrameHalvesTheSteps) {
  using L = TypeParam;
  // The frame code inverts the flag every frame: steps 2 to 24 run on every
  // second frame, and the countdown only counts those frames.
  this->set_step(L::reload_ai_tick_countdown, [](CpuState& c) { recomp::put(c, L::ai_tick_countdown, 1u); });
  std::vector<int> refreshed, long_frames;
  for (int frame = 0; frame < 12; ++frame) {
    // Odd frames are held. With a reload value of 1 the countdown goes to -1 on frame 0, to 0 on
    // frame 2 and to -1 again on frame 4, so long passes lie four frames apart instead of two.
    this->put(L::game_hold_flag, frame & 1);
    this->t.forget_calls();
    this->run(L::run_computer_player_tick);
    // Exactly one call per frame, held or not, because this step comes before the test of the hold
    // flag.
    EXPECT_EQ(this->calls_of(L::count_down_region_hold_timers).size(), 1u);
    if (!this->calls_of(L::refresh_ai_unit_records).empty()) refreshed.push_back(frame);
    if (!this->calls_of(L::reload_ai_tick_countdown).empty()) long_frames.push_back(frame);
  }
  EXPECT_EQ(refreshed, (std::vector<int>{0, 2, 4, 6, 8, 10}));
  EXPECT_EQ(long_frames, (std::vector<int>{0, 4, 8}));
}

}  // namespace
}  // namespace kolv::testing
