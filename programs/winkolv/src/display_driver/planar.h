// The planar pages, the VGA write state and the page copies.
#pragma once

#include "layout/layout.h"

namespace kolv {

void flip_planar_pages(CpuState& c);  // DOS only
template <class L> void clear_planar_page(CpuState& c);
void set_latch_write_mode(CpuState& c);  // DOS only
void save_vga_write_state(CpuState& c);
void restore_vga_write_state(CpuState& c);
void reset_graphics_controller(CpuState& c);
template <class L> void wait_for_retrace_end(CpuState& c);
template <class L> void copy_page_through_driver(CpuState& c);
template <class L> void copy_page_latched(CpuState& c);
void copy_page_latched_after_save(CpuState& c);  // Windows only
void copy_page_latched_at_restore(CpuState& c);
void copy_page_to_80_byte_rows(CpuState& c);  // DOS only
void save_view_column(CpuState& c);
void restore_view_column(CpuState& c);

}  // namespace kolv
