// The game's C run-time library routines (Windows release): cdecl, results
// in EAX (EDX:EAX for _ftol, ST(0) for pow).
#pragma once

#include <string>

#include "layout/layout.h"

namespace kolv::library {

void fopen(CpuState& c);
void fclose(CpuState& c);
void fread(CpuState& c);
void fwrite(CpuState& c);
void fseek(CpuState& c);
void ftell(CpuState& c);
void sprintf(CpuState& c);
void strchr(CpuState& c);
void _strlwr(CpuState& c);
void malloc(CpuState& c);
void free(CpuState& c);
void _ftime(CpuState& c);
void pow(CpuState& c);
// The DOS release's pow: two stack doubles that it removes, the result in
// ST(0).
void dos_pow(CpuState& c);
void _ftol(CpuState& c);
void printf(CpuState& c);
void _assert(CpuState& c);
void _except_handler3(CpuState& c);

// The line of the assertion report: the expression text and the source
// file's name at their guest addresses, and the line number.
std::string assertion_text(CpuState& c, u32 expression, u32 file, u32 line);

// The frame handler's answer that hands the exception on to the next frame.
inline constexpr u32 continue_search = 1;  // ExceptionContinueSearch

// The bytes a printf-style format at `format` gives with its arguments from
// guest address `arguments` on (the game's library's rules: 32-bit integers,
// doubles for the floating-point conversions).
std::string format_print_text(CpuState& c, u32 format, u32 arguments);

// What a text stream of either library writes for a text: a carriage return
// in front of every line feed.
std::string text_stream_bytes(const std::string& text);

}  // namespace kolv::library
