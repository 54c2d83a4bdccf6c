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

// The memory-table targets of the probe fragments. Entered with EBP on the
// frame of the fragment's probe (the six saved registers above it, the found
// byte at EBP-8, the fragment's dword at EBP-12): each stores its size in
// `video_memory_kb` (the fragment that reads the BIOS's CH then names the
// adapter and records chipset 12) and returns AL = the found byte through
// the probe's common epilogue.
enum class ProbeFragment { cr1f, bios_ch, chipset24, cr1e };
template <const recomp::Routine& self, ProbeFragment fragment, u32 index>
void probe_fragment_target(CpuState& c);

}  // namespace kolv
