// Impact marks after they are made: the short marks of repair shots, the
// covering test, the burst at a point, and each mark's frame (drawing,
// ageing and its blast on the third frame).
#pragma once

#include "layout/layout.h"

namespace kolv {

// AX, BX = the point; EBP = the source record (side +30, shooter +32) or
// 0xFFFFFFFF. CF = 0 with EDI = the new mark, CF = 1 when a mark with bit 0
// of its flags covers the point or the table is full.
template <class L> void add_impact_mark(CpuState& c);
// CF = 1 when a mark with bit 0 of its flags covers AX, BX (16 pixels right
// and down from its point); every register kept.
template <class L> void find_impact_mark_at_point(CpuState& c);
// Up to fifteen effects at AX, BX: the low four bits of ECX, at least one.
template <class L> void spawn_point_effects(CpuState& c);
// EBP = a mark in use, EDI = the next free draw-list entry (advanced by 8
// for an entry written).
template <class L> void update_impact_mark(CpuState& c);

// Particle counts that double with the effects detail setting: `least` at
// level 0, then 2, 4 and 8 times as many (every level above 2 as 3).
template <class L> u32 count_by_detail(CpuState& c, u32 least);

}  // namespace kolv
