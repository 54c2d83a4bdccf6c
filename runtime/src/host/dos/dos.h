// The DOS machine as the execution core reaches it: software interrupts
// (video BIOS, keyboard BIOS, DOS, multiplex, DPMI, mouse driver), selectors
// and the program's start. Every interrupt that no table here answers stops
// the game with a message naming it and the registers.
#pragma once

#include <string_view>

#include "cpu/types.h"

namespace recomp {

struct CpuState;
struct DosState;
struct LoadedImage;

// INT n of the DOS release; returns only when the interrupt was answered.
void dos_interrupt_dispatch(CpuState& c, u8 vector);

// The linear base of a selector: 0 for 0 and 0x2B without looking; otherwise
// the table's. An unknown selector is reported on standard output, entered
// with base 0 and taken as flat.
u32 selector_base(CpuState& c, u16 selector);

// Enters the first free selector of 0x80, 0x88, 0x90, ... with `base` and
// returns it.
u16 allocate_selector(DosState& dos, u32 base);

// The handler of "dos!previous_handler", the vector of every interrupt that
// nothing installed: an interrupt return, so a guest handler that chains to
// it returns at once.
void previous_handler_return(CpuState& c);

// The DOS functions of int 21h other than those the dispatcher answers
// itself; false when the function is not one of them.
bool dos_int21(CpuState& c, u8 function);

// Gives the translated program the machine a DOS extender would have given
// it: selectors, program segment prefix with the command tail, environment,
// BIOS data, segment registers and stack, disk transfer area, default vector,
// CD drive, DOS paths, the device beat and the game window. Once, before the
// entry point runs.
void start_dos_program(CpuState& c, const LoadedImage& image, std::string_view program_path,
                       std::string_view arguments);

}  // namespace recomp
