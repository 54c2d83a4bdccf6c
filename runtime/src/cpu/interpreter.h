// The game's own bytes, run from guest memory one instruction at a time.
//
// A few short stretches of the game's code have no translation: the program
// runs them from the player's own executable, which lies loaded at its own
// addresses, on the same `CpuState` and under the same conventions as the
// translated code (the flags as it keeps them, memory through the access
// rule, the service point on backward branches, calls through the dispatcher
// with the return check, the flat-DS check). Only places that a declaration
// names as the game's own code run this way; every other address without
// translated code still stops with "no recompiled code".
#pragma once

#include "cpu/translated.h"

namespace recomp {

// How one instruction ended.
enum class StepEnd : u8 {
  next,      // execution goes on at `Step::next`
  returned,  // a RET: the popped address is in `return_check`, the code left
  unwound,   // a call came back elsewhere on the guest stack: return at once
};

struct Step {
  u32 next;  // the address of the next instruction (a branch's target when taken)
  StepEnd end;
};

// Runs the one instruction at `address`. An instruction it can't run stops
// the game through `raise_guest_fault` with the address and the bytes in
// hexadecimal ("the instruction d9 c0 at 0x… isn't translated yet"): the x87,
// the port string instructions, BOUND, ARPL, the system and BCD
// instructions, far transfers, 16-bit addressing, and near branches, PUSHA
// and ENTER with a 16-bit operand size.
//
// A data access adds the DS base (also with a DS override); one based on ESP
// or EBP, and ES, CS and SS overrides, add nothing; an FS override adds
// `fs_base` (the Windows release's thread block) unless the DOS release runs,
// which loads FS like the other segment registers (`segment_bases`); GS adds
// its base. A CALL checks the flat DS and goes through `call_guest_indirect`
// (`unwound` when the guest stack comes back elsewhere); a RET checks it and
// pops into `return_check` (`returned`); a jump only gives its target; a
// taken branch to a lower address visits the service point first.
Step run_one_instruction(CpuState& c, u32 address);

// The most instructions a stretch may run; the game's stretches are a few
// instructions long, so one that runs this many is not the game's.
inline constexpr u32 max_stretch_instructions = 256;

// Runs a stretch and then jumps to its `resume` address in the translated
// code (nothing pushed). A call inside it that comes back elsewhere ends it
// as it ends any translated routine. A stretch that leaves its bytes any
// other way (a return, a jump outside it), runs past
// `max_stretch_instructions`, meets an instruction that can't run or calls an
// address without translated code stops the game with a message that names
// it.
void run_game_code_stretch(CpuState& c, const GameCodeStretch& stretch);

// The function-table entry of a stretch, registered at its start.
template <const GameCodeStretch& stretch>
void run_game_code(CpuState& c) {
  function_entry(c, Routine{stretch.start});
  run_game_code_stretch(c, stretch);
}

template <const GameCodeStretch& stretch>
constexpr FunctionEntry game_code_entry() {
  return {stretch.start, &run_game_code<stretch>};
}

// An entry that a program's function tables list at a later instruction of
// a routine (or inside one), where the routine simply goes on from there:
// its own bytes run from `entry`, one instruction at a time on the same
// state, until the routine returns (or a call comes back elsewhere). Leaving
// the routine's bytes `first` to `end` (exclusive) any other way, or running
// more instructions than any pass of a routine could, stops the game with a
// message that names the entry.
inline constexpr u32 max_routine_instructions = 1u << 20;
void run_game_code_to_return(CpuState& c, u32 entry, u32 first, u32 end);

// The function-table entry at `self` inside `routine`, whose bytes end at
// `end`.
template <const Routine& self, const Routine& routine, u32 end>
void run_game_code_from(CpuState& c) {
  static_assert(routine.address <= self.address && self.address < end, "the entry lies in its routine's bytes");
  function_entry(c, self);
  run_game_code_to_return(c, self.address, routine.address, end);
}

}  // namespace recomp
