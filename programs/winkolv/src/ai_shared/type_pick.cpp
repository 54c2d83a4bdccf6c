// The pick of a structure's next product from its producible type list:
// the stronger side 1 stands against side 0, the further along the list
// (later levels, dearer types) the pick falls.
#include "ai_shared/production_choice.h"
#include "cpu/instructions.h"

namespace kolv {

using recomp::rd8;
using recomp::return_point;

namespace {

// The index into the list of ECX entries at EDI by the region strength
// totals: EBX = the divisor, EDX = the quarter added, EAX = the byte picked.
// The Windows release counts side 1 twice. A divisor of 0 gives the first
// entry; an empty list gives no product.
template <class L>
void pick_by_strength_share(CpuState& c) {
  const u32 n = c.ecx;
  const u32 s0 = get(c, L::region_strength_total_0);
  const u32 s1 = get(c, L::region_strength_total_1);
  const u32 weighted = L::is_dos ? s1 : 2 * s1;
  c.ebx = s0 + weighted;
  u32 q = 0;
  if (c.ebx != 0) {
    const u64 product = static_cast<u64>(n) * weighted;
    c.eax = static_cast<u32>(product);
    c.edx = static_cast<u32>(product >> 32);
    recomp::divide_u32(c, c.ebx);
    q = c.eax;
  }
  c.edx = q >> 2;
  u32 i = q + c.edx;
  if (n == 0) {
    c.eax = no_producible_type;
    return;
  }
  if (i >= n) i = n - 1;
  c.eax = rd8(c, c.edi + i);
}

// The four pick routines: the strengths recounted, the list built with the
// routine's class list (the third sorted by cost alone), and the pick.
template <class L>
void pick_type(CpuState& c, recomp::Routine self, u32 class_list, bool by_cost, u32 esi_after) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::scan_side_units_by_kind, return_point(self, 1));
  GUEST_CALL(c, L::sum_region_values_percent, return_point(self, 2));
  recomp::pop_all_registers(c);
  c.esi = class_list;
  GUEST_CALL(c, L::build_producible_type_list, return_point(self, 3));
  if (by_cost) GUEST_CALL(c, L::sort_type_list_by_cost, return_point(self, 4));
  c.ecx = recomp::cl(c);
  if constexpr (L::is_dos) {
    (void)esi_after;
    pick_by_strength_share<L>(c);
  } else {
    c.esi = esi_after;
    GUEST_CALL(c, L::pick_type_by_strength_share, return_point(self, 5));
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void pick_type_main_list(CpuState& c) {
  pick_type<L>(c, L::pick_type_main_list, L::main_class_list, false, L::pick_type_esi_after);
}

template <class L>
void pick_type_alt_list_1(CpuState& c) {
  pick_type<L>(c, L::pick_type_alt_list_1, L::alt_class_list_1, false, L::pick_type_esi_after);
}

template <class L>
void pick_type_alt_list_2(CpuState& c) {
  pick_type<L>(c, L::pick_type_alt_list_2, L::alt_class_list_2, false, L::pick_type_esi_after);
}

template <class L>
void pick_type_alt_list_3(CpuState& c) {
  pick_type<L>(c, L::pick_type_alt_list_3, L::alt_class_list_3, true, L::pick_type_alt_3_esi_after);
}

void pick_type_by_strength_share(CpuState& c) {
  recomp::function_entry(c, Win::pick_type_by_strength_share);
  pick_by_strength_share<Win>(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(pick_type_main_list)
KOLV_FOR_BOTH_RELEASES(pick_type_alt_list_1)
KOLV_FOR_BOTH_RELEASES(pick_type_alt_list_2)
KOLV_FOR_BOTH_RELEASES(pick_type_alt_list_3)

}  // namespace kolv
