/*
 * Checks how the game's sessions open the display, run the game and restore the desktop, mostly by
 * comparing the order of stubbed calls. The fixture builds DirectDraw objects with method tables
 * in guest memory and records the palette a session creates. A derived fixture looks at the
 * exception frame while the level session is running, and one test enters the handler directly.
 * The later tests cover the transfer of settings to the game's variables and back, menu command
 * numbers, dialogs, video memory and the processor family.
 */
#include "shell_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 direct_draw = 0x30000000, primary = 0x30001000, screen = 0x30002000;
constexpr u32 created_palette = 0x30003000, stored_palette = 0x30004000;

class SessionTest : public ShellTest {
 protected:
  SessionTest() {
    put(t.c, L::main_window, 0x108);
    put(t.c, L::main_menu, 0x10C);
    put(t.c, L::display_width, 640);
    put(t.c, L::display_height, 480);
    put(t.c, L::direct_draw_object, direct_draw);
    put(t.c, L::primary_surface, primary);
    put(t.c, L::screen_surface, screen);
    put(t.c, L::starting_up, 1);
    // The counts given to com_object leave out the object pointer, while stub_stdcall counts it,
    // as with the 5 for CreatePalette. The object has to be built first, because its method table
    // is patched below.
    com_object(direct_draw, {{0x28, "FlipToGDISurface", 0}, {0x2c, "GetCaps", 2}});
    com_object(primary, {{0x7c, "SetPalette(primary)", 1}});
    com_object(screen, {{0x7c, "SetPalette(screen)", 1}});
    // CreatePalette writes the palette through its fourth argument.
    constexpr u32 create_palette = 0x003A0000;
    wr32(t.c, rd32(t.c, direct_draw) + 0x14, create_palette);
    stub_stdcall(recomp::Routine{create_palette}, "CreatePalette", 5, [this](CpuState& c) {
      entries = recomp::stack_argument(c, 3);
      // Copied during the call, because the entries lie in the caller's stack frame and are gone
      // after it returns.
      for (u32 i = 0; i < 256; ++i) palette[i] = rd32(c, entries + 4 * i);
      // The call itself answers 0 in both cases, so a failed palette shows only as a null pointer.
      wr32(c, recomp::stack_argument(c, 4), palette_made ? created_palette : 0);
      c.eax = 0;
    });
    answer_import(L::import_ShowCursor, "ShowCursor", 1, 0);
    answer_import(L::import_SendMessageA, "SendMessageA", 4, 0);
    answer_import(L::import_SetMenu, "SetMenu", 2, 1);
    // Stubbing these keeps a session from running the real routines, and their names make up the
    // trace that the tests compare.
    for (auto [r, name] : std::initializer_list<std::pair<recomp::Routine, const char*>>{
             {L::stop_and_unload_music, "stop_and_unload_music"},
             {L::set_up_direct_sound, "set_up_direct_sound"},
             {L::show_dialog_165, "show_dialog_165"},
             {L::apply_settings_to_game, "apply_settings_to_game"},
             {L::pump_one_message, "pump_one_message"},
             {L::clear_display_surfaces, "clear_display_surfaces"},
             {L::create_keyboard_device, "create_keyboard_device"},
             {L::run_front_end, "run_front_end"},
             {L::release_directx_devices, "release_directx_devices"},
             {L::report_video_memory, "report_video_memory"},
             {L::save_game_options, "save_game_options"},
             {L::save_settings_and_check_movie_mode, "save_settings_and_check_movie_mode"},
             {L::update_save_slot_menu, "update_save_slot_menu"},
             {L::update_level_menu, "update_level_menu"},
             {L::update_music_state, "update_music_state"},
             {L::report_exception, "report_exception"},
             {L::empty_hook, "empty_hook"}})
      stub(r, name);
    stub(L::clear_display_twice, "clear_display_twice", [this](CpuState& c) { c.eax = cleared; });
  }
  u32 entries = 0;
  u32 palette[256] = {};
  bool palette_made = true;
  u32 cleared = 1;
};

TEST_F(SessionTest, TheStartSequenceRunsTheGameBetweenPaletteAndDesktop) {
  // Distinct from the created palette, so the test can tell which of the two is set at the end.
  put(t.c, L::saved_palette, stored_palette);
  put(t.c, L::run_state, 2);
  t.poison_registers();
  const auto before = t.c;
  EXPECT_EQ(call(L::run_start_sequence, {0xFFFFFFFF}), 1u);
  std::vector<std::string> expected = {"stop_and_unload_music", "set_up_direct_sound", "apply_settings_to_game"};
  // Messages are pumped exactly 25 times before the surfaces are cleared.
  expected.insert(expected.end(), 25, "pump_one_message");
  for (const char* name :
       {"clear_display_surfaces", "ShowCursor", "CreatePalette", "SetPalette(primary)", "clear_display_twice",
        "create_keyboard_device", "run_front_end", "release_directx_devices", "ShowCursor", "FlipToGDISurface",
        "SetPalette(primary)", "SetPalette(screen)", "SendMessageA", "SetMenu"})
    expected.push_back(name);
  EXPECT_EQ(trace(), expected);
  EXPECT_EQ(get(t.c, L::picture_width), 640u);
  EXPECT_EQ(get(t.c, L::picture_height), 480u);
  EXPECT_EQ(rd32(t.c, L::centred_area), 0u);
  EXPECT_EQ(rd32(t.c, L::centred_area + 8), 640u);
  EXPECT_EQ(rd32(t.c, L::centred_area + 12), 480u);
  EXPECT_EQ(get(t.c, L::run_state), 0u);
  EXPECT_EQ(calls_to("run_front_end")[0].arguments[0], 0xFFFFFFFFu);
  EXPECT_EQ(calls_to("set_up_direct_sound")[0].arguments[0], 0x108u);
  // Recorded arguments count from 0 and include the object, so index 1 is the flags and index 3
  // the place where the palette pointer is stored.
  EXPECT_EQ(calls_to("CreatePalette")[0].arguments[1], 0x44u);
  EXPECT_EQ(calls_to("CreatePalette")[0].arguments[3], L::display_palette.address);
  EXPECT_EQ(calls_to("SetPalette(primary)")[0].arguments[1], created_palette);
  EXPECT_EQ(calls_to("SetPalette(primary)")[1].arguments[1], stored_palette);
  EXPECT_EQ(palette[0xFF], 0x00FFFFFFu);
  // An index holds three bits of red, three of green and two of blue, with red in the lowest byte
  // of the entry. 0x92 is 4, 4 and 2: 4 * 255 / 7 = 145 (0x91) twice, and 2 * 85 = 170 (0xAA).
  EXPECT_EQ(palette[0x92], 0x00AA9191u);
  EXPECT_EQ(palette[0x00], 0u);
  EXPECT_EQ(palette[0x25], u32{36} | u32{36} << 8 | u32{85} << 16);
  // The palette lies in the routine's frame.
  EXPECT_LT(entries, before.esp);
  // The entries take 1024 bytes, so the bound of 1100 leaves 76 for the rest of the frame.
  EXPECT_GE(entries, before.esp - 1100);
  EXPECT_EQ(t.c.ebx, before.ebx);
  EXPECT_EQ(t.c.esi, before.esi);
  EXPECT_EQ(t.c.edi, before.edi);
  EXPECT_EQ(t.c.ebp, before.ebp);
}

TEST_F(SessionTest, WithoutSoundOutsideStartUpOnlyTheDialogShows) {
  put(t.c, L::starting_up, 0);
  put(t.c, L::run_state, 2);
  // The only change from the full run is starting_up. The sequence stops after the dialog and
  // touches no display, yet it still answers 1 and resets the run state.
  EXPECT_EQ(call(L::run_start_sequence, {0}), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"stop_and_unload_music", "set_up_direct_sound", "show_dialog_165"}));
  EXPECT_EQ(get(t.c, L::run_state), 0u);
}

TEST_F(SessionTest, AFailedPaletteEndsWithTheCursorHidden) {
  palette_made = false;
  put(t.c, L::run_state, 2);
  EXPECT_EQ(call(L::run_start_sequence, {0}), 0u);
  const std::vector<std::string> all = trace();
  // The run stops at the report: the cursor is not shown again, the answer is 0 and the run state
  // stays 2.
  EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()),
            (std::vector<std::string>{"ShowCursor", "CreatePalette", "empty_hook"}));
  EXPECT_EQ(calls_to("empty_hook")[0].arguments[0], L::palette_failed_text);
  EXPECT_EQ(get(t.c, L::run_state), 2u);
}

TEST_F(SessionTest, CentredAreaIsThePictureInTheMiddleOfTheDisplay) {
  // A session sets the picture to the display's size: with a display of
  // odd width the area still starts at 0.
  put(t.c, L::display_width, 641);
  // The area is expected to be set even when clear_display_twice answers 0.
  cleared = 0;
  call(L::run_start_sequence, {0});
  EXPECT_EQ(rd32(t.c, L::centred_area), 0u);
  EXPECT_EQ(rd32(t.c, L::centred_area + 8), 641u);
}

class LevelSessionTest : public SessionTest {
 protected:
  LevelSessionTest() {
    stub(L::run_game_session, "run_game_session", [this](CpuState& c) {
      // These are read inside the session because the frame is unlinked before the routine
      // returns.
      frame_base = c.ebp;
      fs_head = recomp::read_fs(c, 0);
      try_level = rd32(c, c.ebp - 4);
      if (quit) put(c, L::quit_requested, 1);
      if (end_state) put(c, L::run_state, end_state);
    });
    // 0xFFFFFFFF marks the end of the exception chain; finding it again afterwards shows that the
    // frame was taken out.
    recomp::write_fs(t.c, 0, 0xFFFFFFFFu);
  }
  u32 frame_base = 0, fs_head = 0, try_level = 0;
  bool quit = false;
  u32 end_state = 0;
};

TEST_F(LevelSessionTest, RunsTheGameUnderTheExceptionFrameAndClosesTheSession) {
  put(t.c, L::run_state, 2);
  // With bit 7 set for all 256 keys, the check below shows that the session clears them, so no key
  // stays down.
  for (u32 i = 0; i < 256; ++i) wr8(t.c, L::key_state_table + i, 0x80);
  t.poison_registers();
  const auto before = t.c;
  EXPECT_EQ(call(L::start_level_session), 1u);
  EXPECT_EQ(trace(),
            (std::vector<std::string>{
                "stop_and_unload_music", "set_up_direct_sound", "clear_display_surfaces", "ShowCursor", "CreatePalette",
                "SetPalette(primary)", "clear_display_twice", "report_video_memory", "create_keyboard_device",
                "run_game_session", "save_game_options", "save_settings_and_check_movie_mode", "update_save_slot_menu",
                "update_level_menu", "ShowCursor", "FlipToGDISurface", "SendMessageA", "SetMenu"}));
  for (u32 i = 0; i < 256; ++i) EXPECT_EQ(rd8(t.c, L::key_state_table + i), 0) << i;
  // The frame of the guarded block: EBP below the return address, the
  // registration record at EBP-16 at the head of the FS:[0] chain, the scope
  // table and handler of the game's image.
  EXPECT_EQ(frame_base, before.esp - 8);
  EXPECT_EQ(fs_head, frame_base - 16);
  // Level 0 means that the first guarded block is active, so an exception raised in the game would
  // reach its handler.
  EXPECT_EQ(try_level, 0u);
  EXPECT_EQ(recomp::read_fs(t.c, 0), 0xFFFFFFFFu);
  EXPECT_EQ(get(t.c, L::run_state), 0u);
  EXPECT_EQ(t.c.ebx, before.ebx);
  EXPECT_EQ(t.c.esi, before.esi);
  EXPECT_EQ(t.c.edi, before.edi);
  EXPECT_EQ(t.c.ebp, before.ebp);
}

TEST_F(LevelSessionTest, TheResultTellsWhetherThePlayerQuit) {
  quit = true;
  end_state = 1;  // closed meanwhile: left as it is
  put(t.c, L::run_state, 2);
  // The stub sets quit_requested while the game runs, which turns the answer from 1 to 0. The run
  // state, changed from 2 to 1 meanwhile, is not reset.
  EXPECT_EQ(call(L::run_level_session), 0u);
  EXPECT_EQ(get(t.c, L::run_state), 1u);
}

TEST_F(LevelSessionTest, AFailedPaletteUnlinksTheFrame) {
  palette_made = false;
  EXPECT_EQ(call(L::run_level_session), 0u);
  // The early exit must also restore the chain head, or FS:[0] would point into a stack frame that
  // no longer exists.
  EXPECT_EQ(recomp::read_fs(t.c, 0), 0xFFFFFFFFu);
  EXPECT_TRUE(calls_to("run_game_session").empty());
}

TEST_F(LevelSessionTest, TheHandlerReportsAndGoesOnWithTheClosingSteps) {
  // The frame as the prologue leaves it, entered at the handler the way the
  // exception dispatch does: EBP of the frame, ESP anywhere.
  push32(t.c, recomp::testing::sentinel_return_address);
  recomp::open_exception_frame(t.c, L::level_session_scope_table, L::_except_handler3.address, 1040);
  // Pushed in the order in which the epilogue takes them back; the odd values let the end of the
  // test check each register.
  push32(t.c, 0xB0B0);  // EBX
  push32(t.c, 0x5151);  // ESI
  push32(t.c, 0xD1D1);  // EDI
  const u32 frame_esp = t.c.esp;
  // The frame keeps its own stack pointer at EBP - 24, and the handler has to reload ESP from
  // there.
  wr32(t.c, t.c.ebp - 24, frame_esp);
  wr32(t.c, t.c.ebp - 4, 0);
  // Moves ESP away from the frame, so a handler that failed to reload it would pop wrong registers
  // and a wrong return address.
  t.c.esp -= 0x400;
  recomp::enter_guest_function(t.c, L::level_session_handler.address);
  EXPECT_EQ(t.c.return_check, recomp::testing::sentinel_return_address);
  EXPECT_EQ(trace().front(), "report_exception");
  // Just the return address lies below the frame's ESP, so the stack pointer was reloaded before
  // this call.
  EXPECT_EQ(calls_to("report_exception")[0].esp, frame_esp - 4);
  EXPECT_EQ(calls_to("save_game_options").size(), 1u);
  EXPECT_EQ(recomp::read_fs(t.c, 0), 0xFFFFFFFFu);
  EXPECT_EQ(t.c.ebx, 0xB0B0u);
  EXPECT_EQ(t.c.esi, 0x5151u);
  EXPECT_EQ(t.c.edi, 0xD1D1u);
  // The sentinel has been popped as the return address, which brings the stack back to where the
  // test began.
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  EXPECT_EQ(t.c.eax, 1u);
}

TEST_F(ShellTest, TheFilterPassesTheExceptionPointersOfTheFrame) {
  stub(L::record_exception, "record_exception", [](CpuState& c) { c.eax = 0xFFFFFFFF; });
  t.c.ebp = 0x6FF00000;
  // The filter has no frame of its own: it works with the EBP of the guarded routine and reads the
  // pointers at EBP - 20.
  wr32(t.c, t.c.ebp - 20, 0x6FE00000);
  EXPECT_EQ(call(L::level_session_filter), 0xFFFFFFFFu);
  EXPECT_EQ(t.calls()[0].arguments[0], 0x6FE00000u);
}

TEST_F(SessionTest, ALevelFromTheMenuQuitsByClosingTheWindowFirst) {
  // An answer of 0 means that the player quit, which is what leads to the close message.
  stub(L::start_level_session, "start_level_session", [](CpuState& c) { c.eax = 0; });
  put(t.c, L::level_number, 42);
  // Bit 8 is the music switch. With it set, update_music_state ends the run; the start session
  // below has 0 here and makes no such call.
  put(t.c, L::audio_settings, 0x100);
  put(t.c, L::local_player_id, 7);
  call(L::run_level_from_menu, {0x222});
  EXPECT_EQ(trace(), (std::vector<std::string>{"ShowCursor", "apply_settings_to_game", "start_level_session",
                                               "SendMessageA", "ShowCursor", "update_music_state"}));
  const StubCall close = calls_to("SendMessageA")[0];
  EXPECT_EQ(close.arguments[0], 0x222u);
  EXPECT_EQ(close.arguments[1], 16u);
  EXPECT_EQ(get(t.c, L::run_state), 1u);
  // The level number goes into both the requested level and the load slot choice.
  EXPECT_EQ(get(t.c, L::requested_level), 42);
  EXPECT_EQ(get(t.c, L::load_slot_choice), 42);
  EXPECT_EQ(get(t.c, L::level_list_mode), 1);
  EXPECT_EQ(get(t.c, L::session_load_mode), 0);
  EXPECT_EQ(get(t.c, L::local_player_id), 0u);
}

TEST_F(SessionTest, TheStartSessionMarksTheRunState) {
  u32 state_inside = 0;
  // The state is taken inside the stub, since what matters is that it is already 2 when the
  // sequence begins.
  stub(L::run_start_sequence, "run_start_sequence", [&](CpuState& c) { state_inside = get(c, L::run_state); });
  put(t.c, L::audio_settings, 0);
  call(L::run_start_session, {0xFFFFFFFF});
  EXPECT_EQ(state_inside, 2u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"ShowCursor", "run_start_sequence", "ShowCursor"}));
  EXPECT_EQ(calls_to("run_start_sequence")[0].arguments[0], 0xFFFFFFFFu);
}

class SettingsTransferTest : public ShellTest {
 protected:
  SettingsTransferTest() {
    stub(L::reset_pointer_state, "reset_pointer_state");
    stub(L::set_option_words, "set_option_words");
    // The value 0x77 is there to be seen again as the result of save_game_options.
    stub(L::write_setting, "write_setting", [](CpuState& c) { c.eax = 0x77; });
  }
};

TEST_F(SettingsTransferTest, SettingsReachTheGameAndComeBack) {
  put(t.c, L::options_choice_b, 0x102);
  put(t.c, L::options_choice_c, 1);
  put(t.c, L::options_switch_d, 1);
  put(t.c, L::options_switch_c, 0x12345);
  put(t.c, L::options_switch_b, 1);
  put(t.c, L::options_slider_a, 3);
  put(t.c, L::effects_settings, 0x17F);
  // The low seven bits are the volume and bit 8 the switch. 0x0C8 gives volume 0x48 with music
  // off, as bit 7 is dropped; 0x17F above gives volume 0x7F with effects on.
  put(t.c, L::audio_settings, 0x0C8);
  put(t.c, L::options_slider_b, 2);
  put(t.c, L::options_switch_a, 1);
  put(t.c, L::options_choice_a, 2);
  put(t.c, L::pointer_mode_flags, 0x200);  // no flag in the low nine bits: differs from the setting
  call(L::apply_settings_to_game);
  EXPECT_EQ(trace(), (std::vector<std::string>{"reset_pointer_state", "set_option_words"}));
  EXPECT_EQ(get(t.c, L::rate_setting_single), 2);
  EXPECT_EQ(get(t.c, L::computer_player_setting), 1);
  EXPECT_EQ(rd8(t.c, L::pointer_sub_option_buttons), 1);
  EXPECT_EQ(get(t.c, L::route_display_option), 0x12345u);
  EXPECT_EQ(get(t.c, L::effects_detail_level), 3);
  EXPECT_EQ(get(t.c, L::sound_effects_volume), 0x7F);
  EXPECT_EQ(get(t.c, L::sound_effects_on), 1);
  EXPECT_EQ(get(t.c, L::music_volume), 0x48);
  EXPECT_EQ(get(t.c, L::music_on_flag), 0);
  EXPECT_EQ(get(t.c, L::brightness_level), 2u);
  EXPECT_EQ(get(t.c, L::presentation_option_flag), 1);
  EXPECT_EQ(get(t.c, L::scroll_speed), 2);
  EXPECT_EQ(rd8(t.c, L::high_resolution_buttons), 1);
  EXPECT_EQ(rd8(t.c, L::high_resolution_buttons + 1), 0);

  // The game changes its options; they go back to the settings.
  put(t.c, L::pointer_sub_option, 0xABCD);
  put(t.c, L::pointer_mode_flags, 0x001);
  // The high bit is set to show how the byte is widened. The effects detail 0xFF comes back as
  // 0xFFFFFFFF and the presentation flag 0x80 as 0xFFFFFF80, but the scroll speed 0x80 stays 0x80.
  put(t.c, L::effects_detail_level, 0xFF);
  put(t.c, L::sound_effects_on, 0);
  put(t.c, L::music_on_flag, 5);
  put(t.c, L::presentation_option_flag, 0x80);
  put(t.c, L::scroll_speed, 0x80);
  EXPECT_EQ(call(L::save_game_options), 0x77u);
  EXPECT_EQ(get(t.c, L::options_choice_b), 2u);
  EXPECT_EQ(get(t.c, L::options_switch_d), 0xABCDu);
  EXPECT_EQ(get(t.c, L::options_switch_b), 1u);
  EXPECT_EQ(get(t.c, L::options_slider_a), 0xFFFFFFFFu);
  EXPECT_EQ(get(t.c, L::effects_settings), 0x7Fu);
  // Any nonzero music flag counts as on: 5 becomes bit 8, and 0x100 + 0x48 = 0x148.
  EXPECT_EQ(get(t.c, L::audio_settings), 0x148u);
  EXPECT_EQ(get(t.c, L::options_switch_a), 0xFFFFFF80u);
  EXPECT_EQ(get(t.c, L::options_choice_a), 0x80u);
  EXPECT_EQ(get(t.c, L::options_saved_flag), 1u);
  // The jump to write_setting: its return goes to our caller.
  EXPECT_EQ(calls_to("write_setting")[0].return_address, recomp::testing::sentinel_return_address);
}

TEST_F(SettingsTransferTest, MatchingPointerFlagsLeaveThePointerAlone) {
  put(t.c, L::options_switch_b, 1);
  // The nine low bits are nonzero, which matches the setting of 1, so reset_pointer_state is not
  // called.
  put(t.c, L::pointer_mode_flags, 0x100);
  call(L::apply_settings_to_game);
  EXPECT_EQ(trace(), (std::vector<std::string>{"set_option_words"}));
}

TEST_F(ShellTest, MenuCommandsBecomeSlotNumbersThroughTheGamesTable) {
  const u32 labels[10] = {0x411025, 0x411028, 0x41102e, 0x411034, 0x41103a,
                          0x411040, 0x411046, 0x41104c, 0x411052, 0x411058};
  // Ids 40014-40021 are slots 0-7, 40022 slot 9, 40023 slot 9 again, 40024 slot 8.
  const u32 table[11] = {labels[0], labels[1], labels[2], labels[3], labels[4], labels[5],
                         labels[6], labels[7], labels[9], labels[9], labels[8]};
  for (u32 i = 0; i < 11; ++i) wr32(t.c, L::command_number_table + 4 * i, table[i]);
  // The table index is the id less 40014: 40022 has index 8, whose label leads to slot 9. Outside
  // the 11 entries the difference itself is the answer, so 40025 gives 11 and 40000 gives -14.
  const std::pair<u32, u32> cases[] = {{40014, 0},
                                       {40021, 7},
                                       {40022, 9},
                                       {40024, 8},
                                       {40000, static_cast<u32>(-14)},
                                       {40025, 11},
                                       {0, static_cast<u32>(-40014)}};
  for (const auto& [id, number] : cases) EXPECT_EQ(call(L::menu_command_to_number, {id}), number) << id;
}

TEST_F(ShellTest, DialogLaunchersOpenTheNoticeTemplates) {
  stub_import(L::import_DialogBoxParamA, "DialogBoxParamA", 5, [](CpuState& c) { c.eax = 1; });
  put(t.c, L::instance_handle, 0x400000);
  put(t.c, L::main_window, 0x108);
  // Choice 201 opens template 168; the other two choices tried open 166.
  const std::pair<u32, u32> selector_cases[] = {{201, 168}, {200, 166}, {0, 166}};
  for (const auto& [choice, expected] : selector_cases) {
    put(t.c, L::network_choice, choice);
    EXPECT_EQ(call(L::run_dialog_by_selector), 1u);
    EXPECT_EQ(t.calls().back().arguments[1], expected);
  }
  call(L::show_dialog_165);
  const StubCall last = t.calls().back();
  const u32 expected[5] = {0x400000, 165, 0x108, L::notice_dialog_proc.address, 0};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(last.arguments[i], expected[i]);
}

TEST_F(ShellTest, SmallDisplayRoutines) {
  // The two entries are stubbed under different names, which shows that one clear goes through the
  // jump and the other calls the routine directly.
  stub(L::clear_display_surfaces_jump, "through the jump");
  stub(L::clear_display_surfaces, "clear_display_surfaces");
  EXPECT_EQ(call(L::clear_display_twice), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"through the jump", "clear_display_surfaces"}));
  EXPECT_EQ(call(L::return_one), 1u);

  stub(L::empty_hook, "empty_hook");
  call(L::report_video_memory);
  // Without a DirectDraw object there is nothing to ask, and no report is made.
  EXPECT_EQ(calls_to("empty_hook").size(), 0u);
  put(t.c, L::direct_draw_object, direct_draw);
  com_object(direct_draw, {{0x2c, "GetCaps", 2}});
  // Replaces the plain GetCaps stub at the address held in the method table. The count is 3 here
  // because the object is included.
  stub_stdcall(recomp::Routine{rd32(t.c, rd32(t.c, direct_draw) + 0x2c)}, "GetCaps", 3, [](CpuState& c) {
    const u32 caps = recomp::stack_argument(c, 2);
    // The caller must write the size of the structure into its first word before asking.
    EXPECT_EQ(rd32(c, caps), 364u);
    wr32(c, caps + 60, 8000);
    wr32(c, caps + 64, 3000);
  });
  call(L::report_video_memory);
  const std::vector<StubCall> hooks = calls_to("empty_hook");
  ASSERT_EQ(hooks.size(), 2u);
  EXPECT_EQ(hooks[0].arguments[0], L::video_memory_text);
  EXPECT_EQ(hooks[0].arguments[1], 8000u);
  EXPECT_EQ(hooks[0].arguments[2], 3000u);
  // The second report gives the memory in use, 8000 - 3000.
  EXPECT_EQ(hooks[1].arguments[1], 5000u);
}

TEST_F(ShellTest, ProcessorFamilyFromTheSystemInformation) {
  u32 type = 0;
  stub_import(L::import_GetSystemInfo, "GetSystemInfo", 1,
              [&](CpuState& c) { wr32(c, recomp::stack_argument(c, 1) + 24, type); });
  // Types without a case of their own get 5 in the low 16 bits only. Type 0 shows that the upper
  // half may hold 0xFFFF, so a caller must not compare the whole register.
  const std::pair<u32, u32> cases[] = {{386, 3}, {486, 4}, {586, 5}, {8664, 0x00000005}, {0, 0xFFFF0005}};
  for (const auto& [processor, expected] : cases) {
    type = processor;
    EXPECT_EQ(call(L::probe_processor_family), expected) << processor;
  }
  type = 486;
  t.poison_registers();
  const auto before = t.c;
  EXPECT_EQ(call(L::store_processor_family), 4u);
  EXPECT_EQ(get(t.c, L::processor_family), 4);
  // ECX and EDX are on this list too, so the routine has to preserve them itself across the system
  // call.
  for (u32 recomp::CpuState::*r : {&recomp::CpuState::ecx, &recomp::CpuState::edx, &recomp::CpuState::ebx,
                                   &recomp::CpuState::esi, &recomp::CpuState::edi, &recomp::CpuState::ebp})
    EXPECT_EQ(t.c.*r, before.*r);
}

}  // namespace
}  // namespace kolv::testing
