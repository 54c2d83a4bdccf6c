// Event reports, the event subject and the event panel's per-frame steps.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void report_event(CpuState& c);
template <class L> void capture_event_subject(CpuState& c);
template <class L> void fetch_subject_entry_byte(CpuState& c);
template <class L> void validate_event_subject(CpuState& c);
template <class L> void clear_panel_frame_bytes(CpuState& c);
void empty_event_stub(CpuState& c);  // DOS only

template <class L> void step_event_display(CpuState& c);
template <class L> void step_info_panel_remark(CpuState& c);
template <class L> void step_group_event_remark(CpuState& c);

}  // namespace kolv
