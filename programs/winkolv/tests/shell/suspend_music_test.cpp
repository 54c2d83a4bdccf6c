/*
 * Checks how the shell suspends and resumes the application, restores its drawing surfaces and
 * steers the music. Two fixtures replace the device, music and window calls with recording stubs,
 * so only the deciding routines run as real guest code. The tests set the guest's state variables,
 * call a routine, and compare the names of the stubs reached, in order, as well as the state left
 * behind. Suspending and resuming share the wait_for_message and music_paused_by_suspend
 * variables, which carry the decision from one call to the next.
 */
#include "shell_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 window = 0x108, menu = 0x10C;
// The objects lie 0x1000 bytes apart because com_object puts a method table of 64 slots 0x100
// bytes above each one. The palette is only a value to pass on and gets no methods.
constexpr u32 direct_draw = 0x30000000, primary = 0x30001000, screen = 0x30002000, palette = 0x30004000;

// Holds a main window with a menu and three DirectDraw objects whose methods answer 0, which
// DirectDraw counts as success. A test chooses the window in front by setting active.
class SuspendTest : public ShellTest {
 protected:
  SuspendTest() {
    put(t.c, L::main_window, window);
    put(t.c, L::main_menu, menu);
    answer_import(L::import_InvalidateRect, "InvalidateRect", 3, 1);
    // The body reads active when the guest calls it, so a test can change the front window between
    // calls without installing the stub again.
    stub_import(L::active_window_import, "active window", 0, [this](CpuState& c) { c.eax = active; });
    answer_import(L::import_SendMessageA, "SendMessageA", 4, 0);
    answer_import(L::import_SetMenu, "SetMenu", 2, 1);
    for (auto [r, name] : std::initializer_list<std::pair<recomp::Routine, const char*>>{
             {L::empty_hook, "empty_hook"},
             {L::pause_music, "pause_music"},
             {L::resume_music, "resume_music"},
             {L::suspend_directx_devices, "suspend_directx_devices"},
             {L::restore_directx_devices, "restore_directx_devices"},
             {L::clear_display_suspension, "clear_display_suspension"}})
      stub(r, name);
    com_object(direct_draw, {{0x28, "FlipToGDISurface", 0}});
    com_object(primary, {{0x7c, "SetPalette(primary)", 1}, {0x6c, "Restore(primary)", 0}});
    com_object(screen, {{0x7c, "SetPalette(screen)", 1}, {0x6c, "Restore(screen)", 0}});
  }
  u32 active = window;
};

// The first call pauses the music and suspends the devices; the second finds the application
// already suspended and must leave the devices alone.
TEST_F(SuspendTest, MinimisingTwiceSuspendsOnce) {
  put(t.c, L::music_playing, 1);
  call(L::suspend_application);
  EXPECT_EQ(trace(),
            (std::vector<std::string>{"empty_hook", "pause_music", "InvalidateRect", "suspend_directx_devices"}));
  // The jump into the device suspension: its return is the caller's.
  EXPECT_EQ(calls_to("suspend_directx_devices")[0].return_address, recomp::testing::sentinel_return_address);
  EXPECT_EQ(get(t.c, L::wait_for_message), 1u);
  EXPECT_EQ(get(t.c, L::music_paused_by_suspend), 1u);
  const StubCall invalidate = calls_to("InvalidateRect")[0];
  EXPECT_EQ(invalidate.arguments[0], window);
  // The third argument of InvalidateRect asks for the background to be erased as well.
  EXPECT_EQ(invalidate.arguments[2], 1u);
  call(L::suspend_application);
  EXPECT_EQ(calls_to("suspend_directx_devices").size(), 1u);
}

TEST_F(SuspendTest, PausedMusicStaysPausedAcrossASuspension) {
  put(t.c, L::music_playing, 1);
  put(t.c, L::music_paused, 1);
  // A leftover 1 from an earlier suspension is planted here. Unless suspending clears it, the
  // later resume would start music that was paused before the suspension.
  put(t.c, L::music_paused_by_suspend, 1);
  call(L::suspend_application);
  EXPECT_EQ(get(t.c, L::music_paused_by_suspend), 0u);
  EXPECT_TRUE(calls_to("pause_music").empty());
  call(L::resume_application);
  EXPECT_TRUE(calls_to("resume_music").empty());
}

TEST_F(SuspendTest, ResumeBringsTheDesktopBackOutsideASession) {
  struct Case {
    const char* what;
    u32 waiting, active, run_state, direct_draw, palette, paused_by_suspend;
    std::vector<std::string> calls;
  };
  // Resuming needs both a waiting application and its own window in front. Run state 2 then
  // restores the devices, while run state 0 gives the screen back to the desktop, skipping the
  // calls on a DirectDraw object or palette that is zero.
  const std::vector<Case> cases = {
      {"not suspended", 0, window, 0, direct_draw, palette, 0, {}},
      {"another window in front", 1, 0x999, 0, direct_draw, palette, 0, {"active window"}},
      {"in a session",
       1,
       window,
       2,
       direct_draw,
       palette,
       1,
       {"active window", "empty_hook", "restore_directx_devices", "resume_music"}},
      {"idle",
       1,
       window,
       0,
       direct_draw,
       palette,
       0,
       {"active window", "empty_hook", "clear_display_suspension", "FlipToGDISurface", "SetPalette(primary)",
        "SetPalette(screen)", "SendMessageA", "SetMenu"}},
      {"idle without DirectDraw or palette",
       1,
       window,
       0,
       0,
       0,
       0,
       {"active window", "empty_hook", "clear_display_suspension", "SendMessageA", "SetMenu"}},
  };
  // The recorded calls pile up over all cases, so seen marks where the previous case ended and
  // only the calls after it are compared.
  std::size_t seen = 0;
  for (const Case& k : cases) {
    put(t.c, L::wait_for_message, k.waiting);
    active = k.active;
    put(t.c, L::run_state, k.run_state);
    put(t.c, L::direct_draw_object, k.direct_draw);
    put(t.c, L::primary_surface, primary);
    put(t.c, L::screen_surface, screen);
    put(t.c, L::saved_palette, k.palette);
    put(t.c, L::music_paused_by_suspend, k.paused_by_suspend);
    call(L::resume_application);
    const std::vector<std::string> all = trace();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end()), k.calls) << k.what;
    seen = all.size();
    // With another window in front the application must go on waiting, so the flag keeps its 1.
    const bool resumed = k.waiting && k.active == window;
    EXPECT_EQ(get(t.c, L::wait_for_message), resumed ? 0u : k.waiting) << k.what;
    EXPECT_EQ(get(t.c, L::music_paused_by_suspend), 0u) << k.what;
  }
  // Argument 0 of a COM method is the object itself, so the palette is argument 1.
  EXPECT_EQ(calls_to("SetPalette(screen)")[0].arguments[1], palette);
  // Message 15 is WM_PAINT, sent directly to the window instead of waiting in the queue.
  EXPECT_EQ(calls_to("SendMessageA")[0].arguments[1], 15u);
}

TEST_F(SuspendTest, RestoringSurfacesStopsAtTheFirstFailure) {
  u32 primary_result = 0, screen_result = 0;
  // Follows the object's first dword to its method table and takes the address in slot 0x6c, then
  // puts a new stub there whose result each case can set. The one argument to remove is the
  // object.
  stub_stdcall(recomp::Routine{rd32(t.c, rd32(t.c, primary) + 0x6c)}, "Restore(primary)", 1,
               [&](CpuState& c) { c.eax = primary_result; });
  stub_stdcall(recomp::Routine{rd32(t.c, rd32(t.c, screen) + 0x6c)}, "Restore(screen)", 1,
               [&](CpuState& c) { c.eax = screen_result; });
  struct Case {
    u32 primary, screen, primary_result, screen_result, result;
    std::vector<std::string> calls;
  };
  // A result other than 0 counts as failure, not just a negative one: the screen's 1 gives 0
  // overall. A zero surface pointer fails without a Restore call, and a primary that fails keeps
  // the screen from being tried.
  const std::vector<Case> cases = {
      {0, screen, 0, 0, 0, {"empty_hook"}},
      {primary, screen, 0x887601C2, 0, 0, {"Restore(primary)", "empty_hook"}},
      {primary, 0, 0, 0, 0, {"Restore(primary)", "empty_hook"}},
      {primary, screen, 0, 1, 0, {"Restore(primary)", "Restore(screen)", "empty_hook"}},
      {primary, screen, 0, 0, 1, {"Restore(primary)", "Restore(screen)"}},
  };
  std::size_t seen = 0;
  for (const Case& k : cases) {
    put(t.c, L::primary_surface, k.primary);
    put(t.c, L::screen_surface, k.screen);
    primary_result = k.primary_result;
    screen_result = k.screen_result;
    EXPECT_EQ(call(L::restore_surfaces), k.result);
    const std::vector<std::string> all = trace();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end()), k.calls);
    seen = all.size();
  }
  // The first four cases each reach the hook once, so hooks[0] belongs to the missing primary and
  // hooks[2] to the missing screen surface; the text passed tells them apart.
  const std::vector<StubCall> hooks = calls_to("empty_hook");
  EXPECT_EQ(hooks[0].arguments[0], L::primary_not_restored_text);
  EXPECT_EQ(hooks[2].arguments[0], L::screen_not_restored_text);
}

// Stubs the music routines that the tested ones choose between, together with the settings writer
// and the menu call, so the trace shows the choice made.
class MusicTest : public ShellTest {
 protected:
  MusicTest() {
    for (auto [r, name] : std::initializer_list<std::pair<recomp::Routine, const char*>>{
             {L::resume_music, "resume_music"},
             {L::pause_music, "pause_music"},
             {L::stop_and_unload_music, "stop_and_unload_music"},
             {L::select_music_file_win, "select_music_file_win"},
             {L::play_selected_music_win, "play_selected_music_win"},
             {L::set_midi_volume, "set_midi_volume"},
             {L::write_setting, "write_setting"}})
      stub(r, name);
    answer_import(L::import_CheckMenuRadioItem, "CheckMenuRadioItem", 5, 1);
  }
};

TEST_F(MusicTest, UpdateResumesPausedMusicOrRestartsIt) {
  struct Case {
    u32 paused, restart, audio;
    std::vector<std::string> calls;
    u32 volume;
  };
  // Music is resumed only when it is paused and no restart is asked for; otherwise it is unloaded,
  // selected and played afresh. The volume is set last in each case, from the low part of the
  // settings word times 512: 0x164 holds 0x64, which is 100 and gives 51200, and 0x100 gives 0.
  const std::vector<Case> cases = {
      {1, 0, 0x164, {"resume_music", "set_midi_volume"}, 51200},
      {1,
       1,
       0x100,
       {"stop_and_unload_music", "select_music_file_win", "play_selected_music_win", "set_midi_volume"},
       0},
      {0,
       0,
       0x17F,
       {"stop_and_unload_music", "select_music_file_win", "play_selected_music_win", "set_midi_volume"},
       127 * 512},
  };
  std::size_t seen = 0;
  for (const Case& k : cases) {
    put(t.c, L::music_paused, k.paused);
    put(t.c, L::audio_settings, k.audio);
    call(L::update_music_state, {k.restart});
    const std::vector<std::string> all = trace();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end()), k.calls);
    seen = all.size();
    EXPECT_EQ(calls_to("set_midi_volume").back().arguments[0], k.volume);
  }
  const StubCall select = calls_to("select_music_file_win")[0];
  EXPECT_EQ(select.arguments[1], L::menu_music_file_name);
}

TEST_F(MusicTest, PauseOrStop) {
  call(L::pause_or_stop_music, {0});
  EXPECT_EQ(trace(), (std::vector<std::string>{"pause_music"}));
  EXPECT_EQ(t.calls()[0].return_address, recomp::testing::sentinel_return_address);
  // Both 5 and 1 stop the music, so the argument is tested for being nonzero and not compared with
  // 1.
  call(L::pause_or_stop_music, {5});
  call(L::pause_or_stop_music, {1});
  EXPECT_EQ(trace(), (std::vector<std::string>{"pause_music", "stop_and_unload_music", "stop_and_unload_music"}));
}

TEST_F(MusicTest, TheMovieModeChecksItsMenuItem) {
  put(t.c, L::main_menu, 0x10C);
  // Modes 0, 1 and 2 do not follow the order of the menu items, and a value outside them, such as
  // 3 or 0xFFFFFFFF, falls back to item 40100.
  const std::pair<u32, u32> cases[] = {{0, 40100}, {1, 40101}, {2, 40099}, {3, 40100}, {0xFFFFFFFF, 40100}};
  for (const auto& [mode, item] : cases) {
    put(t.c, L::movie_display_mode, mode);
    call(L::save_settings_and_check_movie_mode);
    // Taking the last call also fixes the order: the setting is written before the menu item is
    // checked.
    const StubCall check = t.calls().back();
    // The arguments are the menu, the first and last item of the radio group, the item to check,
    // and 0, which means that items are given by command number.
    const u32 expected[5] = {0x10C, 40099, 40101, item, 0};
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(check.arguments[i], expected[i]) << mode;
  }
  EXPECT_EQ(calls_to("write_setting").size(), 5u);
}

}  // namespace
}  // namespace kolv::testing
