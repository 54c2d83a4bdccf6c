// The end of a mission: a linked game ends the session; a decided mission
// shows a short ending; a lost one the defeat cut-scene and the result screen,
// then the same level or the way out; a won one the victory cut-scenes and
// the message screen, then the next level of the campaign or the way out.
#include "session_win/session_body.h"

namespace kolv::session {
namespace {

using recomp::return_point;

constexpr recomp::Routine self = L::end_mission;
// Each guest call in this file needs its own number here, as the number fixes the return address
// pushed for it.
constexpr u32 at(u32 n) { return return_point(self, n); }

// Level records are 240 bytes each and the type is the byte at offset 110. Level 3, for example,
// reads 3 * 240 + 110 = 830 bytes past level_records.
u8 world_type_of(CpuState& c, u8 level) { return recomp::rd8(c, L::level_records + 240 * level + 0x6e); }
u8 current_world_type(CpuState& c) { return world_type_of(c, get(c, L::current_level_number)); }

// Returns body_leave from the enclosing function when the guest call does not come back, so it
// fits only functions that return u32 and have c in scope.
#define CALL(n, routine) GUEST_CALL_OR(c, L::routine, at(n), recomp::body_leave)

// A cut-scene: EAX, EBX and ECX select it.
#define CUT_SCENE(n, a, b, d)     \
  do {                            \
    c.eax = (a);                  \
    c.ebx = (b);                  \
    c.ecx = (d);                  \
    CALL(n, play_intro_sequence); \
  } while (0)

// The screen goes black and the pointer is hidden before the cut-scenes.
#define FADE_OUT(n)                           \
  do {                                        \
    c.eax = 768;                              \
    CALL(n, fade_out_to_black);               \
    put(c, L::screen_refresh_byte_4e15b1, 0); \
    recomp::push_all_registers(c);            \
    CALL(n + 1, clear_mouse_flag);            \
    CALL(n + 2, present_frame_twice);         \
    recomp::pop_all_registers(c);             \
  } while (0)

// The short ending of a decided mission: a random cut-scene.
u32 short_ending(CpuState& c) {
  CALL(40, show_short_ending_picture);
  c.ebx = 0;
  recomp::set_cx(c, 4);
  CALL(41, random_next_in_range);
  // Kept in a local because the next random call overwrites EAX. The masks hold the scene to 0 to
  // 7 and the EAX choice to 0 to 3.
  const u32 scene = c.eax & 7;
  CALL(42, random_next);
  CUT_SCENE(43, c.eax & 3, scene, 2);
  return L::return_to_front_end.address;
}

}  // namespace

// Returns the address at which the session goes on: a front-end return point, or
// start_level_sequence for another level.
u32 end_mission(CpuState& c) {
  put(c, L::in_game_flag, 0);
  recomp::push_all_registers(c);
  recomp::push32(c, 2);
  recomp::push32(c, 0);
  CALL(1, stop_music_win);
  // Removes the two dwords pushed as arguments, so that pop_all_registers finds its own block.
  c.esp += 8;
  CALL(2, stop_all_sound_effects_win);
  recomp::pop_all_registers(c);
  CALL(3, apply_default_list);

  if (get(c, L::link_game_active) != 0) {
    CALL(4, link_mission_end_screen);
    // The machine whose player number equals the player count raises only its local request. With
    // three players, numbers 1 and 2 raise both and number 3 raises one.
    if (static_cast<u8>(get(c, L::player_count)) != get(c, L::local_player_number)) put(c, L::link_quit_request, 1);
    put(c, L::local_quit_request, 1);
    put(c, L::exit_path_code, 44);
    return L::return_to_front_end_second.address;
  }

  c.eax = 0;
  // Sides count from 0 and sequence_side from 1: local side 0 has lost when sequence_side is 1.
  if (get(c, L::local_player_side) + 1 == get(c, L::sequence_side)) {
    // Defeat.
    FADE_OUT(5);
    put(c, L::target_point_x, get(c, L::play_time_seconds));
    put(c, L::mission_time_copy, get(c, L::play_time_seconds));
    // Cycles through 0 to 3, so repeated defeats show the four scenes in turn; after 3 comes 0.
    put(c, L::defeat_cutscene_counter, (get(c, L::defeat_cutscene_counter) + 1) & 3);
    CUT_SCENE(8, get(c, L::defeat_cutscene_counter), current_world_type(c), 0);
    if (get(c, L::link_game_active) != 0) {
      CALL(9, show_mission_result);
      put(c, L::exit_path_code, 45);
      CALL(10, show_picture_screen);
      return L::return_to_front_end_second.address;
    }
    if (get(c, L::mission_end_key_state) != 0) return short_ending(c);
    c.eax = 4;
    CALL(11, start_level_music);
    CALL(12, stop_music);
    CALL(13, show_mission_result);
    if (c.cf) return leave_level(c, 46);
    if (get(c, L::leave_after_mission) != 0) return leave_level(c, 48);
    if (get(c, L::campaign_mode) == 0) return leave_level(c, 46);
    // The current level number has not been stepped on this path, so the same level starts again.
    return L::start_level_sequence.address;
  }

  // Victory.
  FADE_OUT(14);
  // A defeat stores the play time in this field; a victory stores all ones instead.
  put(c, L::mission_time_copy, 0xFFFFFFFFu);
  const u8 level = get(c, L::current_level_number);
  // Levels 91 and 20 have their own cut-scenes further down and skip this one.
  if (level != 91 && level != 20) {
    const u8 world = current_world_type(c);
    put(c, L::finished_level_world, world);
    put(c, L::victory_cutscene_counter, (get(c, L::victory_cutscene_counter) + 1) & 3);
    recomp::push32(c, get(c, L::victory_cutscene_counter));
    recomp::push32(c, world);
    // Steps ahead only to learn the next level's world type. The step back below must undo it,
    // since the lasting step comes later.
    CALL(17, next_campaign_level);
    if (get(c, L::requested_level) != 255) put(c, L::requested_level, get(c, L::current_level_number));
    const u8 next_world = current_world_type(c);
    CALL(18, previous_campaign_level);
    // Popped in reverse order of the pushes: the world type first, then the scene counter.
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    if (next_world == get(c, L::finished_level_world)) {
      CUT_SCENE(19, c.eax, c.ebx, 1);
    } else {
      CUT_SCENE(20, 0, get(c, L::finished_level_world), 3);
    }
  }
  if (get(c, L::mission_end_key_state) != 0) return short_ending(c);
  c.eax = 3;
  CALL(21, start_level_music);
  CALL(22, stop_music);
  // The message screen gets its text through this field, which is set here although nothing has
  // failed.
  put(c, L::fatal_error_text, L::victory_message_text);
  CALL(23, show_mission_message);
  c.eax = 768;
  CALL(24, fade_out_to_black);
  if (get(c, L::link_game_active) != 0) {
    put(c, L::exit_path_code, 49);
    return L::return_to_front_end_second.address;
  }
  if (level == 91) {
    // The end of the campaign.
    CUT_SCENE(25, 3, 3, 3);
    c.eax = recomp::pop32(c);
    put(c, L::movie_setting, recomp::al(c));
    return leave_level(c, 47);
  }
  // The level number read before any stepping is tested. Level 20 always moves on to the next
  // level, without looking at leave_after_mission or campaign_mode.
  if (level == 20) {
    CUT_SCENE(26, 1, 2, 3);
    CALL(27, next_campaign_level);
    put(c, L::requested_level, get(c, L::current_level_number));
    return L::start_level_sequence.address;
  }
  if (get(c, L::leave_after_mission) != 0 || get(c, L::campaign_mode) == 0) return leave_level(c, 48);
  const u8 world = current_world_type(c);
  put(c, L::finished_level_world, world);
  // This step is kept: start_level_sequence goes on with the new level number.
  CALL(28, next_campaign_level);
  if (current_world_type(c) == world) {
    // Within one world the scene follows the new level's number: level 6 gives (6 - 1) & 3 = 1. A
    // change of world shows a fixed scene for the finished world instead.
    CUT_SCENE(29, (get(c, L::current_level_number) - 1u) & 3, world, 2);
  } else {
    CUT_SCENE(30, 1, get(c, L::finished_level_world), 3);
  }
  return L::start_level_sequence.address;
}

}  // namespace kolv::session
