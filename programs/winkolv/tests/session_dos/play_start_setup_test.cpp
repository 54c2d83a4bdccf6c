// The DOS session's level set-up before play.
#include <algorithm>
#include <vector>

#include "cpu/guest_strings.h"
#include "function_tables.h"
#include "play_start_fixture.h"
#include "session_dos/memory_exits.h"

namespace kolv::testing {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Runs the level set-up piece by piece against stubs, starting from a small map with four start
// points. Tests change the link, saved-game or resolution state and then check the call order and
// the guest memory.
class DosBodyPlayStartSetupTest : public ::testing::Test, public DosBodyPlayStartWorld {
 protected:
  // These routines need no answer, so plain recording stubs will do. The two whose results the
  // set-up uses get bodies below.
  DosBodyPlayStartSetupTest() {
    stub_all({D::detect_display_adapter, D::reassign_third_side_regions, D::build_region_markers,
              D::wait_display_frames, D::select_level_string, D::apply_level_list, D::empty_level_hook,
              D::reset_level_run_state, D::empty_hotspot_hook, D::read_palette_from_data_file,
              D::load_level_table_file, D::load_level_graphics, D::reset_render_state, D::copy_world_strings,
              D::set_game_screen_hotspots, D::init_side_records, D::init_site_records, D::trace_region_borders,
              D::place_start_mark, D::start_scroll_to_position, D::clear_span_table, D::init_view_row_tables,
              D::build_map_overview_image, D::clear_map_drawing_state, D::mark_map_tiles,
              D::clear_link_message_areas, D::init_computer_player_tables, D::reset_link_text_buffer,
              D::report_event, D::prepare_level_texts, D::computer_player_top, D::spawn_periodic_movers,
              D::set_up_map_sprites, D::reset_mover_pool, D::reset_map_areas, D::reset_structure_slots,
              D::set_order_mode_one, D::limit_from_setting_byte, D::fade_music_sequence_dos,
              D::read_saved_game, D::fade_in_palette, D::build_palette_shade_tables, D::build_shade_table,
              D::stop_music_sequence_dos, D::play_level_sound, D::start_level_music, D::stop_music,
              D::select_music_section_dos, D::restart_level_sound});
    // The bytes above the lowest are filled with other values to show that only the low byte, 2,
    // reaches special_date.
    t.stub(D::special_date_code.address, {.body = [](CpuState& c) { c.eax = 0x55AA0302; }});
    // The centred view comes back in AX and BX. The test of the plain set-up follows the 0x140
    // from here into start_scroll_to_position.
    t.stub(D::centre_view_on_start_point.address, {.body = [](CpuState& c) {
             recomp::set_ax(c, 0x0140);
             recomp::set_bx(c, 0x00A0);
           }});
    // A map of 71 x 45 tiles; four start points.
    put(t.c, D::map_tile_columns, 71);
    put(t.c, D::map_tile_rows, 45);
    for (u32 side = 0; side < 4; ++side) {
      wr16(t.c, D::side_start_points + 4 * side, 100 + side);
      wr16(t.c, D::side_start_points + 4 * side + 2, 200 + side);
    }
    put(t.c, D::current_level, 7);
    // Read as signed words these are -1. The set-up writes 0xFFFF back to scroll_target_x once it
    // has used the point, so each test starts as a finished set-up leaves it.
    put(t.c, D::scroll_target_x, 0xFFFF);
    put(t.c, D::scroll_target_y, 0xFFFF);
    put(t.c, D::screen_height, 480);
  }

  // Turns the set-up's pieces from `label` as the body does, until one goes
  // on outside the set-up (entering play) or leaves the body.
  u32 run(u32 label = D::level_setup_before_play.address) {
    while (const recomp::BodyPiece piece = setup_piece(label)) label = piece(t.c);
    // Here the label is the first one that has no set-up piece: enter_play after a full run, or
    // body_leave when a callee came back elsewhere.
    return label;
  }
  // Looks a label up in two steps: it must be in setup_labels, and then play_start_labels supplies
  // its code. The first step is what keeps run from going on into play.
  static recomp::BodyPiece setup_piece(u32 label) {
    for (const u32 setup : setup_labels)
      if (setup == label)
        for (const recomp::BodyLabel& l : dos_session::play_start_labels)
          if (l.address == label) return l.piece;
    // A null piece ends the loop in run. It also results if a set-up label had no entry in
    // play_start_labels, and run would then return that label.
    return nullptr;
  }
  // The start of the set-up and the four blocks that are entries of their own. A set-up label
  // missing here would make run stop early at that label.
  static constexpr u32 setup_labels[] = {D::level_setup_before_play.address, D::level_setup_after_link_reset.address,
                                         D::level_setup_palette_load.address, D::level_setup_event_report.address,
                                         D::level_setup_after_side_tables.address};
};

TEST_F(DosBodyPlayStartSetupTest, SetsUpALevelWithoutALinkInTheGamesOrderAndRunsOnIntoPlay) {
  // State of the last level that the set-up must reset.
  put(t.c, D::frame_count, 1234);
  // The 64 records of 24 bytes take 1536 bytes. The four bytes filled beyond them must survive,
  // which shows a clearing loop that runs too far.
  recomp::fill_guest(t.c, D::sequence_records, 0x5A, 64 * 24 + 4);
  put(t.c, D::input_mode_word, 9);
  // The mark is indexed by the level, and the constructor sets current_level to 7, hence the
  // offset.
  wr8(t.c, D::level_mark_flags + 7, 3);
  // An odd value that can be recognised later: the set-up is expected to copy it into
  // effect_search_count.
  put(t.c, D::effect_update_count, 0x4321);
  put(t.c, D::link_order_pending, 7);

  EXPECT_EQ(run(), D::enter_play.address);

  // The order matters as much as the calls, since the list is compared whole. place_start_mark
  // stands twice because without a link two sides are in play, and slot stubs 20 and 8 are calls
  // through the render driver's table.
  const std::vector<u32> expected = {
      D::detect_display_adapter.address, D::special_date_code.address, D::reassign_third_side_regions.address,
      D::build_region_markers.address, D::wait_display_frames.address, play_start_slot_code(20),
      D::select_level_string.address, D::apply_level_list.address, D::empty_level_hook.address,
      D::reset_level_run_state.address, D::empty_hotspot_hook.address, D::read_palette_from_data_file.address,
      D::load_level_table_file.address, D::load_level_graphics.address, D::reset_render_state.address,
      D::copy_world_strings.address, D::set_game_screen_hotspots.address, D::init_side_records.address,
      D::init_site_records.address, D::trace_region_borders.address, D::place_start_mark.address,
      D::place_start_mark.address, D::centre_view_on_start_point.address, D::start_scroll_to_position.address,
      D::clear_span_table.address, D::init_view_row_tables.address, D::build_map_overview_image.address,
      D::clear_map_drawing_state.address, play_start_slot_code(8), D::mark_map_tiles.address,
      D::clear_link_message_areas.address, D::init_computer_player_tables.address,
      D::reset_link_text_buffer.address, D::report_event.address, D::prepare_level_texts.address,
      D::computer_player_top.address, D::spawn_periodic_movers.address, D::set_up_map_sprites.address,
      D::reset_mover_pool.address, D::reset_map_areas.address, D::reset_structure_slots.address,
      D::set_order_mode_one.address, D::limit_from_setting_byte.address, D::fade_music_sequence_dos.address,
      D::restart_level_sound.address};
  EXPECT_EQ(t.called_addresses(), expected);
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);

  EXPECT_EQ(get(t.c, D::special_date), 2u);
  EXPECT_EQ(calls_of(D::wait_display_frames.address)[0].ecx & 0xFFFF, 3u);
  EXPECT_EQ(calls_of(D::apply_level_list.address)[0].eax, 7u);
  EXPECT_EQ(calls_of(D::report_event.address)[0].eax, 2u);
  const StubCall fade = calls_of(D::fade_music_sequence_dos.address)[0];
  EXPECT_EQ(fade.eax, 0u);
  EXPECT_EQ(fade.edx, 2u);
  // The start marks of sides 0 and 1 at their start points.
  const std::vector<StubCall> marks = calls_of(D::place_start_mark.address);
  // The x goes in AX and the y in BX. Only the low words are compared, because the start points
  // are words and the upper halves may hold anything.
  EXPECT_EQ(marks[0].eax & 0xFFFF, 100u);
  EXPECT_EQ(marks[0].ebx & 0xFFFF, 200u);
  EXPECT_EQ(marks[1].eax & 0xFFFF, 101u);
  EXPECT_EQ(marks[1].ebx & 0xFFFF, 201u);
  // The scroll starts at the centred view.
  EXPECT_EQ(calls_of(D::start_scroll_to_position.address)[0].eax & 0xFFFF, 0x140u);

  // Map sizes in pixels, multiples of 32.
  EXPECT_EQ(get(t.c, D::map_pixel_width), 1120u);
  // Tiles are 16 pixels, and the sizes round down: 71 * 16 = 1136 becomes 1120, and 45 * 16 = 720
  // becomes 704. An odd number of tiles was needed to make the rounding visible.
  EXPECT_EQ(get(t.c, D::map_pixel_height), 704u);
  EXPECT_EQ(get(t.c, D::view_width), 272u);
  EXPECT_EQ(get(t.c, D::view_height), 184u);
  EXPECT_EQ(get(t.c, D::input_mode_word), 0u);
  EXPECT_EQ(get(t.c, D::frame_count), 0u);
  EXPECT_EQ(get(t.c, D::list_rebuild_deadline), 170u);
  // The game stays suspended when the set-up ends; the frame-loop top lifts this later, at the
  // resume frame.
  EXPECT_EQ(get(t.c, D::game_suspended), 1u);
  EXPECT_EQ(get(t.c, D::director_countdown), 100u);
  EXPECT_EQ(get(t.c, D::level_dword_4d6a34), D::object_table);
  EXPECT_EQ(get(t.c, D::high_territory_scan_record), D::object_table);
  EXPECT_EQ(get(t.c, D::effect_search_count), 0x4321u);
  EXPECT_EQ(get(t.c, D::low_territory_next_check), 190u);
  EXPECT_EQ(get(t.c, D::extra_picture_file_loaded), -1);
  // Not a link game: its link state is left alone.
  EXPECT_EQ(get(t.c, D::link_order_pending), 7u);
  // The trigger slots cleared, and nothing after them; ECX counted down.
  for (u32 i = 0; i < 64 * 24; ++i) ASSERT_EQ(rd8(t.c, D::sequence_records + i), 0u) << i;
  // The first byte after the records still holds the fill value, so the clearing stopped at 1536
  // bytes.
  EXPECT_EQ(rd8(t.c, D::sequence_records + 64 * 24), 0x5Au);
  // Without a saved game: the level's mark cleared and the sound restarted.
  EXPECT_EQ(rd8(t.c, D::level_mark_flags + 7), 0u);
  EXPECT_EQ(get(t.c, D::blink_enabled), 1u);
  EXPECT_EQ(get(t.c, D::sequence_refresh_byte), 1u);
}

// Each side has one byte in both tables, side 0 in the lowest, with 0xFF for a side in play. Three
// sides therefore read as 0x00FFFFFF when the four bytes are taken as one dword.
TEST_F(DosBodyPlayStartSetupTest, SidesNotInPlayAreClearedByTheNumberOfSidesOfTheLinkGame) {
  struct Case {
    bool link;
    u16 sides;
    u32 present, state;  // the four bytes of both tables afterwards
    std::size_t marks;
  };
  // The first case has four sides but no link, and still only two are kept: the player count
  // decides this in a link game alone.
  const Case cases[] = {
      {false, 4, 0x0000FFFF, 0x0000FFFF, 2},
      {true, 2, 0x0000FFFF, 0x0000FFFF, 2},
      {true, 3, 0x00FFFFFF, 0x00FFFFFF, 3},
      {true, 4, 0xFFFFFFFF, 0xFFFFFFFF, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "link " << k.link << ", sides " << k.sides);
    t.forget_calls();
    put(t.c, D::link_play_flag, k.link ? 1 : 0);
    put(t.c, D::player_count, k.sides);
    // Cleared in each round, because the cases share one guest space and a 25 from an earlier case
    // could otherwise be taken for a new one.
    put(t.c, D::side_unit_limit, 0);
    // None of these bytes is 0 or 0xFF, so a side the set-up failed to write would show in the
    // comparison.
    wr32(t.c, D::side_present, 0x12345678);
    EXPECT_EQ(run(), D::enter_play.address);
    EXPECT_EQ(rd32(t.c, D::side_present), k.present);
    EXPECT_EQ(rd32(t.c, D::side_state), k.state);
    // The count is stored as given even without a link, so it can be 4 while two sides are marked
    // present.
    EXPECT_EQ(get(t.c, D::sides_in_play), k.sides);
    const std::vector<StubCall> marks = calls_of(D::place_start_mark.address);
    ASSERT_EQ(marks.size(), k.marks);
    for (u32 side = 0; side < k.marks; ++side) EXPECT_EQ(marks[side].eax & 0xFFFF, 100 + side);
    // The limit of 25 needs both a link and at least three sides; in the other cases the zero set
    // above stays.
    EXPECT_EQ(get(t.c, D::side_unit_limit), k.link && k.sides >= 3 ? 25u : 0u);
  }
}

TEST_F(DosBodyPlayStartSetupTest, ALinkGameClearsItsMessageStateAndKeepsTheLevelMark) {
  put(t.c, D::link_play_flag, 1);
  put(t.c, D::player_count, 2);
  // The two extra bytes already belong to the next buffer, which the following fill covers again.
  // The guard that counts is the four bytes after that second buffer.
  recomp::fill_guest(t.c, D::order_packet, 0x77, 110 + 2);
  recomp::fill_guest(t.c, D::link_sync_message_buffer, 0x77, 128 + 4);
  put(t.c, D::link_hold, 1);
  wr8(t.c, D::level_mark_flags + 7, 3);
  put(t.c, D::defeat_order_count, 3);
  EXPECT_EQ(run(), D::enter_play.address);
  EXPECT_EQ(get(t.c, D::link_order_pending), 255u);
  EXPECT_EQ(get(t.c, D::link_hold), 0u);
  // The 55 words end where the 32 dwords begin.
  EXPECT_EQ(D::order_packet + 110, D::link_sync_message_buffer);
  // Checking the last word and the last dword shows that both clearing loops reach their ends, and
  // the byte after them shows that they go no further.
  EXPECT_EQ(rd16(t.c, D::order_packet + 108), 0u);
  EXPECT_EQ(rd32(t.c, D::link_sync_message_buffer + 124), 0u);
  EXPECT_EQ(rd8(t.c, D::link_sync_message_buffer + 128), 0x77u);
  EXPECT_EQ(get(t.c, D::defeat_order_count), 0u);
  // Without a link the same mark would be cleared to 0. The level sound is restarted in both kinds
  // of game.
  EXPECT_EQ(rd8(t.c, D::level_mark_flags + 7), 3u);
  EXPECT_EQ(count(D::restart_level_sound.address), 1u);
}

TEST_F(DosBodyPlayStartSetupTest, ThePendingPointIsTheCameraKeptInsideTheMapInHighResolutionOnly) {
  // Map 1120 x 704 pixels; screen rows 480, so the lower test is 448.
  struct Case {
    bool high;
    u16 x, y;
    u16 camera_x, camera_y;
  };
  // In high resolution x may be at most 1120 - 544 = 576. For y the test and the result use
  // different figures: 704 - 200 = 504 is not below 448, so 200 stays, while 704 - 257 = 447 is,
  // and y becomes 704 - 480 - 32 = 192.
  const Case cases[] = {
      {false, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},  // low resolution: taken as it is
      {false, 1100, 700, 1100, 700},
      {true, 0xFFFF, 0xFFF0, 0, 0},             // negative: 0
      {true, 576, 200, 576, 200},               // 544 from the right edge: kept
      {true, 577, 257, 576, 192},               // closer: the edge less 544; below, height - rows - 32
      {true, 1000, 100, 576, 100},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "high " << k.high << " at " << k.x << ", " << k.y);
    put(t.c, D::high_resolution_flag, k.high ? 1 : 0);
    put(t.c, D::scroll_target_x, k.x);
    put(t.c, D::scroll_target_y, k.y);
    EXPECT_EQ(run(), D::enter_play.address);
    EXPECT_EQ(get(t.c, D::camera_x), k.camera_x);
    EXPECT_EQ(get(t.c, D::camera_y), k.camera_y);
    // The pending point is used up by the set-up, so each round has to write it afresh before
    // running.
    EXPECT_EQ(get(t.c, D::scroll_target_x), 0xFFFFu);
  }
}

TEST_F(DosBodyPlayStartSetupTest, ASavedGameChosenInTheFrontEndIsReadBeforePlay) {
  put(t.c, D::start_game_on_restart, 1);
  put(t.c, D::chosen_slot, 3);
  // The names are a table of dword pointers, so slot 3 lies at 3 * 4 = 12. The pointer itself is
  // expected in ESI when the game is read.
  wr32(t.c, D::saved_game_names + 12, 0x1234560);
  put(t.c, D::music_on_flag, 1);
  wr8(t.c, D::level_mark_flags + 7, 3);
  EXPECT_EQ(run(), D::enter_play.address);

  // Using at(0) makes a missing call fail the test with an exception instead of reading past an
  // empty vector.
  const StubCall read = calls_of(D::read_saved_game.address).at(0);
  EXPECT_EQ(read.eax & 0xFFFF, 3u);
  EXPECT_EQ(read.esi, 0x1234560u);
  // Reading the game comes after the ordinary set-up, and several steps such as
  // load_level_graphics and build_map_overview_image then run a second time. Only this closing
  // part of the calls is compared.
  const std::vector<u32> tail = {
      D::read_saved_game.address,      D::select_level_string.address,  D::reset_mover_pool.address,
      D::load_level_graphics.address,  D::clear_span_table.address,     D::init_view_row_tables.address,
      D::build_map_overview_image.address, D::reset_render_state.address, D::fade_in_palette.address,
      D::build_palette_shade_tables.address, D::build_shade_table.address, D::stop_music_sequence_dos.address,
      D::play_level_sound.address,     D::start_level_music.address,    D::stop_music.address,
      D::select_music_section_dos.address};
  const std::vector<u32> all = t.called_addresses();
  // The comparison below steps back from the end by the length of the tail, so a shorter list must
  // stop the test here.
  ASSERT_GE(all.size(), tail.size());
  EXPECT_EQ(std::vector<u32>(all.end() - tail.size(), all.end()), tail);
  const StubCall fade = calls_of(D::fade_in_palette.address).at(0);
  EXPECT_EQ(fade.esi, D::game_screen_palette);
  EXPECT_EQ(fade.eax & 0xFFFF, 0x100u);
  // The fade uses the game screen palette but the shade tables are built from the working one, so
  // the two addresses must not be merged.
  EXPECT_EQ(calls_of(D::build_palette_shade_tables.address).at(0).esi, D::working_palette);
  // The level set-up stored section 1; the music restarts there.
  const StubCall section = calls_of(D::select_music_section_dos.address).at(0);
  EXPECT_EQ(section.eax, 0u);
  EXPECT_EQ(section.ebx, 1u);
  EXPECT_EQ(section.edx, 1u);
  EXPECT_EQ(get(t.c, D::start_game_on_restart), 0u);
  EXPECT_EQ(get(t.c, D::blink_enabled), 0u);
  EXPECT_EQ(count(D::restart_level_sound.address), 0u);
  // A saved game keeps the level's mark and skips restart_level_sound; starting the level afresh,
  // without a link, clears the mark and calls it.
  EXPECT_EQ(rd8(t.c, D::level_mark_flags + 7), 3u);
}

TEST_F(DosBodyPlayStartSetupTest, WithTheMusicOffTheSavedGameLeavesTheMusicAlone) {
  put(t.c, D::start_game_on_restart, 1);
  put(t.c, D::music_on_flag, 0);
  EXPECT_EQ(run(), D::enter_play.address);
  // The flag governs stopping the music and choosing its section. start_level_music is called
  // either way, so it must stay outside that condition.
  EXPECT_EQ(count(D::stop_music.address), 0u);
  EXPECT_EQ(count(D::select_music_section_dos.address), 0u);
  EXPECT_EQ(count(D::start_level_music.address), 1u);
}

TEST_F(DosBodyPlayStartSetupTest, ACalleeThatReturnsElsewhereLeavesThePiece) {
  // The stub overwrites the return address on top of the guest stack. The piece has to notice that
  // the call did not come back to it and give up with body_leave, with no further callee run.
  t.stub(D::load_level_graphics.address, {.body = [](CpuState& c) { recomp::wr32(c, c.esp, 0x1234); }});
  EXPECT_EQ(run(), recomp::body_leave);
  EXPECT_EQ(t.called_addresses().back(), D::load_level_graphics.address);
}

// Four blocks of the set-up are entries of the body of their own: entered
// through the function table, the body runs the set-up from that block on,
// as the whole set-up runs it from there (here until its last call comes
// back elsewhere); the block at the first event report takes the kind in
// EAX as it comes.
TEST_F(DosBodyPlayStartSetupTest, FourBlocksOfTheSetUpAreEntriesOfTheBody) {
  // Sending the last call elsewhere ends every run at the same point, so the call lists of the
  // whole set-up and of a single block can be compared to their ends.
  t.stub(D::restart_level_sound.address, {.body = [](CpuState& c) { recomp::wr32(c, c.esp, 0x1234); }});
  // Puts back the state that the runs change. The odd values tell which blocks ran:
  // link_order_pending stays 7 if the link reset was skipped, and special_date stays 9 if the date
  // was not read.
  const auto prepare = [this] {
    t.forget_calls();
    put(t.c, D::link_play_flag, 1);
    put(t.c, D::player_count, 2);
    put(t.c, D::link_order_pending, 7);
    put(t.c, D::special_date, 9);
    wr32(t.c, D::side_present, 0x12345678);
    // The block at the event report passes EAX on as the kind, so a 7 in its report can only come
    // from here; entered earlier, the set-up puts 2 there itself.
    t.c.eax = 7;
  };
  prepare();
  EXPECT_EQ(run(), recomp::body_leave);
  EXPECT_EQ(get(t.c, D::link_order_pending), 255u) << "the whole set-up resets the link game";
  // The calls of the whole set-up serve as the reference: each block must give exactly the end
  // part of this list.
  const std::vector<u32> whole = t.called_addresses();

  struct Case {
    recomp::Routine entry, first_call;
    u8 special_date;
    u32 report_kind;  // 0: no report
    u32 side_present;
  };
  const Case cases[] = {
      {D::level_setup_after_link_reset, D::special_date_code, 2, 2, 0x0000FFFF},
      {D::level_setup_palette_load, D::read_palette_from_data_file, 9, 2, 0x0000FFFF},
      {D::level_setup_event_report, D::report_event, 9, 7, 0x0000FFFF},
      {D::level_setup_after_side_tables, D::limit_from_setting_byte, 9, 0, 0x12345678},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.entry.address);
    bool registered = false;
    // The entry is taken from the game's own function table, so the test also fails if a block is
    // not registered there.
    for (const recomp::FunctionEntry& e : dos_function_table())
      if (e.address == k.entry.address) {
        t.install(k.entry.address, e.function);
        registered = true;
      }
    ASSERT_TRUE(registered);
    prepare();
    const u32 stack = t.c.esp;
    // The run reports false because the last stub sends control to 0x1234 and not back to the
    // caller.
    EXPECT_FALSE(t.run(k.entry.address));
    EXPECT_EQ(t.c.return_check, 0x1234u);
    EXPECT_EQ(t.c.body_activations, nullptr);
    EXPECT_EQ(t.c.esp, stack - 4) << "the guest stack as the jump left it";
    // The block's list must match from the first place where its opening call occurs, up to the
    // end. That works because each of these four calls occurs once in the whole set-up.
    const auto from = std::find(whole.begin(), whole.end(), k.first_call.address);
    ASSERT_NE(from, whole.end());
    EXPECT_EQ(t.called_addresses(), std::vector<u32>(from, whole.end()));
    EXPECT_EQ(get(t.c, D::link_order_pending), 7u) << "the link game's reset is not run";
    EXPECT_EQ(get(t.c, D::special_date), k.special_date);
    const std::vector<StubCall> reports = calls_of(D::report_event.address);
    ASSERT_EQ(reports.size(), k.report_kind == 0 ? 0u : 1u);
    if (k.report_kind != 0) {
      EXPECT_EQ(reports[0].eax, k.report_kind);
    }
    // The last block starts after the side tables are filled, so the planted value is still there;
    // the three earlier entries fill them for two sides.
    EXPECT_EQ(rd32(t.c, D::side_present), k.side_present);
  }
}

// The body's own loop from the level set-up through entering play to the
// frame-loop top: one activation, left when the first call of the frame
// comes back elsewhere. The disc folder's drive is checked by the game's own
// routine against the runtime's DOS.
TEST_F(DosBodyPlayStartSetupTest, TheBodyRunsFromTheLevelSetUpIntoTheFirstFrame) {
  // Entering play calls routines that the set-up does not, so they need stubs here as well before
  // the body can run through.
  stub_all({D::send_link_abort, D::release_time_slice, D::svga_switch_step, D::fade_out_to_black,
            D::check_data_file, D::use_alternate_render_drivers, D::load_palette_file, D::init_mouse_dos,
            D::call_mouse_driver, D::set_black_palette, D::build_cycle_palette, D::reset_link_packet_state,
            D::clear_link_messages, D::set_local_player_number, D::leave_on_data_error});
  t.install(D::check_disk_space.address, &check_disk_space);
  recomp::write_guest_string(t.c, D::disc_folder_text, "D:\\");
  // Both handshakes must count as answered, or entering play would go to the session restart
  // instead of the frame loop.
  t.stub(D::send_link_message_and_wait.address, {.body = [](CpuState& c) { c.cf = 0; }});
  // Static, so that the stub's body can write it without a capture. It keeps the value as the
  // first frame saw it.
  static u32 suspended_in_frame = 0;
  t.stub(D::track_peak_difference.address, {.body = [](CpuState& c) {
           suspended_in_frame = get(c, D::game_suspended);
           // Without this the body would go on into the frame. Changing the return address at the
           // frame's first call is what makes run_body come back.
           recomp::wr32(c, c.esp, 0x1234);
         }});
  recomp::run_body(t.c, merged_session_body, D::level_setup_before_play.address);
  EXPECT_EQ(count(D::track_peak_difference.address), 1u);
  EXPECT_EQ(count(D::send_link_message_and_wait.address), 2u);
  EXPECT_EQ(suspended_in_frame, 1u);  // held until the fifth frame
  // The set-up puts the frame count back to 0 and entering play adds five, so the resume frame is
  // 5.
  EXPECT_EQ(get(t.c, D::resume_frame), 5u);
  EXPECT_EQ(get(t.c, D::session_active), 1u);
  EXPECT_EQ(t.c.return_check, 0x1234u);
  EXPECT_EQ(t.c.body_activations, nullptr);
  // The real disk check ran against the folder text written above, and no data error was raised on
  // the way.
  EXPECT_EQ(count(D::leave_on_data_error.address), 0u);
}

}  // namespace
}  // namespace kolv::testing
