// The strength of sides 0 and 1 summed over the map, side 1's lead as a
// value and a percentage, and side 0's lead or strength over the weighed
// territories, weighted by the computer player's percentage.
#include "ai_tasks/region_sums.h"

#include "cpu/instructions.h"
#include "map/region_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::i64;

namespace {

// The side words lie next to each other, so side 1's is two bytes after side 0's.
constexpr u32 side0_strength = Region::side_strength;
constexpr u32 side1_strength = Region::side_strength + 2;
constexpr u16 free_region = 0xFFFF;
// At this percentage weigh returns its value unchanged. Higher percentages raise it and lower ones
// reduce it, down to half at 0.
constexpr i32 unweighted_percent = 50;

// value + (percent - 50) x value / 100: a signed 64-bit product divided by
// 100 through the divide helper; the sum in 32 bits.
void weigh(CpuState& c, u32 value, u8 percent) {
  // For value 400 and percent 75 this is 25 x 400 = 10000; dividing by 100 gives 100 and the
  // result is 500.
  const i64 product = static_cast<i64>(static_cast<i32>(percent) - unweighted_percent) * static_cast<i32>(value);
  // The divide helper takes its dividend in EDX:EAX, so the 64-bit product is split across the
  // two.
  c.eax = static_cast<u32>(product);
  c.edx = static_cast<u32>(static_cast<u64>(product) >> 32);
  c.ecx = 100;
  recomp::divide_i32(c, c.ecx);
  c.eax += value;
}

}  // namespace

// Sums both sides' strengths over the territories in use and stores side 1's lead as half the
// difference and as a percentage of side 1's own strength.
template <class L>
void sum_region_values_percent(CpuState& c) {
  recomp::function_entry(c, L::sum_region_values_percent);
  c.ebx = 0;
  c.edx = 0;
  c.esi = region_record<L>(0);
  for (c.ecx = REGION_SUMS_REGION_COUNT; c.ecx != 0; --c.ecx) {
    if ((rd16(c, c.esi + Region::left) & 0x8000) == 0) {
      c.ebx += rd16(c, c.esi + side0_strength);
      c.edx += rd16(c, c.esi + side1_strength);
    }
    c.esi += L::region_record_size;
    recomp::service_check(c);
  }
  put(c, L::side0_strength_sum, c.ebx);
  put(c, L::side1_strength_sum, c.edx);
  const u32 lead = c.edx - c.ebx;
  // Side 1 being behind or having no strength gives 0 percent. This also keeps a zero divisor out
  // of the division, and side1_half_lead keeps its earlier value.
  if (static_cast<i32>(lead) < 0 || c.edx == 0) {
    put(c, L::side1_lead_percent, 0);
    return recomp::guest_return(c);
  }
  const u32 half = static_cast<u32>(static_cast<i32>(lead) >> 1);
  put(c, L::side1_half_lead, half);
  c.ecx = c.edx;
  // The percentage uses the halved lead: strengths 600 and 1000 give a lead of 400, half 200, and
  // 20000 / 1000 = 20. It therefore tops out at 50.
  c.eax = half * 100;
  // Sign-extends EAX into EDX to form the 64-bit dividend.
  c.edx = static_cast<i32>(c.eax) < 0 ? 0xFFFFFFFFu : 0;
  recomp::divide_i32(c, c.ecx);
  put(c, L::side1_lead_percent, c.eax);
  recomp::guest_return(c);
}

// Produces one of two results for the weighed territories, side 0's lead when it is at least level
// with side 1, or else its bare strength, leaving the other at 0. It does this only if some
// territory in use asks for weighing through flags24 bit 0.
template <class L>
void weigh_flagged_regions(CpuState& c) {
  constexpr recomp::Routine self = L::weigh_flagged_regions;
  recomp::function_entry(c, self);
  put(c, L::flagged_side0_lead, 0);
  put(c, L::flagged_side0_strength, 0);
  bool wanted = false;
  c.esi = region_record<L>(0);
  for (c.ecx = REGION_SUMS_REGION_COUNT; c.ecx != 0 && !wanted; --c.ecx) {
    wanted = rd16(c, c.esi + Region::left) != free_region && (rd8(c, c.esi + Region::flags24) & region_weighing_wanted) != 0;
    if (!wanted) c.esi += L::region_record_size;
    recomp::service_check(c);
  }
  // Both results were zeroed above, so stopping here leaves no values from an earlier run.
  if (!wanted) return recomp::guest_return(c);

  GUEST_CALL(c, L::collect_flagged_regions, recomp::return_point(self, 1));
  const u32 count = get(c, L::flagged_region_count);
  if (count == 0) return recomp::guest_return(c);
  c.ebx = 0;
  c.edx = 0;
  // The list holds at most one entry per territory.
  const u32 listed = count < REGION_SUMS_REGION_COUNT ? count : REGION_SUMS_REGION_COUNT;
  c.edi = L::flagged_region_list;
  for (c.ecx = listed; c.ecx != 0; --c.ecx) {
    c.esi = rd32(c, c.edi);
    c.ebx += rd16(c, c.esi + side0_strength);
    c.edx += rd16(c, c.esi + side1_strength);
    c.edi += 4;
    recomp::service_check(c);
  }
  put(c, L::flagged_side0_lead, 0);
  put(c, L::flagged_side0_strength, 0);
  const u8 percent = get(c, L::region_weight_percent);
  // At 75 percent, strengths 700 and 500 store a lead of 250 (200 weighed). Strengths 300 and 500
  // store a strength of 375 instead.
  if (c.ebx >= c.edx) {
    weigh(c, c.ebx - c.edx, percent);
    put(c, L::flagged_side0_lead, c.eax);
  } else {
    weigh(c, c.ebx, percent);
    put(c, L::flagged_side0_strength, c.eax);
  }
  recomp::guest_return(c);
}

// Lists the addresses of the territories in use that have flags24 bit 7 set. That is a different
// bit from the one that triggers the weighing. All registers are restored, so the list and its
// count in memory are the only output.
template <class L>
void collect_flagged_regions(CpuState& c) {
  recomp::function_entry(c, L::collect_flagged_regions);
  recomp::push_all_registers(c);
  u8 count = 0;
  put(c, L::flagged_region_count, count);
  for (u32 i = 0; i < REGION_SUMS_REGION_COUNT; ++i) {
    const u32 region = region_record<L>(i);
    if (rd16(c, region + Region::left) != free_region && (rd8(c, region + Region::flags24) & region_weighed) != 0) {
      // Entries are packed by count rather than by territory index, so the reader can walk the
      // list without gaps.
      wr32(c, L::flagged_region_list + 4u * count, region);
      ++count;
      put(c, L::flagged_region_count, count);
    }
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(sum_region_values_percent)
KOLV_FOR_BOTH_RELEASES(weigh_flagged_regions)
KOLV_FOR_BOTH_RELEASES(collect_flagged_regions)

}  // namespace kolv
