// Making room in the image heap: the images of groups that are not marked
// are evicted, the images that follow a freed block directly are slid down
// over it, and the heap's top is set after the highest resident image.
//
// The address table and the group list are walked only as far as the table
// reaches, and an image is moved only from inside the heap to a lower place
// inside it: an address table damaged by a bad image file can't make the
// compaction write anywhere else, nor run for ever.
#include "core_services/image_eviction.h"

#include "core_services/image_cache.h"

namespace kolv {

using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 not_resident = 0xFFFFFFFFu;

template <class L>
u32 heap_end(CpuState& c) {
  return get(c, L::image_heap_base) + get(c, L::image_heap_capacity_kb) * 1024;
}

// The entry of the address table that holds `address`, or 0.
template <class L>
u32 find_entry(CpuState& c, u32 address) {
  const u32 images = images_in_table<L>(c);
  for (u32 k = 0; k < images; ++k, recomp::service_check(c))
    if (rd32(c, L::image_data_table + 4 * k) == address) return L::image_data_table + 4 * k;
  return 0;
}

}  // namespace

// The size in bytes of the image at `image`, in the game's arithmetic: the
// pixels, 8 H B, then the head of H + 2 bytes rounded up to a multiple of 4
// in a byte, added to the low 16 bits only.
u32 planar_image_size(CpuState& c, u32 image) {
  const u8 height = rd8(c, image);
  const u8 width = rd8(c, image + 1);
  u32 size = (u32{height} * width) << 3;
  u8 head = static_cast<u8>(height + 2);
  while (head & 3) ++head;
  return (size & 0xFFFF0000u) | ((size + head) & 0xFFFFu);
}

template <class L>
void evict_image_groups(CpuState& c) {
  recomp::function_entry(c, L::evict_image_groups);
  const bool all_groups = get(c, L::evict_all_groups) != 0;
  if (!all_groups && get(c, L::images_all_resident) == 1) return guest_return(c);
  recomp::set_cx(c, get(c, L::image_count));
  put(c, L::evict_countdown, recomp::cx(c));
  c.esi = get(c, L::image_group_list);
  recomp::set_bp(c, recomp::ax(c));
  const u32 list = c.esi;
  const u32 images = images_in_table<L>(c);
  while (recomp::bp(c) != 0 && c.esi - list < images) {
    const u8 group = rd8(c, c.esi);
    recomp::set_al(c, group);
    ++c.esi;
    c.ebx = group;
    if ((all_groups || group != 0) && rd8(c, L::image_group_marks + c.ebx) != 1) {
      put(c, L::evict_group, group);
      GUEST_CALL(c, L::evict_image_run, return_point(L::evict_image_groups, 1));
    }
    put(c, L::evict_countdown, get(c, L::evict_countdown) - 1);
    if (get(c, L::evict_countdown) == 0) break;
    recomp::service_check(c);
  }
  GUEST_CALL(c, L::recompute_image_heap_top, return_point(L::evict_image_groups, 2));
  guest_return(c);
}

template <class L>
void evict_image_run(CpuState& c) {
  recomp::function_entry(c, L::evict_image_run);
  push32(c, c.esi);
  push32(c, c.ecx);
  push32(c, c.ebp);
  c.ecx = 0;
  const u32 index = c.esi - get(c, L::image_group_list) - 1;
  u32 entry = L::image_data_table + 4 * index;
  if (index < images_in_table<L>(c) && rd32(c, entry) != not_resident) {
    put(c, L::evict_hole_start, rd32(c, entry));
    c.edi = entry;
    // Free the image and the images of the same group that follow it
    // directly; ECX counts the bytes freed.
    for (;;) {
      const u32 image = rd32(c, c.edi);
      wr32(c, c.edi, not_resident);
      const u32 j = (c.edi - L::image_data_table) / 4;
      if (rd8(c, L::image_prepared_flags + j) != 0xFF) wr8(c, L::image_prepared_flags + j, 0);
      c.ecx += planar_image_size(c, image);
      if (static_cast<i32>(c.ecx) < 0) break;
      const u32 next = find_entry<L>(c, get(c, L::evict_hole_start) + c.ecx);
      if (next == 0) break;
      const u32 k = (next - L::image_data_table) / 4;
      if (rd8(c, get(c, L::image_group_list) + k) != get(c, L::evict_group)) break;
      c.edi = next;
      recomp::service_check(c);
    }
    c.ebp = c.ecx;
    // Close the hole: slide down each image that starts at its end.
    for (u32 moves = 0; moves < images_in_table<L>(c); ++moves, recomp::service_check(c)) {
      const u32 hole = get(c, L::evict_hole_start);
      const u32 next = find_entry<L>(c, hole + c.ebp);
      if (next == 0) break;
      c.esi = rd32(c, next);
      c.edi = next;
      GUEST_CALL(c, L::move_image_down, return_point(L::evict_image_run, 1));
      if (get(c, L::evict_hole_start) == hole) break;  // nothing moved
    }
    const u16 hole_units = recomp::bp(c) >> 4;
    c.eax = pop32(c);
    if (recomp::ax(c) != 0xFFFF) recomp::set_ax(c, recomp::ax(c) >= hole_units ? recomp::ax(c) - hole_units : 0);
  } else {
    c.eax = pop32(c);
  }
  c.ebp = recomp::ax(c);
  c.ecx = pop32(c);
  c.esi = pop32(c);
  guest_return(c);
}

template <class L>
void move_image_down(CpuState& c) {
  recomp::function_entry(c, L::move_image_down);
  const u32 source = c.esi, destination = get(c, L::evict_hole_start);
  const u32 bytes = (planar_image_size(c, source) & 0xFFFF) / 4 * 4;
  const u32 base = get(c, L::image_heap_base);
  // Only inside the heap, and only downwards.
  if (source >= base && destination >= base && destination < source && bytes <= heap_end<L>(c) - source &&
      source <= heap_end<L>(c)) {
    wr32(c, c.edi, rd32(c, c.edi) - c.ebp);
    recomp::move_within_guest(c, destination, source, bytes);
    put(c, L::evict_hole_start, destination + bytes);
  }
  c.esi = source + bytes;
  guest_return(c);
}

template <class L>
void recompute_image_heap_top(CpuState& c) {
  recomp::function_entry(c, L::recompute_image_heap_top);
  c.esi = L::image_data_table;
  c.ecx = get(c, L::image_count);
  c.edi = 0;
  c.ebx = 0;
  const u32 images = images_in_table<L>(c);
  for (u32 k = 0; k < images; ++k, recomp::service_check(c)) {
    const u32 address = rd32(c, L::image_data_table + 4 * k);
    if (address != not_resident && c.ebx <= address) c.ebx = address;
  }
  c.ebx = c.ebx == 0 ? get(c, L::image_heap_base) : c.ebx + planar_image_size(c, c.ebx);
  put(c, L::image_heap_top, c.ebx);
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(evict_image_groups)
KOLV_FOR_BOTH_RELEASES(evict_image_run)
KOLV_FOR_BOTH_RELEASES(move_image_down)
KOLV_FOR_BOTH_RELEASES(recompute_image_heap_top)

}  // namespace kolv
