// The DOS session body: the front-end controller and the level start.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// This topic's names, declared in its .def files, are part of the release's
// layout.
using FrontEndLayout = Dos;

namespace front_end {

using L = FrontEndLayout;

// The front end: its restart, the title loop (one pass per turn of the
// body's loop) and the road from it into a game.
u32 front_end_restart_piece(CpuState& c);
// The restart from its screen switch on, and from the end of its resolution
// choice on: the restart runs on into them, and the game's own bytes of the
// slot path and of the high resolution's path join it there.
u32 front_end_screen_switch_piece(CpuState& c);
u32 front_end_resolution_chosen_piece(CpuState& c);
u32 front_end_menu_loop_piece(CpuState& c);
u32 start_game_from_front_end_piece(CpuState& c);

// The level start: the link start on both machines, the level-start
// message received, the level load, the setting exchange and the entry
// into the level.
u32 link_game_start_piece(CpuState& c);
u32 link_game_start_answer_piece(CpuState& c);
u32 link_game_start_second_handshake_piece(CpuState& c);
u32 link_level_sync_received_piece(CpuState& c);
u32 load_level_for_session_piece(CpuState& c);
u32 enter_level_piece(CpuState& c);
u32 exchange_link_setting_piece(CpuState& c);

inline constexpr u32 front_end_sample_rate = 0x5622;  // 22050 Hz
inline constexpr u32 game_sample_rate = 0x2B11;       // 11025 Hz
inline constexpr u32 sound_tick_rate = 70;
inline constexpr u32 fade_to_black_steps = 0x300;
inline constexpr u32 music_fade_slot = 0, music_fade_level = 2;

// Resumes the body at `label` in its outermost activation: from a label
// that the game calls (a nested activation) as from the outermost one.
inline u32 resume_at(CpuState& c, u32 label) {
  recomp::jump_into_body(c, merged_session_body, label);
  return body_leave;
}

// Another activation of the body runs further out than the innermost one
// (a label that the game calls runs a nested activation).
inline bool in_nested_activation(const CpuState& c) {
  const recomp::BodyActivation* a = c.body_activations;
  if (a == nullptr || a->body != &merged_session_body) return false;
  for (a = a->outer; a != nullptr && a->body != nullptr; a = a->outer)
    if (a->body == &merged_session_body) return true;
  return false;
}


// Shuts the sound layer down and starts it again at `rate` with the game's
// tick, then applies the volume settings. Calls at `first_site` ... + 2.
[[nodiscard]] bool restart_sound_layer(CpuState& c, recomp::Routine self, u32 rate, u32 first_site);

}  // namespace front_end

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 12> front_end_labels{{
    {FrontEndLayout::front_end_restart.address, &front_end::front_end_restart_piece},
    {FrontEndLayout::front_end_screen_switch.address, &front_end::front_end_screen_switch_piece},
    {FrontEndLayout::front_end_resolution_chosen.address, &front_end::front_end_resolution_chosen_piece},
    {FrontEndLayout::front_end_menu_loop.address, &front_end::front_end_menu_loop_piece},
    {FrontEndLayout::start_game_from_front_end.address, &front_end::start_game_from_front_end_piece},
    {FrontEndLayout::link_game_start.address, &front_end::link_game_start_piece},
    {FrontEndLayout::link_game_start_answer.address, &front_end::link_game_start_answer_piece},
    {FrontEndLayout::link_game_start_second_handshake, &front_end::link_game_start_second_handshake_piece},
    {FrontEndLayout::link_level_sync_received.address, &front_end::link_level_sync_received_piece},
    {FrontEndLayout::load_level_for_session.address, &front_end::load_level_for_session_piece},
    {FrontEndLayout::enter_level.address, &front_end::enter_level_piece},
    {FrontEndLayout::exchange_link_setting.address, &front_end::exchange_link_setting_piece},
}};

}  // namespace kolv::dos_session
