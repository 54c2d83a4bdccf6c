// A finished site: one animation at a structure's corner, or a row or
// column of segment animations along a map area after the map cells have
// changed; then the end of the worker's work.
#include "object_types/site_completion.h"

#include "object_actions/group_record.h"
#include "object_geometry/structure_record.h"
#include "object_types/site_records.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// The numbers start at completion_call_sites because these steps run inside the calling routine,
// whose own call sites take the lower numbers; a number used twice would give two calls the same
// return point.
enum Site : u32 {
  structure_slot = completion_call_sites,
  row_cells,
  column_cells,
  segment_random,
  segment_slot,
  standard_sprite,
};

constexpr u32 at(recomp::Routine self, Site site) { return recomp::return_point(self, site); }

constexpr u32 segment_length = 16;  // pixels
constexpr u8 animation_off = 255;
constexpr u16 descriptor_taken = 0x80;

// The DOS mask clears bit 0 of the end flags; the Windows mask clears bits 0, 1 and 3.
template <class L>
constexpr u8 end_flags_mask() {
  return L::is_dos ? 0xFE : 0xF4;
}

// Storing a nonzero descriptor is what takes the slot, since the search treats a zero first dword
// as free. The worker comes from site_worker_object, which object_state_59_step sets on entry. The
// start delay is left to the caller.
template <class L>
void fill_slot(CpuState& c, u32 slot, u32 site, u16 x, u16 y, u32 descriptor) {
  wr16(c, slot + SiteAnimationSlot::x, x);
  wr16(c, slot + SiteAnimationSlot::y, y);
  wr32(c, slot + SiteAnimationSlot::descriptor, descriptor);
  wr32(c, slot + SiteAnimationSlot::site, site);
  wr8(c, slot + SiteAnimationSlot::frames, rd8(c, descriptor + SiteAnimationDescriptor::frames));
  wr32(c, slot + SiteAnimationSlot::worker, get(c, L::site_worker_object));
}

// The segments of a finished map area. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool place_segments(CpuState& c, recomp::Routine self, u32 area) {
  recomp::push32(c, c.edi);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ebp);
  c.ebp = area;
  u16 x = rd16(c, area + MapAreaRecord::x);
  u16 y = rd16(c, area + MapAreaRecord::y);
  const bool row = rd16(c, area + MapAreaRecord::aim) == 0;
  // The count formed in 16 bits with the upper half of ECX 0.
  const u32 length = rd16(c, area + (row ? MapAreaRecord::width : MapAreaRecord::height));
  // Both end segments are left out: a length of 160 gives 10 - 2 = 8 segments, the first one 16
  // pixels in.
  const u32 count = static_cast<u16>((length >> 4) - 2);
  if (row) x = static_cast<u16>(x + segment_length);
  recomp::push_all_registers(c);
  c.esi = area;
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  c.ecx = count;
  // A row passes x already moved one segment in, while a column passes the area's own y, which
  // moves only after the call.
  GUEST_CALL_OR(c, L::set_map_area_cells, at(self, row ? row_cells : column_cells), false);
  recomp::pop_all_registers(c);
  // The pop brought back the ECX from before the call's arguments, so the loop count is loaded
  // again.
  c.ecx = count;
  if (!row) y = static_cast<u16>(y + segment_length);
  // Counts the segments that really get a slot, which may be fewer than ECX asks for.
  wr8(c, area + MapAreaRecord::segments, 0);
  recomp::push32(c, c.eax);
  GUEST_CALL_OR(c, L::random_next, at(self, segment_random), false);
  // Only the low two bits matter: they choose where the cycle of four descriptors starts. A random
  // 6 gives index 3, then 0, 1, 2.
  put(c, L::working_point_x, recomp::ax(c));
  c.eax = recomp::pop32(c);
  const u32 descriptors = row ? L::row_segment_descriptors : L::column_segment_descriptors;
  const u32 delays = row ? L::row_segment_delays : L::column_segment_delays;
  for (;;) {
    GUEST_CALL_OR(c, L::find_free_twentyfour_byte_slot, at(self, segment_slot), false);
    // With the table full the remaining segments are dropped, and the work still goes on to its
    // end step.
    if (c.cf) break;
    const u32 slot = c.esi;
    const u32 index = (get(c, L::working_point_x) + 1u) & 3u;
    put(c, L::working_point_x, index);
    const u32 descriptor = rd32(c, descriptors + 4 * index);
    wr16(c, descriptor + SiteAnimationDescriptor::flags,
         rd16(c, descriptor + SiteAnimationDescriptor::flags) | descriptor_taken);
    // Must come before the next search, which would otherwise return the same slot.
    fill_slot<L>(c, slot, area, x, y, descriptor);
    wr8(c, area + MapAreaRecord::segments, rd8(c, area + MapAreaRecord::segments) + 1u);
    wr16(c, slot + SiteAnimationSlot::start_delay, rd16(c, delays + 2 * index));
    if (row)
      x = static_cast<u16>(x + segment_length);
    else
      y = static_cast<u16>(y + segment_length);
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }
  c.ebp = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  return true;
}

}  // namespace

template <class L>
bool complete_site_work(CpuState& c, recomp::Routine self, u32 worker) {
  wr8(c, worker + SiteWorker::animation, animation_off);
  wr8(c, worker + SiteWorker::variant, 0);
  const u32 site = rd32(c, worker + SiteWorker::site);
  c.edi = site;
  // The slot search returns its result in ESI, so the caller's value waits on the guest stack
  // until the end step.
  recomp::push32(c, c.esi);
  if ((rd8(c, worker + SiteWorker::site_flags) & site_is_area) == 0) {
    GUEST_CALL_OR(c, L::find_free_twentyfour_byte_slot, at(self, structure_slot), false);
    if (!c.cf) {
      const u32 descriptor = rd32(c, site + StructureRecord::site_descriptor);
      fill_slot<L>(c, c.esi, site, rd16(c, site + StructureRecord::x), rd16(c, site + StructureRecord::y), descriptor);
      wr16(c, descriptor + SiteAnimationDescriptor::word20, 0);
    }
  } else if (!place_segments<L>(c, self, site)) {
    return false;
  }
  c.esi = recomp::pop32(c);
  return end_site_work<L>(c, self, worker);
}

// Also the way out when head_for_exit gets no node or path, so work can end without a completion
// animation. With the work phase at 0, later state steps return before do_site_work.
template <class L>
bool end_site_work(CpuState& c, recomp::Routine self, u32 worker) {
  wr8(c, worker + SiteWorker::work_phase, 0);
  c.ebx = get(c, L::current_group_record);
  wr8(c, worker + SiteWorker::end_flags, rd8(c, worker + SiteWorker::end_flags) & end_flags_mask<L>());
  wr8(c, c.ebx + GroupRecord::busy, 0);
  GUEST_CALL_OR(c, L::set_group_standard_sprite, at(self, standard_sprite), false);
  return true;
}

// The template bodies are visible only in this source file, so site_work.cpp links against the
// instantiations named here.
template bool complete_site_work<Dos>(CpuState&, recomp::Routine, u32);
template bool complete_site_work<Win>(CpuState&, recomp::Routine, u32);
template bool end_site_work<Dos>(CpuState&, recomp::Routine, u32);
template bool end_site_work<Win>(CpuState&, recomp::Routine, u32);

}  // namespace kolv
