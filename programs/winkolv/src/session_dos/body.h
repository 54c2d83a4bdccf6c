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
#include "cpu/calls.h"
#include "cpu/instructions.h"
#include "display_driver/driver.h"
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

// A direct call from a piece, or from a helper of one, at the call's own
// guest address (a direct call is five bytes before its return address): the
// flat-DS check, then the call; whether the code goes on.
[[nodiscard]] inline bool body_call(CpuState& c, recomp::Routine callee, u32 return_address) {
  recomp::check_flat_ds(c, return_address - 5);
  return recomp::call_guest(c, callee, return_address);
}

// A call through slot `k` of the render-driver table (CALL [table + 4 * k]
// is six bytes long): the flat-DS check, then the call; whether the code goes
// on.
[[nodiscard]] inline bool body_call_slot(CpuState& c, u32 k, u32 return_address) {
  recomp::check_flat_ds(c, return_address - 6);
  return call_slot<Dos>(c, k, return_address);
}

// A direct call in a piece: a return that comes back elsewhere leaves the
// piece; in a helper of a piece, the helper hands `unwound` up.
#define DOS_BODY_CALL(c, callee, return_address) \
  GUEST_GO_ON_OR(::kolv::dos_session::body_call((c), (callee), (return_address)), ::recomp::body_leave)
#define DOS_BODY_CALL_OR(c, callee, return_address, unwound) \
  GUEST_GO_ON_OR(::kolv::dos_session::body_call((c), (callee), (return_address)), (unwound))

// A guest RET out of the body at `address`, popping `popped_bytes` more.
inline u32 body_return(CpuState& c, u32 address, u32 popped_bytes = 0) {
  recomp::check_flat_ds(c, address);
  recomp::guest_return(c, popped_bytes);
  return body_leave;
}

// A jump at `address` from a piece to a routine outside the body (the exit
// to DOS, a routine without translated code): it runs on this frame, and
// whatever it returns to ends the activation.
inline u32 body_jump_out(CpuState& c, u32 address, u32 target) {
  recomp::check_flat_ds(c, address);
  return recomp::body_jump_out(c, target);
}

// The link state that the restart point and the level set-up reset in a
// link game: two bytes, the pending order mark, then 55 zero words of the
// order packet and 32 zero dwords of the sync message buffer.
inline void reset_link_game_state(CpuState& c) {
  put(c, L::setup_link_byte_10ef33b, 0);
  put(c, L::link_hold, 0);
  put(c, L::link_order_pending, 255);
  for (u32 i = 0; i < 55; ++i) recomp::wr16(c, L::order_packet + 2 * i, 0);
  for (u32 i = 0; i < 32; ++i) recomp::wr32(c, L::link_sync_message_buffer + 4 * i, 0);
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
