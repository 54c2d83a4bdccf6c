/*
 * Checks how a level gets started: which sides take part, where the view is placed, how the level
 * data is loaded and agreed, and what a saved game, a recorded playback or a link game changes.
 * The world's stubs let the start succeed and end the level in its first frame, so memory can be
 * inspected right after the session. A test replaces single stubs to force failures or to note
 * registers and stack arguments at the moment of a call. Values shared with stub bodies are static
 * and have to be reset before each run.
 */
#include "display_win/cd_drive.h"
#include "host/kernel32/files/kernel32_file_handlers.h"
#include "pictures/front_end_support.h"
#include "program.h"
#include "session_world.h"

namespace kolv::testing {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;

// One level of one frame, then the session quits.
struct OneLevel : SessionWorld {
  // Carry is the answer of these routines: clear means success for the network step, the level
  // agreement and the playback start. Tests that need a failure stub the routine again after
  // construction.
  OneLevel() {
    stub(L::check_menu_keys, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::check_link_message_state, {.body = [](CpuState& c) { c.cf = 1; }});
    stub(L::render_step_46682f, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::run_network_session_step, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::agree_link_level_data, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::start_recorded_playback, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::read_game_key, {.body = [](CpuState& c) { c.cf = 1; }});
    // Asks for the end without looking at the frame counter, so the first frame is also the last.
    stub(L::frontend_step_4353ed, {.body = [](CpuState& c) { put(c, L::level_end_request, 1); }});
  }
  // Gives the calls to one routine in the order they were made, with the registers each call was
  // entered with.
  std::vector<recomp::testing::StubCall> calls_of(recomp::Routine r) const {
    std::vector<recomp::testing::StubCall> out;
    for (const auto& call : t.calls())
      if (call.address == r.address) out.push_back(call);
    return out;
  }
};

class LevelStart : public ::testing::Test, public OneLevel {};

TEST_F(LevelStart, MarksTheSidesThatTakePart) {
  struct Case {
    bool link;
    u16 players;
    u32 present;
  };
  // Each side has one byte, 0xFF when it takes part, lowest byte first: three players give
  // 0x00FFFFFF. Outside a link game two sides are marked even though the player count says 4.
  const Case cases[] = {{false, 4, 0x0000FFFF}, {true, 2, 0x0000FFFF}, {true, 3, 0x00FFFFFF}, {true, 4, 0xFFFFFFFF}};
  for (const Case& k : cases) {
    OneLevel world;
    put(world.t.c, L::link_game_active, k.link);
    put(world.t.c, L::player_count, k.players);
    // A leave of the link game at the return point would clear the flag.
    EXPECT_TRUE(world.run_session());
    EXPECT_EQ(rd32(world.t.c, L::side_present), k.present) << k.link << k.players;
    EXPECT_EQ(rd32(world.t.c, L::side_state), k.present) << k.link << k.players;
    // This value follows the player count, not the number of marked sides: the first row expects 4
    // here but only two start positions set up.
    EXPECT_EQ(get(world.t.c, L::sides_in_play), k.players);
    // Only the sides that take part get their start position set up.
    EXPECT_EQ(world.count_calls(L::level_setup_4501a8.address), k.link ? k.players : 2u);
  }
}

TEST_F(LevelStart, PlacesTheViewAtTheScrollTargetWithinTheMapInHighResolution) {
  struct Case {
    bool high;
    u16 target_x, target_y;
    u16 camera_x, camera_y;
  };
  // Map 1280 x 960, 400 screen rows: x at most 1280 - 544, y at most
  // 960 - 400 - 32.
  const Case cases[] = {
      {true, 1000, 700, 736, 528},  {true, 736, 528, 736, 528},    {true, 735, 527, 735, 527},
      {true, 0xFFF0, 0xFF00, 0, 0}, {false, 1000, 700, 1000, 700},
  };
  for (const Case& k : cases) {
    OneLevel world;
    static Case now;
    now = k;
    put(world.t.c, L::high_resolution_flag, k.high);
    put(world.t.c, L::screen_view_rows, 400);
    // A tile is 16 pixels wide and high, so 80 by 60 tiles give the 1280 by 960 map.
    put(world.t.c, L::map_width_tiles, 80);
    put(world.t.c, L::map_height_tiles, 60);
    // These coordinates appear in no expected result, so a camera taken from here instead of from
    // the scroll target would be noticed.
    world.stub(L::centre_view_on_map, {.body = [](CpuState& c) {
                 recomp::set_ax(c, 111);
                 recomp::set_bx(c, 222);
               }});
    world.stub(L::start_scroll_to_position, {.body = [](CpuState& c) {
                 put(c, L::scroll_target_x, now.target_x);
                 put(c, L::scroll_target_y, now.target_y);
               }});
    EXPECT_TRUE(world.run_session());
    EXPECT_EQ(get(world.t.c, L::map_pixel_width), 1280u);
    EXPECT_EQ(get(world.t.c, L::map_pixel_height), 960u);
    EXPECT_EQ(get(world.t.c, L::camera_x), k.camera_x) << k.target_x;
    EXPECT_EQ(get(world.t.c, L::camera_y), k.camera_y) << k.target_y;
    // The target x does not keep the value the stub wrote; it ends as 0xFFFF once the level has
    // started.
    EXPECT_EQ(get(world.t.c, L::scroll_target_x), 0xFFFFu);
  }
}

TEST_F(LevelStart, SumsTheLevelDataWithWrapAroundInALinkGame) {
  put(t.c, L::link_game_active, 1);
  put(t.c, L::player_count, 2);
  for (u32 i = 0; i < 8; ++i) wr32(t.c, L::level_data_words + 4 * i, 0x80000000u + i);
  wr32(t.c, L::level_checksum_dword, 0x90000001u);
  EXPECT_TRUE(run_session());
  // The eight high bits add up to a multiple of 2^32 and vanish, and 0 + 1 + ... + 7 = 28, so the
  // result is 0x90000001 + 28 = 0x9000001D.
  EXPECT_EQ(get(t.c, L::level_data_sum), 0x90000001u + 8 * 0x80000000u + 28);
  EXPECT_EQ(get(t.c, L::level_data_sum_pending), 1u);
  EXPECT_EQ(get(t.c, L::link_display_check_mask), 127u);
}

TEST_F(LevelStart, TwentyFailedPlaybackStartsLeaveTheLevel) {
  stub(L::start_recorded_playback, {.body = [](CpuState& c) { c.cf = 1; }});
  // Each failure moves the selector on by 0x100, so the attempts can be told apart: the first gets
  // 7, the second 0x107, the twentieth 0x1307.
  stub(L::cycle_playback_index, {.body = [](CpuState& c) { c.ecx = 0x100 + get(c, L::playback_selector); }});
  put(t.c, L::playback_request, 1);
  put(t.c, L::playback_selector, 7);
  EXPECT_TRUE(run_session());
  EXPECT_EQ(get(t.c, L::exit_path_code), 38u);
  const auto starts = calls_of(L::start_recorded_playback);
  ASSERT_EQ(starts.size(), 20u);
  for (u32 i = 0; i < 20; ++i) EXPECT_EQ(starts[i].eax, 7 + 0x100 * i);
  // The selector is moved on after the last failure too, which makes twenty moves and not
  // nineteen.
  EXPECT_EQ(count_calls(L::cycle_playback_index.address), 20u);
  EXPECT_EQ(count_calls(L::core_step_47ad58.address), 0u) << "no frame ran";
  // A playback that did not start leaves its request standing; a successful start clears it, as
  // the next test shows.
  EXPECT_EQ(get(t.c, L::playback_request), 1u);
}

TEST_F(LevelStart, AStartedPlaybackIsConsumed) {
  static u32 attempts;
  attempts = 0;
  // Fails twice and succeeds on the third attempt.
  stub(L::start_recorded_playback, {.body = [](CpuState& c) { c.cf = ++attempts < 3; }});
  put(t.c, L::playback_request, 1);
  EXPECT_TRUE(run_session());
  EXPECT_EQ(attempts, 3u);
  EXPECT_EQ(get(t.c, L::playback_request), 0u);
  EXPECT_EQ(get(t.c, L::playback_running), 1u);
  EXPECT_EQ(get(t.c, L::exit_path_code), 40u);
}

TEST_F(LevelStart, AFailedNetworkStepQuitsTheLinkedGame) {
  // The start makes two exchanges, first the level start message and then the barrier. A failure
  // in either ends the session with code 369, and no further exchange follows.
  for (u32 failing : {1u, 2u}) {
    OneLevel world;
    static u32 steps, fail_at;
    steps = 0;
    fail_at = failing;
    // The comparison is evaluated before the assignment, so carry is set on the chosen step only.
    world.stub(L::run_network_session_step, {.body = [](CpuState& c) { c.cf = ++steps == fail_at; }});
    EXPECT_TRUE(world.run_session());
    EXPECT_EQ(get(world.t.c, L::exit_path_code), 369u);
    EXPECT_EQ(world.count_calls(L::quit_linked_game.address), 1u);
    const auto exchanges = world.calls_of(L::run_network_session_step);
    ASSERT_EQ(exchanges.size(), failing);
    EXPECT_EQ(exchanges[0].esi, L::level_start_message);
    if (failing == 2) {
      EXPECT_EQ(exchanges[1].esi, L::start_barrier_message);
    }
    EXPECT_EQ(exchanges[0].eax, 2u);
  }
}

TEST_F(LevelStart, ASavedGameIsRestoredInPlaceOfANewStart) {
  put(t.c, L::load_saved_game_pending, 1);
  put(t.c, L::saved_game_slot, 2);
  // The name table holds 4-byte pointers, so slot 2 is at offset 8. The loader gets that pointer
  // in ESI and the slot number in EAX.
  wr32(t.c, L::saved_game_names + 8, 0x5b0000);
  put(t.c, L::music_on, 1);
  // Sets the music section as a restored game would. The 6 expected among the arguments below
  // shows that the music is selected after the load.
  stub(L::load_game, {.body = [](CpuState& c) { put(c, L::level_music_section, 6); }});
  static std::vector<u32> section_arguments;
  section_arguments.clear();
  stub(L::select_music_section_win, {.body = [](CpuState& c) {
         // The return address is at ESP itself, so the arguments begin 4 bytes above it.
         for (u32 i = 1; i <= 3; ++i) section_arguments.push_back(rd32(c, c.esp + 4 * i));
       }});
  EXPECT_TRUE(run_session());
  const auto loads = calls_of(L::load_game);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].esi, 0x5b0000u);
  EXPECT_EQ(loads[0].eax, 2u);
  EXPECT_EQ(count_calls(L::restart_level_sound_and_music.address), 0u);
  EXPECT_EQ(get(t.c, L::load_saved_game_pending), 0u);
  EXPECT_EQ(section_arguments, (std::vector<u32>{0, 6, 1}));
  const auto music = calls_of(L::start_level_music);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].eax, 0u);
}

TEST_F(LevelStart, ANewLevelStartsItsSoundAndKeepsTheSpecialDate) {
  // The result has its upper bytes filled to show that only the low byte, 1, is stored.
  stub(L::special_date_code, {.body = [](CpuState& c) { c.eax = 0x12345601; }, .kept = kept::none});
  recomp::wr8(t.c, L::level_played_table + 3, 9);
  EXPECT_TRUE(run_session());
  EXPECT_EQ(count_calls(L::restart_level_sound_and_music.address), 1u);
  EXPECT_EQ(count_calls(L::load_game.address), 0u);
  EXPECT_EQ(get(t.c, L::special_date), 1u);
  EXPECT_EQ(rd8(t.c, L::level_played_table + 3), 0u);
  EXPECT_EQ(get(t.c, L::frame_counter), 1u);
  // The start positions are copied x0..x3 then y0..y3.
}

TEST_F(LevelStart, CopiesTheStartPositionsForTheLoopToRestore) {
  for (u32 side = 0; side < 4; ++side) {
    // The live table pairs x and y for each side, 4 bytes a side. The saved copy holds the four x
    // values first and the four y values from offset 8, so side 1 has its x at offset 2 and its y
    // at offset 10.
    recomp::wr16(t.c, L::start_positions + 4 * side, 100 + side);
    recomp::wr16(t.c, L::start_positions + 4 * side + 2, 200 + side);
  }
  // The frame's first step spoils a position; the next loop top puts it back.
  static u32 frames;
  frames = 0;
  // Lets two frames run, since the restoring at the top of the loop only shows in the second.
  stub(L::frontend_step_4353ed, {.body = [](CpuState& c) {
         if (++frames == 2) put(c, L::level_end_request, 1);
       }});
  stub(L::core_step_47ad58, {.body = [](CpuState& c) {
         // Offset 4 is the x of side 1. The second frame sees 101 again only if the 0xDEAD written
         // by the first was replaced.
         EXPECT_EQ(rd16(c, L::start_positions + 4), 101u);
         recomp::wr16(c, L::start_positions + 4, 0xDEAD);
       }});
  EXPECT_TRUE(run_session());
  for (u32 side = 0; side < 4; ++side) {
    EXPECT_EQ(rd16(t.c, L::saved_start_positions + 2 * side), 100 + side);
    EXPECT_EQ(rd16(t.c, L::saved_start_positions + 8 + 2 * side), 200 + side);
  }
}

// The level start-up.
TEST_F(LevelStart, TheFirstLevelCutSceneOnlyForAFreshSinglePlayerLevelOne) {
  struct Case {
    bool link;
    u8 shown, saved, level;
    bool plays;
  };
  // The first row meets all the conditions; each of the others breaks exactly one of them, so
  // every condition is tested alone.
  const Case cases[] = {
      {false, 0, 0, 1, true},  {true, 0, 0, 1, false},  {false, 1, 0, 1, false},
      {false, 0, 1, 1, false}, {false, 0, 0, 2, false},
  };
  for (const Case& k : cases) {
    OneLevel world;
    put(world.t.c, L::link_game_active, k.link);
    put(world.t.c, L::player_count, 2);
    put(world.t.c, L::first_cutscene_shown, k.shown);
    put(world.t.c, L::load_saved_game_pending, k.saved);
    put(world.t.c, L::current_level_number, k.level);
    EXPECT_TRUE(world.run_session());
    const auto scenes = world.calls_of(L::play_intro_sequence);
    EXPECT_EQ(scenes.size(), k.plays ? 1u : 0u) << k.link << int(k.shown) << int(k.saved) << int(k.level);
    if (k.plays) {
      EXPECT_EQ(scenes[0].eax, 2u);
      EXPECT_EQ(scenes[0].ebx, 3u);
      EXPECT_EQ(scenes[0].ecx, 3u);
    }
    // A link game plays the level agreed for it.
    EXPECT_EQ(get(world.t.c, L::current_level_number), k.link ? get(world.t.c, L::link_level_number) : k.level);
    // In a single-player game the flag ends as 1 even when no scene was played, for example on
    // level 2. A link game leaves it as it was.
    EXPECT_EQ(get(world.t.c, L::first_cutscene_shown), k.link ? k.shown : 1u);
  }
}

TEST_F(LevelStart, TheSoundTimerHookGetsItsArgumentsAndTheStackStaysBalanced) {
  static u32 esp_at_volume, esp_at_music_stop;
  static std::vector<u32> hook_arguments;
  hook_arguments.clear();
  esp_at_music_stop = 0;
  stub(L::apply_volume_settings, {.body = [](CpuState& c) { esp_at_volume = c.esp; }});
  stub(L::stop_music_win, {.body = [](CpuState& c) {
         // Only the first stop counts, with 0 meaning not yet noted; later calls may come from a
         // different stack depth.
         if (!esp_at_music_stop) esp_at_music_stop = c.esp;
       }});
  stub(L::set_sound_timer_hook, {.body = [](CpuState& c) {
         for (u32 i = 1; i <= 4; ++i) hook_arguments.push_back(rd32(c, c.esp + 4 * i));
       }});
  EXPECT_TRUE(run_session());
  ASSERT_EQ(hook_arguments.size(), 4u);
  EXPECT_EQ(hook_arguments[0], 11025u);
  EXPECT_EQ(hook_arguments[1], 70u);
  EXPECT_EQ(hook_arguments[2], L::game_timer_tick.address);
  // Only the low 16 bits of the fourth argument are fixed, so the upper half is masked off.
  EXPECT_EQ(hook_arguments[3] & 0xFFFF, 43u);
  // The start-up runs on the session's stack: the volume call after the hook
  // sits where the first call of the start-up would sit.
  EXPECT_EQ(esp_at_volume, get(t.c, L::session_stack_pointer) - 4);
  EXPECT_EQ(esp_at_music_stop, esp_at_volume - 32 - 8);
}

TEST_F(LevelStart, ThePointerOptionsComeFromTheModesSetting) {
  struct Case {
    bool link;
    u32 stored;
    u32 options;
    u8 toggles;
  };
  // The stored options are used as they are when they contain 0x200, and the toggle is then 1.
  // Otherwise 185 replaces them and the toggle is 0: 0x1FF has all the lower bits set and is still
  // replaced.
  const Case cases[] = {{false, 0x204, 0x204, 1}, {false, 0x1FF, 185, 0}, {true, 0x200, 0x200, 1}, {true, 4, 185, 0}};
  for (const Case& k : cases) {
    OneLevel world;
    put(world.t.c, L::link_game_active, k.link);
    put(world.t.c, L::player_count, 2);
    put(world.t.c, k.link ? L::control_options_link : L::control_options_single, k.stored);
    put(world.t.c, L::pointer_toggle_58c866, 0x77);
    EXPECT_TRUE(world.run_session());
    EXPECT_EQ(get(world.t.c, L::pointer_options), k.options);
    EXPECT_EQ(get(world.t.c, L::pointer_toggle_58c838), k.toggles);
    EXPECT_EQ(get(world.t.c, L::pointer_toggle_58c866), 0u);
  }
}

TEST_F(LevelStart, ALinkGameLoadsUntilTheMachinesAgree) {
  static u32 rounds;
  rounds = 0;
  // Two rounds report disagreement and the third agrees, so the level is loaded three times in
  // all.
  stub(L::agree_link_level_data, {.body = [](CpuState& c) { c.cf = ++rounds < 3; }});
  put(t.c, L::link_game_active, 1);
  put(t.c, L::player_count, 2);
  put(t.c, L::link_level_number, 5);
  for (u32 i = 0; i < 8; ++i) wr32(t.c, L::level_data_words + 4 * i, 1u << i);
  static u32 sum_at_agreement;
  stub(L::fill_side_table, {.body = [](CpuState& c) { sum_at_agreement = get(c, L::level_data_sum); }});
  EXPECT_TRUE(run_session());
  EXPECT_EQ(count_calls(L::load_level.address), 3u);
  EXPECT_EQ(get(t.c, L::current_level_number), 5u);
  // A separate power of two in each word shows which ones are summed at this point: words 0, 1, 2,
  // 3 and 6, giving 79. The sum left at the end of a link level takes in all eight.
  EXPECT_EQ(sum_at_agreement, 1u + 2 + 4 + 8 + 64);
  const auto tables = calls_of(L::fill_side_table);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].edi, L::side_table_a);
  EXPECT_EQ(tables[1].edi, L::side_table_b);
}

TEST_F(LevelStart, ASinglePlayerLevelLoadsOnceWithoutASum) {
  // A marker value: it must come through unchanged, since a single-player start computes no sum.
  put(t.c, L::level_data_sum, 0x1234);
  EXPECT_TRUE(run_session());
  EXPECT_EQ(count_calls(L::load_level.address), 1u);
  EXPECT_EQ(count_calls(L::agree_link_level_data.address), 0u);
  EXPECT_EQ(count_calls(L::fill_side_table.address), 1u);
  EXPECT_EQ(get(t.c, L::level_data_sum), 0x1234u);
}

// The level's start looks up the CD drive with the real look-up over the
// runtime's drives: the game's CD gives its letter, and without it the
// letter stays 0 and the level plays all the same.
TEST_F(LevelStart, LooksUpTheCdDriveAndGoesOnWithOrWithoutIt) {
  for (const bool cd : {true, false}) {
    SCOPED_TRACE(cd);
    OneLevel world;
    // The real look-up routines and drive functions are put in, so the letter comes from the
    // machine's drives and not from a stub's answer.
    world.t.install(L::ensure_cd_drive_known.address, &ensure_cd_drive_known);
    world.t.install(L::find_cd_drive.address, &find_cd_drive);
    world.t.bind_import(L::import_GetLogicalDrives, &recomp::file_handlers::GetLogicalDrives);
    world.t.bind_import(L::import_GetDriveTypeA, &recomp::file_handlers::GetDriveTypeA);
    world.t.bind_import(L::import_GetVolumeInformationA, &recomp::file_handlers::GetVolumeInformationA);
    world.t.machine.cd_volume_label = cd ? std::string(program_description().cd_volume_label) : "";
    put(world.t.c, L::cd_drive_letter, 0);
    EXPECT_TRUE(world.run_session());
    EXPECT_EQ(get(world.t.c, L::cd_drive_letter), cd ? 'D' : 0);
    // The start has to reach its announcement in both cases, so a missing CD does not stop the
    // level.
    EXPECT_EQ(world.count_calls(L::announce_level_start.address), 1u);
  }
}

}  // namespace
}  // namespace kolv::testing
