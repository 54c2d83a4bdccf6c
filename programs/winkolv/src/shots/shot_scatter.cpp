// The group of the object standing at a shot's aimed point runs apart
// before the shot lands, and is marked so that it does not again at once.
#include "shots/shot_scatter.h"

#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_actions/group_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr8;

namespace ScatterField {
inline constexpr u32 skill = 2;                 // ObjectRecord
inline constexpr u32 group_ignores_shots = 61;  // GroupRecord
inline constexpr u32 scatter_mark = 63;         // GroupRecord
}  // namespace ScatterField

inline constexpr u8 scatter_mark_value = 68;
inline constexpr u8 follows_common_path = 0x01;  // GroupRecord flags

// One axis's offset of a member: a random eighth of the spread scaled by
// its skill (signed bytes, the product shifted right by 8).
u16 scatter_offset(u16 draw, u8 skill) {
  // The mask leaves a multiple of 16 from 0 to 112, so the step runs from -56 to 56 in sixteens
  // and is never zero.
  const i8 step = static_cast<i8>((draw & 0x70) - 56);
  const i16 product = static_cast<i16>(step * static_cast<i8>(skill));
  // The arithmetic shift rounds downwards. With skill 100, a step of 56 gives 5600 >> 8 = 21,
  // while -56 gives -22.
  return static_cast<u16>(product >> 8);
}

}  // namespace

// Takes the shooter in EBP and the aimed point in CX and DX. All registers and flags are put back
// at the end, so a caller sees the effect only in memory.
template <class L>
void scatter_group_at_target_point(CpuState& c) {
  constexpr recomp::Routine self = L::scatter_group_at_target_point;
  recomp::function_entry(c, self);
  // Taken before any call, because the object search reports through carry and would otherwise
  // change the caller's flags.
  const u32 flags_in = recomp::pack_eflags(c);
  recomp::push_all_registers(c);
  const u32 shooter = c.ebp;
  recomp::push32(c, c.ebp);
  // The search must run with the hit boxes meant for shots; this routine does not put the earlier
  // table pointer back.
  put(c, L::hit_box_table_ptr, L::shot_hit_boxes);
  if constexpr (!L::is_dos) put(c, L::object_probe_flag, 0);
  c.ebp = L::object_table;
  c.eax = c.ecx;
  c.ebx = c.edx;
  GUEST_CALL(c, L::find_object_at_point, recomp::return_point(self, 1));
  // The saved shooter goes to ESI, not EBP, because EBP now holds the object found.
  c.esi = recomp::pop32(c);
  const u32 o = c.ebp;
  if (!c.cf) {
    const u8 mode = rd8(c, o + ObjectRecord::mode);
    // An object of skill 0 would get offsets of zero, so it does not set off a scatter. The
    // shooter's own group is also left alone when a shot is aimed at one of its members.
    const bool may_scatter = mode != 2 && mode != 1 && rd8(c, o + ScatterField::skill) != 0 &&
                             rd8(c, o + ObjectRecord::group_link) != 0 &&
                             rd8(c, o + ObjectRecord::group_index) != rd8(c, shooter + ObjectRecord::group_index);
    const u32 g = group_record<L>(rd8(c, o + ObjectRecord::group_index));
    if (may_scatter && rd8(c, g + ScatterField::group_ignores_shots) == 0) {
      // A group that still bears the mark is not moved again, but the mark is written afresh
      // below, so each further shot renews it.
      if (rd8(c, g + ScatterField::scatter_mark) == 0) {
        c.eax = g;
        recomp::push32(c, c.eax);
        GUEST_CALL(c, L::scatter_group_members, recomp::return_point(self, 2));
        c.eax = recomp::pop32(c);
      }
      wr8(c, g + ScatterField::scatter_mark, scatter_mark_value);
      wr8(c, g + GroupRecord::flags, rd8(c, g + GroupRecord::flags) & ~follows_common_path);
    }
  }
  recomp::pop_all_registers(c);
  recomp::unpack_eflags(c, flags_in);
  recomp::guest_return(c);
}

// Takes the group record in EAX and sends each member to a random point near where it stands. The
// current group record is swapped for this one during the walk and restored afterwards.
template <class L>
void scatter_group_members(CpuState& c) {
  constexpr recomp::Routine self = L::scatter_group_members;
  recomp::function_entry(c, self);
  enum Site : u32 { y_draw = 1, x_draw, substate, move };
  const u32 g = c.eax;
  recomp::push32(c, get(c, L::current_group_record));
  put(c, L::current_group_record, g);
  c.esi = g + GroupRecord::first_member;
  // Every slot is visited, since an empty one is skipped and does not end the list.
  for (c.ecx = GROUP_MEMBER_SLOTS; c.ecx != 0; --c.ecx) {
    const u8 index = rd8(c, c.esi);
    c.eax = 0xB800u | index;
    c.esi += 1;
    if (index != empty_member) {
      // The loop count and slot pointer are saved because ECX is about to carry the member's x and
      // the calls below may use ESI.
      recomp::push32(c, c.ecx);
      recomp::push32(c, c.esi);
      const u32 member = L::object_table + static_cast<u16>(index * OBJECT_RECORD_SIZE);
      c.ebp = member;
      const u16 x = rd16(c, member + ObjectRecord::x), y = rd16(c, member + ObjectRecord::y);
      c.ecx = x;
      c.edx = y;
      const u8 skill = rd8(c, member + ScatterField::skill);
      // The y offset is drawn before the x offset. Swapping the two calls would hand each axis the
      // other's random number and change where members go.
      GUEST_CALL(c, L::random_next, recomp::return_point(self, y_draw));
      c.ebx = c.edx + static_cast<u32>(static_cast<i32>(static_cast<i16>(scatter_offset(c.eax, skill))));
      GUEST_CALL(c, L::random_next, recomp::return_point(self, x_draw));
      c.eax = c.ecx + static_cast<u32>(static_cast<i32>(static_cast<i16>(scatter_offset(c.eax, skill))));
      // EAX and EBX already hold the destination here and have to come through this call intact
      // for the move that follows.
      GUEST_CALL(c, L::set_object_substate_2, recomp::return_point(self, substate));
      GUEST_CALL(c, L::start_move_to_point, recomp::return_point(self, move));
      c.esi = recomp::pop32(c);
      c.ecx = recomp::pop32(c);
    }
    recomp::service_check(c);
  }
  put(c, L::current_group_record, recomp::pop32(c));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(scatter_group_at_target_point)
KOLV_FOR_BOTH_RELEASES(scatter_group_members)

}  // namespace kolv
