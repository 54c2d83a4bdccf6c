// An object's turn in its step sequence: two probes of the start record
// decide whether the object's column is due, and the advance runs the
// current step and finishes the object's column of it.
#include "state_handlers/small_handlers.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

constexpr u32 start_record = 24, current_step = 28, column = 97;

// The bytes of a step record that belong to one column.
void mark_column(CpuState& c, u32 at, u8 value) {
  for (u32 offset : {0u, 45u, 53u, 54u, 55u}) wr8(c, at + offset, value);
}

// The start record's entry that a probe points at: -1 without a probe or
// for an entry with bit 7 set.
int probed_column(CpuState& c, u32 probe) {
  c.edi = probe;
  if (probe == 0) return -1;
  const u8 v = rd8(c, c.ebx + (rd8(c, probe) & 0x7F));
  return v < 0x80 ? v : -1;
}

// The advance, entered by its own address or from the turn check.
template <class L>
void advance(CpuState& c, recomp::Routine self) {
  const u32 object = c.ebp;
  put(c, L::sequence_step_refused, 0);
  put(c, L::sequence_step_result, 0);
  GUEST_CALL(c, L::sequence_step_check, return_point(self, 1));
  push32(c, rd32(c, object + current_step));
  GUEST_CALL(c, L::run_sequence_step, return_point(self, 2));
  c.ebx = rd8(c, object + column) + rd32(c, object + current_step);
  mark_column(c, c.ebx, 0);
  push32(c, c.ebx);
  GUEST_CALL(c, L::finish_sequence_step, return_point(self, 3));
  c.edi = pop32(c);
  mark_column(c, c.edi, 255);
  wr32(c, object + current_step, pop32(c));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void check_object_sequence_turn(CpuState& c) {
  constexpr recomp::Routine self = L::check_object_sequence_turn;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const int own = rd8(c, object + column);
  c.ebx = rd32(c, object + start_record);
  if (const int v = probed_column(c, get(c, L::sequence_probe_first)); v >= 0 && (v == own || v == own + 1))
    return advance<L>(c, self);
  if (const int v = probed_column(c, get(c, L::sequence_probe_second)); v == own) return advance<L>(c, self);
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void advance_object_sequence(CpuState& c) {
  constexpr recomp::Routine self = L::advance_object_sequence;
  recomp::function_entry(c, self);
  advance<L>(c, self);
}

KOLV_FOR_BOTH_RELEASES(check_object_sequence_turn)
KOLV_FOR_BOTH_RELEASES(advance_object_sequence)

}  // namespace kolv
