// The region in which the target of a group's current order lies: a point,
// or the position of the group or object the order names.
#include "ai_shared/ai_units.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;

inline constexpr u8 mode_follows_target = 1;
inline constexpr u8 target_kind_tagged = 2;
inline constexpr u8 target_kind_signed = 3;

// An empty {} means usable is false, so test that flag and not the coordinates, which are then
// zero.
struct TargetPoint {
  bool usable;
  u16 x, y;
};

TargetPoint object_position(CpuState& c, u32 object) {
  return {true, rd16(c, object + ObjectRecord::x), rd16(c, object + ObjectRecord::y)};
}

// The point the order of group `group` aims at, as its first member's mode
// reads the target.
template <class L>
TargetPoint group_target_point(CpuState& c, u32 group) {
  const u8 member = rd8(c, group + GroupRecord::first_member);
  if (member == empty_member) return {};
  const u8 kind = rd8(c, group + GroupRecord::target_set);
  // These two words hold either a plain point or a reference; only the mode and kind tests below
  // tell which.
  const u16 tag = rd16(c, group + ai_units_group_target_x);
  const u16 value = rd16(c, group + ai_units_group_target_y);
  if (rd8(c, object_record<L>(member) + ObjectRecord::mode) == mode_follows_target) {
    if (kind != target_kind_tagged) return {};
    if (tag == ai_units_group_reference_tag) {
      // The value is a byte offset into the group table, not a group number, so it is added
      // without scaling. The object reference below works the same way.
      const u32 named = L::group_table + value;
      const u8 named_member = rd8(c, named + GroupRecord::first_member);
      if (rd8(c, named + GroupRecord::member_count) == 0 || named_member == empty_member) return {};
      return object_position(c, object_record<L>(named_member));
    }
    if (tag == ai_units_object_reference_tag) return object_position(c, L::object_table + value);
    return {true, tag, value};
  }
  if (kind != target_kind_signed) return {};
  if (tag == ai_units_no_target) return {true, tag, value};
  // With bit 15 set, the low byte is a complemented group number: 0xFD gives 0xFD ^ 0xFF = group
  // 2. With it clear, the low byte is the object number as it stands.
  if ((tag & 0x8000u) != 0) {
    const u8 named_member = rd8(c, group_record<L>((tag & 0xFFu) ^ 0xFFu) + GroupRecord::first_member);
    if (named_member == empty_member) return {};
    return object_position(c, object_record<L>(named_member));
  }
  return object_position(c, object_record<L>(tag & 0xFFu));
}

}  // namespace

template <class L>
void find_group_target_region(CpuState& c) {
  constexpr recomp::Routine self = L::find_group_target_region;
  recomp::function_entry(c, self);
  // EAX is left out because it carries the result. The pops below must mirror this order.
  for (const u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}) push32(c, r);
  bool found = false;
  if (const TargetPoint point = group_target_point<L>(c, c.esi); point.usable) {
    recomp::set_ax(c, point.x);
    recomp::set_bx(c, point.y);
    GUEST_CALL(c, L::find_region_at_point, recomp::return_point(self, 1));
    if (!c.cf) {
      // The lookup leaves the territory in ESI, which the pops overwrite, so it moves to EAX
      // first.
      c.eax = c.esi;
      found = true;
    }
  }
  c.ebp = pop32(c);
  c.edi = pop32(c);
  c.esi = pop32(c);
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  // CF set means no usable point or no territory there. EAX is then no result, since its low word
  // may already hold x.
  c.cf = !found;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_group_target_region)

}  // namespace kolv
