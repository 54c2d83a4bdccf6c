// Routines that translated code calls for instructions too long or too rare
// to expand inline: ports, segment loads, software interrupts, division,
// PUSHF/PUSHAD/POPAD, the string instructions, and the x87 memory formats,
// rounding and conversions.
#pragma once

#include <string_view>

#include "cpu/cpu_state.h"
#include "cpu/string_instructions.h"

namespace recomp {

// Stops the game: "<name> at 0x<address> isn't translated yet".
[[noreturn]] void raise_guest_fault(CpuState& c, u32 address, std::string_view instruction);

// IN and OUT.
u32 read_io_port(CpuState& c, u16 port, unsigned width);
void write_io_port(CpuState& c, u16 port, unsigned width, u32 value);

// MOV/POP to a segment register (0 ES .. 5 GS).
void load_segment_register(CpuState& c, unsigned index, u16 selector);

// INT n.
void raise_software_interrupt(CpuState& c, u8 vector);

// DIV and IDIV; the divisor is cut to the form's width.
void divide_u32(CpuState& c, u32 divisor);
void divide_u16(CpuState& c, u32 divisor);
void divide_u8(CpuState& c, u32 divisor);
void divide_i32(CpuState& c, u32 divisor);
void divide_i16(CpuState& c, u32 divisor);
void divide_i8(CpuState& c, u32 divisor);

// The arithmetic flags (CF, ZF, SF, OF and the parity byte) of an operation
// at width 1, 2 or 4 bytes, for routines that compute the result themselves:
// CMP a, b (and SUB, NEG as 0 - b); ADD a, b; AND, OR, XOR and TEST, which
// clear CF and OF.
void set_compare_flags(CpuState& c, u32 a, u32 b, unsigned width);
void set_add_flags(CpuState& c, u32 a, u32 b, unsigned width);
void set_logic_flags(CpuState& c, u32 result, unsigned width);

// PUSHF/PUSHFD value, and POPF.
u32 pack_eflags(const CpuState& c);
void unpack_eflags(CpuState& c, u32 value);

// IRETD: pops EIP (into `return_check`), CS (dropped) and EFLAGS.
void interrupt_return(CpuState& c);

// PUSHAD and POPAD.
void push_all_registers(CpuState& c);
void pop_all_registers(CpuState& c);

// String instructions. `repeat` is 0 (none) or, for SCAS and CMPS, 1 (REPE)
// or 2 (REPNE); for the others any non-zero value means REP. MOVS and STOS
// (move_string, store_string) are in cpu/string_instructions.h.
void load_string(CpuState& c, unsigned width, unsigned repeat);
void scan_string(CpuState& c, unsigned width, unsigned repeat);
void compare_strings(CpuState& c, unsigned width, unsigned repeat);

// x87 memory formats.
double load_guest_float(CpuState& c, u32 address);
double load_guest_double(CpuState& c, u32 address);
double load_guest_extended(CpuState& c, u32 address);
void store_guest_float(CpuState& c, u32 address, double value);
void store_guest_double(CpuState& c, u32 address, double value);
void store_guest_extended(CpuState& c, u32 address, double value);

// Rounding and conversion by the rounding field of the x87 control word.
double round_by_control_word(const CpuState& c, double value);
u32 convert_to_int32_by_control_word(const CpuState& c, double value);
u64 convert_to_int64_by_control_word(const CpuState& c, double value);

// FPREM and FSCALE on ST0 and ST1.
void partial_remainder(CpuState& c);
void scale_by_power_of_two(CpuState& c);

// Stops the game when code translated for a flat DS runs with another base.
void check_flat_ds(CpuState& c, u32 address);

}  // namespace recomp
