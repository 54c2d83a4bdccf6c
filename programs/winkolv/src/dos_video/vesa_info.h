// The DOS transfer buffer and the VBE controller and mode information.
#pragma once

#include "layout/layout.h"

namespace kolv {

void alloc_dos_transfer_buffer(CpuState& c);
void free_dos_transfer_buffer(CpuState& c);
void read_vesa_controller_info(CpuState& c);
void read_vesa_mode_info(CpuState& c);

}  // namespace kolv
