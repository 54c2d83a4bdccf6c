/*
 * Checks the routines that start and stop the periodic game timer and those that release, suspend
 * and restore the display, sound and input devices. Two fixtures replace the helpers and imports
 * with stubs, so a test runs a routine and compares the recorded calls and the state words left in
 * guest memory. The release fixture plants non-zero pointers and a ready flag beforehand, which
 * lets a cleared word be told from an untouched one. Tests that suspend or close as preparation
 * empty the call records before running the routine they check.
 */
#include <vector>

#include "display_fixture.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::rd32;
namespace kept = recomp::testing::kept_registers;

class GameTimer : public DisplayTest {
 public:
  GameTimer() {
    stub_import(L::import_time_set_event, 5, [this](CpuState& cpu) {
      // On entry esp points at the return address, so argument i lies at esp + 4 * i and the fifth
      // at esp + 20.
      for (u32 i = 1; i <= 5; ++i) set_event_arguments.push_back(rd32(cpu, cpu.esp + 4 * i));
      // This becomes the timer id: starting must store it and stopping must pass it to the kill
      // import.
      cpu.eax = 3;
    });
    stub_import(L::import_time_kill_event, 1, [this](CpuState& cpu) { killed.push_back(rd32(cpu, cpu.esp + 4)); });
    t.stub(L::game_timer_tick.address);
  }
  std::vector<u32> set_event_arguments, killed;
};

TEST_F(GameTimer, StartsOnePeriodicTimerOf14Milliseconds) {
  call(L::start_game_timer);
  // The timer already runs here. A second call of the import would append five more values and
  // break the comparison below.
  call(L::start_game_timer);
  // In timeSetEvent's order: a delay of 14 ms, a resolution of 5 ms, the callback, no user data,
  // and flag 1 for a periodic event.
  EXPECT_EQ(set_event_arguments, (std::vector<u32>{14, 5, L::game_timer_callback.address, 0, 1}));
  EXPECT_EQ(get(c, L::game_timer_id), 3u);
  EXPECT_EQ(get(c, L::game_timer_running), 1u);
  call(L::stop_game_timer);
  EXPECT_EQ(killed, (std::vector<u32>{3}));
  EXPECT_EQ(get(c, L::game_timer_running), 0u);
  // Stopping leaves the old id in place, so only the running flag tells whether there is a timer
  // to stop.
  EXPECT_EQ(get(c, L::game_timer_id), 3u);
}

TEST_F(GameTimer, StoppingATimerThatDoesNotRunCallsNothing) {
  call(L::stop_game_timer);
  EXPECT_TRUE(killed.empty());
  EXPECT_EQ(get(c, L::game_timer_running), 0u);
}

TEST_F(GameTimer, AFailedStartStillCountsAsRunning) {
  // Replaces the constructor's stub. Zero is how timeSetEvent reports failure, and the id word
  // takes it while the running flag is set all the same.
  stub_import(L::import_time_set_event, 5, [](CpuState& cpu) { cpu.eax = 0; });
  call(L::start_game_timer);
  EXPECT_EQ(get(c, L::game_timer_running), 1u);
  EXPECT_EQ(get(c, L::game_timer_id), 0u);
}

TEST_F(GameTimer, TheCallbackTicksCountsAndRemovesItsArguments) {
  // The largest 32-bit value: one tick wraps it to 0, which also shows that the count is increased
  // exactly once.
  put(c, L::game_tick_count, 0xFFFFFFFF);
  const u32 result = recomp::call_guest_function(c, L::game_timer_callback.address, {7, 0, 0, 0, 0});
  EXPECT_EQ(result, 7u);
  EXPECT_EQ(get(c, L::last_timer_event_id), 7u);
  EXPECT_EQ(get(c, L::game_tick_count), 0u);
  EXPECT_EQ(called(), (std::vector<u32>{L::game_timer_tick.address}));
  EXPECT_EQ(c.esp, recomp::testing::initial_stack_pointer);  // 20 bytes and the return address removed
}

// Stubs the helpers of the release, suspend and restore routines, so the tests see only their
// order and the flags and pointers handled by the callers.
class DeviceRelease : public DisplayTest {
 public:
  DeviceRelease() {
    for (const Routine r :
         {L::clear_display_surfaces, L::report_video_memory, L::stop_game_timer, L::release_all_sound_buffers,
          L::release_tile_surfaces, L::release_image_surfaces, L::release_pointer_surfaces, L::release_mouse_device,
          L::release_keyboard_device, L::release_directx_objects, L::release_direct_sound, L::release_direct_input,
          L::create_mouse_device, L::create_keyboard_device, L::init_pointer_records, L::reregister_saved_sound,
          L::reload_tile_graphics, L::restore_saved_screen})
      t.stub(r.address, {.body = {}, .kept = kept::callee_saved});
    palette = surface.object(0x32B00000);  // any object with a Release
    put(c, L::display_palette, palette);
    // Both words name the same block, so closing must free it once: the freed list is expected to
    // hold 0x50001000 a single time, then the saved screen.
    put(c, L::frame_buffer, 0x50001000);
    put(c, L::frame_buffer_copy, 0x50001000);
    put(c, L::saved_screen_buffer, 0x50002000);
    put(c, L::display_layer_ready, 1);
  }
  // The routine calls in order, with the debug texts in their places.
  std::vector<u32> steps() const {
    // The nth call of the hook pairs with the nth entry of hook_calls and is replaced by its first
    // argument, the text. Both records must therefore be emptied together, or later steps would
    // show the wrong texts.
    std::vector<u32> out;
    std::size_t text = 0;
    for (const u32 a : called()) out.push_back(a == L::empty_hook.address ? hook_calls.at(text++)[0] : a);
    return out;
  }
  u32 palette = 0;
};

TEST_F(DeviceRelease, ClosingReleasesEverythingAndStopsTheTimer) {
  call(L::close_directx_devices);
  EXPECT_EQ(steps(),
            (std::vector<u32>{
                L::text_closing_devices, L::clear_display_surfaces.address, L::report_video_memory.address,
                L::stop_game_timer.address, L::release_all_sound_buffers.address, L::release_tile_surfaces.address,
                L::release_image_surfaces.address, L::release_pointer_surfaces.address, L::release_mouse_device.address,
                L::release_keyboard_device.address, surface.method_address(8), L::text_closing_objects,
                L::release_directx_objects.address, L::global_unlock_and_free.address,
                L::global_unlock_and_free.address, L::text_devices_closed}));
  EXPECT_EQ(freed, (std::vector<u32>{0x50001000, 0x50002000}));
  EXPECT_EQ(get(c, L::surfaces_released), 1u);
  // The words are joined with OR, so the result is zero only if all five were cleared.
  EXPECT_EQ(get(c, L::display_palette) | get(c, L::frame_buffer) | get(c, L::frame_buffer_copy) |
                get(c, L::saved_screen_buffer) | get(c, L::display_layer_ready),
            0u);
}

// The order differs from closing in two places: the timer is not stopped, and the sound and input
// releases stand where closing calls release_directx_objects.
TEST_F(DeviceRelease, EndingASessionKeepsTheDisplayAndTheTimer) {
  call(L::release_directx_devices);
  EXPECT_EQ(steps(),
            (std::vector<u32>{
                L::text_releasing_devices, L::clear_display_surfaces.address, L::report_video_memory.address,
                L::release_all_sound_buffers.address, L::release_tile_surfaces.address,
                L::release_image_surfaces.address, L::release_pointer_surfaces.address, L::release_mouse_device.address,
                L::release_keyboard_device.address, surface.method_address(8), L::text_releasing_objects,
                L::release_direct_sound.address, L::release_direct_input.address, L::global_unlock_and_free.address,
                L::global_unlock_and_free.address, L::text_devices_released}));
}

TEST_F(DeviceRelease, ASecondReleaseOnlyRepeatsTheFlagsAndTexts) {
  call(L::close_directx_devices);
  // This empties the routine calls but not the surface interface's own list, which is why the
  // palette release of the first run is still counted below.
  t.forget_calls();
  hook_calls.clear();
  freed.clear();
  // Raised again to show that the flag is cleared even when no pointer is left to release.
  put(c, L::display_layer_ready, 1);
  call(L::release_directx_devices);
  EXPECT_TRUE(freed.empty());
  EXPECT_EQ(surface.calls_to(8).size(), 1u) << "the palette was released once, by the first";
  EXPECT_EQ(hook_texts(),
            (std::vector<u32>{L::text_releasing_devices, L::text_releasing_objects, L::text_devices_released}));
  EXPECT_EQ(get(c, L::display_layer_ready), 0u);
}

TEST_F(DeviceRelease, SuspendingKeepsTheDisplayTimerAndBlocks) {
  call(L::suspend_directx_devices);
  EXPECT_EQ(steps(), (std::vector<u32>{L::text_suspending_devices, L::release_all_sound_buffers.address,
                                       L::release_tile_surfaces.address, L::release_image_surfaces.address,
                                       L::release_pointer_surfaces.address, L::release_mouse_device.address,
                                       L::release_keyboard_device.address, L::text_devices_suspended}));
  EXPECT_EQ(get(c, L::movie_stop_request), 1u);
  EXPECT_EQ(get(c, L::display_suspended), 1u);
  EXPECT_EQ(get(c, L::surfaces_released), 1u);
  EXPECT_EQ(get(c, L::display_palette), palette);
  EXPECT_TRUE(freed.empty());
}

TEST_F(DeviceRelease, ResumingWithoutASessionOnlyClearsTheFlags) {
  call(L::suspend_directx_devices);
  t.forget_calls();
  hook_calls.clear();
  // call returns whatever eax holds, so a non-zero start proves that the 0 comes from the routine.
  c.eax = 5;
  EXPECT_EQ(call(L::clear_display_suspension), 0u);
  EXPECT_EQ(steps(), (std::vector<u32>{L::text_clearing_suspension, L::text_devices_resumed}));
  EXPECT_EQ(get(c, L::display_suspended) | get(c, L::surfaces_released), 0u);
  EXPECT_EQ(get(c, L::movie_stop_request), 1u);
}

TEST_F(DeviceRelease, RestoringRebuildsTheDevicesThenTheScreen) {
  call(L::suspend_directx_devices);
  t.forget_calls();
  hook_calls.clear();
  // Neither flag value, so the check fails if the stub never runs. A 0 shows that the suspension
  // was lifted before the screen was restored.
  u32 suspended_at_screen = 9;
  t.stub(L::restore_saved_screen.address,
         {.body = [&](CpuState& cpu) { suspended_at_screen = get(cpu, L::display_suspended); }});
  call(L::restore_directx_devices);
  EXPECT_EQ(steps(), (std::vector<u32>{L::text_restoring_devices, L::create_mouse_device.address,
                                       L::create_keyboard_device.address, L::init_pointer_records.address,
                                       L::reregister_saved_sound.address, L::reload_tile_graphics.address,
                                       L::restore_saved_screen.address, L::text_devices_resumed}));
  EXPECT_EQ(suspended_at_screen, 0u);
  EXPECT_EQ(get(c, L::surfaces_released), 0u);
  EXPECT_EQ(get(c, L::movie_stop_request), 1u);
}

TEST_F(DisplayTest, TheObjectsGoSoundInputThenDisplay) {
  for (const Routine r : {L::release_direct_sound, L::release_direct_input}) t.stub(r.address);
  std::vector<u32> display_arguments;
  t.stub(L::release_display_surfaces.address,
         {.body = [&](CpuState& cpu) { display_arguments.push_back(rd32(cpu, cpu.esp + 4)); }});
  call(L::release_directx_objects);
  EXPECT_EQ(called(), (std::vector<u32>{L::release_direct_sound.address, L::release_direct_input.address,
                                        L::release_display_surfaces.address}));
  // The argument 1 asks release_display_surfaces to release the DirectDraw object too, after the
  // surfaces.
  EXPECT_EQ(display_arguments, (std::vector<u32>{1}));
}

}  // namespace
}  // namespace kolv::testing
