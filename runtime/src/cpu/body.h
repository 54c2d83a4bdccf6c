// Multi-entry bodies: long guest routines with many labels that the game
// jumps to from any call depth.
//
// Some of the game's code is one stretch with many labels rather than
// routines that call and return: a loop that jumps back to its top once per
// frame, a level that ends by jumping to a label that starts the next one,
// and places that throw away every nested call by reloading ESP from a saved
// stack mark and jumping to a label. Written with a host tail call for every
// jump, the host stack would grow by a frame per game frame and nest each
// level inside the abandoned frames of the last.
//
// Such a body is held as pieces: the code from one label up to its next jump
// is a host function that returns the label where the body goes on. One loop,
// `run_body`, turns the pieces; a jump between labels is a turn of that loop,
// so the host stack stays where it was however often the body loops.
//
// A jump to a label from anywhere else (a routine that the body called, any
// number of calls deep) does not run the label there. `jump_into_body` notes
// the label and sets `return_check` to `body_unwind_mark`, which no call
// pushes, and the jumping routine returns. Every host frame in between sees its
// call come back elsewhere and returns as well, until the outermost activation
// of the body takes the label and goes on there. The guest stack stays as the
// jump left it: the code that jumped, or the code at the label, reloads ESP
// from the body's stack mark, exactly as the game does.
//
// A guest RET that leaves the body, or a call in a piece whose return check
// comes back with another address, ends the activation as it ends any
// translated function: the host frames unwind by `return_check` to the frame
// whose call matches (the game's quit path returns to the caller of the body
// this way).
//
// An unwind never crosses a call from the host (`call_guest_function`): guest
// code that a timer callback runs cannot abandon the code that the callback
// interrupted. A jump that would do so stops the game.
#pragma once

#include <span>

#include "cpu/translated.h"

namespace recomp {

// The code from one label to the next jump. Returns the label where the body
// goes on, or `body_leave` when the guest code left the body (a RET, a jump
// out of it, a call that came back elsewhere).
using BodyPiece = u32 (*)(CpuState&);

inline constexpr u32 body_leave = 0;

// The `return_check` value of an unwind towards a label: no call pushes it.
inline constexpr u32 body_unwind_mark = 0xFFFFFFF4u;

struct BodyLabel {
  u32 address;
  BodyPiece piece;
};

struct Body {
  const char* name;
  std::span<const BodyLabel> labels;
};

// Runs `body` from `label` in an activation on this host frame, until a piece
// leaves it. The outermost activation of a body (since the last call from the
// host) also takes the unwinds that come back to it and goes on at their
// labels. A call from the body to one of its own called entries runs a nested
// activation.
void run_body(CpuState& c, const Body& body, u32 label);

// A guest jump to `label` of `body` from code outside its pieces: unwinds
// every host frame up to the outermost activation of the body, which goes on
// at `label`. With no activation of the body running, the body starts here.
// Stops the game when the activation lies beyond a call from the host.
void jump_into_body(CpuState& c, const Body& body, u32 label);

// The function-table entries of a body's labels: one for a label that the
// game calls (a nested activation, or the first one), one for a label that it
// only jumps to.
template <const Body& body, u32 label>
void body_call_entry(CpuState& c) {
  function_entry(c, Routine{label});
  run_body(c, body, label);
}

template <const Body& body, u32 label>
void body_jump_entry(CpuState& c) {
  function_entry(c, Routine{label});
  jump_into_body(c, body, label);
}

// A jump from a piece to a routine outside the body: the routine runs on this
// frame, and whatever it returns to ends the activation.
inline u32 body_jump_out(CpuState& c, u32 target) {
  enter_guest_function(c, target);
  return body_leave;
}

// Marks a call from the host into guest code for as long as it lives; no
// unwind towards a body crosses it.
class HostCallBoundary {
 public:
  explicit HostCallBoundary(CpuState& c);
  ~HostCallBoundary();
  HostCallBoundary(const HostCallBoundary&) = delete;
  HostCallBoundary& operator=(const HostCallBoundary&) = delete;

 private:
  CpuState& c_;
  BodyActivation self_;
};

}  // namespace recomp
