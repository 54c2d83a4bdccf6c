// The image cache's group lists. Every image of the image data file belongs
// to a group (0-49); the game asks for whole groups, mostly through byte
// lists of group ids ended by 255, and the run loader of the session code
// reads the images that are not resident into the heap. A group applied
// since the last reset is marked; eviction keeps the marked groups.
#include "core_services/image_cache.h"

#include <algorithm>

namespace kolv {

using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 group_count = 50;
constexpr u8 end_of_byte_list = 255;
constexpr u32 level_record_size = 240;
constexpr u32 level_world_type = 0x6e;
constexpr u32 level_list_world_entry = 29;
// The group list buffer that the memory layout gives.
constexpr u32 image_group_list_size = 10000;

// Steps 4 to 7 of the list appliers: the display stays off while the groups
// are reset and the list applied, then gets its previous value back.
template <class L>
void reset_and_apply(CpuState& c, recomp::Routine self, u32 list) {
  recomp::set_al(c, get(c, L::display_live_flag));
  push32(c, c.eax);
  put(c, L::display_live_flag, 0);
  GUEST_CALL(c, L::reset_image_groups, return_point(self, 1));
  c.esi = list;
  GUEST_CALL(c, L::apply_byte_list, return_point(self, 2));
  put(c, L::force_group_load, 0);
  c.eax = pop32(c);
  put(c, L::display_live_flag, recomp::al(c));
  guest_return(c);
}

}  // namespace

template <class L>
u32 images_in_table(CpuState& c) {
  return std::min<u32>(get(c, L::image_count), L::image_data_table_entries);
}

template <class L>
void apply_list_entry(CpuState& c) {
  recomp::function_entry(c, L::apply_list_entry);
  const u8 group = recomp::al(c);
  const bool load =
      get(c, L::force_group_load) != 0 || group == 0 || static_cast<i8>(get(c, L::images_all_resident)) <= 0;
  if (!load) return guest_return(c);
  c.esi = get(c, L::image_group_list);
  c.ecx = 0;
  recomp::set_ah(c, group);
  // The walk stops at the end of the address table, whatever the count.
  const u32 last = images_in_table<L>(c);
  do {
    recomp::set_al(c, rd8(c, c.esi));
    ++c.esi;
    if (recomp::al(c) == group) {
      push32(c, c.esi);
      push32(c, c.ecx);
      push32(c, c.eax);
      put(c, L::image_run_list_ptr, c.esi);
      put(c, L::image_run_group, group);
      GUEST_CALL(c, L::load_image_run, return_point(L::apply_list_entry, 1));
      c.eax = pop32(c);
      c.ecx = pop32(c);
      c.esi = pop32(c);
      // The loader handles at least the image it was given.
      const u32 skipped = std::max<u32>(get(c, L::image_run_count), 1) - 1;
      c.ecx += skipped;
      c.esi += skipped;
    }
    ++c.ecx;
    recomp::service_check(c);
  } while (static_cast<i16>(recomp::cx(c)) < static_cast<i16>(get(c, L::image_count)) && c.ecx < last);
  c.ebx = group;
  wr8(c, L::image_group_marks + group, 1);
  guest_return(c);
}

template <class L>
void apply_byte_list(CpuState& c) {
  recomp::function_entry(c, L::apply_byte_list);
  for (;; recomp::service_check(c)) {
    recomp::set_al(c, rd8(c, c.esi));
    ++c.esi;
    if (recomp::al(c) == end_of_byte_list) break;
    push32(c, c.esi);
    GUEST_CALL(c, L::apply_list_entry, return_point(L::apply_byte_list, 1));
    c.esi = pop32(c);
  }
  guest_return(c);
}

template <class L>
void apply_level_list(CpuState& c) {
  recomp::function_entry(c, L::apply_level_list);
  put(c, L::force_group_load, 1);
  if constexpr (L::is_dos) {
    c.ebx = level_record_size;
    recomp::set_ax(c, u32{recomp::al(c)} * level_record_size);
  } else {
    c.eax = recomp::al(c);
    recomp::set_al(c, get(c, L::current_level_number));
    const u32 edx = c.edx;
    c.eax *= level_record_size;
    c.edx = edx;
  }
  const u8 world_type = rd8(c, L::level_records + c.eax + level_world_type);
  recomp::set_al(c, rd8(c, L::world_image_group_table + world_type));
  wr8(c, L::level_image_list + level_list_world_entry, recomp::al(c));
  reset_and_apply<L>(c, L::apply_level_list, L::level_image_list);
}

void apply_second_list(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::apply_second_list);
  put(c, L::force_group_load, 0);
  reset_and_apply<L>(c, L::apply_second_list, L::second_image_list);
}

template <class L>
void apply_default_list(CpuState& c) {
  recomp::function_entry(c, L::apply_default_list);
  put(c, L::force_group_load, 1);
  reset_and_apply<L>(c, L::apply_default_list, L::default_image_list);
}

template <class L>
void reset_image_groups(CpuState& c) {
  recomp::function_entry(c, L::reset_image_groups);
  GUEST_CALL(c, L::reset_marker_table, return_point(L::reset_image_groups, 1));
  for (c.eax = 0; c.eax < group_count; ++c.eax) wr8(c, L::image_group_marks + c.eax, 0);
  guest_return(c);
}

void preload_all_image_groups(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::preload_all_image_groups);
  for (c.eax = 0; c.eax < group_count; ++c.eax, recomp::service_check(c)) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::apply_list_entry, return_point(L::preload_all_image_groups, 1));
    recomp::pop_all_registers(c);
  }
  put(c, L::images_all_resident, 1);
  guest_return(c);
}

template <class L>
void unmark_image_group(CpuState& c) {
  recomp::function_entry(c, L::unmark_image_group);
  if (get(c, L::images_all_resident) == 1) return guest_return(c);
  c.ebx = recomp::al(c);
  wr8(c, L::image_group_marks + c.ebx, 0);
  guest_return(c);
}

template <class L>
void unmark_image_group_list(CpuState& c) {
  recomp::function_entry(c, L::unmark_image_group_list);
  if (get(c, L::images_all_resident) == 1) return guest_return(c);
  c.ebx = 0;
  for (;; recomp::service_check(c)) {
    const u8 group = rd8(c, c.esi);
    ++c.esi;
    if (group == end_of_byte_list) break;
    recomp::set_bl(c, group);
    wr8(c, L::image_group_marks + c.ebx, 0);
  }
  guest_return(c);
}

template <class L>
void read_image_group_list(CpuState& c) {
  recomp::function_entry(c, L::read_image_group_list);
  const auto at = [](u32 site) { return return_point(L::read_image_group_list, site); };
  GUEST_CALL(c, L::select_data_file_handle, at(1));
  c.ecx = 0;
  c.edx = (4u * get(c, L::image_count) + 2) & 0xFFFFu;
  GUEST_CALL(c, L::seek_data_file, at(2));
  // Never more than the buffer holds.
  c.ecx = std::min<u32>(get(c, L::image_count), image_group_list_size);
  c.edx = get(c, L::image_group_list);
  if constexpr (L::is_dos)
    GUEST_CALL(c, L::read_open_data_file_dos, at(3));
  else
    GUEST_CALL(c, L::read_from_data_file, at(3));
  guest_return(c);
}

template u32 images_in_table<Dos>(CpuState&);
template u32 images_in_table<Win>(CpuState&);
KOLV_FOR_BOTH_RELEASES(apply_list_entry)
KOLV_FOR_BOTH_RELEASES(apply_byte_list)
KOLV_FOR_BOTH_RELEASES(apply_level_list)
KOLV_FOR_BOTH_RELEASES(apply_default_list)
KOLV_FOR_BOTH_RELEASES(reset_image_groups)
KOLV_FOR_BOTH_RELEASES(unmark_image_group)
KOLV_FOR_BOTH_RELEASES(unmark_image_group_list)
KOLV_FOR_BOTH_RELEASES(read_image_group_list)

}  // namespace kolv
