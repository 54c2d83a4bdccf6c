// The job list: the candidate groups for the territory being staffed, keyed
// by the squared distance of each group's lead unit from the territory's
// target tile, sorted nearest first and taken until their strength reaches
// the territory's need.
#include "ai_decisions/region_holding.h"

#include "core_services/object_record.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;

constexpr u32 no_lead_unit_key = 0xFFFFFFFFu;

// The entries the walks may look at: the count, bounded by the list (a
// count past 240 stops at the list's end).
template <class L>
u32 valid_entries(CpuState& c) {
  const u32 count = recomp::get(c, L::ai_job_count);
  return count > MAX_AI_JOBS ? MAX_AI_JOBS : count;
}

// The square of a 16-bit difference, as the signed 16-by-16-bit product.
u32 square(u16 difference) {
  const i32 d = static_cast<i16>(difference);
  return static_cast<u32>(d * d);
}

}  // namespace

// The entry goes to the slot of the count's low byte; a slot past the list's
// 240 entries takes nothing, but the add is still counted (the walks stop at
// the list's end).
template <class L>
void add_ai_job_entry(CpuState& c) {
  recomp::function_entry(c, L::add_ai_job_entry);
  const u32 count = recomp::get(c, L::ai_job_count);
  const u32 slot = count & 0xFF;
  if (slot < MAX_AI_JOBS) wr32(c, L::ai_job_list + AI_JOB_ENTRY_SIZE * slot, c.eax);
  recomp::put(c, L::ai_job_count, count + 1u);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void region_weight_zero_test(CpuState& c) {
  recomp::function_entry(c, L::region_weight_zero_test);
  recomp::push_all_registers(c);
  recomp::set_compare_flags(c, rd16(c, c.eax + Region::side_strength), 1, 2);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// The strength a territory needs: its worth and side 0's strength there
// (twice in the DOS copy, once in the Windows copy); 1 where side 0 has
// none.
template <class L>
void ai_entry_value(CpuState& c) {
  constexpr recomp::Routine self = L::ai_entry_value;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::region_weight_zero_test, recomp::return_point(self, 1));
  if (c.cf) {
    c.eax = 1;
    return recomp::guest_return(c);
  }
  push32(c, c.ebx);
  c.ebx = rd16(c, c.eax + Region::side_strength);
  if constexpr (L::is_dos) c.ebx += c.ebx;
  const u32 worth = rd32(c, c.eax + Region::worth);
  recomp::set_add_flags(c, c.ebx, worth, 4);
  c.eax = c.ebx + worth;
  c.ebx = pop32(c);
  recomp::guest_return(c);
}

// An empty list gets no keys (the count-down would otherwise run past it).
template <class L>
void compute_ai_job_distances(CpuState& c) {
  constexpr recomp::Routine self = L::compute_ai_job_distances;
  recomp::function_entry(c, self);
  c.ebp = L::ai_job_list;
  c.ecx = valid_entries<L>(c);
  if (c.ecx == 0) return recomp::guest_return(c);
  const u32 region = c.esi;
  do {
    push32(c, c.ebp);
    push32(c, c.ecx);
    wr32(c, c.ebp + 4, no_lead_unit_key);
    c.eax = rd32(c, c.ebp);
    GUEST_CALL(c, L::ai_record_unit_on_side_one, recomp::return_point(self, 1));
    if (c.cf) {
      c.ecx = pop32(c);
      c.ebp = pop32(c);
    } else {
      c.ebp = c.eax;
      const u32 dx2 = square(static_cast<u16>(u32{rd8(c, region + Region::target_tile_x)} * 16u -
                                              rd16(c, c.ebp + ObjectRecord::x)));
      const u32 dy2 = square(static_cast<u16>(u32{rd8(c, region + Region::target_tile_y)} * 16u -
                                              rd16(c, c.ebp + ObjectRecord::y)));
      c.ebx = dx2 + dy2;
      c.edx = dy2;
      c.eax = dy2 & 0xFFFFu;
      c.ecx = pop32(c);
      c.ebp = pop32(c);
      wr32(c, c.ebp + 4, c.ebx);
    }
    c.ebp += AI_JOB_ENTRY_SIZE;
    --c.ecx;
    recomp::service_check(c);
  } while (c.ecx != 0);
  recomp::guest_return(c);
}

// Keys the entries and sorts them nearest first: a bubble sort of n passes
// of n - 1 unsigned comparisons, so equal keys keep their order.
template <class L>
void scan_ai_jobs(CpuState& c) {
  constexpr recomp::Routine self = L::scan_ai_jobs;
  recomp::function_entry(c, self);
  if (static_cast<i32>(recomp::get(c, L::ai_job_count)) <= 1) return recomp::guest_return(c);
  GUEST_CALL(c, L::compute_ai_job_distances, recomp::return_point(self, 1));
  const u32 n = valid_entries<L>(c);
  recomp::set_ch(c, n);
  do {
    recomp::set_cl(c, n - 1u);
    c.esi = L::ai_job_list;
    do {
      const u32 key = rd32(c, c.esi + 4);
      const u32 next_key = rd32(c, c.esi + 12);
      if (key > next_key) {
        const u32 group = rd32(c, c.esi);
        wr32(c, c.esi, rd32(c, c.esi + 8));
        wr32(c, c.esi + 8, group);
        wr32(c, c.esi + 4, next_key);
        wr32(c, c.esi + 12, key);
      }
      c.esi += AI_JOB_ENTRY_SIZE;
      recomp::set_cl(c, recomp::cl(c) - 1u);
      recomp::service_check(c);
    } while (recomp::cl(c) != 0);
    recomp::set_ch(c, recomp::ch(c) - 1u);
    recomp::service_check(c);
  } while (recomp::ch(c) != 0);
  c.ecx = 0;
  recomp::guest_return(c);
}

// An empty list answers CF set without reading an entry.
template <class L>
void find_ai_job_entry(CpuState& c) {
  constexpr recomp::Routine self = L::find_ai_job_entry;
  recomp::function_entry(c, self);
  push32(c, c.esi);
  c.esi = L::ai_job_list;
  c.ecx = valid_entries<L>(c);
  recomp::set_dl(c, 0);
  c.edi = 0;
  const u32 need = recomp::get(c, L::ai_job_need);
  while (c.ecx != 0) {
    recomp::set_dl(c, static_cast<u8>(c.edx) + 1u);
    c.eax = rd32(c, c.esi);
    c.edi += rd32(c, c.eax + AiGroupRecord::strength);
    recomp::set_compare_flags(c, c.edi, need, 4);
    if (!c.cf) {
      recomp::set_al(c, static_cast<u8>(c.edx));
      c.esi = pop32(c);
      c.cf = 0;
      return recomp::guest_return(c);
    }
    c.esi += AI_JOB_ENTRY_SIZE;
    --c.ecx;
    recomp::service_check(c);
  }
  c.esi = pop32(c);
  c.cf = 1;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(add_ai_job_entry)
KOLV_FOR_BOTH_RELEASES(find_ai_job_entry)
KOLV_FOR_BOTH_RELEASES(ai_entry_value)
KOLV_FOR_BOTH_RELEASES(region_weight_zero_test)
KOLV_FOR_BOTH_RELEASES(scan_ai_jobs)
KOLV_FOR_BOTH_RELEASES(compute_ai_job_distances)

}  // namespace kolv
