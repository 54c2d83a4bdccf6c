// The DOS release's brightness table, palette mapping and big-endian
// stream writers.
#pragma once

#include "layout/layout.h"

namespace kolv {

void build_brightness_table_dos(CpuState& c);
void apply_brightness_table_dos(CpuState& c);
void write_long_big_endian(CpuState& c);
void finish_word_big_endian(CpuState& c);

}  // namespace kolv
