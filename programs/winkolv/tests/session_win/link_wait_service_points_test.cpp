// The service points of the wait for another player: the poll loop, one
// per displayed frame, and the resume barrier's tries.
#include <gtest/gtest.h>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::wr32;
using recomp::testing::GuestHarness;
using L = Win;

// How many polls the resume message takes to arrive, and how many tries of
// the barrier fail first.
struct WaitScript {
  u32 resume_after = 0;
  u32 resume_polls = 0;
  u32 failing_tries = 0;
};
WaitScript script;

struct LinkWaitWorld {
  LinkWaitWorld() {
    script = WaitScript{};
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    // Only the resume message ever arrives.
    auto arrivals = [](CpuState& c) {
      u32 count = 0;
      if (c.esi == L::resume_message && ++script.resume_polls > script.resume_after) count = 1;
      put(c, L::link_match_count, count);
    };
    t.stub(L::poll_link_messages.address, {.body = arrivals});
    t.stub(L::reset_link_message_buffers.address, {.body = arrivals});
    t.stub(L::poll_and_count_link_message.address, {.body = arrivals});
    t.stub(L::run_network_session_step.address, {.body = [](CpuState& c) {
             c.cf = script.failing_tries > 0;
             if (script.failing_tries) --script.failing_tries;
           }});
    t.stub(L::check_menu_keys.address, {.body = [](CpuState& c) { c.cf = 0; }});
    t.stub(L::read_game_key.address, {.body = [](CpuState& c) { c.cf = 0; }});
    for (recomp::Routine r :
         {L::link_send_message, L::wait_display_frames, L::empty_check_41b66a, L::set_mouse_flag, L::clear_mouse_flag,
          L::present_frame_twice, L::run_link_session_step, L::link_session_tick, L::take_link_message_if_linked,
          L::clear_screen_and_centre_pointer, L::draw_waiting_box, L::read_key_and_char, L::return_to_front_end,
          L::return_to_front_end_second, L::send_leave_reply, L::send_quit_reply})
      t.stub(r.address);
    for (u32 slot : {21u, 23u, 25u}) {
      t.stub(0x4f0100 + 4 * slot);
      wr32(t.c, L::render_driver_table + 4 * slot, 0x4f0100 + 4 * slot);
    }
    put(t.c, L::link_game_active, 1);
  }
  ~LinkWaitWorld() { script = WaitScript{}; }
  LinkWaitWorld(const LinkWaitWorld&) = delete;
  LinkWaitWorld& operator=(const LinkWaitWorld&) = delete;
  GuestHarness t;
};

TEST(LinkWaitServicePoints, OnePointPerFrameWaitedAndPerFailedTry) {
  struct Case {
    u32 resume_after;   // frames without the resume message
    u32 failing_tries;  // of the barrier, below 10
  };
  for (const Case& k : {Case{0, 0}, Case{1, 0}, Case{3, 0}, Case{30, 0}, Case{0, 1}, Case{2, 4}, Case{0, 9}}) {
    LinkWaitWorld w;
    script.resume_after = k.resume_after;
    script.failing_tries = k.failing_tries;
    w.t.count_service_points();
    ASSERT_TRUE(w.t.run(L::wait_for_other_side.address));
    // Frames go back through the loop's back-edge; the barrier's tries
    // repeat until one succeeds.
    const std::size_t low = k.resume_after + k.failing_tries;
    EXPECT_GE(w.t.service_points(), low) << k.resume_after << " frames, " << k.failing_tries << " failed tries";
    EXPECT_LE(w.t.service_points(), low + 1) << k.resume_after << " frames, " << k.failing_tries << " failed tries";
  }
}

TEST(LinkWaitServicePoints, TenFailedTriesGoBackToWaiting) {
  // All ten tries fail once, the next ten succeed at the first: the frame
  // loop is entered again through its back-edge.
  LinkWaitWorld w;
  script.failing_tries = 10;
  w.t.count_service_points();
  ASSERT_TRUE(w.t.run(L::wait_for_other_side.address));
  EXPECT_GE(w.t.service_points(), 9u + 1u);
  EXPECT_LE(w.t.service_points(), 10u + 1u + 1u);
}

}  // namespace
}  // namespace kolv
