// The chipset probes of the further adapter families: the BIOS-signed
// family with extended registers, the CR38h-locked family, the family of
// extension registers at 3DEh and the CRTC 7Ch probe.
#pragma once

#include "layout/layout.h"

namespace kolv {

void detect_ati_chipset(CpuState& c);
void detect_s3_chipset(CpuState& c);
void detect_oak_chipset(CpuState& c);
void detect_crtc7c_chipset(CpuState& c);

}  // namespace kolv
