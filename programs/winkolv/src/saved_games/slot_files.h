// The save-slot files: every slot is a file that begins with a saved game's
// 43-byte header (format byte, 40-byte description, level word); an empty
// slot is that header alone. Two routines read a slot's header, one per
// list of slot names, and two write an empty slot file.
//
// All four take AL = slot number (an unsigned byte) and ESI = a 40-byte
// description buffer and return the carry flag set on failure.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void read_save_slot_header(CpuState& c);
template <class L>
void read_second_slot_header(CpuState& c);
template <class L>
void write_empty_save_slot(CpuState& c);
// DOS release only.
void write_empty_second_slot(CpuState& c);

}  // namespace kolv
