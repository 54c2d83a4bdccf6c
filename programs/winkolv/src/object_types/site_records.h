// Site animation slots, a structure's impact marks and the reset of a
// structure's work fields.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 SITE_SLOT_COUNT = 64;
inline constexpr u32 SITE_SLOT_SIZE = 24;

// A slot of the site animation table: first dword 0 = free.
namespace SiteAnimationSlot {
inline constexpr u32 descriptor = 0;
inline constexpr u32 site = 4;
inline constexpr u32 x = 8;
inline constexpr u32 y = 10;
inline constexpr u32 frames = 12;
inline constexpr u32 worker = 16;
inline constexpr u32 start_delay = 20;  // u16
}  // namespace SiteAnimationSlot

namespace SiteAnimationDescriptor {
inline constexpr u32 flags = 0;   // u16; bit 7 set when a segment slot takes it
inline constexpr u32 frames = 11;
inline constexpr u32 object = 16;
inline constexpr u32 word20 = 20;
}  // namespace SiteAnimationDescriptor

inline constexpr u32 IMPACT_MARK_COUNT = 50;
inline constexpr u32 IMPACT_MARK_SIZE = 18;

namespace ImpactMarkRecord {
inline constexpr u32 first_word = 0;  // 0xFFFF = free; a list ends at its first free record
inline constexpr u32 state = 10;      // s16, -2 = waiting
inline constexpr u32 flags = 14;      // bit 1: may be taken; bit 2: marked
}  // namespace ImpactMarkRecord

template <class L> void find_free_twentyfour_byte_slot(CpuState& c);
template <class L> void mark_waiting_impact_mark(CpuState& c);
template <class L> void reset_structure_record(CpuState& c);

}  // namespace kolv
