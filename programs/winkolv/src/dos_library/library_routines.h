// The DOS release's run-time library routines of known address: register
// arguments in EAX, EDX, EBX, ECX, the result in EAX; every other general
// register is kept unless a routine says otherwise.
#pragma once

#include "layout/layout.h"

namespace kolv::dos_library {

// Stack arguments that the caller removes: the format, then the values.
void dos_printf(CpuState& c);
// The console print: stack arguments that the caller removes, the format,
// then the values; the text goes to the console as it is. EAX = its length.
void dos_print_formatted_to_console(CpuState& c);
// The next character from the keyboard, without echo, zero-extended in EAX
// (DOS's console input; this library keeps no pushed-back character).
void dos_read_key_without_echo(CpuState& c);
// Stack arguments that the caller removes: the buffer, the format, the values.
void dos_sprintf(CpuState& c);
// EAX = status: runs the two exit hooks and ends the program through DOS.
void dos_exit(CpuState& c);
void dos_strcpy(CpuState& c);
void dos_strcat(CpuState& c);
void dos_strcmp(CpuState& c);
void dos_memcpy(CpuState& c);
void dos_memset(CpuState& c);
void dos_int386(CpuState& c);
void dos_int386x(CpuState& c);
void dos_inp(CpuState& c);
void dos_outp(CpuState& c);
void dos_far_memcpy(CpuState& c);
void dos_truncate_toward_zero(CpuState& c);

// The library's register block of its interrupt calls: EAX, EBX, ECX, EDX,
// ESI, EDI, then a carry word (non-zero when the carry flag was set after the
// interrupt).
inline constexpr u32 register_block_bytes = 28;

}  // namespace kolv::dos_library
