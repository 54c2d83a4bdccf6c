// The level set-up before play: after the level start has loaded the level
// and its map, the per-level state of the session is reset, the map and the
// view are sized, the palette and the graphics loaded, the sides' start marks
// placed and the movers, trigger slots and side tables reset; a saved game
// that the front end chose is read in before play.
#include "session_dos/play_start.h"
#include "session_dos/play_start_shared.h"

namespace kolv::dos_session::play_start {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr recomp::Routine self = L::level_setup_before_play;
// Call numbers run through the whole body, not per function: the five pieces use 1 to 47 and
// read_chosen_saved_game 60 to 75, all counted from the one routine `self`. A number names a
// particular return point, so calls must keep theirs when code is moved or added.
constexpr u32 at(u32 n) { return recomp::return_point(self, n); }

// The view of play in low resolution; the right edge a high-resolution view
// keeps from the map's edge.
constexpr u16 play_view_width = 272, play_view_height = 184;
// 0x220 is 544 pixels, compared in take_pending_point_as_camera with the distance from the
// camera's x to the map's right edge.
constexpr i32 high_resolution_view_width = 0x220;

// Places the start mark of `side` at its start point.
[[nodiscard]] bool place_side_start_mark(CpuState& c, u32 side, u32 return_address) {
  // Each side has four bytes in the table, x in the first word and y in the second, so side 2 is
  // read from offsets 8 and 10. AX and BX carry the point into place_start_mark. True is returned
  // once that call has run through; on false the caller must hand on body_leave.
  recomp::set_ax(c, rd16(c, L::side_start_points + 4 * side));
  recomp::set_bx(c, rd16(c, L::side_start_points + 4 * side + 2));
  DOS_BODY_CALL_OR(c, L::place_start_mark, return_address, false);
  return true;
}

// The camera's first position: the pending point, kept inside the map in high
// resolution (16-bit signed arithmetic, as the game computes it).
void take_pending_point_as_camera(CpuState& c) {
  // start_scroll_to_position has to run first, since the point is read from the scroll target
  // words. In low resolution it is taken as it stands, with no limit applied.
  i16 x = static_cast<i16>(get(c, L::scroll_target_x));
  i16 y = static_cast<i16>(get(c, L::scroll_target_y));
  if (get(c, L::high_resolution_flag) != 0) {
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    const i16 width = static_cast<i16>(get(c, L::map_pixel_width));
    const i16 height = static_cast<i16>(get(c, L::map_pixel_height));
    const i16 screen_rows = static_cast<i16>(get(c, L::screen_height) - 32);
    // With a map 2048 pixels wide and x at 1600, 448 pixels remain, which is not more than 544, so
    // x becomes 1504 and the view ends at the map's edge.
    if (static_cast<i16>(width - x) <= high_resolution_view_width)
      x = static_cast<i16>(width - high_resolution_view_width);
    if (static_cast<i16>(height - y) <= screen_rows)
      y = static_cast<i16>(height - static_cast<i16>(get(c, L::screen_height)) - 32);
  }
  recomp::set_ax(c, static_cast<u16>(x));
  recomp::set_bx(c, static_cast<u16>(y));
  put(c, L::camera_x, static_cast<u16>(x));
  put(c, L::camera_y, static_cast<u16>(y));
  // The x word is overwritten once the point has been taken, so the old target does not stay
  // behind; the y word keeps its value.
  put(c, L::scroll_target_x, 0xFFFF);
}

// The side tables of the sides not in play: sides 2 and 3 without a link;
// in a link game those beyond its number of sides.
void clear_sides_not_in_play(CpuState& c) {
  // The count matters in link games alone. With three sides the byte of side 3 is cleared and with
  // four nothing is. Both tables must already be filled with 0xFF, because this function clears
  // entries and sets none.
  const i16 sides = static_cast<i16>(get(c, L::player_count));
  if (get(c, L::link_play_flag) != 0 && sides >= 4) return;
  if (get(c, L::link_play_flag) != 0 && sides >= 3) {
    wr8(c, L::side_present + 3, 0);
    wr8(c, L::side_state + 3, 0);
    return;
  }
  // One word write covers the bytes of sides 2 and 3 together, leaving the four bytes as FF FF 00
  // 00.
  wr16(c, L::side_present + 2, 0);
  wr16(c, L::side_state + 2, 0);
}

// The saved game that the front end chose, read in before play.
[[nodiscard]] bool read_chosen_saved_game(CpuState& c) {
  // The slot number goes to the reader in EAX and also picks the name pointer, four bytes per
  // slot: slot 3 takes the pointer at offset 12.
  const u8 slot = get(c, L::chosen_slot);
  c.eax = slot;
  c.esi = rd32(c, L::saved_game_names + 4 * slot);
  DOS_BODY_CALL_OR(c, L::read_saved_game, at(60), false);
  // The set-up has already run these steps for the level as first loaded. They are repeated after
  // the read so that the level string, movers, graphics, view tables and overview image are made
  // again from the state as it now stands.
  DOS_BODY_CALL_OR(c, L::select_level_string, at(61), false);
  DOS_BODY_CALL_OR(c, L::reset_mover_pool, at(62), false);
  DOS_BODY_CALL_OR(c, L::load_level_graphics, at(63), false);
  DOS_BODY_CALL_OR(c, L::clear_span_table, at(64), false);
  DOS_BODY_CALL_OR(c, L::init_view_row_tables, at(65), false);
  DOS_BODY_CALL_OR(c, L::build_map_overview_image, at(66), false);
  DOS_BODY_CALL_OR(c, L::reset_render_state, at(67), false);
  c.esi = L::game_screen_palette;
  recomp::set_ax(c, 0x100);
  DOS_BODY_CALL_OR(c, L::fade_in_palette, at(68), false);
  c.esi = L::working_palette;
  DOS_BODY_CALL_OR(c, L::build_palette_shade_tables, at(69), false);
  DOS_BODY_CALL_OR(c, L::build_shade_table, at(70), false);
  c.eax = 0;
  DOS_BODY_CALL_OR(c, L::stop_music_sequence_dos, at(71), false);
  DOS_BODY_CALL_OR(c, L::play_level_sound, at(72), false);
  c.eax = 0;
  DOS_BODY_CALL_OR(c, L::start_level_music, at(73), false);
  if (get(c, L::music_on_flag) != 0) {
    DOS_BODY_CALL_OR(c, L::stop_music, at(74), false);
    // Section 0 means that none is selected; the music has been stopped by then in either case.
    const u32 section = get(c, L::level_music_section);
    if (section != 0) {
      c.eax = 0;
      c.ebx = 1;
      c.edx = section;
      DOS_BODY_CALL_OR(c, L::select_music_section_dos, at(75), false);
    }
  }
  // Cleared last, so a call that leaves the body early leaves the request standing.
  put(c, L::start_game_on_restart, 0);
  return true;
}

}  // namespace

// The pieces pass control by returning the address of the next label, and each may instead return
// body_leave when a call inside it does not come back. The link reset runs before every other
// piece, while the tick counters are already zero.
u32 level_setup_before_play(CpuState& c) {
  DOS_BODY_CALL(c, L::detect_display_adapter, at(1));
  put(c, L::setup_byte_105719f, 0);
  put(c, L::timer_tick_count, 0);
  put(c, L::next_request_tick, 0);
  if (get(c, L::link_play_flag) != 0) reset_link_game_state(c);
  return L::level_setup_after_link_reset.address;
}

u32 level_setup_after_link_reset(CpuState& c) {
  DOS_BODY_CALL(c, L::special_date_code, at(2));
  // The result comes back in EAX, of which the low byte is kept.
  put(c, L::special_date, static_cast<u8>(c.eax));
  DOS_BODY_CALL(c, L::reassign_third_side_regions, at(3));
  put(c, L::level_byte_5ceb81, 0);
  DOS_BODY_CALL(c, L::build_region_markers, at(4));
  put(c, L::sequence_refresh_byte, 0);

  put(c, L::view_width, play_view_width);
  put(c, L::view_height, play_view_height);
  put(c, L::setup_dword_10e4120, 0);
  put(c, L::setup_dword_10e4124, 0);
  put(c, L::input_mode_word, 0);
  put(c, L::screen_update_enabled, 0);

  // Screen updating is switched off before the wait of three display frames, and the page control
  // call follows the wait. load_requested_saved_game uses the same order.
  recomp::set_cx(c, 3);
  DOS_BODY_CALL(c, L::wait_display_frames, at(5));
  GUEST_GO_ON_OR(body_call_slot(c, dos_page_control_slot, at(6)), body_leave);
  put(c, L::screen_switch_flag, 0);
  put(c, L::blink_enabled, 0);

  DOS_BODY_CALL(c, L::select_level_string, at(7));
  c.eax = get(c, L::current_level);
  DOS_BODY_CALL(c, L::apply_level_list, at(8));
  // Blinking stays off when a chosen saved game is still to be read in by the last piece.
  if (get(c, L::start_game_on_restart) == 0) put(c, L::blink_enabled, 1);

  DOS_BODY_CALL(c, L::empty_level_hook, at(9));
  put(c, L::looping_sound_2_playing, 0);
  put(c, L::looping_sound_3_playing, 0);
  put(c, L::ambient_loop_playing_c, 0);
  put(c, L::setup_byte_10ee98a, 0);
  DOS_BODY_CALL(c, L::reset_level_run_state, at(10));
  put(c, L::setup_byte_10c6875, 0);

  // Tiles are 16 pixels, and the mask rounds the size down to a multiple of 32: 65 columns give
  // 1040 pixels, stored as 1024.
  put(c, L::map_pixel_width, static_cast<u16>((get(c, L::map_tile_columns) * 16) & 0xFFE0));
  put(c, L::map_pixel_height, static_cast<u16>((get(c, L::map_tile_rows) * 16) & 0xFFE0));
  DOS_BODY_CALL(c, L::empty_hotspot_hook, at(11));
  return L::level_setup_palette_load.address;
}

u32 level_setup_palette_load(CpuState& c) {
  DOS_BODY_CALL(c, L::read_palette_from_data_file, at(12));
  put(c, L::setup_dword_1111368, 0xFFFFFFFFu);
  put(c, L::extra_picture_file_loaded, -1);
  put(c, L::level_graphics_state, -1);
  DOS_BODY_CALL(c, L::load_level_table_file, at(13));
  DOS_BODY_CALL(c, L::load_level_graphics, at(14));
  DOS_BODY_CALL(c, L::reset_render_state, at(15));
  DOS_BODY_CALL(c, L::copy_world_strings, at(16));

  // The camera words are cleared as dwords.
  wr32(c, L::camera_x.address, 0);
  // A dword write also zeroes the two bytes after the camera word.
  wr32(c, L::camera_y.address, 0);
  put(c, L::pointer_image, 0);
  put(c, L::structure_draw_byte_4e15b7, 1);

  DOS_BODY_CALL(c, L::set_game_screen_hotspots, at(17));
  DOS_BODY_CALL(c, L::init_side_records, at(18));
  DOS_BODY_CALL(c, L::init_site_records, at(19));
  DOS_BODY_CALL(c, L::trace_region_borders, at(20));

  // Sides 0 and 1 get a mark in every game; sides 2 and 3 get theirs below, in link games with
  // enough players.
  GUEST_GO_ON_OR(place_side_start_mark(c, 0, at(21)), recomp::body_leave);
  GUEST_GO_ON_OR(place_side_start_mark(c, 1, at(22)), recomp::body_leave);
  if (get(c, L::link_play_flag) != 0) {
    wr32(c, L::defeat_order, 0);
    put(c, L::defeat_order_count, 0);
    if (static_cast<i16>(get(c, L::player_count)) >= 3) {
      put(c, L::side_unit_limit, 25);
      GUEST_GO_ON_OR(place_side_start_mark(c, 2, at(23)), recomp::body_leave);
      if (get(c, L::player_count) == 4) GUEST_GO_ON_OR(place_side_start_mark(c, 3, at(24)), recomp::body_leave);
    }
  }

  // The centred point comes back in AX and BX and is the camera's first value. The scroll start
  // then runs, and take_pending_point_as_camera replaces the camera with the resulting target, so
  // these calls must stay in this order.
  DOS_BODY_CALL(c, L::centre_view_on_start_point, at(25));
  put(c, L::camera_x, recomp::ax(c));
  put(c, L::camera_y, static_cast<u16>(c.ebx));
  DOS_BODY_CALL(c, L::start_scroll_to_position, at(26));
  take_pending_point_as_camera(c);

  DOS_BODY_CALL(c, L::clear_span_table, at(27));
  DOS_BODY_CALL(c, L::init_view_row_tables, at(28));
  DOS_BODY_CALL(c, L::build_map_overview_image, at(29));
  DOS_BODY_CALL(c, L::clear_map_drawing_state, at(30));
  GUEST_GO_ON_OR(body_call_slot(c, slot::after_level_map_load, at(31)), body_leave);
  DOS_BODY_CALL(c, L::mark_map_tiles, at(32));
  DOS_BODY_CALL(c, L::clear_link_message_areas, at(33));
  DOS_BODY_CALL(c, L::init_computer_player_tables, at(34));
  DOS_BODY_CALL(c, L::reset_link_text_buffer, at(35));

  put(c, L::selected_group_record, 0xFFFFFFFFu);
  put(c, L::deselect_mark, 255);
  put(c, L::minimap_click_gate, 1);
  put(c, L::minimap_refresh_flag, 0);
  put(c, L::event_object_record, 0);
  // This value crosses the label: the next piece starts with report_event and does not load EAX
  // itself, so nothing may change the register in between.
  c.eax = 2;
  return L::level_setup_event_report.address;
}

// The first event report of the level, with the kind in EAX.
u32 level_setup_event_report(CpuState& c) {
  DOS_BODY_CALL(c, L::report_event, at(36));
  DOS_BODY_CALL(c, L::prepare_level_texts, at(37));
  DOS_BODY_CALL(c, L::computer_player_top, at(38));
  put(c, L::setup_byte_10ef351, 0);
  DOS_BODY_CALL(c, L::spawn_periodic_movers, at(39));
  DOS_BODY_CALL(c, L::set_up_map_sprites, at(40));
  DOS_BODY_CALL(c, L::reset_mover_pool, at(41));
  DOS_BODY_CALL(c, L::reset_map_areas, at(42));

  put(c, L::level_dword_4d6a60, 0xFFFFFFFFu);
  put(c, L::level_dword_4d6a34, L::object_table);
  put(c, L::level_word_4ac40e, 0x7780);
  put(c, L::view_pointer_x, 0xFC18);
  // Must come before the list deadline below, which is computed from this counter and so becomes
  // 170.
  put(c, L::frame_count, 0);
  put(c, L::placement_refusal_signal, 0);
  put(c, L::alert_suppress_byte, 0);
  put(c, L::selection_aux_word, 10000);
  for (const recomp::Global<u8>& stale : {L::marked_terrain_list_stale, L::engaged_group_list_stale, L::mode_list_a_stale,
                                          L::mode_list_c_stale, L::mode_list_b_stale, L::structure_list_stale})
    put(c, stale, 1);
  put(c, L::list_rebuild_deadline, get(c, L::frame_count) + 170);

  DOS_BODY_CALL(c, L::reset_structure_slots, at(43));
  put(c, L::level_word_4b94c2, 0);
  put(c, L::level_word_4b94c0, 0);
  recomp::fill_guest(c, L::number_grid_values, 0, 8 * 4);
  put(c, L::level_byte_5cea73, 0);
  // The 64 trigger slots, six dwords each, counted down in ECX.
  recomp::fill_guest(c, L::sequence_records, 0, play_start_trigger_slots * 24);
  // The fill clears 64 times 24, or 1536, bytes without touching guest registers, so ECX is set by
  // hand to what a finished countdown leaves.
  c.ecx = 0;

  put(c, L::music_change_delay, 1);
  put(c, L::music_mood, 1);
  put(c, L::mood_hold_countdown, 0x6a4);
  put(c, L::level_time, 0);
  put(c, L::ticks_in_second, 0);
  // The game is held from here until frame_loop_top finds the frame count equal to `resume_frame`,
  // which enter_play sets five frames ahead.
  put(c, L::game_suspended, 1);
  put(c, L::level_dword_4b94c4, 0);
  put(c, L::level_dword_4b94c8, 0);
  put(c, L::level_byte_59f441, 0);
  put(c, L::setup_dword_10fcd23, 0);
  put(c, L::level_music_section, 1);
  put(c, L::director_countdown, 0);
  put(c, L::sequence_refresh_byte, 1);
  put(c, L::pending_panel_refresh, 0);
  DOS_BODY_CALL(c, L::set_order_mode_one, at(44));

  put(c, L::low_territory_next_check, 190);
  put(c, L::high_territory_next_check, 190);
  put(c, L::event_group, 0);
  // Replaces the 0 written earlier; set_order_mode_one runs between the two writes and so starts
  // with the countdown at zero.
  put(c, L::director_countdown, 100);
  put(c, L::cycle_phase, 0);
  put(c, L::cycle_count, 0);
  put(c, L::players_remaining, get(c, L::player_count));
  // Each dword holds one byte per side, so all four sides are marked first and the absent ones are
  // then cleared. Swapping the steps would bring the absent sides back.
  wr32(c, L::side_present, 0xFFFFFFFFu);
  wr32(c, L::side_state, 0xFFFFFFFFu);
  clear_sides_not_in_play(c);
  return L::level_setup_after_side_tables.address;
}

u32 level_setup_after_side_tables(CpuState& c) {
  DOS_BODY_CALL(c, L::limit_from_setting_byte, at(45));
  put(c, L::key_sequence_a_position, 0);
  put(c, L::level_dword_56c6ea, 0);
  put(c, L::event_panel_lock, 0);
  put(c, L::render_ticks, 0);
  put(c, L::announcement_series_state, 0);
  put(c, L::order_series_state, 0);
  put(c, L::high_territory_scan_record, L::object_table);
  put(c, L::effect_search_count, get(c, L::effect_update_count));
  c.eax = 0;
  c.edx = 2;
  DOS_BODY_CALL(c, L::fade_music_sequence_dos, at(46));

  // This path depends on `start_game_on_restart`; the saved game read in enter_play has its own
  // request, `load_slot_request`. The helper starts the music itself, so restart_level_sound
  // belongs to the other branch.
  if (get(c, L::start_game_on_restart) != 0) {
    GUEST_GO_ON_OR(read_chosen_saved_game(c), recomp::body_leave);
  } else {
    if (get(c, L::link_play_flag) == 0) wr8(c, L::level_mark_flags + get(c, L::current_level), 0);
    DOS_BODY_CALL(c, L::restart_level_sound, at(47));
  }
  return L::enter_play.address;
}

}  // namespace kolv::dos_session::play_start
