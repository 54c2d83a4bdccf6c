// Windows: the divisor that the production and build times divide by,
// scaled by the rate setting of the kind of game, and the two offset
// tables filled once at start-up.
#include "level_loading/level_map.h"

namespace kolv {

using recomp::wr32;

namespace {

constexpr u32 column_entries = 320, column_step = 4;
constexpr u32 row_entries = 200, row_step = 80;

}  // namespace

void select_mode_value(CpuState& c) {
  recomp::function_entry(c, Win::select_mode_value);
  const u8 setting = get(c, Win::game_mode_byte) != 0 ? get(c, Win::divisor_setting_link)
                                                       : get(c, Win::divisor_setting_single);
  c.ecx = (c.ecx & 0xFFFFFF00u) | setting;
  const u16 v = get(c, Win::divisor_base);
  u16 result = v;
  if (setting == 2) {
    c.ebx = (c.ebx & 0xFFFF0000u) | v;
    result = static_cast<u16>(v + v);
  } else if (setting != 1) {
    // v - v/4 - v/8, each quotient truncated; a step that turns bit 15 on
    // gives v back.
    u16 quarter = static_cast<u16>(v >> 2);
    c.ebx = (c.ebx & 0xFFFF0000u) | quarter;
    const u16 less_quarter = static_cast<u16>(v - quarter);
    if ((less_quarter & 0x8000) == 0) {
      const u16 eighth = static_cast<u16>(quarter >> 1);
      c.ebx = (c.ebx & 0xFFFF0000u) | eighth;
      const u16 less_eighth = static_cast<u16>(less_quarter - eighth);
      if ((less_eighth & 0x8000) == 0) result = less_eighth;
    }
  }
  c.eax = result;
  put(c, Win::scaled_divisor, c.eax);
  recomp::set_logic_flags(c, c.eax, 4);
  recomp::guest_return(c);
}

void fill_offset_tables(CpuState& c) {
  recomp::function_entry(c, Win::fill_offset_tables);
  c.edi = Win::column_offset_table, c.eax = 0;
  for (c.ecx = column_entries; c.ecx != 0; --c.ecx, recomp::service_check(c)) {
    wr32(c, c.edi, c.eax);
    c.eax += column_step, c.edi += 4;
  }
  c.edi = Win::row_offset_table, c.eax = 0;
  for (c.ecx = row_entries; c.ecx != 0; --c.ecx, recomp::service_check(c)) {
    wr32(c, c.edi, c.eax);
    c.eax += row_step, c.edi += 4;
  }
  recomp::guest_return(c);
}

}  // namespace kolv
