// The passes over the image table: every loaded image (or every image of one
// group) to the installed drivers' conversion slot, 33 for the alternate
// drivers, 39 for the standard ones, and the table's reset. The walks stop
// at the table's end whatever its count word says.
#include "display_driver/display_modes.h"
#include "display_driver/driver.h"

#include <algorithm>
#include <utility>

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 no_image = 0xFFFFFFFFu;

template <class L>
u32 entries_walked(CpuState& c) {
  return std::min<u32>(get(c, L::image_table_count), L::image_data_table_entries);
}

// One entry handed to the slot: ESI = the image, EAX = the next table
// position during the call, then swapped back.
template <class L>
[[nodiscard]] bool convert_entry(CpuState& c, u32 conversion_slot, u32 return_address) {
  std::swap(c.esi, c.eax);
  GUEST_GO_ON_OR(call_slot<L>(c, conversion_slot, return_address), false);
  std::swap(c.esi, c.eax);
  return true;
}

template <class L>
void full_pass(CpuState& c, recomp::Routine self, bool alternate) {
  recomp::function_entry(c, self);
  if (get(c, L::image_conversion_override) == 0 && static_cast<i8>(get(c, L::image_table_lock)) > 0)
    return recomp::guest_return(c);
  put(c, L::image_conversion_started, 1);
  const u32 walked = entries_walked<L>(c);
  c.ecx = get(c, L::image_table_count);
  if (c.ecx == 0) return recomp::guest_return(c);
  c.esi = L::image_pointer_table;
  if (alternate) {
    c.edi = 0;
  } else {
    c.edi = get(c, L::image_group_bytes_pointer);
    c.edx = 0;
  }
  for (u32 n = 0; n < walked && c.ecx != 0; ++n, --c.ecx) {
    c.eax = rd32(c, c.esi);
    c.esi += 4;
    if (c.eax != no_image) {
      put(c, L::current_image_number, alternate ? recomp::di(c) : recomp::dx(c));
      if (!convert_entry<L>(c, alternate ? slot::convert_image_for_alternate_drivers
                                         : slot::convert_image_for_standard_drivers,
                            return_point(self, 1)))
        return;
    }
    ++c.edi;
    if (!alternate) ++c.edx;
    recomp::service_check(c);
  }
  put(c, L::image_format_flag, alternate ? 1 : 0);
  recomp::guest_return(c);
}

// AL = the group: the images whose group byte equals it; no gate.
void group_pass(CpuState& c, recomp::Routine self, bool alternate) {
  using D = Dos;
  recomp::function_entry(c, self);
  recomp::set_bl(c, recomp::al(c));
  const u32 walked = entries_walked<D>(c);
  c.ecx = get(c, D::image_table_count);
  if (c.ecx == 0) return recomp::guest_return(c);
  c.esi = D::image_pointer_table;
  c.edi = get(c, D::image_group_bytes_pointer);
  c.edx = 0;
  for (u32 n = 0; n < walked && c.ecx != 0; ++n, --c.ecx) {
    c.eax = rd32(c, c.esi);
    c.esi += 4;
    if (rd8(c, c.edi) == recomp::bl(c) && c.eax != no_image) {
      put(c, D::current_image_number, recomp::dx(c));
      if (alternate) push32(c, c.edx);
      if (!convert_entry<D>(c, alternate ? slot::convert_image_for_alternate_drivers
                                         : slot::convert_image_for_standard_drivers,
                            return_point(self, 1)))
        return;
      if (alternate) c.edx = pop32(c);
    }
    ++c.edx;
    ++c.edi;
    recomp::service_check(c);
  }
  put(c, D::image_format_flag, alternate ? 1 : 0);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void convert_images_for_alternate_drivers(CpuState& c) {
  full_pass<L>(c, L::convert_images_for_alternate_drivers, true);
}

template <class L>
void convert_images_for_standard_drivers(CpuState& c) {
  full_pass<L>(c, L::convert_images_for_standard_drivers, false);
}

void convert_image_group_for_alternate_drivers(CpuState& c) {
  group_pass(c, Dos::convert_image_group_for_alternate_drivers, true);
}

void convert_image_group_for_standard_drivers(CpuState& c) {
  group_pass(c, Dos::convert_image_group_for_standard_drivers, false);
}

// Every entry -1; every image's state byte 0 unless it is 0xFF.
template <class L>
void clear_image_table(CpuState& c) {
  recomp::function_entry(c, L::clear_image_table);
  const u32 walked = entries_walked<L>(c);
  c.ecx = get(c, L::image_table_count);
  if (c.ecx == 0) return recomp::guest_return(c);
  c.edi = L::image_pointer_table;
  c.eax = no_image;
  c.edx = 0;
  for (u32 n = 0; n < walked && c.ecx != 0; ++n, --c.ecx) {
    recomp::wr32(c, c.edi, c.eax);
    c.edi += 4;
    const u32 state = L::image_state_bytes + c.edx;
    if (rd8(c, state) != 0xFF) recomp::wr8(c, state, 0);
    ++c.edx;
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(convert_images_for_alternate_drivers)
KOLV_FOR_BOTH_RELEASES(convert_images_for_standard_drivers)
KOLV_FOR_BOTH_RELEASES(clear_image_table)

}  // namespace kolv
