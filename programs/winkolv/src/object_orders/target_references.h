// Target references. The pair form: a tag word and a value word, the tag
// naming a group (the value is its record's offset in the group table) or
// one object (the value is its record's offset in the object table); any
// other tag is the x of a map point whose y is the value. The one-word form:
// an object's 0-based index, -(group index + 1), or `no_target_object`
// followed by a point.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u16 group_reference_tag = 0xFB2E;   // -1234
inline constexpr u16 object_reference_tag = 0xEF1F;  // -4321
inline constexpr u16 no_target_object = 3456;

// Words of a queued record that name its action's target.
namespace QueuedRecord {
inline constexpr u32 target_tag = 14;
inline constexpr u32 target_value = 16;
}  // namespace QueuedRecord

template <class L> void resolve_target_reference_position(CpuState& c);
template <class L> void make_target_reference_value(CpuState& c);

}  // namespace kolv
