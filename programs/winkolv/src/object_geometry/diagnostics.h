// The DOS release's diagnostics: the critical-error prompt and the report of
// the part table.
#pragma once

#include "layout/layout.h"

namespace kolv {

void ask_critical_error_action(CpuState& c);
void print_part_table_report(CpuState& c);
void print_weighted_attribute(CpuState& c);
void print_part_kind_name(CpuState& c);

}  // namespace kolv
