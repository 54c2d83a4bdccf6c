// Alliances between the sides of a linked game (Windows release): the local
// side's row of alliance markers rebuilt from the relation table, alliance
// mode of the message line, the selection of a marker, the prefix shown in
// front of the message line, and the orders that change alliances.
#pragma once

#include "layout/layout.h"

namespace kolv {

void rebuild_alliance_markers(CpuState& c);
void mark_alliance_markers(CpuState& c);
void toggle_alliance_mode(CpuState& c);
void select_alliance_side(CpuState& c);
void select_alliance_slot(CpuState& c);
void flip_alliance_marker(CpuState& c);
void choose_message_prefix(CpuState& c);
void choose_message_prefix_for_slot(CpuState& c);
void submit_alliance_order(CpuState& c);
void answer_alliance_request(CpuState& c);

}  // namespace kolv
