// The debug displays of the in-game frame. Each works only while its switch
// byte is non-zero; no routine of the game writes those bytes.
//
// The unit display labels every visible unit of side 1 with two texts of the
// computer player's record of its group (whether the unit takes part in the
// unit tasks, and its task code); it refreshes the strength of every group
// on the way, shown or not. The Windows copy also formats the strength and
// the index of the group's task region into the number text without drawing
// them. The statistics line shows the credit total scaled by the time scale
// (four characters in the DOS release, eight in the Windows release) and,
// while the reference total is ahead of the credit total, a second number.
#include "player_control/debug_displays.h"

#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u8 debug_colour_base = 22, debug_colour_per_side = 16;
constexpr u8 debug_text_colour_byte = 255;
constexpr u8 debug_labelled_side = 1;
constexpr u16 debug_label_room_x = 48, debug_label_room_y = 37;
constexpr u16 debug_line_height = 9;
constexpr u32 debug_strength_digits = 6, debug_region_digits = 2;
constexpr u32 debug_region_record_size = 30;
constexpr u32 debug_number_digits = 2;
constexpr u32 debug_number_x = 128, debug_number_y = 16;
constexpr u32 statistics_credit_scale = 221, statistics_rate_scale = 17;
constexpr u32 statistics_first_digits = 8, statistics_second_digits = 5;
constexpr u32 statistics_x = 64, statistics_y = 8;

enum DebugSite : u32 {
  refresh_site = 1,
  strength_text_site,
  ai_record_site,
  first_label_site,
  task_label_site,
  region_text_site,
};

template <class L>
[[nodiscard]] bool draw_debug_label(CpuState& c, u16 x, u16 y, u32 text, u32 site) {
  c.eax = x;
  c.ebx = y;
  c.esi = text;
  recomp::set_ch(c, debug_text_colour_byte);
  GUEST_CALL_OR(c, L::draw_text_line_at, return_point(L::draw_unit_debug_display, site), false);
  return true;
}

// One group of the unit display; false when a call came back elsewhere.
template <class L>
[[nodiscard]] bool show_group_debug_texts(CpuState& c, u32 group) {
  constexpr recomp::Routine self = L::draw_unit_debug_display;
  c.eax = group;
  GUEST_CALL_OR(c, L::refresh_unit_record, return_point(self, refresh_site), false);
  const u32 strength = c.eax;
  const u32 unit = object_record<L>(rd8(c, group + GroupRecord::first_member));
  const u8 side = rd8(c, unit + ObjectRecord::side_flags) & side_mask;
  put(c, L::text_colour_side, side);
  put(c, L::text_colour, static_cast<u8>(debug_colour_base + debug_colour_per_side * side));
  const i16 dx = static_cast<i16>(rd16(c, unit + ObjectRecord::x) - get(c, L::camera_x));
  const i16 dy = static_cast<i16>(rd16(c, unit + ObjectRecord::y) - get(c, L::camera_y));
  const i16 right = static_cast<i16>(get(c, L::view_width) - debug_label_room_x);
  const i16 bottom = static_cast<i16>(get(c, L::view_height) - debug_label_room_y);
  if (dx < 0 || dy < 0 || dx > right || dy > bottom) return true;
  if constexpr (!L::is_dos) {
    c.edx = strength;
    c.ecx = debug_strength_digits;
    GUEST_CALL_OR(c, L::format_decimal_32, return_point(self, strength_text_site), false);
  }
  if (side != debug_labelled_side) return true;
  c.ebp = unit;
  GUEST_CALL_OR(c, L::get_ai_unit_record, return_point(self, ai_record_site), false);
  if (c.cf) return true;
  const u32 ai = c.eax;
  const u16 x = static_cast<u16>(dx);
  u16 y = static_cast<u16>(dy + debug_line_height);
  const u32 first = (rd8(c, ai + AiGroupRecord::flags) & ai_group_committed) != 0 ? L::unit_debug_task_member_text
                                                                                  : L::unit_debug_other_text;
  if (!draw_debug_label<L>(c, x, y, first, first_label_site)) return false;
  y = static_cast<u16>(y + debug_line_height);
  const u8 entry = static_cast<u8>(rd8(c, ai + AiGroupRecord::state) + 1);
  if (!draw_debug_label<L>(c, x, y, rd32(c, L::unit_debug_task_texts + 4 * entry), task_label_site)) return false;
  if constexpr (!L::is_dos) {
    const u32 region = rd32(c, ai + AiGroupRecord::claim);
    if (region == 0 || region == 0xFFFFFFFFu || region <= L::region_table) return true;
    c.eax = region - L::region_table;
    c.edx = 0;
    recomp::divide_u32(c, debug_region_record_size);
    c.edx = c.eax;
    c.ecx = debug_region_digits;
    GUEST_CALL_OR(c, L::format_decimal_32, return_point(self, region_text_site), false);
  }
  return true;
}

}  // namespace

template <class L>
void draw_unit_debug_display(CpuState& c) {
  recomp::function_entry(c, L::draw_unit_debug_display);
  if (get(c, L::unit_debug_display_on) == 0) {
    // The Windows copy leaves through the colour reset.
    if constexpr (!L::is_dos) put(c, L::text_colour, u8{0});
    return recomp::guest_return(c);
  }
  for (u32 index = 0; index < GROUP_COUNT; ++index) {
    const u32 group = group_record<L>(index);
    if (rd8(c, group + GroupRecord::first_member) != empty_member) {
      c.esi = group;
      c.ecx = GROUP_COUNT - index;
      if constexpr (!L::is_dos) {
        recomp::push32(c, c.esi);
        recomp::push32(c, c.ecx);
      }
      if (!show_group_debug_texts<L>(c, group)) return;
      if constexpr (!L::is_dos) {
        c.ecx = recomp::pop32(c);
        c.esi = recomp::pop32(c);
      }
    }
    recomp::service_check(c);
  }
  put(c, L::text_colour, u8{0});
  recomp::guest_return(c);
}

template <class L>
void format_debug_number(CpuState& c) {
  recomp::function_entry(c, L::format_debug_number);
  if (get(c, L::debug_number_display_on) == 0) return recomp::guest_return(c);
  c.edx = get(c, L::debug_number);
  c.ecx = debug_number_digits;
  c.eax = debug_number_x;
  c.ebx = debug_number_y;
  c.ebp = 0xFFFFFFFFu;
  GUEST_CALL(c, L::format_decimal_32, return_point(L::format_debug_number, 1));
  recomp::guest_return(c);
}

template <class L>
void draw_statistics_line(CpuState& c) {
  constexpr recomp::Routine self = L::draw_statistics_line;
  recomp::function_entry(c, self);
  if (get(c, L::statistics_display_on) == 0 || get(c, L::high_resolution_flag) != 0) return recomp::guest_return(c);
  const u32 credits = get(c, L::production_credit_total);
  const u64 scaled = u64{credits} * get(c, L::build_time_divisor);
  c.eax = static_cast<u32>(scaled);
  c.edx = static_cast<u32>(scaled >> 32);
  // A quotient too wide for 32 bits keeps its low bits.
  recomp::divide_u32(c, statistics_credit_scale);
  c.edx = c.eax;
  c.ecx = statistics_first_digits;
  GUEST_CALL(c, L::format_signed_decimal, return_point(self, 1));
  constexpr u32 shown = L::is_dos ? 4 : statistics_first_digits;
  u32 text = L::statistics_text;
  for (u32 k = 0; k < shown; ++k) wr8(c, text++, rd8(c, L::number_text + k));
  wr8(c, text++, ' ');
  wr8(c, text++, ' ');
  wr8(c, text, 0);
  constexpr recomp::Global<u32> reference = L::statistics_reference_total;
  const u32 lead = get(c, reference) - credits;
  if (static_cast<i32>(lead) > 0) {
    c.eax = credits;
    c.edx = 0;
    recomp::divide_u32(c, lead);
    c.edx = (c.eax & 0x80000000u) != 0 ? 0xFFFFFFFFu : 0;
    recomp::divide_i32(c, statistics_rate_scale);
    c.edx = c.eax;
    c.ecx = statistics_second_digits;
    GUEST_CALL(c, L::format_signed_decimal, return_point(self, 2));
    for (u32 k = 0; k < statistics_second_digits; ++k) wr8(c, text++, rd8(c, L::number_text + k));
    wr8(c, text, 0);
  }
  c.eax = statistics_x;
  c.ebx = statistics_y;
  c.esi = L::statistics_text;
  recomp::set_ch(c, debug_text_colour_byte);
  GUEST_CALL(c, L::draw_text_line_at, return_point(self, 3));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_unit_debug_display)
KOLV_FOR_BOTH_RELEASES(format_debug_number)
KOLV_FOR_BOTH_RELEASES(draw_statistics_line)

}  // namespace kolv
