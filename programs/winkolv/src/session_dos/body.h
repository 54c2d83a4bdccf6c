// The DOS release's session body: the start-up, the restart point and the
// intro, the level set-up and entering play, the in-game frame with its
// steps and keys, the menus, the level end, the front end with its screens,
// the level start, the link handshakes and the processor-exception exits.
// The game jumps between these labels with the stack as it is and reloads
// ESP from `startup_stack_pointer` whenever it abandons nested calls; the
// body is held as pieces between labels, turned by one loop (cpu/body.h).
//
// Each topic of the body keeps its pieces and its table of labels in its own
// header (`startup_labels`, `frame_step_labels`, ...); body.cpp joins the
// tables into the one body.
#pragma once

#include <array>

#include "cpu/body.h"
#include "cpu/instructions.h"
#include "layout/layout.h"

namespace kolv {

extern const recomp::Body merged_session_body;

namespace dos_session {

using L = Dos;
using recomp::body_leave;

// A jump from outside the body's pieces (a routine called from the body, any
// number of calls deep) to one of its labels: through the label's entry in
// the function table, which unwinds to the outermost activation of the body.
inline void jump_to_dos_session(CpuState& c, u32 label) { recomp::enter_guest_function(c, label); }

// The function-table entries of the body's labels: a label that the game
// calls runs an activation of the body on the caller's frame; a label that it
// only jumps to unwinds to the running activation.
template <u32 label>
constexpr recomp::FunctionEntry called_label() {
  return {label, &recomp::body_call_entry<merged_session_body, label>};
}

template <u32 label>
constexpr recomp::FunctionEntry jumped_label() {
  return {label, &recomp::body_jump_entry<merged_session_body, label>};
}

// CLI; ESP = startup_stack_pointer; STI: every nested call that led here is
// abandoned.
inline void reset_to_startup_stack(CpuState& c) {
  c.interrupts_disabled = 1;
  c.esp = get(c, L::startup_stack_pointer);
  c.interrupts_disabled = 0;
}

}  // namespace dos_session
}  // namespace kolv
