// The unit marker list. Each visible object in mode 1 that isn't held back
// (flags byte 111, bit 1) gets a 20-byte record: its address, x, y and an
// extent of 32 x 32, in the order of the object table. The positions are
// brought up to date between rebuilds.
#include "pictures/unit_markers.h"

#include <algorithm>

#include "core_services/object_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;

namespace {

constexpr u32 flags111 = 111;
constexpr u8 held_back = 2;
constexpr u8 listed_mode = 1;
constexpr u32 marker_x = 4;
constexpr u32 marker_y = 8;
constexpr u32 marker_width = 12;
constexpr u32 marker_height = 16;

}  // namespace

template <class L>
void reset_marker_records(CpuState& c) {
  recomp::function_entry(c, L::reset_marker_records);
  c.ebp = L::object_table;
  c.edi = L::unit_marker_list;
  put(c, L::unit_marker_count, 0);
  for (c.ecx = OBJECT_COUNT; c.ecx != 0; --c.ecx, c.ebp += OBJECT_RECORD_SIZE, recomp::service_check(c)) {
    if ((rd8(c, c.ebp + ObjectRecord::side_flags) & present_on_map) == 0) continue;
    if (rd8(c, c.ebp + ObjectRecord::mode) != listed_mode) continue;
    if ((rd8(c, c.ebp + flags111) & held_back) != 0) continue;
    wr32(c, c.edi, c.ebp);
    c.eax = rd16(c, c.ebp + ObjectRecord::x);
    wr32(c, c.edi + marker_x, c.eax);
    c.eax = rd16(c, c.ebp + ObjectRecord::y);
    wr32(c, c.edi + marker_y, c.eax);
    wr32(c, c.edi + marker_width, UNIT_MARKER_EXTENT);
    wr32(c, c.edi + marker_height, UNIT_MARKER_EXTENT);
    c.edi += UNIT_MARKER_SIZE;
    put(c, L::unit_marker_count, get(c, L::unit_marker_count) + 1);
  }
  recomp::guest_return(c);
}

// The count is a byte: a count past the list's 240 records stops at the
// list's end.
template <class L>
void refresh_marker_positions(CpuState& c) {
  recomp::function_entry(c, L::refresh_marker_positions);
  const u32 count = std::min<u32>(get(c, L::unit_marker_count), UNIT_MARKER_ROOM);
  for (u32 n = 0; n < count; ++n, recomp::service_check(c)) {
    const u32 marker = L::unit_marker_list + n * UNIT_MARKER_SIZE;
    const u32 object = rd32(c, marker);
    wr32(c, marker + marker_x, rd16(c, object + ObjectRecord::x));
    wr32(c, marker + marker_y, rd16(c, object + ObjectRecord::y));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(reset_marker_records)
KOLV_FOR_BOTH_RELEASES(refresh_marker_positions)

}  // namespace kolv
