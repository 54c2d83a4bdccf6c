// The lock-step turn wait over both releases, with a simulated peer whose
// markers arrive in this machine's marker areas when the link is read, and
// the marker search, count and purge on their own.
#include <gtest/gtest.h>

#include <functional>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

constexpr u32 marker_areas = 0x3100000;
constexpr u32 area_stride = 0x100;
constexpr u8 start_turn = 0x85;

template <class L>
class TurnWait : public ReleaseHarness<L> {
 public:
  static constexpr recomp::Routine take_in = L::is_dos ? L::collect_link_input : L::update_link_channels;
  static constexpr recomp::Routine session_step = L::is_dos ? L::hotspot_prepoll : L::check_quit_and_link;
  static constexpr recomp::Routine stop_session = L::is_dos ? L::link_quit_step : L::leave_linked_game;

  // Called at each read of the link with its number (1, 2, ...): the peer
  // and the clock act here.
  std::function<void(u32)> on_take_in;
  u32 take_ins = 0;
  // The wait screen flag as each session step saw it.
  std::vector<u8> step_flags;
  // The answers of the leave button (then CF clear).
  std::deque<bool> cancel_answers;
  static constexpr u32 stalled_passes = 5000;

  TurnWait() {
    for (u32 k = 0; k < 4; ++k) this->set_dword(L::link_marker_area_ptrs + 4 * k, area(k));
    this->put(L::link_tick, start_turn);
    this->put(L::link_players_left, 2);
    for (u32 k = 0; k < 4; ++k) this->set_byte(L::link_player_active + k, k < 2 ? 1 : 0);
    this->put(L::ticks_since_frame, 5);
    this->put(L::random_seed, 0x1287);
    this->put(L::link_hold, 3);
    this->put(L::link_desync_count, 0);
    this->put(L::out_of_sync_countdown, 0);
    this->put(L::turn_skip_request, 0);
    for (const recomp::Routine r : {L::send_turn_markers, L::send_turn_markers_with_packet,
                                    L::clear_screen_and_set_origin, L::set_game_screen_hotspots, L::flush_link_packet,
                                    stop_session, L::read_waiting_key})
      this->stub(r, {.body = {}, .kept = kept_registers::none});
    this->stub(take_in, {.body =
                             [this](CpuState& c) {
                               ++take_ins;
                               if (on_take_in) on_take_in(take_ins);
                               // A wait that would never end: the skip key and a tick end it.
                               if (take_ins == stalled_passes) {
                                 ADD_FAILURE() << "the wait does not end";
                                 recomp::put(c, L::turn_skip_request, 1);
                                 recomp::put(c, L::out_of_sync_countdown, 0);
                                 recomp::put(c, L::ticks_since_frame, static_cast<u8>(recomp::get(c, L::wait_last_tick) + 1));
                               }
                             },
                         .kept = kept_registers::none});
    this->stub(session_step, {.body =
                                  [this](CpuState& c) {
                                    step_flags.push_back(recomp::get(c, L::wait_screen_flag));
                                  },
                              .kept = kept_registers::none});
    this->stub(L::poll_link_wait_cancel, {.body =
                                              [this](CpuState& c) {
                                                c.cf = 0;
                                                if (!cancel_answers.empty()) {
                                                  c.cf = cancel_answers.front();
                                                  cancel_answers.pop_front();
                                                }
                                              }});
    if constexpr (L::is_dos) {
      this->stub(L::record_turn_seed, {.body = [](CpuState& c) {
                                         recomp::wr8(c, L::turn_seed_history + (recomp::get(c, L::link_tick) & 0x3F),
                                                     static_cast<u8>(recomp::get(c, L::random_seed)));
                                       }});
    }
  }
  static constexpr u32 area(u32 k) { return marker_areas + area_stride * k; }
  // This machine's seed bit of a turn, and the peer's marker of it.
  void set_seed_bit(u8 turn, bool bit) { this->set_byte(L::turn_seed_history + (turn & 0x3F), bit ? 0x40 : 0x15); }
  u8 marker(u8 turn, bool bit) const { return static_cast<u8>(turn | (bit ? 0x40 : 0)); }
  void peer_sends(u32 player, u32 at, u8 byte) { this->set_byte(area(player) + at, byte); }
  size_t count(recomp::Routine r) const { return this->calls_of(r).size(); }
  u32 in_game_menu() {
    if constexpr (L::is_dos)
      return this->get(L::timer_count_hold);
    else
      return this->get(L::menu_active_flag);
  }
};
TYPED_TEST_SUITE(TurnWait, Releases);

TYPED_TEST(TurnWait, APeerAlreadyThereCompletesTheTurnAtTheFirstPass) {
  using L = TypeParam;
  this->set_seed_bit(start_turn, true);
  // Stale markers of older turns, the peer's marker of this turn and one
  // that a faster peer already sent for the next turn.
  this->peer_sends(1, 0, 0x84);
  this->peer_sends(1, 1, this->marker(start_turn, true));
  this->peer_sends(1, 2, 0x86 | 0x40);
  this->peer_sends(1, 127, 0x86);
  this->set_byte(TestFixture::area(1) + 128, 0x84);  // past the area
  this->run(L::wait_for_link_turn);

  EXPECT_EQ(this->get(L::link_tick), 0x86);
  EXPECT_EQ(this->count(L::send_turn_markers), 1u);
  EXPECT_EQ(this->count(L::send_turn_markers_with_packet), 1u);
  EXPECT_EQ(this->count(TestFixture::session_step), 0u);
  EXPECT_EQ(this->get(L::wait_step_count), 0u);
  EXPECT_EQ(this->get(L::link_desync_count), 0);
  EXPECT_EQ(this->get(L::link_hold), 2);
  EXPECT_EQ(this->byte(L::turn_seed_history + 6), 0x87);
  EXPECT_EQ(this->byte(L::turn_marker_slots + 1), this->marker(start_turn, true));
  // DOS: the markers of the new turn's number are cleared, the rest stay.
  // Windows: the new turn's markers stay, every other byte is cleared.
  const bool dos = L::is_dos;
  EXPECT_EQ(this->byte(TestFixture::area(1) + 0), dos ? 0x84 : 0);
  EXPECT_EQ(this->byte(TestFixture::area(1) + 1), dos ? this->marker(start_turn, true) : 0);
  EXPECT_EQ(this->byte(TestFixture::area(1) + 2), dos ? 0 : 0xC6);
  EXPECT_EQ(this->byte(TestFixture::area(1) + 127), dos ? 0 : 0x86);
  EXPECT_EQ(this->byte(TestFixture::area(1) + 128), 0x84);
  // The markers of the new turn go out after the purge.
  const std::vector<u32> calls = this->calls();
  EXPECT_EQ(calls.back(), L::send_turn_markers_with_packet.address);
  EXPECT_EQ(this->get(L::turn_skip_request), 0);
}

TYPED_TEST(TurnWait, TheLastTurnWrapsAndTheRepeatCountStaysAtZero) {
  using L = TypeParam;
  this->put(L::link_tick, 0xBB);
  this->put(L::link_hold, 0);
  this->set_seed_bit(0xBB, false);
  this->peer_sends(1, 40, this->marker(0xBB, false));
  this->run(L::wait_for_link_turn);
  EXPECT_EQ(this->get(L::link_tick), 0x81);
  EXPECT_EQ(this->get(L::link_hold), 0);
  EXPECT_EQ(this->byte(L::turn_seed_history + 1), 0x87);
}

TYPED_TEST(TurnWait, TheDosCopyRunsAWaitStepOnlyWhenTheTickMoved) {
  using L = TypeParam;
  this->set_seed_bit(start_turn, false);
  // The clock moves at every second read; the peer's marker comes at the
  // seventh.
  this->on_take_in = [this](u32 n) {
    if (n % 2 == 0) this->put(L::ticks_since_frame, static_cast<u8>(this->get(L::ticks_since_frame) + 1));
    if (n == 7) this->peer_sends(1, 9, this->marker(start_turn, false));
  };
  this->run(L::wait_for_link_turn);
  EXPECT_EQ(this->take_ins, 7u);
  EXPECT_EQ(this->count(TestFixture::session_step), L::is_dos ? 3u : 6u);
  EXPECT_EQ(this->count(L::read_waiting_key), L::is_dos ? 0u : 6u);
  EXPECT_EQ(this->get(L::wait_step_count), L::is_dos ? 3u : 6u);
  EXPECT_EQ(this->step_flags, std::vector<u8>(L::is_dos ? 3 : 6, 1));
  EXPECT_EQ(this->get(L::wait_screen_flag), 0);
  EXPECT_EQ(this->get(L::link_tick), start_turn + 1);
}

TYPED_TEST(TurnWait, FromTheTwentiethWaitStepTheScreenFlagStaysDown) {
  using L = TypeParam;
  this->set_seed_bit(start_turn, false);
  this->on_take_in = [this](u32 n) {
    this->put(L::ticks_since_frame, static_cast<u8>(n & 1));
    if (n == 25) this->peer_sends(1, 0, this->marker(start_turn, false));
  };
  this->run(L::wait_for_link_turn);
  std::vector<u8> expected(24, 0);
  for (size_t i = 0; i < 19; ++i) expected[i] = 1;
  EXPECT_EQ(this->step_flags, expected);
  EXPECT_EQ(this->get(L::wait_step_count), 19u);
}

TYPED_TEST(TurnWait, FailedChecksWaitOnEveryPassUntilTheHundredAndTwentiethCount) {
  using L = TypeParam;
  struct Case {
    u8 count_before;
    u32 failures;
  };
  for (const Case k : {Case{0, 120}, Case{246, 130}, Case{119, 1}}) {
    this->t.forget_calls();
    this->put(L::link_tick, start_turn);
    this->put(L::link_desync_count, k.count_before);
    this->put(L::link_wait_shown, 0);
    this->step_flags.clear();
    // The peer's seed bit differs; the clock never moves, so the DOS copy
    // too runs its wait steps only because the checks fail.
    this->set_seed_bit(start_turn, true);
    this->peer_sends(1, 3, this->marker(start_turn, false));
    this->run(L::wait_for_link_turn);
    EXPECT_EQ(this->get(L::link_desync_count), 120) << int{k.count_before};
    EXPECT_EQ(this->count(TestFixture::session_step), k.failures - 1) << int{k.count_before};
    EXPECT_EQ(this->get(L::link_tick), start_turn + 1);
  }
}

TYPED_TEST(TurnWait, AnEmptySlotTwoMeetsSeedEntryZeroOnlyInTheDosCopy) {
  using L = TypeParam;
  // Two players: slots 2 and 3 stay 0. The DOS copy compares slot 2 with
  // seed-history entry 0 all the same; the Windows copy passes over it.
  for (const bool entry_0_bit : {false, true}) {
    this->put(L::link_tick, start_turn);
    this->put(L::link_desync_count, 0);
    this->set_byte(L::turn_seed_history + 0, entry_0_bit ? 0x40 : 0x3F);
    this->set_seed_bit(start_turn, true);
    this->peer_sends(1, 3, this->marker(start_turn, true));
    this->run(L::wait_for_link_turn);
    EXPECT_EQ(this->get(L::link_desync_count), entry_0_bit && L::is_dos ? 120 : 0) << entry_0_bit;
    EXPECT_EQ(this->get(L::link_tick), start_turn + 1) << entry_0_bit;
  }
}

TYPED_TEST(TurnWait, TheSkipKeyEndsTheWaitOnlyWithoutAnOutOfSyncMessage) {
  using L = TypeParam;
  this->put(L::turn_skip_request, 1);
  this->on_take_in = [this](u32 n) { this->put(L::ticks_since_frame, static_cast<u8>(n)); };
  this->run(L::wait_for_link_turn);
  EXPECT_EQ(this->take_ins, 1u);
  EXPECT_EQ(this->count(L::send_turn_markers), 2u);
  EXPECT_EQ(this->count(TestFixture::session_step), 0u);
  EXPECT_EQ(this->get(L::link_tick), start_turn + 1);
  EXPECT_EQ(this->get(L::turn_skip_request), 0);

  // With the message running the key only resends the markers.
  this->t.forget_calls();
  this->take_ins = 0;
  this->put(L::turn_skip_request, 1);
  this->put(L::out_of_sync_countdown, 2);
  this->set_seed_bit(start_turn + 1, false);
  this->on_take_in = [this](u32 n) {
    this->put(L::ticks_since_frame, static_cast<u8>(n + 100));
    if (n == 4) this->peer_sends(1, 0, start_turn + 1);
  };
  this->run(L::wait_for_link_turn);
  EXPECT_EQ(this->count(TestFixture::session_step), 3u);
  EXPECT_EQ(this->count(L::send_turn_markers), 4u);
  EXPECT_EQ(this->get(L::link_tick), start_turn + 2);
}

TYPED_TEST(TurnWait, TwoWrapsOfTheTickShowTheWaitingScreenUntilTheTurnCompletes) {
  using L = TypeParam;
  this->set_seed_bit(start_turn, false);
  // The wait starts at tick 5: away, back (one wrap), away, back (two).
  const std::vector<u8> ticks = {6, 5, 7, 5, 9, 10};
  this->on_take_in = [this, ticks](u32 n) {
    this->put(L::ticks_since_frame, ticks[std::min<size_t>(n - 1, ticks.size() - 1)]);
    if (n == 4) {
      EXPECT_EQ(this->get(L::link_wait_shown), 0);
    }
    if (n == 6) {
      EXPECT_EQ(this->get(L::link_wait_shown), 1);
      EXPECT_EQ(this->in_game_menu(), 1u);
      this->peer_sends(1, 0, start_turn);
    }
  };
  this->run(L::wait_for_link_turn);
  EXPECT_EQ(this->count(L::clear_screen_and_set_origin), 1u);
  EXPECT_EQ(this->count(L::send_turn_markers), 2u);
  EXPECT_EQ(this->count(L::poll_link_wait_cancel), 2u);
  EXPECT_EQ(this->count(L::set_game_screen_hotspots), 1u);
  EXPECT_EQ(this->get(L::link_wait_shown), 0);
  EXPECT_EQ(this->in_game_menu(), 0u);
  EXPECT_EQ(this->get(L::wait_wrap_countdown), 2);
}

TYPED_TEST(TurnWait, LeavingTheWaitingScreenFlushesStopsAndTakesTheTurn) {
  using L = TypeParam;
  this->set_seed_bit(start_turn, false);
  const std::vector<u8> ticks = {6, 5, 7, 5, 8};
  this->on_take_in = [this, ticks](u32 n) {
    this->put(L::ticks_since_frame, ticks[std::min<size_t>(n - 1, ticks.size() - 1)]);
  };
  // The button is pressed out at the second pass with the screen up.
  this->cancel_answers = {false, true};
  this->run(L::wait_for_link_turn);
  EXPECT_EQ(this->take_ins, 5u);
  const std::vector<u32> calls = this->calls();
  const auto leave = std::find(calls.begin(), calls.end(), L::flush_link_packet.address);
  ASSERT_NE(leave, calls.end());
  ASSERT_GE(calls.end() - leave, 4);
  EXPECT_EQ(*(leave - 1), L::poll_link_wait_cancel.address);
  EXPECT_EQ(*(leave + 1), TestFixture::stop_session.address);
  EXPECT_EQ(*(leave + 2), L::set_game_screen_hotspots.address);
  EXPECT_EQ(calls.back(), L::send_turn_markers_with_packet.address);
  EXPECT_EQ(this->get(L::link_tick), start_turn + 1);
  EXPECT_EQ(this->get(L::link_wait_shown), 0);
}

// A faster peer's marker of the next turn, already there when this machine
// advances: the Windows purge keeps it, the DOS purge clears it, and the
// peer's next marker message (which repeats its previous turn's marker)
// brings it again; neither stalls.
TYPED_TEST(TurnWait, AFasterPeersMarkerOfTheNextTurnAtThePurge) {
  using L = TypeParam;
  this->set_seed_bit(start_turn, false);
  this->set_seed_bit(start_turn + 1, false);
  this->peer_sends(1, 0, start_turn);
  this->peer_sends(1, 1, start_turn + 1);
  this->run(L::wait_for_link_turn);
  EXPECT_EQ(this->get(L::link_tick), start_turn + 1);
  EXPECT_EQ(this->byte(TestFixture::area(1) + 1), L::is_dos ? 0 : start_turn + 1);
  this->t.forget_calls();
  this->on_take_in = [this](u32 n) {
    if (n == 2) this->peer_sends(1, 5, start_turn + 1);
  };
  this->run(L::wait_for_link_turn);
  EXPECT_EQ(this->get(L::link_tick), start_turn + 2);
  EXPECT_EQ(this->count(TestFixture::session_step), 0u);
}

template <class L>
class TurnMarkers : public TurnWait<L> {};
TYPED_TEST_SUITE(TurnMarkers, Releases);

TYPED_TEST(TurnMarkers, TheFirstByteOfTheTurnIsTheMarkerWithEitherSeedBit) {
  using L = TypeParam;
  struct Case {
    u32 at;
    u8 byte;
    u32 found;
  };
  for (const Case k : {Case{0, 0xC5, 1}, Case{127, 0x85, 1}, Case{128, 0x85, 0}, Case{5, 0x05, 0}, Case{5, 0x86, 0}}) {
    for (u32 i = 0; i < 130; ++i) this->set_byte(TestFixture::area(2) + i, 0x90);
    this->set_byte(TestFixture::area(2) + k.at, k.byte);
    this->set_byte(L::turn_marker_slots + 2, 0x77);
    this->t.c.ebp = 2;
    this->run(L::find_turn_marker);
    EXPECT_EQ(this->t.c.eax, k.found) << k.at << " " << int{k.byte};
    EXPECT_EQ(this->t.c.cf, 0);
    EXPECT_EQ(this->byte(L::turn_marker_slots + 2), k.found ? k.byte : 0x77);
  }
}

TYPED_TEST(TurnMarkers, TheCountSearchesOnlyPresentPlayersAndCountsThisMachine) {
  using L = TypeParam;
  for (u32 k = 0; k < 4; ++k) this->peer_sends(k, 7, start_turn);
  this->set_byte(L::link_player_active + 0, 0);
  this->set_byte(L::link_player_active + 1, 1);
  this->set_byte(L::link_player_active + 2, 0);
  this->set_byte(L::link_player_active + 3, 9);
  this->set_dword(L::turn_marker_slots, 0xFFFFFFFF);
  this->t.c.ebx = 0xABCDEF00;
  this->run(L::count_turn_markers);
  EXPECT_EQ(this->t.c.ebx, 0xABCDEF03u);
  EXPECT_EQ(this->dword(L::turn_marker_slots), 0x85008500u);
}

// DOS: every marker of the current turn (either seed bit) is cleared;
// Windows: every byte that is not one. All four areas, all 128 bytes.
TYPED_TEST(TurnMarkers, ThePurgeInAllFourAreas) {
  using L = TypeParam;
  const bool dos = L::is_dos;
  struct Case {
    u32 at;
    u8 byte;
  };
  const Case cases[] = {{0, 0x84}, {1, 0xC5}, {2, 0x85}, {126, 0x05}, {127, 0x86}};
  for (u32 k = 0; k < 4; ++k)
    for (const Case& b : cases) this->peer_sends(k, b.at, b.byte);
  this->peer_sends(0, 128, 0x85);  // past the area
  this->run(L::clear_turn_markers);
  EXPECT_EQ(this->t.c.ebp, 3u);
  for (u32 k = 0; k < 4; ++k)
    for (const Case& b : cases) {
      const bool of_this_turn = (b.byte & 0xBF) == start_turn;
      EXPECT_EQ(this->byte(TestFixture::area(k) + b.at), of_this_turn == dos ? 0 : b.byte) << k << " " << b.at;
    }
  EXPECT_EQ(this->byte(TestFixture::area(0) + 128), 0x85);
  this->t.c.ebp = 1;
  this->peer_sends(1, 127, dos ? 0xC5 : 0x86);
  this->run(L::clear_player_turn_markers);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->byte(TestFixture::area(1) + 127), 0);
}

}  // namespace
}  // namespace kolv
