// The working-memory page touch: one byte read in every 4 KiB page of the
// game's memory ranges (at most 256 pages of each), stopping early once a
// frame deadline has passed while idle work is allowed.
#include "dos_video/page_touch.h"

#include "dos_video/video_calls.h"

namespace kolv {

using namespace dos_video;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 page_bytes = 4096;
constexpr u32 pages_at_most = 256;

bool deadline_passed(CpuState& c) {
  return get(c, L::idle_work_flag) != 0 && static_cast<u8>(c.eax) < get(c, L::frame_tick_count);
}

}  // namespace

void touch_pages(CpuState& c) {
  recomp::function_entry(c, L::touch_pages);
  c.ecx >>= 12;
  for (u32 page = 0; page < pages_at_most; ++page) {
    if (page != 0 && deadline_passed(c)) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
    recomp::set_dl(c, rd8(c, c.esi));
    recomp::set_bl(c, rd8(c, c.edi));
    c.edi += page_bytes;
    c.ecx -= 1;
    if ((c.ecx & 0x80000000u) != 0) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
  }
  c.cf = deadline_passed(c) ? 1 : 0;
  recomp::guest_return(c);
}

void touch_working_memory(CpuState& c) {
  constexpr recomp::Routine self = L::touch_working_memory;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.esi = L::high_resolution_flag.address;
  // Each range: a call of touch_pages; false when it stopped at the deadline
  // or the guest stack went elsewhere (`went_on` tells which).
  bool went_on = true;
  const auto touch = [&](u32 site, u32 start, u32 count) {
    c.edi = start;
    c.ecx = count;
    went_on = recomp::call_guest(c, L::touch_pages, return_point(self, site));
    return went_on && c.cf == 0;
  };
  const u32 link_size = get(c, L::link_range_size);
  const u32 regions = L::MemoryRegionTable;
  [&] {
    if (link_size != 0) {
      if (!touch(1, get(c, L::link_range_a_address), link_size)) return;
      if (!touch(2, get(c, L::link_range_b_address), link_size)) return;
    }
    for (u32 record = 0; record < 2; ++record) {
      const u32 size = rd32(c, regions + 8 * record);
      if (size != 0 && !touch(3 + record, rd32(c, regions + 8 * record + 4), size)) return;
    }
    if (!touch(5, rd32(c, regions + 8 * 2 + 4), rd32(c, regions + 8 * 2))) return;
    // The program image from its entry up to the start-up stack.
    u32 count = get(c, L::startup_stack_pointer);
    if (count != 0) {
      count -= L::main_routine_entry;
      if ((count & 0x80000000u) != 0) return;
    }
    if (get(c, L::startup_data_selector) == get(c, L::startup_stack_selector)) {
      (void)touch(6, L::main_routine_entry, count);
    }
  }();
  if (!went_on) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
