// The ranking of the territories the computer player's groups may go for:
// every territory in use that side 1 doesn't own and no group has claimed,
// scored by its worth, scaled down with the distance from the reference
// territory until a territory has changed hands, sorted best first.
#include "ai_decisions/region_errands.h"

#include <algorithm>

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

namespace {

// The filled entries, at most as many as the table holds.
template <class L>
u32 filled_entries(CpuState& c, u32 count) {
  return std::min(count, REGION_SCORE_ENTRIES);
}

}  // namespace

// The order of the steps matters: the falloff works on the collected scores, the sort on the
// scaled ones, and the low bits go last, so candidates that end up equal still stand in the order
// of their full scores.
template <class L>
void rank_candidate_regions(CpuState& c) {
  constexpr recomp::Routine self = L::rank_candidate_regions;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::collect_candidate_regions, return_point(self, 1));
  GUEST_CALL(c, L::apply_region_distance_falloff, return_point(self, 2));
  GUEST_CALL(c, L::sort_candidate_regions, return_point(self, 3));
  GUEST_CALL(c, L::clear_candidate_score_low_bits, return_point(self, 4));
  recomp::guest_return(c);
}

// Rebuilds the score table from its start, in territory table order: an entry holds the
// territory's address at +0 and its score at +4. ESI, EDI and ECX carry the loop across the call
// to region_has_group_task, which therefore has to preserve them.
template <class L>
void collect_candidate_regions(CpuState& c) {
  constexpr recomp::Routine self = L::collect_candidate_regions;
  recomp::function_entry(c, self);
  c.eax = 0;
  c.esi = L::region_table;
  c.edi = L::region_score_table;
  c.ecx = REGION_COUNT;
  put(c, L::region_score_count, 0);
  do {
    if (rd16(c, c.esi + Region::left) != 0xFFFF && rd8(c, c.esi + Region::owner) != 1) {
      GUEST_CALL(c, L::region_has_group_task, return_point(self, 1));
      if (!c.cf) {
        c.eax = rd32(c, c.esi + Region::worth);
        // A negative worth becomes 0, because the sort compares scores as unsigned and would
        // otherwise put it at the top.
        if (static_cast<int32_t>(c.eax) < 0) c.eax = 0;
        wr32(c, c.edi + 4, c.eax);
        wr32(c, c.edi + 0, c.esi);
        put(c, L::region_score_count, get(c, L::region_score_count) + 1);
        c.edi += REGION_SCORE_SIZE;
      }
    }
    c.esi += REGION_RECORD_SIZE;
    --c.ecx;
    recomp::service_check(c);
  } while (c.ecx != 0);
  recomp::guest_return(c);
}

// ESI = the territory. The CF of the last scan is the result, set on the first state that finds a
// match, so nothing after the loop may change it. ESI, EDI, ECX and EAX are restored, while EBX
// comes back holding the territory.
template <class L>
void region_has_group_task(CpuState& c) {
  constexpr recomp::Routine self = L::region_has_group_task;
  recomp::function_entry(c, self);
  push32(c, c.esi);
  push32(c, c.edi);
  push32(c, c.ecx);
  push32(c, c.eax);
  c.ebx = c.esi;
  c.esi = 0xFFFFFFFFu;
  // Claimed, gathering, occupying, sent in.
  constexpr u8 claim_states[] = {0, 2, 1, 3};
  for (u32 n = 0; n < 4; ++n) {
    recomp::set_al(c, claim_states[n]);
    GUEST_CALL(c, L::scan_ai_unit_records, return_point(self, 1 + n));
    if (c.cf) break;
  }
  c.eax = pop32(c);
  c.ecx = pop32(c);
  c.edi = pop32(c);
  c.esi = pop32(c);
  recomp::guest_return(c);
}

template <class L>
void apply_region_distance_falloff(CpuState& c) {
  recomp::function_entry(c, L::apply_region_distance_falloff);
  // With this flag set the scores stay as collected, and worth alone decides the ranking.
  if (get(c, L::region_capture_seen) != 0) return recomp::guest_return(c);
  // The first territory in use with flags24 bit 0 set is the reference. Its target tile overwrites
  // the first two dwords of view_rectangle, from which the scoring loop's reference is read.
  for (u32 r = L::region_table; r < L::region_table + REGION_COUNT * REGION_RECORD_SIZE; r += REGION_RECORD_SIZE) {
    if (rd16(c, r + Region::left) != 0xFFFF && (rd8(c, r + Region::flags24) & 1) != 0) {
      wr32(c, L::view_rectangle + 0, rd8(c, r + Region::target_tile_x));
      wr32(c, L::view_rectangle + 4, rd8(c, r + Region::target_tile_y));
      break;
    }
    recomp::service_check(c);
  }
  const u32 count = filled_entries<L>(c, get(c, L::region_score_count));
  const u8 reference_x = rd8(c, L::view_rectangle + 0);
  const u8 reference_y = rd8(c, L::view_rectangle + 4);
  for (u32 i = 0; i < count; ++i) {
    c.esi = L::region_score_table + REGION_SCORE_SIZE * i;
    const u32 region = rd32(c, c.esi);
    // Steps of four tiles, rounded down.
    const int dx = static_cast<int8_t>(static_cast<u8>(rd8(c, region + Region::target_tile_x) - reference_x)) >> 2;
    // The shift rounds towards minus infinity, so the two sides differ: 3 tiles beyond the
    // reference gives 0, 3 tiles before it gives -1, which squares to 1.
    const int dy = static_cast<int8_t>(static_cast<u8>(rd8(c, region + Region::target_tile_y) - reference_y)) >> 2;
    int d2 = dx * dx + dy * dy;
    // The squared distance is the index into the falloff table, and the cap keeps it within 0 to
    // 1023. Offsets of 20 and 12 tiles become 5 and 3 steps, so index 34.
    if (d2 > 1023) d2 = 1023;
    c.ebx = static_cast<u32>(d2);
    u32 divisor = rd8(c, get(c, L::distance_falloff_table) + c.ebx);
    // A divisor of 0 in the falloff table leaves the score as it is.
    if (divisor == 0) divisor = 1;
    const u32 score = rd32(c, c.esi + 4);
    c.eax = score;
    recomp::set_dx(c, 0);
    recomp::divide_u16(c, divisor);
    // Just the low 16 bits are divided and the high half is put back as it was: 0x00010064 with
    // divisor 4 becomes 0x00010019.
    wr32(c, c.esi + 4, (score & 0xFFFF0000u) | (c.eax & 0xFFFF));
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void sort_candidate_regions(CpuState& c) {
  recomp::function_entry(c, L::sort_candidate_regions);
  // The count is read as a signed byte, so a low byte of 128 or more turns negative and the table
  // is left unsorted.
  const int n = std::min<int>(static_cast<int8_t>(get(c, L::region_score_count)), REGION_SCORE_ENTRIES);
  if (n > 1) {
    for (int pass = 0; pass < n; ++pass) {
      for (int i = 0; i + 1 < n; ++i) {
        c.esi = L::region_score_table + REGION_SCORE_SIZE * i;
        c.eax = rd32(c, c.esi + 4);
        // Offsets +8 and +12 are the next entry's territory and score. The strict comparison
        // leaves equal scores in table order.
        if (c.eax < rd32(c, c.esi + 12)) {
          const u32 region = rd32(c, c.esi);
          wr32(c, c.esi + 0, rd32(c, c.esi + 8));
          wr32(c, c.esi + 4, rd32(c, c.esi + 12));
          wr32(c, c.esi + 8, region);
          wr32(c, c.esi + 12, c.eax);
        }
        recomp::service_check(c);
      }
      recomp::service_check(c);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void clear_candidate_score_low_bits(CpuState& c) {
  recomp::function_entry(c, L::clear_candidate_score_low_bits);
  const u32 count = filled_entries<L>(c, get(c, L::region_score_count));
  for (u32 i = 0; i < count; ++i) {
    c.esi = L::region_score_table + REGION_SCORE_SIZE * i;
    // Scores drop to a multiple of 64, so near equals become ties for pick_random_top_candidate:
    // 130 and 190 both become 128.
    wr32(c, c.esi + 4, rd32(c, c.esi + 4) & 0xFFFFFFC0u);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Expects a ranked table, since it counts leaders from the top and stops at the first score that
// differs.
void pick_random_top_candidate(CpuState& c) {
  constexpr recomp::Routine self = Dos::pick_random_top_candidate;
  recomp::function_entry(c, self);
  c.esi = Dos::region_score_table;
  c.ecx = get(c, Dos::region_score_count);
  if (c.ecx != 0) {
    const u32 count = filled_entries<Dos>(c, c.ecx);
    c.ebx = 1;
    c.eax = rd32(c, c.esi + 4);
    for (u32 i = 1; i < count && rd32(c, c.esi + REGION_SCORE_SIZE * i + 4) == c.eax; ++i) {
      ++c.ebx;
      recomp::service_check(c);
    }
  }
  // With an empty table the count is whatever BL held.
  u32 index = 0;
  if (recomp::bl(c) != 1) {
    const u8 leaders = recomp::bl(c);
    recomp::set_bx(c, 1);
    recomp::set_cx(c, leaders);
    GUEST_CALL(c, Dos::random_between, return_point(self, 1));
    // The draw is asked for from 1 up to the number of leaders, so one is taken off to get a table
    // index. A single leader skips the draw.
    index = static_cast<u16>(c.eax) - 1u;
  }
  // Never past the table's last entry.
  index = std::min(index, REGION_SCORE_ENTRIES - 1);
  put(c, Dos::chosen_candidate_region, rd32(c, c.esi + REGION_SCORE_SIZE * index));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(rank_candidate_regions)
KOLV_FOR_BOTH_RELEASES(collect_candidate_regions)
KOLV_FOR_BOTH_RELEASES(region_has_group_task)
KOLV_FOR_BOTH_RELEASES(apply_region_distance_falloff)
KOLV_FOR_BOTH_RELEASES(sort_candidate_regions)
KOLV_FOR_BOTH_RELEASES(clear_candidate_score_low_bits)

}  // namespace kolv
