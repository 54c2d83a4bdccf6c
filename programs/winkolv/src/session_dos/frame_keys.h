// The DOS session body: the frame-loop tail, its key dispatch, the dispatcher's entry pieces and the message line.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// This topic's names, declared in its .def files, are part of the release's
// layout.
using FrameKeysLayout = Dos;

namespace frame_keys {
using L = FrameKeysLayout;
}

// The frame-loop tail: the view step and the quit check (from the end of the
// frame's last run of steps), then the link check, the order countdown, the
// key read and the action of at most one key. Every way ends at the
// frame-loop top unless a menu or the level end takes over.
u32 frame_key_view_step(CpuState& c);
u32 frame_key_link_check(CpuState& c);
// The message line's Esc and F12, jumped to from `message_line_key` with its
// return address and saved registers left on the guest stack.
u32 frame_key_message_line_escape(CpuState& c);

// Short actions that only the game's handler and key tables enter; each ends
// at the frame-loop top with the guest stack as it found it.
u32 frame_key_start_recording(CpuState& c);
u32 frame_key_toggle_bar(CpuState& c);
u32 frame_key_panel_f3(CpuState& c);
u32 frame_key_side_order(CpuState& c);
u32 frame_key_cycle_world_type(CpuState& c);
u32 frame_key_no_action(CpuState& c);
u32 frame_key_toggle_view(CpuState& c);
// Two bytes into the call of the Up key's action, the call's displacement
// reads as LODSD and ADD AL, [EAX]; the frame then ends as the Up key's does.
u32 frame_key_inside_up_call(CpuState& c);

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 11> frame_key_labels{{
    {FrameKeysLayout::frame_loop_tail, &frame_key_view_step},
    {FrameKeysLayout::frame_link_check, &frame_key_link_check},
    {FrameKeysLayout::message_line_escape_exit.address, &frame_key_message_line_escape},
    {FrameKeysLayout::start_recording.address, &frame_key_start_recording},
    {FrameKeysLayout::toggle_bar_entry.address, &frame_key_toggle_bar},
    {FrameKeysLayout::panel_f3_entry.address, &frame_key_panel_f3},
    {FrameKeysLayout::side_order_entry.address, &frame_key_side_order},
    {FrameKeysLayout::cycle_world_type.address, &frame_key_cycle_world_type},
    {FrameKeysLayout::frame_key_no_action.address, &frame_key_no_action},
    {FrameKeysLayout::toggle_view_entry.address, &frame_key_toggle_view},
    {FrameKeysLayout::frame_key_inside_code_1008689.address, &frame_key_inside_up_call},
}};

}  // namespace kolv::dos_session

namespace kolv {

// The message line's key handler (AL = character, AH = scan code; keeps
// every register) and the frame step of the hidden message.
void message_line_key(CpuState& c);
void typed_code_message_step(CpuState& c);

}  // namespace kolv
