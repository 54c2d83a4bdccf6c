// The service points that the DOS session's own loops pass: the key wait of
// the fault recovery, the frame's hold loop and its Ctrl wait (and none in
// the straight run of steps), the overlay sequences' walk over their slots
// and the tick wait at the end of a page-flipped frame.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "../core_services/release_harness.h"
#include "../display_driver/driver_fixture.h"
#include "session_dos/fault_exits.h"
#include "session_dos/frame_flip.h"
#include "session_dos/frame_steps.h"
#include "../core_services/wait_watchdog.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

using recomp::wr32;
using recomp::wr8;

// A loop of `passes` passes that checks at its back-edge passes one service
// point fewer than a loop that checks once per pass.
using F = dos_session::FaultExitsLayout;

class FaultRecoveryServicePoints : public ReleaseHarness<Dos> {
 protected:
  FaultRecoveryServicePoints() {
    for (recomp::Routine r : {F::release_memory_block, F::enter_text_screen, F::stop_music_sequence_dos,
                              F::stop_all_sound_effects_dos, F::draw_fault_report_frame, F::park_text_cursor,
                              F::install_signal_handlers, F::show_fault_report})
      stub(r, {.kept = kept_registers::none});
    put(F::program_data_selector, 0x2B);
    put(F::session_saved_ss, 0x2B);
    put(F::startup_stack_pointer, 0x6FFF8000u);
    stub(F::poll_key, {.body = [this](CpuState& c) { c.cf = ++polls == key_at ? 1 : 0; }});
  }
  u32 polls = 0, key_at = 1;
};

TEST_F(FaultRecoveryServicePoints, TheKeyWaitPassesOneBetweenPolls) {
  for (const u32 k : {1u, 2u, 5u, 40u}) {
    SCOPED_TRACE(k);
    polls = 0;
    key_at = k;
    t.forget_service_points();
    t.count_service_points();
    EXPECT_EQ(dos_session::fault_exits::fault_recovery(t.c), F::fault_recovery_front_end_jump);
    t.stop_counting_service_points();
    EXPECT_EQ(polls, k);
    EXPECT_EQ(t.service_points(), k - 1);
  }
}

using FL = dos_session::FrameStepsLayout;

// The frame from the hold check to the frame-loop tail, every routine of
// the steps a stub.
class FrameHoldWorld {
 public:
  static constexpr u32 keyboard_offset = 0x300;
  static constexpr u32 pointer_stubs = 0x0DF00000u;
  FrameHoldWorld() {
    put(t.c, FL::keyboard_block_offset, keyboard_offset);
    t.stub(FL::profile_hook.address, {.kept = kept_registers::none});
    t.stub(FL::service_link.address, {.kept = kept_registers::none});
    t.stub(FL::random_second_stream.address);
    t.stub(FL::draw_two_line_message.address);
    t.stub(FL::poll_key.address, {.body = [this](CpuState& c) {
                                    ++polls;
                                    c.cf = 0;
                                    if (polls == alt_at_poll) wr8(c, alt(), 1);
                                    if (polls == ctrl_at_poll) wr8(c, ctrl(), 1);
                                  }});
    std::map<u32, bool> stubbed;
    u32 next_pointer_stub = pointer_stubs;
    for (const dos_session::frame::FrameStep& step : dos_session::frame::frame_steps) {
      for (const dos_session::frame::FrameStepCall& call : step.step_calls()) {
        if (stubbed[call.target]) continue;
        stubbed[call.target] = true;
        u32 routine = call.target;
        if (call.through_pointer) {
          routine = next_pointer_stub;
          next_pointer_stub += 0x10;
          wr32(t.c, call.target, routine);
        }
        t.stub(routine, {.kept = kept_registers::none});
      }
    }
  }
  static constexpr u32 alt() { return FL::keyboard_alt_key + keyboard_offset; }
  static constexpr u32 ctrl() { return FL::keyboard_ctrl_key + keyboard_offset; }
  u32 pass() { return dos_session::frame::frame_hold_check(t.c); }
  GuestHarness t;
  u32 polls = 0, alt_at_poll = 0, ctrl_at_poll = 0;
};

TEST(FrameHoldServicePoints, TheStraightRunOfStepsPassesNone) {
  FrameHoldWorld w;
  put(w.t.c, FL::frame_hold_flag, 0);
  w.t.count_service_points();
  w.pass();
  EXPECT_EQ(w.polls, 0u);
  EXPECT_EQ(w.t.service_points(), 0u);
}

TEST(FrameHoldServicePoints, EachPollWithoutAltOrCtrlGoesBackThroughOne) {
  for (const u32 m : {1u, 2u, 6u}) {
    SCOPED_TRACE(m);
    FrameHoldWorld w;
    put(w.t.c, FL::frame_hold_flag, 1);
    w.alt_at_poll = m;
    w.t.count_service_points();
    w.pass();
    EXPECT_EQ(w.polls, m);
    EXPECT_EQ(get(w.t.c, FL::frame_hold_flag), 0);
    EXPECT_EQ(w.t.service_points(), m - 1);
  }
}

TEST(FrameHoldServicePoints, TheCtrlWaitTurnsThroughOneUntilCtrlIsReleased) {
  struct Case {
    u32 ctrl_at_poll;
    std::size_t released_at;  // the service point of the wait at which Ctrl is let go
  };
  for (const Case k : {Case{1, 1}, Case{1, 5}, Case{3, 4}}) {
    SCOPED_TRACE(std::to_string(k.ctrl_at_poll) + " " + std::to_string(k.released_at));
    FrameHoldWorld w;
    put(w.t.c, FL::frame_hold_flag, 1);
    w.ctrl_at_poll = k.ctrl_at_poll;
    std::size_t in_wait = 0;
    w.t.count_service_points([&w, &in_wait, k](CpuState& c) {
      if (w.polls == k.ctrl_at_poll && ++in_wait == k.released_at) wr8(c, FrameHoldWorld::ctrl(), 0);
    });
    {
      Watchdog watchdog("The frame's Ctrl wait");
      w.pass();
    }
    EXPECT_EQ(w.polls, k.ctrl_at_poll);
    EXPECT_EQ(get(w.t.c, FL::frame_hold_flag), 1);
    // The polls before Ctrl went back through one each.
    EXPECT_EQ(w.t.service_points(), (k.ctrl_at_poll - 1) + k.released_at);
  }
}

class OverlaySequenceServicePoints : public ReleaseHarness<Dos> {};

TEST_F(OverlaySequenceServicePoints, TheWalkOverTheSixtyFourSlotsPassesOnePerSlot) {
  using L = Dos;
  constexpr u32 sequence = 0x00600000;
  for (const bool waiting_slot : {false, true}) {
    SCOPED_TRACE(waiting_slot);
    for (u32 i = 0; i < 64 * 24; ++i) set_byte(L::overlay_sequence_slots + i, 0);
    if (waiting_slot) {
      // A slot that still waits out its delay draws nothing this pass.
      set_dword(L::overlay_sequence_slots + 24 * 5, sequence);
      set_word(L::overlay_sequence_slots + 24 * 5 + 20, 3);
      set_byte(L::overlay_sequence_slots + 24 * 5 + 12, 4);
      set_word(sequence, 2);
    }
    t.forget_service_points();
    t.count_service_points();
    run(L::run_overlay_sequences);
    t.stop_counting_service_points();
    expect_back_edges(t.service_points(), 64);
    if (waiting_slot) {
      EXPECT_EQ(word(L::overlay_sequence_slots + 24 * 5 + 20), 2);
    }
  }
}

using D = Dos;

class FrameTickWaitWorld : public DriverMachine<D> {
 public:
  FrameTickWaitWorld() {
    stub_all_slots();
    stub(D::flip_display_page);
    set_word(D::driver_guard_word_1, 0x2084);
    set_word(D::driver_guard_word_2, 0x2084);
    put(D::skip_display_wait, 1);
  }
};

// Only the service points after the driver's last call belong to the tick
// wait; at each of them the timer moves the frame's tick counter on.
TEST(FrameTickWaitServicePoints, EachPassOfTheTickWaitPassesOne) {
  struct Case {
    u8 minimum, ticks_at_start;
    std::size_t service_points;  // passes until the counter exceeds the minimum, less the last
  };
  for (const Case k : {Case{2, 0, 3}, Case{0, 0, 2}, Case{1, 0, 2}, Case{5, 3, 3}, Case{2, 3, 0}}) {
    SCOPED_TRACE(std::to_string(k.minimum) + " from " + std::to_string(k.ticks_at_start));
    FrameTickWaitWorld m;
    m.put(D::frame_tick_count, k.ticks_at_start);
    std::size_t in_wait = 0;
    m.t.count_service_points([&m, &in_wait](CpuState& c) {
      const auto& calls = m.t.calls();
      if (calls.empty() || calls.back().address != slot_stub_address(slot::pointer_hand_off)) return;
      ++in_wait;
      recomp::put(c, D::frame_tick_count, recomp::get(c, D::frame_tick_count) + 1);
    });
    m.t.c.eax = k.minimum;
    {
      Watchdog watchdog("The frame's tick wait");
      m.run(D::flip_and_wait_frame);
    }
    m.t.stop_counting_service_points();
    EXPECT_EQ(in_wait, k.service_points);
    EXPECT_EQ(m.get(D::last_frame_ticks), k.ticks_at_start + k.service_points);
    EXPECT_EQ(m.get(D::frame_tick_count), 0);
  }
}

}  // namespace
}  // namespace kolv::testing
