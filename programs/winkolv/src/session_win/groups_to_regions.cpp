// A pass of the computer player: for each group bound to a region, a first
// member that stands outside it, where no other side is present, is ordered
// back to the group's region.
#include "session_win/node_chain.h"
#include "session_win/queued_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;

template <class L>
void return_groups_to_regions(CpuState& c) {
  constexpr recomp::Routine self = L::return_groups_to_regions;
  recomp::function_entry(c, self);
  for (u32 g = 0; g < 240; ++g, recomp::service_check(c)) {
    const u32 group = L::group_records + 72 * g, ai = L::ai_group_records + 22 * g;
    c.esi = group;
    c.edi = ai;
    c.ecx = 240 - g;
    recomp::push32(c, c.edi);
    const auto next = [&] { c.edi = recomp::pop32(c); };
    const u32 region = rd32(c, group + 12);
    const u8 first_member = rd8(c, group + 19);
    if (rd8(c, ai + 21) == 0 || (rd8(c, ai + 16) & 0x10) || region == 0xFFFFFFFFu || first_member == 255 ||
        rd8(c, group + 18) == 0) {
      next();
      continue;
    }
    const u32 member = L::object_table + 184 * first_member;
    c.ebp = member;
    const u8 kind = rd8(c, member + 48);
    if (kind == 38 || kind == 36) {
      next();
      continue;
    }
    if ((rd8(c, member + 103) & 0x80) == 0) {
      const u8 state = rd8(c, member + 53);
      if (state == 21 || state == 2) {
        next();
        continue;
      }
      if (state != 8 && state != 248 && rd8(c, member + 121) == 1 && (rd8(c, member + 98) & 0x08) == 0 &&
          (rd8(c, object_queued_record<L>(c, member) + 23) & 1)) {
        next();
        continue;
      }
    }
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    recomp::push32(c, c.ebp);
    recomp::set_ax(c, rd16(c, member + 44));
    recomp::set_bx(c, rd16(c, member + 46));
    GUEST_CALL(c, L::find_region_at_point, recomp::return_point(self, 1));
    c.eax = c.esi;
    c.ebp = recomp::pop32(c);
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    // A member outside every region gets the address just past the region
    // table, and the tests below read the game's words that follow it, as
    // the game does.
    const u32 standing = c.eax;
    bool skip = standing == region;
    if (!skip && rd8(c, member + 92) != 0) {
      const u8 flags = rd8(c, L::ai_group_records + 22 * rd8(c, member + 93) + 16);
      skip = (flags & 0x08) == 0 || (flags & 0x02) != 0;
    }
    if (!skip) {
      const u32 side = rd8(c, member + 49) & 3;
      u16 presence = 0;
      for (u32 k = 0; k < 4; ++k)
        if (k != side) presence = static_cast<u16>(presence + rd16(c, standing + 10 + 2 * k));
      skip = presence != 0;
    }
    if (skip) {
      next();
      continue;
    }
    if (rd8(c, member + 121) == 2) return recomp::enter_guest_function(c, L::fatal_error_exit_15.address);
    recomp::push_all_registers(c);
    c.esi = region;
    c.eax = 0;
    GUEST_CALL(c, L::order_unit_to_region, recomp::return_point(self, 2));
    recomp::pop_all_registers(c);
    next();
  }
  c.esi = L::group_records + 72 * 240;
  c.edi = L::ai_group_records + 22 * 240;
  c.ecx = 0;
  recomp::guest_return(c);
}

template void return_groups_to_regions<Dos>(CpuState&);
template void return_groups_to_regions<Win>(CpuState&);

}  // namespace kolv
