// The DOS run-time library's text routines: length, bounded compares, the
// path splitter and the formatted scan of a text. Register arguments in EAX,
// EDX, EBX, ECX; the result in EAX; every other general register kept.
#pragma once

#include "layout/layout.h"

namespace kolv::dos_library {

// EAX = text: its length.
void dos_strlen(CpuState& c);
// EAX, EDX = the two texts, EBX = the most characters compared: -1, 0 or 1;
// strnicmp compares the lower case of letters.
void dos_strncmp(CpuState& c);
void dos_strnicmp(CpuState& c);
// EAX = path, EDX = drive, EBX = folder, ECX = base name, one stack word for
// the extension (the routine removes it). Each part goes to its buffer when
// the buffer is not 0, cut to the library's lengths (below) and ended by a
// zero: the drive with its colon, the folder with its last separator, the
// extension with its dot.
void dos_splitpath(CpuState& c);
// The parts' longest lengths, zero included.
inline constexpr u32 splitpath_drive_bytes = 3;
inline constexpr u32 splitpath_folder_bytes = 130;
inline constexpr u32 splitpath_name_bytes = 9;
inline constexpr u32 splitpath_extension_bytes = 5;

// Stack arguments that the caller removes: the text, the format, then one
// address for each field the format stores. The format's conversions are
// %d, %i, %u, %x (and %X), %o, %c, %s, %[...] (a set, ^ for its complement),
// %n and %%, each with an optional '*' (read, not stored), a width and a size
// letter (h stores 16 bits, others 32); white space in the format skips white
// space in the text and any other character must match. EAX = the number of
// fields stored, or -1 when the text ended before the first conversion.
void dos_sscanf(CpuState& c);

}  // namespace kolv::dos_library
