// Colour sets: pixels of the values 16 to 31 take the 16 colours from
// `draw_colour_table` (entries 16 to 31 of the colour remap table); set n
// puts the run 16 + 16 n to 31 + 16 n there. A set also ends a silhouette
// (except the DOS release's set 4).
#include "text/colour_sets.h"

namespace kolv {
namespace {

template <class L>
void select_colour_set(CpuState& c, recomp::Routine self, u32 set) {
  recomp::function_entry(c, self);
  if constexpr (!L::is_dos) put(c, L::colour_set_number, set);
  c.edi = L::draw_colour_table;
  c.ecx = 16;
  recomp::set_al(c, 16 + 16 * set);
  do {
    recomp::store_string(c, 1, 0);
    const u8 carry = c.cf;  // INC keeps CF
    recomp::set_add_flags(c, recomp::al(c), 1, 1);
    c.cf = carry;
    recomp::set_al(c, recomp::al(c) + 1u);
  } while (--c.ecx != 0);
  if (L::is_dos && set == 4) return recomp::guest_return(c);
  put(c, L::silhouette_flag, 0);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void select_colour_set_0(CpuState& c) {
  select_colour_set<L>(c, L::select_colour_set_0, 0);
}
template <class L>
void select_colour_set_1(CpuState& c) {
  select_colour_set<L>(c, L::select_colour_set_1, 1);
}
template <class L>
void select_colour_set_2(CpuState& c) {
  select_colour_set<L>(c, L::select_colour_set_2, 2);
}
template <class L>
void select_colour_set_3(CpuState& c) {
  select_colour_set<L>(c, L::select_colour_set_3, 3);
}
template <class L>
void select_colour_set_4(CpuState& c) {
  select_colour_set<L>(c, L::select_colour_set_4, 4);
}

// The DOS copy hands a six-byte data block inside its own code to the
// profile hook first, keeping every register.
template <class L>
void set_silhouette_flag(CpuState& c) {
  recomp::function_entry(c, L::set_silhouette_flag);
  if constexpr (L::is_dos) {
    recomp::push_all_registers(c);
    c.edx = L::silhouette_hook_data;
    c.eax = 8;
    c.ebx = 10;
    GUEST_CALL(c, L::profile_hook, recomp::return_point(L::set_silhouette_flag, 1));
    recomp::pop_all_registers(c);
  }
  put(c, L::silhouette_flag, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(select_colour_set_0)
KOLV_FOR_BOTH_RELEASES(select_colour_set_1)
KOLV_FOR_BOTH_RELEASES(select_colour_set_2)
KOLV_FOR_BOTH_RELEASES(select_colour_set_3)
KOLV_FOR_BOTH_RELEASES(select_colour_set_4)
KOLV_FOR_BOTH_RELEASES(set_silhouette_flag)

}  // namespace kolv
