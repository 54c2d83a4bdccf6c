// The DOS session body: the level set-up, entering play and the per-side end tests.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// This topic's names, declared in its .def files, are part of the release's
// layout.
using PlayStartLayout = Dos;

namespace play_start {

using L = PlayStartLayout;

// The level set-up before play (0x1003dfd), which runs on into entering
// play, in five pieces: the start with the link game's reset, then from the
// blocks at 0x1003e47 (the special date, the regions, the view and the
// level's strings), 0x1003f4d (the palette, the graphics, the start marks,
// the camera and the map's tables), 0x100413c (the first event report, the
// level's items, the movers and the level's counters and side tables) and
// 0x100434c (the music, and the saved game that the front end chose).
u32 level_setup_before_play(CpuState& c);
u32 level_setup_after_link_reset(CpuState& c);
u32 level_setup_palette_load(CpuState& c);
u32 level_setup_event_report(CpuState& c);
u32 level_setup_after_side_tables(CpuState& c);
// Entering play (0x1004462): the saved game, the two handshakes, the play
// palette; runs on into the frame-loop top.
u32 enter_play(CpuState& c);
// The frame-loop top (0x1004741), where every frame starts, and its second
// label (0x10047d4), which chooses where the frame sequence begins.
u32 frame_loop_top(CpuState& c);
u32 frame_loop_second(CpuState& c);

// The per-side end tests (0x100267b), a step of the frame: an ordinary
// routine called by the frame, which leaves for the level end from inside.
void run_side_end_tests(CpuState& c);

}  // namespace play_start

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 8> play_start_labels{{
    {PlayStartLayout::level_setup_before_play.address, &play_start::level_setup_before_play},
    {PlayStartLayout::level_setup_after_link_reset.address, &play_start::level_setup_after_link_reset},
    {PlayStartLayout::level_setup_palette_load.address, &play_start::level_setup_palette_load},
    {PlayStartLayout::level_setup_event_report.address, &play_start::level_setup_event_report},
    {PlayStartLayout::level_setup_after_side_tables.address, &play_start::level_setup_after_side_tables},
    {PlayStartLayout::enter_play.address, &play_start::enter_play},
    {PlayStartLayout::frame_loop_top.address, &play_start::frame_loop_top},
    {PlayStartLayout::frame_loop_second, &play_start::frame_loop_second},
}};

}  // namespace kolv::dos_session
