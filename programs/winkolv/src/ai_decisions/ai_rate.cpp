// The computer player's rate starts from the level's base rate and is raised
// by half when side 1 holds 40 percent or less of the territories held by
// sides 0 and 1. The Windows release first moves the base rate by the
// computer-player setting (lower, keep or raise by a percentage).
#include "ai_decisions/ai_rate.h"

#include "ai_decisions/ai_records.h"
#include "cpu/instructions.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd8;

namespace {

constexpr u32 boost_share_limit = 40;
constexpr u32 highest_rate = 127;

}  // namespace

template <class L>
void side_one_region_percent(CpuState& c) {
  recomp::function_entry(c, L::side_one_region_percent);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  recomp::push32(c, c.esi);
  c.eax = 0;
  c.ebx = 0;
  for (u32 i = 0; i < REGION_COUNT; ++i) {
    const u32 region = ai_region<L>(i);
    // A left edge of 0 or below as a signed word: not in use (or at tile 0).
    if (static_cast<i16>(rd16(c, region + Region::left)) > 0) {
      const u8 owner = rd8(c, region + Region::owner);
      if (owner == 0) recomp::set_bl(c, recomp::bl(c) + 1u);
      if (owner == 1) recomp::set_al(c, recomp::al(c) + 1u);
    }
    recomp::service_check(c);
  }
  c.ebx += c.eax;
  c.eax *= 100;
  c.edx = 0;
  if (c.ebx != 0) recomp::divide_u16(c, recomp::bx(c));
  c.eax &= 0xFF;
  recomp::set_logic_flags(c, c.eax, 4);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L>
void set_ai_rate(CpuState& c) {
  constexpr recomp::Routine self = L::set_ai_rate;
  recomp::function_entry(c, self);
  if (get(c, L::game_mode_byte) != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::side_one_region_percent, recomp::return_point(self, 1));
  if constexpr (!L::is_dos) {
    recomp::push32(c, c.eax);  // the share
    c.eax = u32{get(c, L::ai_base_rate)} * 100u;
    const u32 product = u32{recomp::ax(c)} * get(c, L::ai_rate_percent);
    recomp::set_ax(c, product);
    recomp::set_dx(c, product >> 16);
    c.ebx = 10000;
    recomp::divide_u16(c, recomp::bx(c));
    const u16 quotient = recomp::ax(c);
    c.edx = get(c, L::ai_base_rate);
    const u8 mode = get(c, L::ai_rate_mode);
    if (mode == 0) {
      recomp::set_dx(c, recomp::dx(c) - quotient);
      if ((recomp::dx(c) & 0x8000) != 0) c.edx = 0;
    } else if (mode == 2) {
      recomp::set_dx(c, recomp::dx(c) + quotient);
    }
    if (c.edx >= highest_rate + 1) c.edx = highest_rate;
    put(c, L::ai_adjusted_rate, recomp::dl(c));
    c.eax = recomp::pop32(c);
  } else {
    c.edx = get(c, L::ai_base_rate);
  }
  if (c.eax <= boost_share_limit) {
    c.eax = c.edx >> 1;
    c.edx += c.eax;
    if (c.edx >= highest_rate + 1) c.edx = highest_rate;
    put(c, L::ai_rate, recomp::dl(c));
    GUEST_CALL(c, L::set_ai_rate_boost_flag, recomp::return_point(self, 2));
    return recomp::guest_return(c);
  }
  // Above the limit the DOS release takes the base rate unclamped.
  put(c, L::ai_rate, recomp::dl(c));
  GUEST_CALL(c, L::ai_rate_empty_routine, recomp::return_point(self, 3));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(side_one_region_percent)
KOLV_FOR_BOTH_RELEASES(set_ai_rate)

}  // namespace kolv
