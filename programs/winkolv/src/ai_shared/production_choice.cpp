// The next product of a side-1 structure: its alternate class list for its
// first choice, while forced, and while its region is poor or already holds
// enough; the main list otherwise. The three routines serve the three
// producer kinds.
#include "ai_shared/production_choice.h"
#include "object_geometry/structure_record.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

inline constexpr u32 poor_region_share = 500;
inline constexpr u32 first_choice_development = 1000;

struct ProducerKind {
  int number;                       // 1, 2 or 3
  u32 alternate_offset, main_offset;  // availability bytes of the type record
  bool tests_development;
  i8 holdings_threshold;
};

inline constexpr ProducerKind producer_kinds[] = {
    {1, ObjectTypeRecord::threshold_type1, ObjectTypeRecord::threshold_type1, false, 2},
    {2, ObjectTypeRecord::threshold_other, ObjectTypeRecord::threshold_other, true, 2},
    {3, ObjectTypeRecord::threshold_type2, ObjectTypeRecord::threshold_other, true, 4},
};

enum Site : u32 { share = 1, producing = 2, holdings = 3, limit = 4, pick = 5 };

template <class L, int K>
constexpr recomp::Routine chooser() {
  if constexpr (K == 1) return L::ai_choose_production_1;
  else if constexpr (K == 2) return L::ai_choose_production_2;
  else return L::ai_choose_production_3;
}

template <class L, int K>
constexpr recomp::Routine alternate_pick() {
  if constexpr (K == 1) return L::pick_type_alt_list_1;
  else if constexpr (K == 2) return L::pick_type_alt_list_2;
  else return L::pick_type_alt_list_3;
}

// The alternate list's tests in the routine's order: true when one holds,
// nullopt-like `unwound` when a call came back elsewhere.
enum class Test { holds, fails, unwound };

template <class L, int K>
Test poor_region(CpuState& c) {
  static constexpr recomp::Routine self = chooser<L, K>();
  push32(c, c.ebp);
  c.eax = rd32(c, c.ebp + StructureRecord::region);
  GUEST_CALL_OR(c, L::percent_share, return_point(self, share), Test::unwound);
  c.ebp = pop32(c);
  return c.eax < poor_region_share ? Test::holds : Test::fails;
}

// Windows only: any side-1 structure producing a type of class 2, 4, 5 or 6.
template <class L, int K>
Test side_producing(CpuState& c) {
  static constexpr recomp::Routine self = chooser<L, K>();
  recomp::push_all_registers(c);
  recomp::set_bl(c, 1);
  GUEST_CALL_OR(c, L::count_side_producing_structures, return_point(self, producing), Test::unwound);
  const u8 count = recomp::al(c);
  recomp::pop_all_registers(c);
  return count != 0 ? Test::holds : Test::fails;
}

template <class L, int K>
Test region_holds_enough(CpuState& c, i8 threshold) {
  static constexpr recomp::Routine self = chooser<L, K>();
  push32(c, c.ebp);
  recomp::set_al(c, 1);
  c.esi = rd32(c, c.ebp + StructureRecord::region);
  GUEST_CALL_OR(c, L::count_side_holdings_in_region, return_point(self, holdings), Test::unwound);
  c.ebp = pop32(c);
  if (static_cast<i8>(recomp::al(c)) >= threshold) return Test::holds;
  GUEST_CALL_OR(c, L::check_region_holdings_limit, return_point(self, limit), Test::unwound);
  return c.cf ? Test::holds : Test::fails;
}

template <class L, int K>
void choose_production(CpuState& c) {
  static constexpr recomp::Routine self = chooser<L, K>();
  constexpr ProducerKind kind = producer_kinds[K - 1];
  recomp::function_entry(c, self);
  auto alternate = [&]() -> Test {
    if (get(c, L::force_alternate_list_flag) != 0) return Test::holds;
    if ((rd8(c, c.ebp + StructureRecord::flags6) & production_first_choice_made) == 0) return Test::holds;
    if (kind.tests_development && rd32(c, c.ebp + StructureRecord::value) <= first_choice_development)
      return Test::holds;
    // The Windows release's second routine counts the producing structures
    // before it asks for the region's share, the others after.
    if constexpr (!L::is_dos && K == 2) {
      if (const Test t = side_producing<L, K>(c); t != Test::fails) return t;
    }
    if (const Test t = poor_region<L, K>(c); t != Test::fails) return t;
    if constexpr (!L::is_dos && K != 2) {
      if (const Test t = side_producing<L, K>(c); t != Test::fails) return t;
    }
    return region_holds_enough<L, K>(c, kind.holdings_threshold);
  };
  const Test t = alternate();
  if (t == Test::unwound) return;
  if (t == Test::holds) {
    wr8(c, c.ebp + StructureRecord::flags6, rd8(c, c.ebp + StructureRecord::flags6) | production_first_choice_made);
    c.ebx = kind.alternate_offset;
    GUEST_CALL(c, (alternate_pick<L, K>()), return_point(self, pick));
  } else {
    c.ebx = kind.main_offset;
    GUEST_CALL(c, L::pick_type_main_list, return_point(self, pick + 1));
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void ai_choose_production_1(CpuState& c) {
  choose_production<L, 1>(c);
}

template <class L>
void ai_choose_production_2(CpuState& c) {
  choose_production<L, 2>(c);
}

template <class L>
void ai_choose_production_3(CpuState& c) {
  choose_production<L, 3>(c);
}

KOLV_FOR_BOTH_RELEASES(ai_choose_production_1)
KOLV_FOR_BOTH_RELEASES(ai_choose_production_2)
KOLV_FOR_BOTH_RELEASES(ai_choose_production_3)

}  // namespace kolv
