// The DOS session body: the frame step wrapper and the frame's steps.
//
// Every frame runs one long straight run of steps. Each step copies its name
// text (kept in the code) into `frame_step_name`, stores its marker (the
// address of the routine it calls first, from the main routine's entry),
// calls its routines and services the link. The steps are rows of one table
// walked by one wrapper; the return addresses of every call are the game's
// own, since the callees and the reports read them.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "session_dos/body.h"

namespace kolv::dos_session {

// This topic's names, declared in its .def files, are part of the release's
// layout.
using FrameStepsLayout = Dos;

namespace frame {

using L = FrameStepsLayout;

// Where the marker of a step is stored: the unguarded form stores it into
// `link_trace_address` and `frame_step_offset`; the guarded form into
// `link_trace_address` only, and only while `link_play_flag` is 0.
enum class FrameStepForm : u8 { unguarded, guarded };

// The work some steps do between their calls and their `service_link` call.
enum class FrameStepExtra : u8 {
  none,
  pointer_resets,        // the pointer flags, the two draw lists and the side flags
  key_read_flag,         // `key_read_flag` = 1
  draw_list_mode,        // `draw_list_mode_byte` = 0
  carry_exit,            // a jump on carry to the processor-exception exit
  clear_per_frame_flag,  // `per_frame_clear_flag` = 0 when it is set
  link_end_message,      // AL = `start_mode`; the link end message in link play
  frame_count,           // `frame_count` + 1
};

// One call of a step: at `at` (a direct 5-byte call of `target`, or a 6-byte
// call through the dword at `target`).
struct FrameStepCall {
  u32 at;
  u32 target;
  bool through_pointer;
  constexpr u32 return_address() const { return at + (through_pointer ? 6 : 5); }
};

// One step: its name text, the address where the wrapper resumes behind it,
// the form of its marker, its calls in order, its extra work and the address
// of its `service_link` call.
struct FrameStep {
  u32 name_text;
  u32 resume;
  FrameStepForm form;
  u8 call_count;
  std::array<FrameStepCall, 4> calls;
  FrameStepExtra extra;
  u32 link_call;

  std::span<const FrameStepCall> step_calls() const { return {calls.data(), call_count}; }
  // The wrapper's first instruction (PUSHAD), 22 bytes before the name text.
  constexpr u32 wrapper_start() const { return name_text - 0x16; }
  // The marker: the first call's routine (or pointer variable) from the main
  // routine's entry.
  constexpr u32 marker() const { return calls[0].target - L::dos_program_main.address; }
};

// The frame's steps in the order they run: the first run (39 steps), the
// middle run (41) and the last run (39).
extern const std::array<FrameStep, 119> frame_steps;

// Where a step is entered: at its wrapper's start, behind the wrapper's
// PUSHAD and heading load (the two register clears), at the PUSHAD of its
// marker, or at the POPFD of its marker.
enum class FrameStepEntry : u8 { wrapper, after_heading_load, marker_save, marker_restore };

// The guest address of a step's entry point `entry`.
u32 frame_step_entry_address(const FrameStep& step, FrameStepEntry entry);

// What `run_frame_step` gives for a step that ran to its end.
inline constexpr u32 frame_step_done = 1;

// One step, entered at `entry`: gives `frame_step_done`, `body_leave` when a
// call came back elsewhere, or a label of the body to jump to.
u32 run_frame_step(CpuState& c, const FrameStep& step, FrameStepEntry entry = FrameStepEntry::wrapper);

// Runs the steps from `first` to the end of the last run, the first entered
// at `entry`: gives `frame_loop_tail`, another label of the body, or
// `body_leave` when a call came back elsewhere.
u32 run_frame_steps(CpuState& c, std::size_t first, FrameStepEntry entry = FrameStepEntry::wrapper);

// The index of the step whose name text is at `name_text`.
std::size_t frame_step_index(u32 name_text);

// The pieces: the frame head from the ambient-sound deadline and from the
// hold check, and the four points inside the steps where the body is entered.
u32 frame_ambient_deadline(CpuState& c);
u32 frame_hold_check(CpuState& c);
u32 frame_resume_side_end_tests(CpuState& c);
u32 frame_resume_hidden_message(CpuState& c);
u32 frame_resume_side_order_words(CpuState& c);
u32 frame_resume_view_size_keep(CpuState& c);

}  // namespace frame

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 6> frame_step_labels{{
    {FrameStepsLayout::frame_ambient_deadline_label, &frame::frame_ambient_deadline},
    {FrameStepsLayout::frame_hold_check_label, &frame::frame_hold_check},
    {FrameStepsLayout::frame_resume_side_end_tests.address, &frame::frame_resume_side_end_tests},
    {FrameStepsLayout::frame_resume_hidden_message.address, &frame::frame_resume_hidden_message},
    {FrameStepsLayout::frame_resume_side_order_words.address, &frame::frame_resume_side_order_words},
    {FrameStepsLayout::frame_resume_view_size_keep.address, &frame::frame_resume_view_size_keep},
}};

}  // namespace kolv::dos_session
