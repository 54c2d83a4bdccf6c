// WinMain run from start to end with the runtime's own window, message and
// kernel handlers and recording stubs at the later subsystems' addresses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cpu/guest_strings.h"
#include "function_tables.h"
#include "host/user32/windows/message_queue.h"
#include "layout/layout.h"
#include "loader/import_binding.h"
#include "temp_game_folder.h"
#include "user32_windows_test_support.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::StubOptions;
namespace kept = recomp::testing::kept_registers;

// WinMain receives this as its instance handle, and the test later looks for it in the guest's
// instance_handle.
constexpr u32 instance = 0x400000;
constexpr u32 direct_draw = 0x30000000, primary = 0x30001000, screen = 0x30002000;

// Sets up a guest machine on which WinMain can run through. The whole function table goes in
// first, because the stubs then take over some of the same addresses. The window and message
// imports are bound to the runtime's real handlers, so creating the window and pumping messages
// really happen, while the devices, music and game are stubs that leave behind just the state that
// later code reads.
class WinMainRun : public ::testing::Test {
 protected:
  WinMainRun() {
    for (const recomp::FunctionEntry& e : windows_function_table()) h.install(static_cast<u32>(e.address), e.function);
    h.machine.game_folder = folder.game;
    bind_runtime_imports();
    stub_later_subsystems();
    lay_out_game_data();
  }

  // Kept apart from the constructor because ASSERT_NE returns from the enclosing function and so
  // needs one that returns void. A failed assertion leaves only this function; the constructor
  // carries on.
  void bind_runtime_imports() {
    struct Binding {
      recomp::Import import;
      const char* dll;
      const char* function;
    };
    // InitCommonControls is bound by its ordinal, 17, because comctl32 exports it under that
    // number.
    const Binding bindings[] = {
        {L::import_CreateMutexA, "kernel32.dll", "CreateMutexA"},
        {L::import_WaitForSingleObject, "kernel32.dll", "WaitForSingleObject"},
        {L::import_CloseHandle, "kernel32.dll", "CloseHandle"},
        {L::import_GetSystemDefaultLangID, "kernel32.dll", "GetSystemDefaultLangID"},
        {L::import_InitCommonControls, "comctl32.dll", "#17"},
        {L::import_GetStockObject, "gdi32.dll", "GetStockObject"},
        {L::import_UpdateWindow, "user32.dll", "UpdateWindow"},
        {L::import_SetFocus, "user32.dll", "SetFocus"},
        {L::active_window_import, "user32.dll", "GetActiveWindow"},
    };
    for (const Binding& b : bindings) h.bind_import(b.import, recomp::bind_import(b.dll, b.function));
    for (const recomp::Import i : {L::import_DialogBoxParamA,
                                   L::import_DestroyMenu,
                                   L::import_DefWindowProcA,
                                   L::import_PostQuitMessage,
                                   L::import_BeginPaint,
                                   L::import_GetSystemMetrics,
                                   L::import_SetRect,
                                   L::import_EndPaint,
                                   L::import_SetCursor,
                                   L::import_CheckMenuRadioItem,
                                   L::import_EnableMenuItem,
                                   L::import_SetMenuItemInfoA,
                                   L::import_InvalidateRect,
                                   L::import_MessageBoxA,
                                   L::import_LoadIconA,
                                   L::import_ShowCursor,
                                   L::import_SendMessageA,
                                   L::import_IsIconic,
                                   L::import_OemKeyScan,
                                   L::import_WaitMessage,
                                   L::import_RegisterWindowMessageA,
                                   L::import_LoadMenuA,
                                   L::import_LoadAcceleratorsA,
                                   L::import_LoadCursorA,
                                   L::import_RegisterClassA,
                                   L::import_CreateWindowExA,
                                   L::import_PeekMessageA,
                                   L::import_GetMessageA,
                                   L::import_TranslateAcceleratorA,
                                   L::import_TranslateMessage,
                                   L::import_DispatchMessageA,
                                   L::import_SetMenu}) {
      // Import names carry their library in front, so cutting the length of the prefix turns
      // "user32.dll!SetMenu" into "SetMenu", the name the runtime looks up.
      const std::string function = std::string(i.name).substr(std::string("user32.dll!").size());
      const recomp::HostFunction handler = recomp::bind_import("user32.dll", function);
      ASSERT_NE(handler, nullptr) << function;
      h.bind_import(i, handler);
    }
    // The slot whose name the game's import table holds is not known: a
    // handler that takes its one argument.
    h.bind_import(L::menu_command_import, [](recomp::CpuState& c) { recomp::guest_return(c, 4); });
  }

  // Here popped is in bytes, and 0 suits a cdecl routine, whose caller removes the arguments. A
  // stdcall routine needs 4 for each argument, or the guest stack is off after the call.
  void stub(recomp::Routine r, const std::string& name, std::function<void(CpuState&)> body = {}, u32 popped = 0) {
    names[r.address] = name;
    h.stub(r.address, {.body = std::move(body), .kept = kept::callee_saved, .popped_bytes = popped});
  }
  // Puts a recording stub into one slot of a COM object's method table. The argument count leaves
  // out the object, which the callee removes as well: CreatePalette with 4 removes 20 bytes.
  void stub_method(u32 object, u32 offset, const std::string& name, u32 arguments,
                   std::function<void(CpuState&)> body = {}) {
    const u32 method = next_method;
    next_method += 0x10;
    // A zero first dword means that the object has no method table yet. Later methods find the
    // pointer set and share the table, as the two DirectDraw methods do.
    if (rd32(h.c, object) == 0) wr32(h.c, object, object + 0x100);
    wr32(h.c, rd32(h.c, object) + offset, method);
    stub(recomp::Routine{method}, name, std::move(body), 4 * (arguments + 1));
  }

  // Replaces the subsystems that WinMain reaches. Most stubs only record their name; those with a
  // body also store the pointers or answer 1, as the startup code needs for going on. The direct
  // routine and its jump share the name clear_display_surfaces, so the trace reads the same
  // whichever way it is reached.
  void stub_later_subsystems() {
    for (auto [r, name] : std::initializer_list<std::pair<recomp::Routine, const char*>>{
             {L::open_midi_stream, "open_midi_stream"},
             {L::close_midi_stream, "close_midi_stream"},
             {L::free_video_playback, "free_video_playback"},
             {L::write_setting, "write_setting"},
             {L::init_game, "init_game"},
             {L::start_game_timer, "start_game_timer"},
             {L::allocate_frame_buffer, "allocate_frame_buffer"},
             {L::stop_and_unload_music, "stop_and_unload_music"},
             {L::set_up_direct_sound, "set_up_direct_sound"},
             {L::reset_pointer_state, "reset_pointer_state"},
             {L::set_option_words, "set_option_words"},
             {L::clear_display_surfaces, "clear_display_surfaces"},
             {L::clear_display_surfaces_jump, "clear_display_surfaces"},
             {L::create_keyboard_device, "create_keyboard_device"},
             {L::release_directx_devices, "release_directx_devices"},
             {L::paint_game_window, "paint_game_window"},
             {L::pause_music, "pause_music"},
             {L::close_directx_devices, "close_directx_devices"},
             {L::update_music_state, "update_music_state"}})
      stub(r, name);
    stub(L::load_settings, "load_settings", [](CpuState& c) {
      recomp::write_guest_string(c, L::first_data_folder, "C:\\GAME\\");
      c.eax = 1;
    });
    stub(L::read_save_slot_level, "read_save_slot_level", [](CpuState& c) { put(c, L::save_slot_used, 0); });
    // The object pointer must be stored here, since the methods stubbed below are called through
    // it.
    stub(L::set_up_directdraw, "set_up_directdraw", [](CpuState& c) {
      put(c, L::direct_draw_object, direct_draw);
      c.eax = 1;
    });
    stub(L::create_display_surfaces, "create_display_surfaces", [](CpuState& c) {
      put(c, L::primary_surface, primary);
      put(c, L::screen_surface, screen);
      c.eax = 1;
    });
    // The game's own code: it runs until the player closes the window.
    stub(L::run_front_end, "run_front_end", [](CpuState& c) {
      recomp::post_message(*c.machine, recomp::window_message::key_down, 0x41, 0);
      recomp::post_message(*c.machine, 16, 0, 0);
    });
    // Counting the object as argument 1, the fourth is the address where the caller wants the new
    // palette's pointer.
    stub_method(direct_draw, 0x14, "CreatePalette", 4,
                [](CpuState& c) { wr32(c, recomp::stack_argument(c, 4), 0x30003000); });
    stub_method(direct_draw, 0x28, "FlipToGDISurface", 0);
    stub_method(primary, 0x7c, "SetPalette", 1);
  }

  // Fills in the tables and strings that the routines read from the program's data. The jump
  // tables hold guest code addresses, so their entries must be labels that the translated routines
  // know.
  void lay_out_game_data() {
    // The system language (1033) picks language 2 through the game's table.
    for (u32 i = 0; i < 10; ++i) wr32(h.c, L::system_language_table + 4 * i, 0x412170);
    // Must follow the loop, which gives all ten entries the same label and would overwrite this
    // one.
    wr32(h.c, L::system_language_table + 4 * 2, 0x412156);
    const u32 labels[5] = {0x411ff9, 0x412000, 0x412007, 0x41200e, 0x412015};
    for (u32 i = 0; i < 5; ++i) wr32(h.c, L::language_file_table + 4 * i, labels[i]);
    for (u32 i = 0; i < 6; ++i) wr32(h.c, L::category_path_table + 4 * i, 0x40cfb7);
    const u32 names[5] = {L::first_language_file_name, L::second_language_file_name, L::third_language_file_name,
                          L::fourth_language_file_name, L::fifth_language_file_name};
    const char* files[5] = {"GERMAN.LNG", "ENGLISH.LNG", "FRENCH.LNG", "SPANISH.LNG", "ITALIAN.LNG"};
    for (u32 i = 0; i < 5; ++i) recomp::write_guest_string(h.c, names[i], files[i]);
    // This is the one language file the test writes. Its name is in lower case while the guest
    // asks for ENGLISH.LNG, so the file lookup has to ignore case.
    recomp::testing::write_host_file(folder.game / "english.lng", "en");
    recomp::write_guest_string(h.c, L::read_mode_text, "rb");
    recomp::write_guest_string(h.c, L::window_class_name, "Kolv");
    recomp::write_guest_string(h.c, L::empty_slot_format, "%s");
    put(h.c, L::audio_settings, 0x17F);
    put(h.c, L::midi_stream_ready, 1);
  }

  // Lists the recorded calls by name, in order; a call to an address without a name shows as "?".
  std::vector<std::string> trace() const {
    std::vector<std::string> out;
    for (const auto& call : h.calls()) {
      const auto it = names.find(call.address);
      out.push_back(it == names.end() ? "?" : it->second);
    }
    return out;
  }

  recomp::testing::WindowHarness h;
  recomp::testing::TempGameFolder folder;
  std::map<u32, std::string> names;
  // Each stubbed method takes the next 0x10 bytes, so the three get 0x390000, 0x390010 and
  // 0x390020. The addresses only need to be distinct and unused by other routines.
  u32 next_method = 0x00390000;
};

// Runs the whole life of the program in one call: startup, the start session, the message loop and
// the shutdown. The order of stub calls, the guest's variables and the host's window state are all
// read after WinMain has returned.
TEST_F(WinMainRun, RegistersCreatesPumpsUntilQuitAndReturns) {
  const u32 esp = h.c.esp;
  // The instance, no previous instance, no command line, and 1 to show the window normally.
  recomp::push_arguments(h.c, {instance, 0, 0, 1});
  ASSERT_TRUE(h.run(L::WinMain.address));
  EXPECT_EQ(h.c.eax, 0u);
  EXPECT_EQ(h.c.esp, esp) << "WinMain removes its four arguments";

  // The class names the window procedure, and the window was created and
  // opened on the host.
  EXPECT_EQ(h.machine.window.window_procedure, L::game_window_procedure.address);
  EXPECT_NE(h.machine.window.main_window, 0u);
  EXPECT_EQ(h.events.front(), "window  0");
  EXPECT_EQ(get(h.c, L::window_instance_handle), 0u) << "WM_CREATE read the creation record";
  EXPECT_EQ(get(h.c, L::instance_handle), instance);
  EXPECT_EQ(get(h.c, L::language_number), 2);
  EXPECT_EQ(get(h.c, L::window_frame_height), 480u);

  // The start session ran the game; the window's WM_CLOSE then ended the
  // loop and posted the quit.
  const std::vector<std::string> calls = trace();
  // Gives the index of a name's first call; a name that was not called gives calls.size(), which
  // is greater than each real index.
  const auto position = [&](const std::string& name) {
    return std::find(calls.begin(), calls.end(), name) - calls.begin();
  };
  EXPECT_LT(position("load_settings"), position("set_up_directdraw"));
  EXPECT_LT(position("set_up_directdraw"), position("init_game"));
  EXPECT_LT(position("init_game"), position("run_front_end"));
  EXPECT_LT(position("run_front_end"), position("close_directx_devices"));
  // Shutdown ends with these two, the video playback before the MIDI stream.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"free_video_playback", "close_midi_stream"}));
  EXPECT_EQ(get(h.c, L::run_state), 1u);
  EXPECT_EQ(get(h.c, L::main_window), 0u);
  // Stops the test here if the queue is empty, since back() on an empty container is undefined.
  ASSERT_FALSE(h.machine.window.message_queue.empty());
  EXPECT_EQ(h.machine.window.message_queue.back().message, recomp::window_message::quit);
  // The quit message carries the exit code in its first parameter, and 0 agrees with the value
  // WinMain returned in EAX.
  EXPECT_EQ(h.machine.window.message_queue.back().w_param, 0u);
  EXPECT_EQ(h.machine.window.window_menu, get(h.c, L::main_menu)) << "the menu bar is back on the window";
}

}  // namespace
}  // namespace kolv
