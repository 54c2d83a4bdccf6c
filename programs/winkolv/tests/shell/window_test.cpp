/*
 * Runs start_game_window on the emulated CPU, with its Win32 imports and the game routines it
 * calls replaced by stubs, and checks the whole start sequence. One long test follows the
 * successful path from loading resources through class, window and display to the first session,
 * and two more check that a failed step ends it with 0. The last test calls set_up_display
 * directly and needs only the base fixture. Results are judged by the call order, the recorded
 * arguments and the globals left behind.
 */
#include "shell_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 instance = 0x400000;

// Keeps the answers that decide success (atom and window) in fields read at call time, together
// with what the stubs observed.
class StartWindowTest : public ShellTest {
 protected:
  StartWindowTest() {
    // The handles returned here are all different, so a handle stored in the wrong global or class
    // field shows up as a wrong number.
    answer_import(L::import_RegisterWindowMessageA, "RegisterWindowMessageA", 1, 0xC000);
    answer_import(L::import_LoadMenuA, "LoadMenuA", 2, 0x10C);
    answer_import(L::import_LoadAcceleratorsA, "LoadAcceleratorsA", 2, 68);
    answer_import(L::import_LoadCursorA, "LoadCursorA", 2, 16);
    answer_import(L::import_LoadIconA, "LoadIconA", 2, 20);
    answer_import(L::import_GetStockObject, "GetStockObject", 1, 40);
    // Copies the ten words of the WNDCLASSA record during the call, because the record need not
    // survive after it returns.
    stub_import(L::import_RegisterClassA, "RegisterClassA", 1, [this](CpuState& c) {
      const u32 record = recomp::stack_argument(c, 1);
      for (u32 i = 0; i < 10; ++i) window_class[i] = rd32(c, record + 4 * i);
      c.eax = atom;
    });
    // Index 15 is the height of a menu bar, 1 the screen height and 0 the screen width; any other
    // index gives 0.
    stub_import(L::import_GetSystemMetrics, "GetSystemMetrics", 1, [](CpuState& c) {
      const u32 index = recomp::stack_argument(c, 1);
      c.eax = index == 15 ? 20 : index == 1 ? 480 : index == 0 ? 640 : 0;
    });
    stub_import(L::import_CreateWindowExA, "CreateWindowExA", 12, [this](CpuState& c) { c.eax = window; });
    answer_import(L::import_SendMessageA, "SendMessageA", 4, 0);
    answer_import(L::import_UpdateWindow, "UpdateWindow", 1, 1);
    answer_import(L::import_SetFocus, "SetFocus", 1, window);
    answer_import(L::import_BeginPaint, "BeginPaint", 2, 32);
    answer_import(L::import_EndPaint, "EndPaint", 2, 1);
    for (auto [r, name] : std::initializer_list<std::pair<recomp::Routine, const char*>>{
             {L::empty_hook, "empty_hook"},
             {L::save_settings_and_check_movie_mode, "save_settings_and_check_movie_mode"},
             {L::update_save_slot_menu, "update_save_slot_menu"},
             {L::update_level_menu, "update_level_menu"},
             {L::set_up_display, "set_up_display"},
             {L::init_game, "init_game"},
             {L::start_game_timer, "start_game_timer"},
             {L::allocate_frame_buffer, "allocate_frame_buffer"},
             {L::update_music_state, "update_music_state"}})
      stub(r, name);
    // starting_up is cleared again before the start returns, so its value during the session has
    // to be caught here.
    stub(L::run_start_session, "run_start_session",
         [this](CpuState& c) { starting_up_during_session = get(c, L::starting_up); });
  }
  u32 atom = 0xC001;
  u32 window = 0x108;
  u32 window_class[10] = {};
  u32 starting_up_during_session = 0;
};

// The trace fixes the order: the menu is loaded and updated before the class is registered, the
// display and game are set up after the window exists, and the focus is set last.
TEST_F(StartWindowTest, RegistersCreatesAndRunsTheStartSession) {
  put(t.c, L::first_start, 1);
  put(t.c, L::audio_settings, 0x17F);
  t.poison_registers();
  const auto before = t.c;
  EXPECT_EQ(call(L::start_game_window, {instance}), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"RegisterWindowMessageA",
                                               "empty_hook",
                                               "LoadMenuA",
                                               "save_settings_and_check_movie_mode",
                                               "update_save_slot_menu",
                                               "update_level_menu",
                                               "LoadAcceleratorsA",
                                               "LoadCursorA",
                                               "LoadIconA",
                                               "GetStockObject",
                                               "RegisterClassA",
                                               "GetSystemMetrics",
                                               "GetSystemMetrics",
                                               "GetSystemMetrics",
                                               "CreateWindowExA",
                                               "set_up_display",
                                               "init_game",
                                               "BeginPaint",
                                               "EndPaint",
                                               "start_game_timer",
                                               "allocate_frame_buffer",
                                               "run_start_session",
                                               "SendMessageA",
                                               "update_music_state",
                                               "UpdateWindow",
                                               "SetFocus"}));
  // In record order: style, procedure, the two extra byte counts, instance, icon, cursor,
  // background, menu name and class name. The menu name is 0 because the menu handle goes to
  // CreateWindowExA instead.
  const u32 expected_class[10] = {
      0x48, L::game_window_procedure.address, 0, 30, instance, 20, 16, 40, 0, L::window_class_name};
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(window_class[i], expected_class[i]) << i;
  std::vector<u32> metrics;
  for (const StubCall& k : calls_to("GetSystemMetrics")) metrics.push_back(k.arguments[0]);
  EXPECT_EQ(metrics, (std::vector<u32>{15, 1, 0}));
  const StubCall create = calls_to("CreateWindowExA")[0];
  // The height is the screen plus one menu bar, 480 + 20 = 500, while the width is the bare 640.
  // The class name also serves as the title.
  const u32 expected_create[12] = {0x40000,
                                   L::window_class_name,
                                   L::window_class_name,
                                   0x90880000u,
                                   0,
                                   static_cast<u32>(-10),
                                   640,
                                   500,
                                   0,
                                   0x10C,
                                   instance,
                                   0};
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(create.arguments[i], expected_create[i]) << i;
  EXPECT_EQ(get(t.c, L::window_frame_height), 500u);
  EXPECT_EQ(get(t.c, L::window_frame_width), 640u);
  EXPECT_EQ(get(t.c, L::main_window), window);
  EXPECT_EQ(get(t.c, L::main_menu), 0x10Cu);
  EXPECT_EQ(get(t.c, L::accelerator_table), 68u);
  EXPECT_EQ(get(t.c, L::window_cursor), 16u);
  EXPECT_EQ(get(t.c, L::registered_message_id), 0xC000u);
  EXPECT_EQ(get(t.c, L::network_guid_address), L::network_session_guid);
  // The flag is up only while the start runs, and first_start, set to 1 above, is used up by it.
  EXPECT_EQ(starting_up_during_session, 1u);
  EXPECT_EQ(get(t.c, L::starting_up), 0u);
  EXPECT_EQ(get(t.c, L::first_start), 0u);
  EXPECT_EQ(calls_to("run_start_session")[0].arguments[0], 0xFFFFFFFFu);
  EXPECT_EQ(calls_to("update_music_state")[0].arguments[0], 1u);
  // 15 is WM_PAINT. It goes to a stub, so no painting happens in this test.
  EXPECT_EQ(calls_to("SendMessageA")[0].arguments[1], 15u);
  // BeginPaint and EndPaint must be given the same paint record.
  EXPECT_EQ(calls_to("BeginPaint")[0].arguments[1], calls_to("EndPaint")[0].arguments[1]);
  EXPECT_EQ(t.c.ebx, before.ebx);
  EXPECT_EQ(t.c.esi, before.esi);
  EXPECT_EQ(t.c.edi, before.edi);
}

// The stub returns a nonzero eax whose low 16 bits are zero; a test of the whole register would
// take this failure for success.
TEST_F(StartWindowTest, AZeroClassAtomStopsBeforeAnyWindowWork) {
  atom = 0x30000;  // only the 16-bit atom counts
  EXPECT_EQ(call(L::start_game_window, {instance}), 0u);
  EXPECT_EQ(trace().back(), "RegisterClassA");
  EXPECT_EQ(get(t.c, L::main_window), 0u);
}

// A null window handle ends the start right after CreateWindowExA, so the display and the game are
// not touched.
TEST_F(StartWindowTest, NoWindowGivesZero) {
  window = 0;
  put(t.c, L::audio_settings, 0);
  EXPECT_EQ(call(L::start_game_window, {instance}), 0u);
  EXPECT_EQ(trace().back(), "CreateWindowExA");
  EXPECT_EQ(get(t.c, L::main_window), 0u);
}

// Surfaces are tried only after DirectDraw succeeds, and only a surface failure leads to a
// release.
TEST_F(ShellTest, DisplaySetUpReleasesEverythingWhenTheSurfacesFail) {
  struct Case {
    u32 direct_draw, surfaces, result;
    std::vector<std::string> calls;
  };
  // The surface result 5 comes back as 1: any nonzero answer counts as success, and the caller
  // sees just 0 or 1.
  const Case cases[] = {
      {0, 1, 0, {"set_up_directdraw"}},
      {1, 5, 1, {"set_up_directdraw", "create_display_surfaces"}},
      {1, 0, 0, {"set_up_directdraw", "create_display_surfaces", "release_display_surfaces"}},
  };
  // The stubs hold these by reference, so each case changes the answers without installing new
  // stubs.
  u32 direct_draw = 0, surfaces = 0;
  stub(L::set_up_directdraw, "set_up_directdraw", [&](CpuState& c) { c.eax = direct_draw; });
  stub(L::create_display_surfaces, "create_display_surfaces", [&](CpuState& c) { c.eax = surfaces; });
  stub(L::release_display_surfaces, "release_display_surfaces");
  std::size_t seen = 0;
  for (const Case& k : cases) {
    direct_draw = k.direct_draw;
    surfaces = k.surfaces;
    EXPECT_EQ(call(L::set_up_display), k.result);
    const std::vector<std::string> all = trace();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end()), k.calls);
    seen = all.size();
  }
  EXPECT_EQ(calls_to("release_display_surfaces")[0].arguments[0], 1u);
}

}  // namespace
}  // namespace kolv::testing
