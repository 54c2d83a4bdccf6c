/*
 * Runs the real presenting and servicing routines over recording stubs and checks the order of
 * their work. One fixture stubs what presenting calls, so the list of called addresses is the
 * sequence under test. A second fixture, built on it, puts the real service routine back and stubs
 * its helpers with counters, which can end a wait or report a quit on a chosen call. Tests that
 * walk a table make a fresh machine per case, so no counter carries over.
 */
#include "display_win/frames.h"

#include <vector>

#include "display_fixture.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::rd32;
using recomp::testing::initial_stack_pointer;
using recomp::testing::sentinel_return_address;
namespace kept = recomp::testing::kept_registers;

class Frames : public DisplayTest {
 public:
  Frames() {
    use_flip_chain();
    for (const Routine r : {L::update_pointer_shape, L::read_pointer_input, L::draw_pointer_and_swap,
                            L::restore_pointer_background, L::poll_keyboard, L::is_alt_f4_down})
      t.stub(r.address, {.body = {}, .kept = kept::callee_saved});
    // At entry ESP points at the return address, so the first cdecl argument is at esp + 4.
    t.stub(L::service_frame.address,
           {.body = [this](CpuState& cpu) { service_arguments.push_back(rd32(cpu, cpu.esp + 4)); },
            .kept = kept::callee_saved});
  }
  u32 ddraw(u32 offset) const { return direct_draw.method_address(offset); }
  u32 surf(u32 offset) const { return surface.method_address(offset); }
  std::vector<u32> service_arguments;
};

TEST_F(Frames, PresentingDrawsThePointerFlipsServicesAndErases) {
  call(L::present_frame);
  EXPECT_EQ(called(), (std::vector<u32>{L::update_pointer_shape.address, L::read_pointer_input.address,
                                        L::draw_pointer_and_swap.address, ddraw(0x58), surf(0x2c),
                                        L::service_frame.address, L::restore_pointer_background.address}));
  // WaitForVerticalBlank with flag 1 waits for the blank to begin. Flip gets no override surface
  // and its own wait flag, also 1.
  EXPECT_EQ(direct_draw.calls_to(0x58).at(0).arguments, (std::vector<u32>{get(c, L::direct_draw_object), 1, 0}));
  EXPECT_EQ(surface.calls_to(0x2c).at(0).arguments, (std::vector<u32>{get(c, L::primary_surface), 0, 1}));
  EXPECT_EQ(service_arguments, (std::vector<u32>{1}));
  // The erase is entered by a jump: it returns for present_frame.
  EXPECT_EQ(t.calls().back().return_address, sentinel_return_address);
  EXPECT_EQ(c.esp, initial_stack_pointer);
}

// Only the flip depends on the primary surface: the wait for the blank goes through the DirectDraw
// object, which is still there.
TEST_F(Frames, WithoutAPrimarySurfaceThereIsNoFlipButEverythingElse) {
  put(c, L::primary_surface, 0);
  call(L::present_frame);
  EXPECT_EQ(called(), (std::vector<u32>{L::update_pointer_shape.address, L::read_pointer_input.address,
                                        L::draw_pointer_and_swap.address, ddraw(0x58), L::service_frame.address,
                                        L::restore_pointer_background.address}));
}

TEST_F(Frames, PresentingTwiceRunsTheWholeSequenceTwice) {
  // With present_frame itself stubbed, the list holds just its two entries, and their return
  // addresses tell a call from a jump.
  t.stub(L::present_frame.address);
  call(L::present_frame_twice);
  ASSERT_EQ(t.calls().size(), 2u);
  EXPECT_EQ(t.calls()[0].return_address, recomp::return_point(L::present_frame_twice, 1));
  EXPECT_EQ(t.calls()[1].return_address, sentinel_return_address);  // the second by a jump
}

class ServiceFrame : public Frames {
 public:
  ServiceFrame() {
    // The base constructor has already run and left a stub at this address, so the order of
    // construction matters here.
    t.install(L::service_frame.address, &kolv::service_frame);  // the real one again
    t.stub(L::query_mouse.address, {.body = [this](CpuState& cpu) { query_codes.push_back(rd32(cpu, cpu.esp + 4)); },
                                    .kept = kept::callee_saved});
    t.stub(L::pump_one_message.address, {.body =
                                             [this](CpuState& cpu) {
                                               ++pumps;
                                               // Cleared inside the pump, as if its message had
                                               // resumed the display. service_frame must read the
                                               // flag again after a pump to leave its wait.
                                               if (pumps == resume_at_pump) put(cpu, L::display_suspended, 0);
                                               cpu.eax = pumps == quit_message_at_pump ? 1 : 0;
                                             },
                                         .kept = kept::callee_saved});
    t.stub(L::is_alt_f4_down.address, {.body =
                                           [this](CpuState& cpu) {
                                             ++alt_f4_checks;
                                             cpu.eax = alt_f4_checks == alt_f4_at_check ? 1 : 0;
                                           },
                                       .kept = kept::callee_saved});
    // The flag is read here because control does not go back to service_frame: leave_to_test
    // resets ESP so that the test's own call returns.
    t.stub(L::quit_game.address, {.body = [this](CpuState& cpu) {
             quit_seen_requested = get(cpu, L::quit_requested);
             leave_to_test(cpu);
           }});
  }
  std::vector<u32> query_codes;
  int pumps = 0, alt_f4_checks = 0;
  // The counters are raised before they are compared, so the first call is number 1 and -1 never
  // matches.
  int resume_at_pump = -1, quit_message_at_pump = -1, alt_f4_at_check = -1;
  u32 quit_seen_requested = 0;
};

TEST_F(ServiceFrame, ServicesTheDevicesAndTheWindowInOrder) {
  call(L::service_frame, {1});
  EXPECT_EQ(called(), (std::vector<u32>{ddraw(0x58), L::poll_keyboard.address, L::query_mouse.address,
                                        L::pump_one_message.address, L::is_alt_f4_down.address,
                                        L::update_pointer_shape.address, L::read_pointer_input.address}));
  // Flag 4 waits for the blank to end, where present_frame waits for it to begin.
  EXPECT_EQ(direct_draw.calls_to(0x58).at(0).argument(1), 4u);
  EXPECT_EQ(query_codes, (std::vector<u32>{0}));
  EXPECT_EQ(get(c, L::quit_requested), 0u);
}

TEST_F(ServiceFrame, TheWaitNeedsTheFlagAndTheObject) {
  call(L::service_frame, {0});
  EXPECT_TRUE(direct_draw.calls_to(0x58).empty());
  put(c, L::direct_draw_object, 0);
  call(L::service_frame, {1});
  EXPECT_TRUE(direct_draw.calls_to(0x58).empty());
}

TEST_F(ServiceFrame, ReleasedSurfacesAloneDoNotHoldTheFrame) {
  put(c, L::surfaces_released, 1);
  call(L::service_frame, {1});
  // The one pump is the frame's own: the waiting loop depends on display_suspended, not on this
  // flag.
  EXPECT_EQ(pumps, 1);
}

TEST_F(ServiceFrame, WhileSuspendedItPumpsUntilAMessageResumes) {
  put(c, L::display_suspended, 1);
  resume_at_pump = 3;
  call(L::service_frame, {1});
  // Three pumps in the wait, each followed by the Alt+F4 check, then the
  // frame's own pump.
  EXPECT_EQ(pumps, 4);
  EXPECT_EQ(alt_f4_checks, 4);
  // The mouse is queried only after the wait, so the idle pumps add no queries.
  EXPECT_EQ(query_codes.size(), 1u);
}

TEST(ServiceFrameQuit, TheQuitMessageOrAltF4LeaveThroughQuitGame) {
  struct Case {
    const char* what;
    bool suspended;
    int quit_message_at_pump, alt_f4_at_check;
    int pumps, checks;
    bool devices_serviced;
  };
  // The pump's result is tested before Alt+F4. In the first case pump 1 returns 0 and check 1
  // finds nothing, then pump 2 returns 1 and the routine quits without a second check: 2 pumps, 1
  // check. Between frames the devices come before the pump, so they have been serviced by the time
  // of the quit.
  const Case cases[] = {
      {"quit message while suspended", true, 2, -1, 2, 1, false},
      {"Alt+F4 while suspended", true, -1, 1, 1, 1, false},
      {"quit message between frames", false, 1, -1, 1, 0, true},
      {"Alt+F4 between frames", false, -1, 1, 1, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh<ServiceFrame> f;
    put(f.c, L::display_suspended, k.suspended ? 1 : 0);
    f.quit_message_at_pump = k.quit_message_at_pump;
    f.alt_f4_at_check = k.alt_f4_at_check;
    f.call(L::service_frame, {1});
    EXPECT_EQ(f.quit_seen_requested, 1u);
    EXPECT_EQ(f.pumps, k.pumps);
    EXPECT_EQ(f.alt_f4_checks, k.checks);
    EXPECT_EQ(f.query_codes.size(), k.devices_serviced ? 1u : 0u);
    EXPECT_EQ(f.called().back(), L::quit_game.address);
    EXPECT_EQ(f.c.esp, initial_stack_pointer);
  }
}

TEST(IsAltF4Down, NeedsBothKeys) {
  struct Case {
    u32 alt, f4, expected;
    size_t calls;
  };
  // Alt is asked first, and a zero answer ends the matter with one call. Any nonzero pair gives
  // exactly 1: 7 and 5 would give 5 if the answers were merely ANDed together.
  const Case cases[] = {{0, 1, 0, 1}, {1, 0, 0, 2}, {1, 1, 1, 2}, {7, 5, 1, 2}};
  for (const Case& k : cases) {
    Fresh<DisplayTest> f;
    f.t.stub(L::is_alt_down.address, {.body = [&](CpuState& cpu) { cpu.eax = k.alt; }});
    f.t.stub(L::is_f4_down.address, {.body = [&](CpuState& cpu) { cpu.eax = k.f4; }});
    EXPECT_EQ(f.call(L::is_alt_f4_down), k.expected) << k.alt << " " << k.f4;
    EXPECT_EQ(f.t.calls().size(), k.calls);
  }
}

}  // namespace
}  // namespace kolv::testing
