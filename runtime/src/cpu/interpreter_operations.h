// The operations of the interpreter of the game's own bytes
// (cpu/interpreter.h), apart from their decoding: registers by encoding and
// width, conditions, and the arithmetic with the flags as x86 defines them.
// Widths are in bytes: 1, 2 or 4.
#pragma once

#include "cpu/cpu_state.h"

namespace recomp::interpreter {

constexpr u32 width_mask(unsigned width) { return width == 1 ? 0xFFu : width == 2 ? 0xFFFFu : 0xFFFFFFFFu; }
constexpr u32 width_top(unsigned width) { return width == 1 ? 0x80u : width == 2 ? 0x8000u : 0x80000000u; }
constexpr i32 sign_extend(u32 v, unsigned width) {
  return width == 1 ? static_cast<i8>(v) : width == 2 ? static_cast<i16>(v) : static_cast<i32>(v);
}

// General register `n` of the encoding at a width: 8-bit encodings 0-7 are
// AL CL DL BL AH CH DH BH; 8- and 16-bit writes keep the rest.
u32 get_register(const CpuState& c, unsigned n, unsigned width);
void set_register(CpuState& c, unsigned n, unsigned width, u32 value);

// Condition code 0-15 of Jcc and SETcc (O NO B AE E NE BE A S NS P NP L GE LE G).
bool condition_holds(const CpuState& c, unsigned code);

// The eight operations of opcodes 00-3D and 80-83, by the encoding's number.
enum : unsigned { alu_add, alu_or, alu_adc, alu_sbb, alu_and, alu_sub, alu_xor, alu_cmp };
// Sets the flags and returns the result (for CMP the first operand).
u32 arithmetic(CpuState& c, unsigned operation, u32 a, u32 b, unsigned width);

// INC or DEC: the flags of ADD or SUB 1, CF kept.
u32 step_by_one(CpuState& c, u32 value, unsigned width, bool down);

// MUL or IMUL of the accumulator (AL, AX, EAX) into AX, DX:AX or EDX:EAX;
// CF and OF tell whether the upper half carries anything.
void multiply_accumulator(CpuState& c, u32 source, unsigned width, bool is_signed);
// IMUL of two or three operands: the product cut to the width; CF and OF
// tell whether it lost anything.
u32 multiply_signed(CpuState& c, u32 a, u32 b, unsigned width);

// ROL ROR RCL RCR SHL SHR SAL SAR (group 2's numbering) by `count`, masked
// to 5 bits; a count of 0 changes nothing. Returns the result.
u32 shift(CpuState& c, unsigned operation, u32 value, unsigned count, unsigned width);
// SHLD (`left`) or SHRD of `destination` with bits from `source`.
u32 double_shift(CpuState& c, bool left, u32 destination, u32 source, unsigned count, unsigned width);

// BT BTS BTR BTC (0-3) on bit `bit` of `value`: CF gets the bit; returns the
// value with the bit set, cleared or flipped.
u32 test_bit(CpuState& c, unsigned operation, u32 value, unsigned bit);

}  // namespace recomp::interpreter
