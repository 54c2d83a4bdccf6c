// Path node claims and map item claims, both releases.
#pragma once

#include "layout/layout.h"

namespace kolv {

// EBP = the object, AX, BX = a waypoint: CF = 0 and EDI = a free path node
// that is now the object's whole own path (its other paths given back), or
// CF = 1 when every node is in use.
template <class L>
void claim_cell_entry_for_object_path(CpuState& c);
// The same, the node put in front of the own path; EAX = the former head.
template <class L>
void claim_cell_entry_clearing_mode(CpuState& c);

// EBP = the object, DH = a map item: CF = 0 when the object claimed it and
// set off for it, else CF = 1 (goal direction 255).
template <class L>
void classify_object_map_item(CpuState& c);
// DOS: the linked way of the same claim, with ESI = the item.
void classify_linked_item_claim(CpuState& c);
// Windows: the group way from its mode test, with ESI = the item.
void classify_group_item_claim(CpuState& c);

}  // namespace kolv
