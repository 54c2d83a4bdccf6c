// Support routines of the Windows front end: the CD drive look-up on demand
// and the front end's hot-spot lists for both screen sizes.
#pragma once

#include "layout/layout.h"

namespace kolv {

void ensure_cd_drive_known(CpuState& c);
void build_shifted_hotspot_tables(CpuState& c);

}  // namespace kolv
