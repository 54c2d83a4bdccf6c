// The DOS release's drawing-speed timing, detail grades and timing log.
#pragma once

#include "layout/layout.h"

namespace kolv {

void run_with_both_driver_tables(CpuState& c);
void time_driver_slot_10(CpuState& c);
void time_driver_draw_image(CpuState& c);
void time_driver_slot_7(CpuState& c);
void grade_low_resolution_timings(CpuState& c);
void grade_high_resolution_timings(CpuState& c);
void probe_processor(CpuState& c);
void append_timing_log_line(CpuState& c);
void write_timing_field(CpuState& c);
void write_grade_digit(CpuState& c);

}  // namespace kolv
