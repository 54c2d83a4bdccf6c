// Work memory: the budget check before a game, the layout of the fixed work
// buffers, the image heap, the cache area and the view buffers, and the
// release of the shared memory block that the loaders use.
#include "core_services/work_memory.h"

namespace kolv {

using recomp::guest_return;
using recomp::return_point;

namespace {

// The cache area gets 700 KB at least and at most 714 KB more. The first figure is counted on
// before the budget is compared, the second is given out of what remains.
constexpr u32 cache_area_base_kb = 700;
constexpr u32 cache_area_extra_kb = 714;
constexpr u32 image_heap_kb = 1500;
// Stands in `memory_block_address` while no block is held, so 0 isn't read as "none".
constexpr u32 no_block = 0xFFFFFFFFu;

// One row of a layout: the pointer globals that receive the address, the
// size at 320 x 200 and at 640 x 480.
struct LayoutRow {
  // Entries left out of a row are zero, and lay_out_row skips them.
  u32 pointers[3];
  u32 low, high;
};

// The order of the rows is the order in memory, each buffer starting where the one before it ends.
// Both sizes of a row are equal because lay_out_work_buffers lays these rows out the same way in
// either display mode.
template <class L>
constexpr LayoutRow work_buffer_rows[] = {
    {{L::work_buffer_1.address}, 4096, 4096},
    {{L::object_type_data.address}, 25008, 25008},
    {{L::work_buffer_2.address}, 40016, 40016},
    {{L::work_buffer_3.address}, 16528, 16528},
    {{L::level_extra_buffer.address}, L::level_extra_size, L::level_extra_size},
    {{L::fixed_table_buffer.address}, 2048, 2048},
    {{L::work_buffer_4.address}, 1280, 1280},
    {{L::image_group_list.address}, 10000, 10000},
    {{L::work_buffer_6.address, L::work_buffer_7.address, L::work_buffer_8.address}, 1600, 1600},
    {{L::work_buffer_9.address}, L::level_extra_size, L::level_extra_size},
};
// The size recorded after this many rows is 4096 + 25008 + 40016 + 16528 = 85648 bytes. Moving or
// adding a row among the first four changes it.
constexpr u32 first_buffers = 4;

constexpr u32 view_buffer_small = 2240, view_buffer_small_high = 8960;

// A low size of 0 still stores an address: at low resolution buffer 2 gets the same address as
// buffer 3, and buffer 4 the same as buffer 5.
template <class L>
constexpr LayoutRow view_buffer_rows[] = {
    {{L::view_buffer_1.address}, L::view_buffer_1_size, 4 * L::view_buffer_1_size},
    {{L::view_buffer_2.address}, 0, L::view_buffer_1_size},
    {{L::view_buffer_3.address}, 11584, 46336},
    {{L::view_buffer_4.address}, 0, 11584},
    {{L::view_buffer_5.address}, 68368, 281168},
    {{L::view_buffers_6_to_14 + 0}, view_buffer_small, view_buffer_small_high},
    {{L::view_buffers_6_to_14 + 4}, view_buffer_small, view_buffer_small_high},
    {{L::view_buffers_6_to_14 + 8}, view_buffer_small, view_buffer_small_high},
    {{L::view_buffers_6_to_14 + 12}, view_buffer_small, view_buffer_small_high},
    {{L::view_buffers_6_to_14 + 16}, view_buffer_small, view_buffer_small_high},
    {{L::view_buffers_6_to_14 + 20}, view_buffer_small, view_buffer_small_high},
    {{L::view_buffers_6_to_14 + 24}, view_buffer_small, view_buffer_small_high},
    {{L::view_buffers_6_to_14 + 28}, view_buffer_small, view_buffer_small_high},
    {{L::view_buffers_6_to_14 + 32}, view_buffer_small, view_buffer_small_high},
    {{L::view_buffer_15.address}, 30720, 122880},
};

// Stores EAX into the row's pointers and adds the row's size.
void lay_out_row(CpuState& c, const LayoutRow& row, bool high) {
  // Several pointers in one row share one buffer, as work buffers 6, 7 and 8 do.
  for (u32 pointer : row.pointers)
    if (pointer != 0) recomp::wr32(c, pointer, c.eax);
  c.edx = high ? row.high : row.low;
  c.eax += c.edx;
}

}  // namespace

// Works in KB and answers in the carry flag, set when memory is short. plan_work_memory takes its
// cache and heap sizes from the globals written here, so a successful check has to come first; a
// failed one leaves `image_heap_capacity_kb` unwritten.
template <class L>
void check_memory_budget(CpuState& c) {
  recomp::function_entry(c, L::check_memory_budget);
  const bool high = get(c, L::high_resolution_flag) != 0;
  put(c, L::extra_requirement_kb, 0);
  if (high) {
    // The 217 KB for view buffers count only when these don't live elsewhere.
    if (get(c, L::view_buffers_elsewhere) == 0) put(c, L::extra_requirement_kb, 217);
    put(c, L::extra_requirement_kb, get(c, L::extra_requirement_kb) + L::high_resolution_requirement_kb);
  }
  if constexpr (L::is_dos) put(c, L::view_block_selector, 0xFFFF);
  GUEST_CALL(c, L::get_free_memory_kb, return_point(L::check_memory_budget, 1));
  // The free memory comes back in EDX and must still be there for the subtraction below.
  put(c, L::free_memory_kb, c.edx);
  put(c, L::budget_constant, L::budget_constant_value);
  put(c, L::cache_area_kb, cache_area_base_kb);
  c.ebx = L::base_requirement_kb + get(c, L::game_memory_kb) + get(c, L::extra_requirement_kb);
  if (high) c.ebx += 129;
  c.eax = c.edx - c.ebx;
  // The difference is read as signed: 3000 KB free against 3200 needed gives -200 and the carry
  // flag.
  if (static_cast<i32>(c.eax) < 0) {
    c.cf = 1;
    return guest_return(c);
  }
  // With 1000 KB over, the cache area becomes 1414 KB and 286 stay in EAX; with 300 KB over it
  // becomes 1000 KB.
  if (c.eax >= cache_area_extra_kb) {
    put(c, L::cache_area_kb, cache_area_base_kb + cache_area_extra_kb);
    c.eax -= cache_area_extra_kb;
  } else {
    put(c, L::cache_area_kb, cache_area_base_kb + c.eax);
  }
  put(c, L::image_heap_capacity_kb, image_heap_kb);
  c.cf = 0;
  guest_return(c);
}

// EAX holds the start address on entry and serves as a running cursor: the work buffers come
// first, then the image heap and the cache area, and at high resolution the view buffers.
template <class L>
void plan_work_memory(CpuState& c) {
  recomp::function_entry(c, L::plan_work_memory);
  const auto at = [](u32 site) { return return_point(L::plan_work_memory, site); };
  GUEST_CALL(c, L::lay_out_work_buffers, at(1));
  put(c, L::image_heap_base, c.eax);
  // Capacities are kept in KB, addresses in bytes: 1500 KB moves the cursor by 1536000.
  c.eax += get(c, L::image_heap_capacity_kb) * 1024;
  put(c, L::image_heap_end, c.eax);
  put(c, L::cache_area_bytes, get(c, L::cache_area_kb) * 1024);
  c.eax += get(c, L::cache_area_bytes);
  if (get(c, L::high_resolution_flag) != 0) {
    GUEST_CALL(c, L::lay_out_view_buffers, at(2));
  } else {
    // The view buffers get a block of their own.
    constexpr recomp::Routine allocate = L::is_dos ? L::allocate_view_buffer_block : L::allocate_display_block;
    // With the flag set, EAX is kept across the allocation, so the end of work memory is the end
    // of the cache area. Otherwise the end is whatever the allocator leaves in EAX.
    const bool keep_end = get(c, L::view_buffers_elsewhere) != 0;
    if (keep_end) recomp::push32(c, c.eax);
    GUEST_CALL(c, allocate, at(3));
    if (keep_end) c.eax = recomp::pop32(c);
  }
  put(c, L::work_memory_end, c.eax);
  guest_return(c);
}

template <class L>
void lay_out_work_buffers(CpuState& c) {
  recomp::function_entry(c, L::lay_out_work_buffers);
  const u32 start = c.eax;
  u32 row = 0;
  for (const LayoutRow& r : work_buffer_rows<L>) {
    lay_out_row(c, r, false);
    // EBX ends up with the address of the last row's pointer global, not with the address of the
    // buffer.
    c.ebx = r.pointers[0];
    if (++row == first_buffers) put(c, L::first_buffers_size, c.eax - start);
  }
  // The extra 128 KB follow the common rows, which pushes the start of the image heap up by the
  // same amount.
  if (get(c, L::high_resolution_flag) != 0) {
    lay_out_row(c, {{L::hires_work_buffer.address}, 131072, 131072}, true);
    c.ebx = L::hires_work_buffer.address;
  }
  guest_return(c);
}

// Takes the start address in EAX and leaves the first address past the last buffer there, which
// plan_work_memory stores as the end of work memory.
template <class L>
void lay_out_view_buffers(CpuState& c) {
  recomp::function_entry(c, L::lay_out_view_buffers);
  const bool high = get(c, L::high_resolution_flag) != 0;
  for (const LayoutRow& r : view_buffer_rows<L>) lay_out_row(c, r, high);
  guest_return(c);
}

// Keeps all registers. After a release the address is `no_block`, so a second call frees nothing
// and leaves the block count alone.
template <class L>
void release_memory_block(CpuState& c) {
  recomp::function_entry(c, L::release_memory_block);
  const auto at = [](u32 site) { return return_point(L::release_memory_block, site); };
  recomp::push_all_registers(c);
  if (get(c, L::memory_block_address) != no_block) {
    // A locked block is unlocked before it is freed, while its address and size are still in the
    // globals. ECX gets the size less one, so 4096 bytes give 4095.
    if (get(c, L::memory_block_locked) != 0) {
      c.edi = get(c, L::memory_block_address);
      c.ecx = get(c, L::memory_block_size) - 1;
      constexpr recomp::Routine unlock = L::is_dos ? L::unlock_memory_region : L::unlock_memory_region_win;
      GUEST_CALL(c, unlock, at(1));
    }
    // DPMI takes the block handle in SI:DI; the Windows shim is called with the same two halves in
    // place.
    recomp::set_si(c, get(c, L::memory_block_handle_high));
    recomp::set_di(c, get(c, L::memory_block_handle_low));
    if constexpr (L::is_dos) {
      recomp::set_ax(c, 0x0502);  // DPMI: free memory block; the result is not looked at
      recomp::raise_software_interrupt(c, 0x31);
    } else {
      GUEST_CALL(c, L::free_memory_shim, at(2));
    }
    put(c, L::memory_block_count, get(c, L::memory_block_count) - 1);
  }
  // The reset runs whether or not a block was held.
  put(c, L::memory_block_address, no_block);
  put(c, L::memory_block_locked, 0);
  put(c, L::memory_block_size, 0);
  recomp::pop_all_registers(c);
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(check_memory_budget)
KOLV_FOR_BOTH_RELEASES(plan_work_memory)
KOLV_FOR_BOTH_RELEASES(lay_out_work_buffers)
KOLV_FOR_BOTH_RELEASES(lay_out_view_buffers)
KOLV_FOR_BOTH_RELEASES(release_memory_block)

}  // namespace kolv
