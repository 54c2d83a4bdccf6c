// Making a structure, or a bare map point, the information panel's subject.
#pragma once

#include "layout/layout.h"

namespace kolv {

// EBP = the subject structure, or `no_structure_subject` with the map point
// in EAX, EBX.
inline constexpr u32 no_structure_subject = 0x12345678;

template <class L> void select_info_panel_subject(CpuState& c);
void reset_panel_object_type(CpuState& c);  // DOS only

}  // namespace kolv
