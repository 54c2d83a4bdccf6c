/*
 * Runs guest routines that work out territory shares, play or announce what follows from them,
 * step the two unit series and step a group's orders, then checks guest memory, registers and
 * logged calls. The typed tests run once with the DOS addresses and once with the Windows ones.
 * The fixture stubs the routines that play, announce or step units, so such a call shows up only
 * as a log entry with its registers. Tests write regions, units and the clock into guest memory
 * and run a routine by address. Guest state carries over from one run to the next within a test,
 * so later checks build on earlier ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "call_log.h"
#include "data_files/territory.h"
#include "release_table.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::CallLog;
using testing::LoggedCall;
namespace kept = recomp::testing::kept_registers;

template <class L>
class TerritoryCues : public ::testing::Test {
 protected:
  TerritoryCues() : log(t) {
    testing::install_release(t, L::is_dos);
    // The first unused bit from 0, as a stand-in for the random pick.
    log.stub(L::pick_unused_random_index.address, 0,
             {.body =
                  [this](CpuState& c) {
                    // The call is logged before its body runs, so back() is this very call. EBP
                    // holds the allowed bits, and used bits outside it don't count.
                    u32 used = log.calls().back().ebx & 0xFFFF & c.ebp;
                    // With every allowed bit used the mask starts over; otherwise the search below
                    // would go on to a bit outside the set. BX and EBP both 1023 give used = 0,
                    // bit 0 is picked and BX comes back as 1.
                    if (used == c.ebp) used = 0;
                    u32 bit = 0;
                    while (used & (1u << bit)) ++bit;
                    recomp::set_bx(c, used | (1u << bit));
                    c.eax = bit;
                  },
              .kept = kept::edx | kept::esi | kept::edi | kept::ebp});
    log.stub(L::start_player_sound_cue.address);
    for (recomp::Routine r : {L::announce_object_table_event_a, L::announce_object_table_event_b,
                              L::announce_object_table_event_c, L::start_fixed_panel_notice,
                              L::step_side_object_orders, L::step_object_orders_saving_registers})
      log.stub(r.address);
    // Cue k has the number 300 + k, so the EAX of a logged sound call tells which index was
    // picked.
    for (u32 k = 0; k < 10; ++k) wr16(t.c, L::low_territory_cue_table + 2 * k, static_cast<u16>(300 + k));
    put(t.c, L::sound_effects_enabled_setting, 1);
    put(t.c, L::local_player_side, 1);
  }
  // `used` regions, of which the first `owned` belong to side 1.
  void regions(u32 used, u32 owned) {
    // All 64 records are written each time, so no region of an earlier case lingers. The first
    // word of a 30-byte record says whether it is in use, the byte at +8 who owns it.
    for (u32 k = 0; k < 64; ++k) {
      wr16(t.c, L::region_table + 30 * k, k < used ? 5 : 0);
      wr8(t.c, L::region_table + 30 * k + 8, k < owned ? 1 : 2);
    }
  }
  u32 percent(u8 side) {
    // Poisoned before AL is set, so that a routine relying on the rest of EAX, or losing EBX, ESI
    // or EBP, is noticed.
    t.poison_registers();
    recomp::set_al(t.c, side);
    const recomp::CpuState before = t.c;
    EXPECT_TRUE(t.run(L::side_territory_percent.address));
    EXPECT_EQ(t.c.ebx, before.ebx);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.ebp, before.ebp);
    EXPECT_EQ(t.c.ecx, 0u);
    return t.c.eax;
  }
  u32 object(u32 k) { return L::object_table + 184 * k; }
  // The byte at +92 is 0xFF for a unit that stands for its group. The byte at +49 holds the side
  // in its low bits and the visible flag in bit 2, so `side` must stay below 4.
  void unit(u32 k, u8 side, bool stands_for_group = true, bool visible = true) {
    wr8(t.c, object(k) + 92, stands_for_group ? 0xFF : 0);
    wr8(t.c, object(k) + 49, (visible ? 4 : 0) | side);
  }
  // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on.
  void run(recomp::Routine r) { ASSERT_TRUE(t.run(r.address)); }
  // The announcers and the order stepper get the unit's record address in EBP, so the result lists
  // the units in call order.
  std::vector<u32> announced(recomp::Routine announcer) {
    std::vector<u32> out;
    for (const LoggedCall& k : log.calls_to(announcer.address)) out.push_back(k.ebp);
    return out;
  }

  GuestHarness t;
  // Must stay declared after t: members are built in declaration order, and the log is constructed
  // from the harness.
  CallLog log;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(TerritoryCues, Releases);

TYPED_TEST(TerritoryCues, SharesOfTheUsedRegions) {
  using L = TypeParam;
  struct Case {
    u32 used, owned, percent;
  };
  // The share is rounded down: 3 of 7 is 42.8 and gives 42. No region in use gives 0 instead of a
  // division by zero.
  for (const Case& k : {Case{64, 16, 25}, Case{7, 3, 42}, Case{0, 0, 0}, Case{5, 5, 100}, Case{10, 0, 0}}) {
    this->regions(k.used, k.owned);
    EXPECT_EQ(this->percent(1), k.percent) << k.owned << "/" << k.used;
  }
  // A left word of 0 or with bit 15 set marks a region out of use.
  this->regions(4, 2);
  // Region 0 belonged to side 1, so it drops out of both counts: 1 of 3 is left, which is 33.
  wr16(this->t.c, L::region_table, 0x8000);
  EXPECT_EQ(this->percent(1), 33u);
  EXPECT_EQ(get(this->t.c, L::territory_used_count), 3u);
}

TYPED_TEST(TerritoryCues, TheLowTerritoryCueFollowsGameTime) {
  using L = TypeParam;
  struct Case {
    u32 seconds, next_check;
    u8 linked;
    u32 used, owned;
    bool plays;
  };
  // The cue needs a clock that has reached both 180 and the next check, and a share below 25, or
  // below 12 in a linked game. The cases sit on either side of each limit.
  const Case cases[] = {
      {179, 0, 0, 64, 0, false},   // not before 180
      {180, 0, 0, 25, 6, true},    // 24 %
      {180, 0, 0, 4, 1, false},    // 25 %
      {200, 0, 1, 25, 3, false},   // 12 % in a linked game
      {200, 0, 1, 9, 1, true},     // 11 %
      {189, 190, 0, 25, 1, false}, // after a level start
      {190, 190, 0, 25, 1, true},
  };
  for (const Case& k : cases) {
    this->log.clear();
    this->regions(k.used, k.owned);
    put(this->t.c, L::game_seconds, k.seconds);
    put(this->t.c, L::low_territory_next_check, k.next_check);
    put(this->t.c, L::linked_game_flag, k.linked);
    this->run(L::check_low_territory_cue);
    EXPECT_EQ(this->log.calls_to(L::start_player_sound_cue.address).size(), k.plays ? 1u : 0u) << k.seconds;
    // A cue played at 180 moves the next check to 190; a run without a cue must leave it as it
    // was.
    EXPECT_EQ(get(this->t.c, L::low_territory_next_check), k.plays ? k.seconds + 10 : k.next_check);
  }
}

TYPED_TEST(TerritoryCues, LowCuesComeWithoutRepeatsAndAlwaysLeaveTheChannel) {
  using L = TypeParam;
  // All ten bits set means that each cue has been used, so this pick has to start the mask over.
  put(this->t.c, L::low_cue_used_mask, 1023);
  put(this->t.c, L::last_effect_channel, 3);
  this->run(L::play_low_territory_cue);
  const LoggedCall pick = this->log.calls_to(L::pick_unused_random_index.address).at(0);
  EXPECT_EQ(pick.ebp, 1023u);
  EXPECT_EQ(pick.ebx & 0xFFFF, 1023u);
  EXPECT_EQ(get(this->t.c, L::low_cue_used_mask), 1u) << "cleared, then bit 0 taken";
  EXPECT_EQ(this->log.calls_to(L::start_player_sound_cue.address).at(0).eax, 300u);
  EXPECT_EQ(get(this->t.c, L::last_effect_channel), 0xFF);
  // Sound effects off: no cue, the channel still 255.
  put(this->t.c, L::sound_effects_enabled_setting, 0);
  // Put back to 3, or the 0xFF left by the run above would satisfy the check by itself.
  put(this->t.c, L::last_effect_channel, 3);
  this->run(L::play_low_territory_cue);
  EXPECT_EQ(get(this->t.c, L::last_effect_channel), 0xFF);
  EXPECT_EQ(this->log.calls_to(L::start_player_sound_cue.address).size(), 1u);
  // Events held back: nothing at all.
  put(this->t.c, L::events_blocked_flag, 1);
  put(this->t.c, L::last_effect_channel, 3);
  this->t.poison_registers();
  // One snapshot serves both runs: while events are held back, neither routine may change these
  // registers.
  const recomp::CpuState before = this->t.c;
  this->run(L::play_low_territory_cue);
  this->run(L::play_alert_cue);
  EXPECT_EQ(get(this->t.c, L::last_effect_channel), 3);
  EXPECT_EQ(this->t.c.eax, before.eax);
  EXPECT_EQ(this->t.c.ebx, before.ebx);
  EXPECT_EQ(this->t.c.ebp, before.ebp);
}

TEST(TerritoryWin, TheSettingsOptionsOfTheLowCue) {
  GuestHarness t;
  CallLog log(t);
  testing::install_release(t, false);
  // Index 12 lies past the ten table entries, which brings out the fallback to entry 0.
  log.stub(Win::pick_unused_random_index.address, 0, {.body = [](CpuState& c) { c.eax = 12; }});
  log.stub(Win::start_player_sound_cue.address);
  for (u32 k = 0; k < 10; ++k) wr16(t.c, Win::low_territory_cue_table + 2 * k, static_cast<u16>(300 + k));
  put(t.c, Win::sound_effects_enabled_setting, 1);
  put(t.c, Win::short_cue_set_option, 1);
  ASSERT_TRUE(t.run(Win::play_low_territory_cue.address));
  // The short set allows the mask 255, the first eight cues, in place of 1023 for all ten.
  EXPECT_EQ(log.calls_to(Win::pick_unused_random_index.address).at(0).ebp, 255u);
  EXPECT_EQ(log.calls_to(Win::start_player_sound_cue.address).at(0).eax, 300u) << "an index above 9 counts as 0";
  put(t.c, Win::cue_off_option, 1);
  log.clear();
  ASSERT_TRUE(t.run(Win::play_low_territory_cue.address));
  // Even the pick is missing from the log, so the off option is looked at before an index is used
  // up.
  EXPECT_TRUE(log.calls().empty());
}

TYPED_TEST(TerritoryCues, TheHighTerritoryAnnouncementWalksTheUnits) {
  using L = TypeParam;
  put(this->t.c, L::game_seconds, 300);
  put(this->t.c, L::high_territory_scan_record, L::object_table);
  this->unit(3, 1);
  this->unit(5, 1);
  this->unit(6, 2);              // another side
  this->unit(7, 1, false);       // not for its group
  this->unit(8, 1, true, false); // not visible
  this->regions(4, 3);           // 75 %
  this->run(L::check_high_territory_announcement);
  EXPECT_EQ(this->announced(L::announce_object_table_event_a), std::vector<u32>{this->object(3)});
  // The position kept is one record past the announced unit; otherwise the next scan would find
  // unit 3 again.
  EXPECT_EQ(get(this->t.c, L::high_territory_scan_record), this->object(4));
  EXPECT_EQ(get(this->t.c, L::high_territory_next_check), 310u);
  put(this->t.c, L::game_seconds, 310);
  // This run starts at record 4 and finds unit 5. The one at 320 passes units 6, 7 and 8, each
  // failing one condition, and runs off the end.
  this->run(L::check_high_territory_announcement);
  put(this->t.c, L::game_seconds, 320);
  this->run(L::check_high_territory_announcement);
  EXPECT_EQ(this->announced(L::announce_object_table_event_a), (std::vector<u32>{this->object(3), this->object(5)}));
  EXPECT_EQ(get(this->t.c, L::high_territory_scan_record), L::object_table) << "ran off the end: no announcement";
  // 74 %: nothing, and the next check stays.
  this->regions(50, 37);
  // 37 of 50 is 74, just under the limit of 75. The check stays at 330, which the fruitless scan
  // at 320 had still set.
  put(this->t.c, L::game_seconds, 400);
  this->run(L::check_high_territory_announcement);
  EXPECT_EQ(get(this->t.c, L::high_territory_next_check), 330u);
  // The scans read the record-sized block after the table too.
  this->unit(240, 1);
  this->regions(4, 3);
  // The table's last record is 239. From 200 on nothing else matches, so the scan has to reach the
  // block at 240.
  put(this->t.c, L::high_territory_scan_record, this->object(200));
  this->run(L::check_high_territory_announcement);
  EXPECT_EQ(this->announced(L::announce_object_table_event_a).back(), this->object(240));
  // A postponement puts the next check a minute later.
  this->t.c.eax = 0x55;
  this->run(L::postpone_territory_announcement);
  // Counted from the clock, 400 + 60. Adding a minute to the check set by the announcement just
  // before, 410, would give 470.
  EXPECT_EQ(get(this->t.c, L::high_territory_next_check), 460u);
  EXPECT_EQ(this->t.c.eax, 0x55u);
}

TYPED_TEST(TerritoryCues, TheAlertRepeatsEveryTenSecondsWhileLatched) {
  using L = TypeParam;
  put(this->t.c, L::game_seconds, 50);
  this->run(L::start_alert_cue);
  EXPECT_EQ(get(this->t.c, L::alert_next_time), 60u);
  EXPECT_EQ(this->log.calls_to(L::start_player_sound_cue.address).at(0).eax, 16u);
  EXPECT_EQ(this->log.calls_to(L::start_fixed_panel_notice.address).size(), 1u);
  struct Case {
    u32 seconds;
    u8 latch;
    bool repeats;
  };
  // The order of the cases matters. At 60 without the latch nothing repeats and the time stays 60,
  // so the next case repeats and moves it to 70, which 69 has not reached.
  for (const Case& k : {Case{59, 1, false}, Case{60, 0, false}, Case{60, 1, true}, Case{69, 1, false}}) {
    this->log.clear();
    put(this->t.c, L::game_seconds, k.seconds);
    put(this->t.c, L::alert_latch, k.latch);
    this->run(L::repeat_alert_cue);
    EXPECT_EQ(this->log.calls_to(L::start_fixed_panel_notice.address).size(), k.repeats ? 1u : 0u) << k.seconds;
  }
  EXPECT_EQ(get(this->t.c, L::alert_next_time), 70u);
}

TYPED_TEST(TerritoryCues, TheAnnouncementSeriesAnnouncesEachUnitOnce) {
  using L = TypeParam;
  for (u32 k : {2u, 9u, 30u}) this->unit(k, 1);
  recomp::set_al(this->t.c, 1);
  this->run(L::arm_announcement_series);
  // A second arming with side 3 while the series is armed must not replace side 1 or restart the
  // count.
  recomp::set_al(this->t.c, 3);
  this->run(L::arm_announcement_series);
  EXPECT_EQ(get(this->t.c, L::announcement_series_side), 1) << "armed once";
  EXPECT_EQ(get(this->t.c, L::announcement_series_count), 10);
  // The lock stops it entirely.
  put(this->t.c, L::event_panel_lock, 0x10000);
  // The lock value has a low word of zero, so it only works if the lock is tested as a whole.
  this->run(L::step_announcement_series);
  EXPECT_TRUE(this->log.calls().empty());
  put(this->t.c, L::event_panel_lock, 0);
  put(this->t.c, L::events_blocked_flag, 1);  // held-back reports don't stop it
  for (int step = 0; step < 3; ++step) this->run(L::step_announcement_series);
  EXPECT_EQ(this->announced(L::announce_object_table_event_b),
            (std::vector<u32>{this->object(2), this->object(9), this->object(30)}));
  EXPECT_EQ(get(this->t.c, L::announcement_series_count), 7);
  // The fourth run finds no further unit and ends the series with state -1, although the count is
  // still 7.
  this->run(L::step_announcement_series);
  EXPECT_EQ(get(this->t.c, L::announcement_series_state), 0xFFFFFFFFu);
  // 169 stops it.
  put(this->t.c, L::announcement_series_state, 1);
  // Back at the table's start, units 2, 9 and 30 would match again, so only the value 169 can keep
  // the log empty.
  put(this->t.c, L::announcement_series_scan, L::object_table);
  put(this->t.c, L::events_blocked_flag, 169);
  this->log.clear();
  this->run(L::step_announcement_series);
  EXPECT_TRUE(this->log.calls().empty());
}

TYPED_TEST(TerritoryCues, TheOrderSeriesActsOnTheSecondCallThenEveryEighteenth) {
  using L = TypeParam;
  for (u32 k : {4u, 10u}) this->unit(k, 2);
  // The low byte is the side armed below. The whole word is seen again in EAX at
  // step_side_object_orders, so arming must keep the 0x11 above it.
  put(this->t.c, L::order_series_side_word, 0x1102);
  recomp::set_al(this->t.c, 2);
  this->run(L::arm_order_series);
  EXPECT_EQ(get(this->t.c, L::order_series_state), L::is_dos ? 1u : 2u);
  std::vector<int> acting_calls;
  for (int call = 1; call <= 40; ++call) {
    // A call counts as acting when it adds an entry for the side's orders, which run on each
    // action, even the one that finds no unit.
    const std::size_t before = this->log.calls_to(L::step_side_object_orders.address).size();
    this->run(L::step_order_series);
    if (this->log.calls_to(L::step_side_object_orders.address).size() != before) acting_calls.push_back(call);
  }
  // 2 + 18 is 20 and 20 + 18 is 38; the next action would come at 56, past the forty calls.
  EXPECT_EQ(acting_calls, (std::vector<int>{2, 20, 38}));
  EXPECT_EQ(this->log.calls_to(L::step_side_object_orders.address).at(0).eax, 0x1102u);
  EXPECT_EQ(this->announced(L::announce_object_table_event_c), (std::vector<u32>{this->object(4), this->object(10)}));
  EXPECT_EQ(get(this->t.c, L::order_series_state), 0xFFFFFFFFu) << "the third action ran off the end";
}

TYPED_TEST(TerritoryCues, TheOrderSeriesStepsUnitsUnlessLinkedOrLocked) {
  using L = TypeParam;
  // Unit 20 is needed by the linked Windows run: its scan starts at 11 and must still find a unit
  // to announce.
  for (u32 k : {4u, 10u, 20u}) this->unit(k, 2);
  put(this->t.c, L::order_series_state, 1);
  put(this->t.c, L::order_series_side, 2);
  put(this->t.c, L::order_series_scan, this->object(4));
  put(this->t.c, L::order_series_countdown, 0);
  // Locked: counts down and runs the side's orders, nothing else.
  put(this->t.c, L::event_panel_lock, 1);
  this->run(L::step_order_series);
  EXPECT_EQ(this->log.addresses(), std::vector<u32>{L::step_side_object_orders.address});
  // From 0 the countdown goes to 17, which makes eighteen calls from one action to the next,
  // locked or not.
  EXPECT_EQ(get(this->t.c, L::order_series_countdown), 17);
  put(this->t.c, L::event_panel_lock, 0);
  // The unit stepped: the DOS copy the one at the scan position, the
  // Windows copy the one announced last (before it) with its group.
  for (u8 linked : {0, 1}) {
    this->log.clear();
    put(this->t.c, L::linked_game_flag, linked);
    // At 0 the very next call acts, so each pass needs just one run.
    put(this->t.c, L::order_series_countdown, 0);
    const u32 unit = linked ? 10 : 4;
    put(this->t.c, L::order_series_scan, this->object(L::is_dos ? unit : unit + 1));
    this->run(L::step_order_series);
    const std::vector<u32> stepped = this->announced(L::step_object_orders_saving_registers);
    EXPECT_EQ(stepped, linked ? std::vector<u32>{} : std::vector<u32>{this->object(unit)}) << int{linked};
    // A linked game leaves out the stepping of the unit, not the announcement.
    EXPECT_EQ(this->log.calls_to(L::announce_object_table_event_c.address).size(), 1u);
  }
}

TEST(TerritoryWin, GroupOrdersStepTheFirstOccupiedSlotAfterTheFirst) {
  GuestHarness t;
  CallLog log(t);
  testing::install_release(t, false);
  log.stub(Win::step_object_orders_saving_registers.address);
  const u32 unit = Win::object_table + 184 * 5;
  // The byte at +93 is the group number. Group records are 72 bytes long, with the member count at
  // +18 and the member slots from +19.
  wr8(t.c, unit + 93, 3);
  const u32 group = Win::group_table + 3 * 72;
  wr8(t.c, group + 18, 3);  // members
  wr8(t.c, group + 19, 5);
  wr8(t.c, group + 20, 0xFF);
  wr8(t.c, group + 21, 8);
  // Object 9 must not show up: the second round starts from the same position as the first and
  // finds 8 again.
  wr8(t.c, group + 22, 9);
  t.c.ebp = unit;
  t.c.ecx = 0x1000;  // CH = 16
  ASSERT_TRUE(t.run(Win::step_group_orders.address));
  std::vector<u32> stepped;
  for (const LoggedCall& k : log.calls()) stepped.push_back(k.ebp);
  // Member count 3: two rounds; the slot after the empty one is stepped
  // both times (the position doesn't move), then the unit itself.
  const u32 eight = Win::object_table + 184 * 8;
  EXPECT_EQ(stepped, (std::vector<u32>{eight, eight, unit}));
  EXPECT_EQ(t.c.ebp, unit);
  EXPECT_EQ(t.c.ecx, 0x1000u);
  // With CH at 1 the rounds end at once.
  log.clear();
  t.c.ecx = 0x0100;
  ASSERT_TRUE(t.run(Win::step_group_orders.address));
  // Three calls shrink to one, although the member count is still 3: CH limits the rounds on its
  // own.
  EXPECT_EQ(log.calls().size(), 1u);
}

}  // namespace
}  // namespace kolv
