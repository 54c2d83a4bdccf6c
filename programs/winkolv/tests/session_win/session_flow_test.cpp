/*
 * Plays whole sessions in the simulated guest and checks what they leave: guest and host stack
 * depth, exit code, flags and call counts. The stubs in FlowWorld steer a session through the
 * shared `plan` and count its frames and levels there. Building a FlowWorld resets the plan, so a
 * test changes the plan or replaces stubs between construction and run_session(). Several tests
 * count calls over the whole session, which includes one more pass than there are levels, the one
 * that quits.
 */
#include <cstdint>
#include <set>

#include "session_world.h"

namespace kolv::testing {
namespace {

using recomp::rd32;
using recomp::testing::initial_stack_pointer;

// How the tests steer a session: the in-game panel ends a level after a
// number of frames, the CD check at the end of each pass lets a number of
// levels be played before the session quits.
struct Plan {
  u32 frames_per_level = 10;
  u32 levels = 1;
  u32 levels_started = 0;
  u32 frames = 0;
  // Host addresses of a local variable in the frame stub. A single entry means that every frame
  // ran at the same host stack depth.
  std::set<std::uintptr_t> host_depths;
  std::set<u32> frame_step_esp;
};
Plan plan;

struct FlowWorld : SessionWorld {
  FlowWorld() {
    // The plan is global because the stubs capture nothing, so each world has to start it afresh.
    plan = Plan{};
    // Carry clear means that no menu was asked for; the options menu test sets it to open the
    // menu.
    stub(L::check_menu_keys, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::check_link_message_state, {.body = [](CpuState& c) { c.cf = 1; }});
    stub(L::render_step_46682f, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::run_network_session_step, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::read_game_key, {.body = [](CpuState& c) { c.cf = 1; }});
    stub(L::announce_level_start, {.body = [](CpuState&) { ++plan.levels_started; }});
    stub(L::core_step_47ad58, {.body = [](CpuState& c) {
           // Only its address matters, as a measure of how deep the host stack is at this call.
           volatile int here = 0;
           plan.host_depths.insert(reinterpret_cast<std::uintptr_t>(&here));
           plan.frame_step_esp.insert(c.esp);
           ++plan.frames;
         }});
    stub(L::frontend_step_4353ed, {.body = [](CpuState& c) {
           // The counter starts at 0, so with 10 frames per level the request comes at counter 9,
           // during the tenth frame.
           if (get(c, L::frame_counter) + 1 == plan.frames_per_level) put(c, L::level_end_request, 1);
         }});
    // Every pass but the last starts the next level.
    stub(L::ensure_cd_drive_known, {.body = [](CpuState& c) {
           // The routine has more than one caller. On entry the top of the guest stack holds the
           // return address, which tells the call at the end of a pass from the others.
           const bool end_of_pass = rd32(c, c.esp) == recomp::return_point(L::finish_session_pass, 1);
           if (end_of_pass && plan.levels_started < plan.levels) put(c, L::session_level_started, 0);
         }});
  }
};

class SessionFlow : public ::testing::Test, public FlowWorld {};

TEST_F(SessionFlow, WithoutAMouseTheSessionReturnsToTheShellAtOnce) {
  put(t.c, L::mouse_present_flag, 0);
  // Gives the registers known contents before two of them are noted, so the comparison after the
  // run shows that the quit path restored them.
  t.poison_registers();
  const u32 ebx = t.c.ebx, esi = t.c.esi;
  EXPECT_TRUE(run_session());
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(t.c.zf, 1);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(t.c.ebx, ebx);
  EXPECT_EQ(t.c.esi, esi);
  EXPECT_EQ(get(t.c, L::quit_reason), 3u);
  EXPECT_EQ(plan.levels_started, 0u);
  // Nothing else may be called: the session leaves before any level or display work.
  EXPECT_EQ(t.called_addresses(), std::vector<u32>{L::reset_link_packet_state.address});
}

TEST_F(SessionFlow, AThousandFramesAndAHundredLevelExitsKeepBothStacksWhereTheyWere) {
  // 100 levels of 10 frames each give the 1000 frames checked below. If a level exit left a call
  // open on either stack, the depth would grow from level to level and the sets would hold more
  // than one entry.
  plan.levels = 100;
  EXPECT_TRUE(run_session());
  EXPECT_EQ(t.c.return_check, shell_return);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(plan.levels_started, 100u);
  EXPECT_EQ(plan.frames, 1000u);
  EXPECT_EQ(plan.host_depths.size(), 1u) << "the frame ran at different host depths";
  ASSERT_EQ(plan.frame_step_esp.size(), 1u) << "the frame ran at different guest stack levels";
  // One return address below the session's mark: the frame calls its steps straight from the
  // session level.
  EXPECT_EQ(*plan.frame_step_esp.begin(), get(t.c, L::session_stack_pointer) - 4);
  EXPECT_EQ(get(t.c, L::exit_path_code), 40u);
  EXPECT_EQ(t.c.call_depth, 0u);
  EXPECT_EQ(t.c.body_activations, nullptr);
}

TEST_F(SessionFlow, TheFirstPassInitialisesTheDriverAndEveryPassEmptiesTheCacheAndStopsTheSound) {
  plan.levels = 2;
  put(t.c, L::image_cache_base, 0x600000);
  put(t.c, L::image_cache_next, 0x612345);
  EXPECT_TRUE(run_session());
  // The driver's slot 24 is called once although the session makes three passes.
  EXPECT_EQ(count_calls(render_slot_code(24)), 1u);
  EXPECT_EQ(count_calls(L::present_frame_twice.address) >= 2, true);
  EXPECT_EQ(count_calls(L::stop_music_win_2.address), 3u);  // three passes through the return point
  EXPECT_EQ(count_calls(L::stop_all_sound_effects_win.address), 3u);
  // 250 objects in each of three passes.
  EXPECT_EQ(count_calls(L::clear_object_mark_byte.address), 750u);
  EXPECT_EQ(get(t.c, L::image_cache_next), 0x600000u);
  EXPECT_EQ(get(t.c, L::front_end_started), 1u);
}

TEST_F(SessionFlow, TheMarkMarksEachObjectOnceAPassWithItsNumberInAl) {
  // The callee may change every register; the loop keeps its own.
  stub(L::clear_object_mark_byte, {.body = nullptr, .kept = kept::none});
  EXPECT_TRUE(run_session());
  std::vector<u32> numbers;
  for (const auto& call : t.calls())
    if (call.address == L::clear_object_mark_byte.address) numbers.push_back(call.eax & 0xFF);
  // One level makes two passes, 2 * 250 calls. Only the numbers of the first pass are compared
  // below.
  ASSERT_EQ(numbers.size(), 500u);
  for (u32 i = 0; i < 250; ++i) EXPECT_EQ(numbers[i], i + 1);
}

TEST_F(SessionFlow, TheMenuIsClearedFiveFramesIntoTheLevel) {
  static std::vector<u32> menu_by_frame;
  menu_by_frame.clear();
  // Replaces the stub that counts frames, so `plan.frames` stays 0 here. The level still ends
  // after ten frames because that depends on the guest's own frame counter.
  stub(L::core_step_47ad58, {.body = [](CpuState& c) { menu_by_frame.push_back(get(c, L::menu_active_flag)); }});
  EXPECT_TRUE(run_session());
  ASSERT_EQ(menu_by_frame.size(), 10u);
  EXPECT_EQ(menu_by_frame, (std::vector<u32>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
}

// A level left from five calls deep: the frame step at 0x42f580 calls down
// four more times and the last one jumps to the front-end return point.
u32 esp_at_jump = 0;
constexpr u32 deep_routine = 0x7e0000;
// ECX holds the calls still to make. Starting with 3, the routine is entered four times, and with
// the frame step itself that leaves five return addresses on the guest stack.
void deep(CpuState& c) {
  if (c.ecx > 0) {
    --c.ecx;
    GUEST_CALL(c, deep_routine, deep_routine + 1);
    recomp::guest_return(c);
    return;
  }
  esp_at_jump = c.esp;
  put(c, L::exit_path_code, 77);
  // A jump, not a call: no return address is pushed, and the five already there are abandoned. The
  // front-end return point has to reset ESP itself.
  recomp::call_guest_address(c, L::return_to_front_end.address);
}
void frame_step_going_deep(CpuState& c) {
  // Counter 3 is the fourth frame, which is why the test expects 4 frames.
  if (get(c, L::frame_counter) == 3) {
    c.ecx = 3;
    GUEST_CALL(c, deep_routine, L::control_step_42f580.address + 1);
  }
  recomp::guest_return(c);
}

TEST_F(SessionFlow, AnExitFiveCallsDeepComesBackOnTheSessionStack) {
  t.install(deep_routine, &deep);
  // Takes the place of the plain stub that the session world put at this address.
  t.install(L::control_step_42f580.address, &frame_step_going_deep);
  static u32 esp_at_marker_reset;
  stub(L::reset_marker_table, {.body = [](CpuState& c) { esp_at_marker_reset = c.esp; }});
  EXPECT_TRUE(run_session());
  const u32 mark = get(t.c, L::session_stack_pointer);
  // Five return addresses of 4 bytes: the jump happened 20 bytes below the mark.
  EXPECT_EQ(esp_at_jump, mark - 5 * 4);
  // After the jump the next call starts from the mark again, with just its own return address
  // pushed.
  EXPECT_EQ(esp_at_marker_reset, mark - 4);
  EXPECT_EQ(get(t.c, L::exit_path_code), 77u);
  EXPECT_EQ(plan.frames, 4u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

TEST_F(SessionFlow, ASecondPassLeavesTheGameAtOnce) {
  // The pass after the level leaves: the start-up ran once, the driver
  // was set up once, and the display mode comes from the setting.
  put(t.c, L::high_resolution_wanted, 1);
  EXPECT_TRUE(run_session());
  EXPECT_EQ(plan.levels_started, 1u);
  // The CD check stub does not clear this flag when one level is planned, so the session cleared
  // it.
  EXPECT_EQ(get(t.c, L::session_level_started), 0u);
  EXPECT_EQ(get(t.c, L::high_resolution_flag), 1u);
  EXPECT_EQ(count_calls(L::fade_out_to_black.address), 2u);  // the level start and the quit
}

TEST_F(SessionFlow, TheOptionsMenuLeavesTheLevelOrResumes) {
  struct Case {
    bool leave;
    bool link;
    u8 link_quit;
    u32 exit_code;
    u32 leave_calls, quit_calls;
  };
  // Resuming lets the level run to its usual exit code 40; leaving gives 39. Outside a link game a
  // leave goes through quit_linked_game, and in a link game with the quit request set it goes
  // through leave_linked_game.
  const Case cases[] = {
      {false, false, 0, 40, 0, 0},
      {true, false, 0, 39, 0, 1},
      {true, true, 1, 39, 1, 0},
  };
  for (const Case& k : cases) {
    FlowWorld world;
    // Static so that the stub bodies, which capture nothing, can read the current case.
    static bool leave;
    static u8 link_quit;
    leave = k.leave;
    link_quit = k.link_quit;
    // Opens the menu once, in the third frame.
    world.stub(L::check_menu_keys, {.body = [](CpuState& c) { c.cf = get(c, L::frame_counter) == 2; }});
    world.stub(L::frontend_screen_loop, {.body = [](CpuState& c) {
                 put(c, L::link_quit_request, link_quit);
                 c.cf = leave;
               }});
    // A leave closes the link session.
    world.stub(L::leave_linked_game, {.body = [](CpuState& c) { put(c, L::link_game_active, 0); }});
    put(world.t.c, L::link_game_active, k.link);
    recomp::wr8(world.t.c, L::side_state, 0xFF);
    EXPECT_TRUE(world.run_session());
    EXPECT_EQ(get(world.t.c, L::exit_path_code), k.exit_code) << k.leave << k.link;
    EXPECT_EQ(world.count_calls(L::leave_linked_game.address), k.leave_calls);
    EXPECT_EQ(world.count_calls(L::quit_linked_game.address), k.quit_calls);
    EXPECT_EQ(world.count_calls(L::frontend_screen_loop.address), 1u);
    if (!k.leave) {
      EXPECT_EQ(world.count_calls(L::set_game_screen_hotspots.address), 2u);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
