// The DOS release's diagnostics: the critical-error prompt and the report of
// the part table.
#pragma once

#include <array>

#include "layout/layout.h"

namespace kolv {

void ask_critical_error_action(CpuState& c);
void print_part_table_report(CpuState& c);
void print_weighted_attribute(CpuState& c);
void print_part_kind_name(CpuState& c);

// The prints of one of five names by the index in AL, through a jump table
// in the code to one print block per name; each keeps a frame of six saved
// registers and two byte slots holding AL, and keeps every register but
// EAX. An index above 4 prints nothing.
struct NamePrint {
  recomp::Routine routine;
  u32 jumps;
  std::array<u32, 5> labels;  // the print blocks, in the table's order of texts
  std::array<u32, 5> texts;
};
// Runs such a print from its start (`block` -1) or from print block
// `block`, which finds the frame of the routine's start.
void print_name_by_index(CpuState& c, const NamePrint& names, int block);

}  // namespace kolv
