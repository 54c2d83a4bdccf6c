// Routines of the session's neighbourhood: cut-scene movies, the camera
// shift for the display mode, leaving the game with a message, releasing an
// object from its structure, the text-line entry, the player-type handler
// and the session record block.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void play_cut_scene_movie(CpuState& c);
template <class L> void begin_movie_path(CpuState& c);
template <class L> void append_language_prefix(CpuState& c);
template <class L> void append_movie_name(CpuState& c);
template <class L> void append_movie_extension(CpuState& c);
template <class L> void adjust_camera_for_display_mode(CpuState& c);
template <class L> void exit_with_message(CpuState& c);
template <class L> void release_object_from_structure(CpuState& c);
template <class L> void draw_text_line_at(CpuState& c);
template <class L> void call_player_type_handler(CpuState& c);
template <class L> void clear_session_record_block(CpuState& c);

}  // namespace kolv
