// The DOS session's level end: the sound stops, the presentations and the
// result screens run, and the session starts the next level (or the same one
// again) or returns to the front end.
#include "level_loading/level_data.h"
#include "session_dos/menus_end.h"
#include "session_dos/menus_end_steps.h"

namespace kolv::dos_session::menus_end {
namespace {

using recomp::return_point;

// The session exit codes of the level end.
constexpr u32 exit_link_level_end = 44;
constexpr u32 exit_link_local_ending = 45;
constexpr u32 exit_local_ending = 46;
constexpr u32 exit_after_last_level = 47;
constexpr u32 exit_no_campaign = 48;
constexpr u32 exit_link_other_ending = 49;
constexpr u32 exit_short_local_ending = 50;
constexpr u32 exit_short_other_ending = 51;

// The last level of the campaign.
constexpr u8 last_level = 20;
// `levels_won_counter` holds this while the game doesn't count.
constexpr u8 levels_not_counted = 255;
// The music sequence that fades, and its level; the music pieces of the
// result screens.
constexpr u32 faded_music_slot = 0, faded_music_level = 2;
constexpr u32 local_ending_music = 4, other_ending_music = 3;
// The fade to black: AH = 3 steps.
constexpr u32 end_fade = 0x300;
// The presentation sequences run through four numbers.
constexpr u32 sequence_number_mask = 3;
// The presentations' modes: the local side's ending, the same world type
// going on, the level change within it, and a change of world type.
constexpr u32 mode_local_ending = 0, mode_same_world = 1, mode_level_change = 2, mode_world_change = 3;
// The presentations after the last level: sequence and picture set.
constexpr u32 final_sequence_1 = 1, final_pictures_1 = 2, final_sequence_2 = 3, final_pictures_2 = 3;
// The demo's presentation: a random picture set among eight, a random
// sequence among four.
constexpr u32 demo_range_low = 0, demo_range_high = 4, demo_picture_mask = 7;

// The world type of level `level`.
u8 world_type_of(CpuState& c, u8 level) {
  return recomp::rd8(c, L::level_table + u32{level} * LevelRecord::size + LevelRecord::world_type);
}

// The level ended by the end test of the local side itself.
bool ended_by_local_side(CpuState& c) {
  return static_cast<u8>(get(c, L::local_player_side) + 1) == get(c, L::end_side_number);
}

// Store the exit code and jump to the restart point `label`.
u32 exit_to(CpuState& c, u32 code, u32 label) {
  put(c, L::session_exit_code, code);
  return menu_jump_to_restart(c, label);
}

u32 next_level_start(CpuState& c) { return menu_jump_to_restart(c, L::start_game_from_front_end.address); }

// A presentation sequence: EAX = number, EBX = world type or picture set,
// ECX = mode.
[[nodiscard]] bool play_presentation(CpuState& c, u32 return_address, u32 number, u32 pictures, u32 mode) {
  c.eax = number;
  c.ebx = pictures;
  c.ecx = mode;
    DOS_BODY_CALL_OR(c, L::play_intro_sequence, return_address, false);
  return true;
}

// The call sites of the main entry, in order.
enum class Site : u32 {
  fade_music = 1,
  stop_effects,
  settle_wait,
  settle_page_control,
  default_list,
  link_result,
  local_fade,
  local_time_split,
  local_presentation,
  local_link_result,
  local_link_picture,
  local_music,
  local_music_stop,
  local_result,
  other_fade,
  other_presentation,
  other_music,
  other_music_stop,
  other_result,
  other_result_fade,
  next_presentation,
  final_presentation_1,
  final_presentation_2,
  demo_picture,
  demo_random_range,
  demo_random_next,
  demo_presentation,
};

constexpr recomp::Routine self = L::level_end_point;
constexpr u32 at(Site s) { return return_point(self, static_cast<u32>(s)); }

// The demo's ending: one presentation chosen at random, then the front end
// (the exit code stays as it was).
u32 demo_ending(CpuState& c) {
  DOS_BODY_CALL(c, L::demo_end_screen, at(Site::demo_picture));
  c.ebx = demo_range_low;
  c.ecx = demo_range_high;
  DOS_BODY_CALL(c, L::random_in_range, at(Site::demo_random_range));
  c.ebx = c.eax & demo_picture_mask;
  DOS_BODY_CALL(c, L::random_next, at(Site::demo_random_next));
  c.eax &= sequence_number_mask;
  c.ecx = mode_level_change;
  DOS_BODY_CALL(c, L::play_intro_sequence, at(Site::demo_presentation));
  return menu_jump_to_restart(c, L::session_restart_point.address);
}

// The local side's own end test stopped the level: the same level again
// while the campaign goes on.
u32 local_side_ending(CpuState& c) {
  c.eax = end_fade;
  DOS_BODY_CALL(c, L::fade_out_to_black, at(Site::local_fade));
  c.ecx = get(c, L::level_time);
  put(c, L::level_end_time_copy, c.ecx);
  DOS_BODY_CALL(c, L::split_seconds_hms, at(Site::local_time_split));
  c.ebx = world_type_of(c, get(c, L::current_level));
  const u32 number = (get(c, L::end_sequence_counter_a) + 1) & sequence_number_mask;
  put(c, L::end_sequence_counter_a, number);
  c.eax = number;
  c.edx = get(c, L::level_time);
  put(c, L::last_level_result_time, c.edx);
  c.ecx = mode_local_ending;
  DOS_BODY_CALL(c, L::play_intro_sequence, at(Site::local_presentation));

  if (get(c, L::link_play_flag) != 0) {
    DOS_BODY_CALL(c, L::end_screen_b, at(Site::local_link_result));
    DOS_BODY_CALL(c, L::show_picture_screen, at(Site::local_link_picture));
    return exit_to(c, exit_link_local_ending, L::session_restart_second.address);
  }
  if (get(c, L::demo_run_flag) != 0) return demo_ending(c);
  c.eax = local_ending_music;
  DOS_BODY_CALL(c, L::start_level_music, at(Site::local_music));
  DOS_BODY_CALL(c, L::stop_music, at(Site::local_music_stop));
  DOS_BODY_CALL(c, L::end_screen_b, at(Site::local_result));
  if (c.cf) return exit_to(c, exit_local_ending, L::session_restart_point.address);
  if (get(c, L::direct_start_flag) != 0) return exit_to(c, exit_no_campaign, L::session_restart_point.address);
  if (get(c, L::campaign_flag) == 0) return exit_to(c, exit_local_ending, L::session_restart_point.address);
  return next_level_start(c);
}

// Another side's end stopped the level: the presentation of the level
// change, the result screen, and the next level while the campaign goes on.
u32 other_side_ending(CpuState& c) {
  c.eax = end_fade;
  DOS_BODY_CALL(c, L::fade_out_to_black, at(Site::other_fade));
  put(c, L::last_level_result_time, 0xFFFFFFFFu);
  if (get(c, L::current_level) != last_level) {
    const u8 level = get(c, L::current_level);
    const u8 ended = world_type_of(c, level);
    put(c, L::ended_world_type, ended);
    const u32 number = (get(c, L::end_sequence_counter_b) + 1) & sequence_number_mask;
    put(c, L::end_sequence_counter_b, number);
    put(c, L::current_level, static_cast<u8>(level + 1));
    if (get(c, L::levels_won_counter) != levels_not_counted)
      put(c, L::levels_won_counter, static_cast<u8>(get(c, L::levels_won_counter) + 1));
    const u8 next = world_type_of(c, get(c, L::current_level));
    put(c, L::current_level, level);
    const bool same_world = next == get(c, L::ended_world_type);
    if (!play_presentation(c, at(Site::other_presentation), same_world ? number : 0u,
                           ended,
                           same_world ? mode_same_world : mode_world_change))
      return body_leave;
  }

  if (get(c, L::demo_run_flag) != 0) return demo_ending(c);
  c.eax = other_ending_music;
  DOS_BODY_CALL(c, L::start_level_music, at(Site::other_music));
  DOS_BODY_CALL(c, L::stop_music, at(Site::other_music_stop));
  DOS_BODY_CALL(c, L::end_screen_a, at(Site::other_result));
  c.eax = end_fade;
  DOS_BODY_CALL(c, L::fade_out_to_black, at(Site::other_result_fade));

  if (get(c, L::link_play_flag) != 0) return exit_to(c, exit_link_other_ending, L::session_restart_second.address);
  if (get(c, L::current_level) == last_level) {
    if (!play_presentation(c, at(Site::final_presentation_1), final_sequence_1, final_pictures_1, mode_world_change))
      return body_leave;
    if (!play_presentation(c, at(Site::final_presentation_2), final_sequence_2, final_pictures_2, mode_world_change))
      return body_leave;
    return exit_to(c, exit_after_last_level, L::session_restart_point.address);
  }
  if (get(c, L::direct_start_flag) != 0 || get(c, L::campaign_flag) == 0)
    return exit_to(c, exit_no_campaign, L::session_restart_point.address);

  // The next level, for good.
  const u8 ended = world_type_of(c, get(c, L::current_level));
  put(c, L::ended_world_type, ended);
  const u8 level = static_cast<u8>(get(c, L::current_level) + 1);
  put(c, L::current_level, level);
  const bool same_world = world_type_of(c, level) == ended;
  if (!play_presentation(c, at(Site::next_presentation), same_world ? static_cast<u8>(level - 1) & sequence_number_mask : 1u,
                         ended, same_world ? mode_level_change : mode_world_change))
    return body_leave;
  return next_level_start(c);
}

}  // namespace

u32 level_end(CpuState& c) {
  put(c, L::session_active, 0);
  c.eax = faded_music_slot;
  c.edx = faded_music_level;
  DOS_BODY_CALL(c, L::fade_music_sequence_dos, at(Site::fade_music));
  DOS_BODY_CALL(c, L::stop_all_sound_effects_dos, at(Site::stop_effects));
  put(c, L::screen_update_enabled, 0);
  menu_push_settle_count(c);
  if (!menu_settle_display(c, self, static_cast<u32>(Site::settle_wait))) return body_leave;
  DOS_BODY_CALL(c, L::apply_default_list, at(Site::default_list));

  if (get(c, L::link_play_flag) != 0) {
    DOS_BODY_CALL(c, L::link_end_screen, at(Site::link_result));
    if (get(c, L::local_player_number_byte) != static_cast<u8>(get(c, L::player_number_word)))
      put(c, L::link_quit_flag, 1);
    put(c, L::peer_quit_seen, 1);
    return exit_to(c, exit_link_level_end, L::session_restart_second.address);
  }
  c.eax = 0;
  if (ended_by_local_side(c)) return local_side_ending(c);
  return other_side_ending(c);
}

u32 level_end_short(CpuState& c) {
  static constexpr recomp::Routine short_self = L::level_end_short_entry;
  c.eax = faded_music_slot;
  DOS_BODY_CALL(c, L::stop_music_sequence_dos, return_point(short_self, 1));
  if (ended_by_local_side(c)) {
    if (get(c, L::campaign_flag) == 0) return exit_to(c, exit_short_local_ending, L::session_restart_point.address);
    return next_level_start(c);
  }
  DOS_BODY_CALL(c, L::end_screen_a, return_point(short_self, 2));
  if (get(c, L::campaign_flag) == 0) return exit_to(c, exit_short_other_ending, L::session_restart_point.address);
  put(c, L::current_level, static_cast<u8>(get(c, L::current_level) + 1));
  return next_level_start(c);
}

}  // namespace kolv::dos_session::menus_end
