// Support routines of the Windows front end. The CD drive is looked up the
// first time something needs it. The front end's hot-spot lists are laid
// out for the 320 x 200 screen; at start-up they are copied twice, once as
// they are for the low resolution and once moved by (160, 100) to the
// middle of the 640 x 480 screen.
#include "pictures/front_end_support.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd16;
using recomp::rd32;
using recomp::wr16;
using recomp::wr32;

constexpr u32 list_end_marker = 0xFFFFFFFFu;
// A hot-spot record: two corner points of 16-bit x and y, then five dwords.
constexpr u32 hotspot_record_bytes = 28;
constexpr u32 hotspot_points = 2;
constexpr u32 hotspot_dwords = 5;
constexpr u16 high_resolution_dx = 160;
constexpr u16 high_resolution_dy = 100;

}  // namespace

void ensure_cd_drive_known(CpuState& c) {
  constexpr recomp::Routine self = L::ensure_cd_drive_known;
  recomp::function_entry(c, self);
  if (get(c, L::cd_drive_letter) == 0) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::find_cd_drive, recomp::return_point(self, 1));
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

void build_shifted_hotspot_tables(CpuState& c) {
  recomp::function_entry(c, L::build_shifted_hotspot_tables);
  const u32 source_end = L::front_end_hotspot_source + L::front_end_hotspot_bytes;
  c.esi = L::front_end_hotspot_source;
  c.edi = L::front_end_hotspots_low;
  c.ebp = L::front_end_hotspots_high;
  // The walk ends once ESI is at or past the end of the source, so a record
  // that runs over the end cannot carry it on through memory.
  while (c.esi < source_end) {
    if (rd32(c, c.esi) == list_end_marker) {
      wr32(c, c.edi, list_end_marker);
      wr32(c, c.ebp, list_end_marker);
      c.esi += 4;
      c.edi += 4;
      c.ebp += 4;
    } else {
      for (u32 p = 0; p < hotspot_points; ++p) {
        const u16 x = rd16(c, c.esi + 4 * p);
        const u16 y = rd16(c, c.esi + 4 * p + 2);
        wr16(c, c.edi + 4 * p, x);
        wr16(c, c.edi + 4 * p + 2, y);
        wr16(c, c.ebp + 4 * p, static_cast<u16>(x + high_resolution_dx));
        wr16(c, c.ebp + 4 * p + 2, static_cast<u16>(y + high_resolution_dy));
      }
      for (u32 d = 0; d < hotspot_dwords; ++d) {
        const u32 at = 4 * hotspot_points + 4 * d;
        const u32 v = rd32(c, c.esi + at);
        wr32(c, c.edi + at, v);
        wr32(c, c.ebp + at, v);
      }
      c.esi += hotspot_record_bytes;
      c.edi += hotspot_record_bytes;
      c.ebp += hotspot_record_bytes;
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace kolv
