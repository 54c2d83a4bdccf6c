// The service points of the error report's wait for a key.
#include "session_world.h"

namespace kolv::testing {
namespace {

struct FatalReportWorld : SessionWorld {
  FatalReportWorld() {
    stub(L::check_menu_keys, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::check_link_message_state, {.body = [](CpuState& c) { c.cf = 1; }});
    stub(L::render_step_46682f, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::run_network_session_step, {.body = [](CpuState& c) { c.cf = 0; }});
    t.install(L::control_step_42f580.address, &frame_step_failing);
  }
  // The frame step at 0x42f580 jumps to the code-14 exit.
  static void frame_step_failing(CpuState& c) { return recomp::call_guest_address(c, L::fatal_error_exit_14.address); }
};

TEST(FatalReportServicePoints, EachRepeatedKeyReadPassesThePoint) {
  // The report shown, the key read turns until its k-th read finds a key:
  // k - 1 repetitions, each through the service point.
  for (u32 reads : {1u, 2u, 3u, 10u}) {
    FatalReportWorld world;
    GuestHarness& t = world.t;
    u32 made = 0;
    world.stub(L::show_fatal_error_report, {.body = [&t](CpuState&) { t.count_service_points(); }});
    world.stub(L::read_game_key, {.body = [&t, &made, reads](CpuState& c) {
                                    c.cf = ++made == reads;
                                    if (c.cf) t.stop_counting_service_points();
                                  }});
    EXPECT_TRUE(world.run_session());
    EXPECT_EQ(made, reads);
    EXPECT_EQ(t.service_points(), reads - 1) << reads << " reads";
  }
}

}  // namespace
}  // namespace kolv::testing
