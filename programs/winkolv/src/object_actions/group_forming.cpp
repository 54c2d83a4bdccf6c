// Objects into groups: joining a given group (founding it when it is free),
// forming a new group led by an object with the group's type parameters,
// and moving members out of a group into a new one.
#include "core_services/object_record.h"
#include "object_actions/group_changes.h"
#include "object_actions/group_record.h"
#include "object_actions/group_records.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// The template bytes a new group's type copy takes: 13 words in the DOS
// release, 13 dwords in the Windows release.
template <class L>
constexpr u32 type_copy_bytes = L::is_dos ? 26 : 52;
constexpr u32 type_copy_body = 2;
constexpr u32 SIDE_BLOCK = 120;
constexpr u8 joined_form_delay = 4;
constexpr u32 modeless_templates = 78;  // the template of mode m is entry 78 + m

// Bits 0, 1 and 3 of ObjectRecord::flags177 in the Windows release, bit 0 in
// the DOS release, are cleared when an object founds a group.
template <class L>
constexpr u8 flags177_kept = L::is_dos ? 0xFE : 0xF4;

// A free record found by a search: its address and index.
struct FreeGroup {
  bool found;
  u32 record;
  u8 index;
};

// The first free record among `count` from `record` (index `index`, which
// counts along in BL), cooled down when asked.
template <class L>
FreeGroup first_free_group(CpuState& c, u32 record, u8 index, u32 count, bool cooled) {
  for (u32 n = 0; n < count; ++n, record += GROUP_RECORD_SIZE, ++index) {
    recomp::set_bl(c, index);
    const bool free = rd8(c, record + GroupRecord::member_count) == 0 &&
                      rd8(c, record + GroupRecord::first_member) == empty_member;
    if (free && (!cooled || rd8(c, L::group_cooldown + index) == 0)) return {true, record, index};
  }
  return {false, 0, 0};
}

// The search from `record`: a cooled-down free record among `count`, else
// any free record of the whole table.
template <class L>
FreeGroup search_free_group(CpuState& c, u32 record, u8 index, u32 count) {
  const FreeGroup g = first_free_group<L>(c, record, index, count, true);
  return g.found ? g : first_free_group<L>(c, group_record<L>(0), 0, GROUP_COUNT, false);
}

// The side's own block first (none for side 0, side 2 or a linked game),
// then the whole table.
template <class L>
FreeGroup choose_free_group(CpuState& c, u8 side) {
  if (get(c, L::link_game_flag) == 0 && side != 0) {
    const u8 first = static_cast<u8>(side * SIDE_BLOCK);
    if (first + SIDE_BLOCK <= GROUP_COUNT) {
      const FreeGroup g = search_free_group<L>(c, group_record<L>(first), first, SIDE_BLOCK);
      if (g.found) return g;
    }
  }
  return search_free_group<L>(c, group_record<L>(0), 0, GROUP_COUNT);
}

// Makes the object at EBP the leader of the free group `found` and gives the
// group its type; the two entries share this part.
template <class L>
void take_free_group(CpuState& c, const FreeGroup& found) {
  constexpr recomp::Routine self = L::update_object_group;
  const u32 object = c.ebp;
  if (!found.found) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  const u8 g = found.index;
  const u32 group = group_record<L>(g);
  c.esi = found.record;
  const u8 side = object_side(c, object);
  wr8(c, L::side_group_count + side, rd8(c, L::side_group_count + side) + 1u);
  put(c, L::last_group_record, found.record);
  recomp::set_al(c, object_index<L>(c, object));
  recomp::set_bl(c, g);
  GUEST_CALL(c, L::add_object_to_group, return_point(self, 1));
  c.ebp = object;
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::bind_ai_record_to_region, return_point(self, 2));
  recomp::pop_all_registers(c);
  wr8(c, group + GroupRecord::form_delay, joined_form_delay);
  c.cf = 0;
  if (get(c, L::one_group_per_object) != 0) return recomp::guest_return(c);
  if (get(c, L::share_type_record) != 0) {
    wr32(c, group + GroupRecord::type_record, get(c, L::previous_group_type_record));
    return recomp::guest_return(c);
  }
  u32 copy = GROUP_COUNT - 1;
  for (u32 k = 0; k < GROUP_COUNT; ++k)
    if (rd8(c, L::group_type_copies + k * GROUP_TYPE_COPY_SIZE) == 0) {
      copy = k;
      break;
    }
  const u32 record = L::group_type_copies + copy * GROUP_TYPE_COPY_SIZE;
  wr32(c, group + GroupRecord::source_type_record, get(c, L::previous_group_type_record));
  wr32(c, group + GroupRecord::type_record, record);
  wr8(c, record, 1);
  const u8 mode = rd8(c, object + ObjectRecord::mode);
  const u32 entry = mode == 1 || mode == 2 ? rd8(c, object + ObjectRecord::kind) : modeless_templates + mode;
  const u32 source = rd32(c, L::group_template_table + 4 * entry);
  if constexpr (L::is_dos) {
    for (u32 b = 0; b < type_copy_bytes<L>; b += 2) wr16(c, record + type_copy_body + b, rd16(c, source + b));
  } else {
    for (u32 b = 0; b < type_copy_bytes<L>; b += 4) wr32(c, record + type_copy_body + b, rd32(c, source + b));
  }
  c.esi = source + type_copy_bytes<L>;
  c.edi = record + type_copy_body;
  c.ecx = 0;
  c.cf = 0;
  recomp::guest_return(c);
}

// Takes `member` out of its group with loss counting off, keeping its former
// group index so that a new group reads the old group's type.
template <class L>
[[nodiscard]] bool take_out_of_group(CpuState& c, u32 member, recomp::Routine self, u32 site) {
  c.ebp = member;
  GUEST_CALL_OR(c, L::release_object_paths, return_point(self, site), false);
  const u8 former = rd8(c, member + ObjectRecord::group_index);
  put(c, L::count_group_loss, u8{0});
  c.ebp = member;
  GUEST_CALL_OR(c, L::remove_object_from_group, return_point(self, site + 1), false);
  wr8(c, member + ObjectRecord::group_index, former);
  return true;
}

// A new group for `member` sharing its former group's type.
template <class L>
[[nodiscard]] bool form_group_of_same_type(CpuState& c, u32 member, recomp::Routine self, u32 site) {
  put(c, L::share_type_record, u8{1});
  c.ebp = member;
  GUEST_CALL_OR(c, L::update_object_group, return_point(self, site), false);
  put(c, L::share_type_record, u8{0});
  c.ebp = member;
  GUEST_CALL_OR(c, L::bind_ai_record_to_region, return_point(self, site + 1), false);
  return true;
}

}  // namespace

template <class L>
void add_object_to_group(CpuState& c) {
  constexpr recomp::Routine self = L::add_object_to_group;
  recomp::function_entry(c, self);
  const u8 index = recomp::al(c);
  const u8 g = recomp::bl(c);
  if (g == empty_member) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  const u32 group = group_record<L>(g);
  const u32 object = object_record<L>(index);
  c.esi = c.edi = group;
  c.ebp = object;
  recomp::set_cl(c, index);
  wr8(c, object + ObjectRecord::group_index, g);
  const u8 count = rd8(c, group + GroupRecord::member_count);
  if (count == 0) {
    wr8(c, object + ObjectRecord::group_link, leader_link);
    wr8(c, group + GroupRecord::first_member, index);
    wr8(c, group + GroupRecord::member_count, 1);
    wr16(c, group + GroupRecord::formation_heading, 0);
    wr8(c, group + GroupRecord::direction, 0);
    wr8(c, group + GroupRecord::engage_countdown, 0);
    wr8(c, group + GroupRecord::target_object, empty_member);
    wr32(c, group + GroupRecord::ai_record, 0xFFFFFFFF);
    wr8(c, group + GroupRecord::target_set, 0);
    wr8(c, object + ObjectRecord::flags177, rd8(c, object + ObjectRecord::flags177) & flags177_kept<L>);
    GUEST_CALL(c, L::set_group_standard_sprite, return_point(self, 1));
    wr32(c, group + GroupRecord::source_type_record, 0);
    wr8(c, group + GroupRecord::hold_countdown, 0);
    wr8(c, group + GroupRecord::accuracy_raises, 0);
    wr32(c, group + GroupRecord::type_record, get(c, L::creation_type_record));
    c.esi = c.edi = group;
    c.ebp = object;
    recomp::set_cl(c, index);
    c.cf = 0;
    return recomp::guest_return(c);
  }
  c.cf = 1;
  if (count < GROUP_MEMBER_SLOTS) {
    for (u32 slot = 0; slot < GROUP_MEMBER_SLOTS; ++slot) {
      recomp::set_dl(c, static_cast<u8>(slot));
      if (rd8(c, group + GroupRecord::first_member + slot) != empty_member) continue;
      wr8(c, group + GroupRecord::first_member + slot, index);
      wr8(c, group + GroupRecord::member_count, count + 1u);
      wr8(c, object + ObjectRecord::group_link, static_cast<u8>(slot));
      c.cf = 0;
      break;
    }
  }
  recomp::guest_return(c);
}

template <class L>
void update_object_group(CpuState& c) {
  recomp::function_entry(c, L::update_object_group);
  const u32 object = c.ebp;
  if (get(c, L::one_group_per_object) == 0)
    put(c, L::previous_group_type_record,
        rd32(c, group_record<L>(rd8(c, object + ObjectRecord::group_index)) + GroupRecord::type_record));
  take_free_group<L>(c, choose_free_group<L>(c, object_side(c, object)));
}

// The search of update_object_group entered with its range: ESI = the first
// record, BL = its index, ECX = the number of records.
template <class L>
void find_free_group(CpuState& c) {
  recomp::function_entry(c, L::find_free_group);
  take_free_group<L>(c, search_free_group<L>(c, c.esi, recomp::bl(c), c.ecx));
}

template <class L>
void split_group(CpuState& c) {
  constexpr recomp::Routine self = L::split_group;
  recomp::function_entry(c, self);
  const u32 group = c.eax;
  const u32 ebp = c.ebp, ecx = c.ecx;
  const u8 moves = recomp::cl(c);
  if (static_cast<i8>(moves) >= static_cast<i8>(rd8(c, group + GroupRecord::member_count))) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  const u32 leader = object_record<L>(rd8(c, group + GroupRecord::first_member));
  put(c, L::new_group_index, empty_member);
  // The DOS release counts the passes down and tests the count after each
  // one, so a count of 0 makes 256 passes.
  const u32 passes = L::is_dos && moves == 0 ? 256 : moves;
  for (u32 pass = 0; pass < passes; ++pass) {
    c.ebp = leader;
    GUEST_CALL(c, L::find_last_group_member, return_point(self, 1));
    if (c.cf) {
      c.ebp = ebp;
      c.ecx = ecx;
      return recomp::guest_return(c);
    }
    const u32 member = c.eax;
    if (!take_out_of_group<L>(c, member, self, 2)) return;
    if (get(c, L::new_group_index) == empty_member) {
      if (!form_group_of_same_type<L>(c, member, self, 4)) return;
      const u8 formed = rd8(c, member + ObjectRecord::group_index);
      if (formed == no_group) {
        c.ebp = ebp;
        c.ecx = ecx;
        c.cf = 1;
        return recomp::guest_return(c);
      }
      put(c, L::new_group_index, formed);
      put(c, L::new_group_leader, member);
    } else {
      recomp::set_al(c, object_index<L>(c, member));
      recomp::set_bl(c, get(c, L::new_group_index));
      GUEST_CALL(c, L::add_object_to_group, return_point(self, 6));
      wr8(c, c.esi + GroupRecord::form_delay, joined_form_delay);
    }
    c.ebp = leader;
    c.ecx = ecx;
    recomp::service_check(c);
  }
  c.eax = get(c, L::new_group_leader);
  c.ebp = ebp;
  c.ecx = ecx;
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void detach_object_into_new_group(CpuState& c) {
  constexpr recomp::Routine self = L::detach_object_into_new_group;
  recomp::function_entry(c, self);
  const u32 object = c.ebp, ecx = c.ecx;
  if (rd8(c, c.eax + GroupRecord::member_count) == 0) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  put(c, L::new_group_index, empty_member);
  if (!take_out_of_group<L>(c, object, self, 1)) return;
  if (!form_group_of_same_type<L>(c, object, self, 3)) return;
  c.ebp = object;
  c.ecx = ecx;
  const u8 formed = rd8(c, object + ObjectRecord::group_index);
  if (formed == no_group) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  put(c, L::new_group_index, formed);
  put(c, L::new_group_leader, object);
  c.eax = object;
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void find_last_group_member(CpuState& c) {
  recomp::function_entry(c, L::find_last_group_member);
  const u32 group = group_record<L>(rd8(c, c.ebp + ObjectRecord::group_index));
  c.cf = 1;
  for (u32 slot = LAST_MEMBER_SLOT; slot >= 1; --slot) {
    const u8 member = rd8(c, group + GroupRecord::first_member + slot);
    if (member == empty_member) continue;
    c.eax = object_record<L>(member);
    c.cf = 0;
    break;
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(add_object_to_group)
KOLV_FOR_BOTH_RELEASES(update_object_group)
KOLV_FOR_BOTH_RELEASES(find_free_group)
KOLV_FOR_BOTH_RELEASES(split_group)
KOLV_FOR_BOTH_RELEASES(detach_object_into_new_group)
KOLV_FOR_BOTH_RELEASES(find_last_group_member)

}  // namespace kolv
