// Cases of the Windows lock-step, block CRC and desync flash: a game of one
// player, empty sync slots, the CRC restarting from zero in every call and
// the countdown after a flash.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using L = Win;

constexpr u32 sync_areas = 0x3300000;
constexpr u8 tick = 0x90;

class WindowsTickWait : public ReleaseHarness<Win> {
 public:
  WindowsTickWait() {
    for (u32 k = 0; k < 4; ++k) {
      set_dword(L::link_marker_area_ptrs + 4 * k, area(k));
      set_byte(L::link_player_active + k, 0);
    }
    put(L::link_tick, tick);
    put(L::ticks_since_frame, 9);
    put(L::random_seed, 0x3344);
    put(L::link_hold, 0);
    put(L::link_desync_count, 0);
    put(L::out_of_sync_countdown, 0);
    put(L::turn_skip_request, 0);
    for (const recomp::Routine r : {L::send_turn_markers, L::send_turn_markers_with_packet, L::update_link_channels,
                                    L::clear_screen_and_set_origin, L::set_game_screen_hotspots, L::flush_link_packet,
                                    L::leave_linked_game, L::read_waiting_key})
      stub(r, {.body = {}, .kept = kept_registers::none});
    stub(L::check_quit_and_link, {.body =
                                      [this](CpuState& c) {
                                        // A wait that would not end: the skip key ends it.
                                        if (++steps == 50) recomp::put(c, L::turn_skip_request, 1);
                                      },
                                  .kept = kept_registers::none});
    stub(L::poll_link_wait_cancel, {.body = [](CpuState& c) { c.cf = 0; }});
  }
  static constexpr u32 area(u32 k) { return sync_areas + 0x100 * k; }
  u32 steps = 0;
};

TEST_F(WindowsTickWait, OnePlayerTakesTheTickAtTheFirstPass) {
  put(L::link_players_left, 1);
  set_byte(L::link_player_active, 1);
  run(L::wait_for_link_tick);
  EXPECT_EQ(get(L::link_tick), tick + 1);
  EXPECT_EQ(calls_of(L::update_link_channels).size(), 1u);
  EXPECT_EQ(steps, 0u);
  // The new tick's trace byte is the low byte of the seed.
  EXPECT_EQ(byte(L::turn_seed_history + ((tick + 1) & 0x3F)), 0x44);
}

TEST_F(WindowsTickWait, EmptySyncSlotsOfAbsentPlayersAreNoDisagreement) {
  // Players 0 (this machine), 1 and 2 present; player 3 absent. The trace
  // byte an empty slot would be compared with has the other seed bit.
  put(L::link_players_left, 3);
  for (u32 k = 0; k < 3; ++k) set_byte(L::link_player_active + k, 1);
  set_byte(L::turn_seed_history + 0, 0x40);
  set_byte(L::turn_seed_history + (tick & 0x3F), 0x00);
  set_byte(area(1) + 17, tick);
  set_byte(area(2) + 90, tick);
  run(L::wait_for_link_tick);
  EXPECT_EQ(steps, 0u);
  EXPECT_EQ(get(L::link_tick), tick + 1);
  EXPECT_EQ(get(L::link_desync_count), 0);
}

TEST_F(WindowsTickWait, ASeedBitThatDisagreesHoldsTheTick) {
  put(L::link_players_left, 2);
  set_byte(L::link_player_active + 0, 1);
  set_byte(L::link_player_active + 1, 1);
  set_byte(L::turn_seed_history + (tick & 0x3F), 0x00);
  set_byte(area(1) + 3, tick | 0x40);
  run(L::wait_for_link_tick);
  // The skip key ends the wait after 50 steps; every pass counted a
  // disagreement until then.
  EXPECT_EQ(steps, 50u);
  EXPECT_EQ(get(L::link_tick), tick + 1);
}

class WindowsBlockCrc : public ReleaseHarness<Win> {};

TEST_F(WindowsBlockCrc, OneZeroByteGivesTheFirstTableEntryInEveryCall) {
  set_word(L::crc16_table, 0xBEEF);
  set_byte(0x3400000, 0);
  for (int call = 0; call < 2; ++call) {
    t.poison_registers();
    t.c.esi = 0x3400000;
    t.c.ecx = 0xABCD0001;
    const CpuState before = t.c;
    run(L::crc16_block);
    EXPECT_EQ(t.c.edx & 0xFFFF, 0xBEEFu) << call;
    expect_registers_kept(before, kept_registers::edx);
  }
}

class WindowsDesyncFlash : public ReleaseHarness<Win> {
 public:
  WindowsDesyncFlash() {
    put(L::link_play_active, 1);
    put(L::out_of_sync_countdown, 0);
    put(L::alarm_end_countdown, 0);
    put(L::link_phase, 2);
    put(L::local_player_side, 1);
    put(L::lead_side, 1);
    script_stream(L::random_second_stream, std::vector<u16>(30, 0xFF), values_, draws, stubbed_);
    for (const recomp::Routine r : {L::set_background_colour, L::clear_mouse_flag, L::present_frame_twice})
      stub(r, {.body = {}, .kept = kept_registers::none});
  }
  size_t flashes() const { return calls_of(L::set_background_colour).size(); }
  u32 draws = 0;

 private:
  std::deque<u16> values_;
  bool stubbed_ = false;
};

TEST_F(WindowsDesyncFlash, HeldWhileTheBarrierRunsThenSixQuietCallsAfterAFlash) {
  put(L::link_desync_count, 246);
  run(L::show_link_desync_flash);
  EXPECT_EQ(flashes(), 0u);
  EXPECT_EQ(get(L::link_desync_count), 246);

  put(L::link_desync_count, 1);
  run(L::show_link_desync_flash);
  EXPECT_EQ(flashes(), 1u);
  EXPECT_EQ(draws, 3u);
  EXPECT_EQ(get(L::link_desync_count), 0);
  EXPECT_EQ(get(L::alarm_end_countdown), 6);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(byte(L::alarm_colour + i), 0x3F);

  // With the hold released and a new disagreement, six calls only count
  // down; the seventh flashes again.
  put(L::out_of_sync_countdown, 0);
  put(L::link_desync_count, 1);
  for (u32 i = 0; i < 6; ++i) run(L::show_link_desync_flash);
  EXPECT_EQ(flashes(), 1u);
  EXPECT_EQ(get(L::alarm_end_countdown), 0);
  run(L::show_link_desync_flash);
  EXPECT_EQ(flashes(), 2u);
}

}  // namespace
}  // namespace kolv
