// The relation bytes of pairs of sides in the sequence step records (the
// Windows release): each side's routine writes its bytes for a target side
// into its records of the three runs.
#include "orders/sides.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u8 OUT_OF_PLAY = 255;

// Calls the relation routine of side ECX with AL = the target side.
template <class L>
[[nodiscard]] bool call_side_member(CpuState& c, recomp::Routine self, u32 site) {
  return recomp::call_guest_indirect(c, rd32(c, L::side_relation_handlers + 4 * c.ecx), return_point(self, site));
}

}  // namespace

template <class L>
void set_side_pair_relation(CpuState& c) {
  constexpr recomp::Routine self = L::set_side_pair_relation;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::set_bl(c, 0xFF);
  push32(c, c.eax);
  if (!call_side_member<L>(c, self, 1)) return;
  c.eax = c.ecx;
  c.ecx = pop32(c);
  if (!call_side_member<L>(c, self, 2)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void clear_side_pair_relation(CpuState& c) {
  constexpr recomp::Routine self = L::clear_side_pair_relation;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::set_bl(c, 0);
  push32(c, c.eax);
  if (rd8(c, L::side_out_flags + c.eax) != OUT_OF_PLAY && !call_side_member<L>(c, self, 1)) return;
  c.eax = c.ecx;
  c.ecx = pop32(c);
  if (rd8(c, L::side_out_flags + c.eax) != OUT_OF_PLAY && !call_side_member<L>(c, self, 2)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <u32 side>
void set_side_relation_bytes(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine entries[] = {L::set_side_relation_bytes_0, L::set_side_relation_bytes_1,
                                         L::set_side_relation_bytes_2, L::set_side_relation_bytes_3};
  recomp::function_entry(c, entries[side]);
  // Decrements of AL until one turns negative: 0 (and 129-255), 1, 2, the
  // rest.
  const u8 t = recomp::al(c);
  const bool first = static_cast<i8>(t - 1) < 0;
  const bool second = !first && static_cast<i8>(t - 2) < 0;
  const bool third = !first && !second && static_cast<i8>(t - 3) < 0;
  c.eax = first ? 62 : second ? 63 : third ? 64 : 65;
  const bool even_target = first || third;
  const u8 value = recomp::bl(c);
  const u32 runs_written[] = {L::step_record_run_3, L::step_record_run_2, L::step_record_run_1};
  const u32 group = even_target ? 5 + side : 10 + side;
  for (const u32 run : runs_written) wr8(c, run + STEP_RECORD_SIZE * group + c.eax, value);
  for (const u32 run : {L::step_record_run_1, L::step_record_run_3, L::step_record_run_2})
    wr8(c, run + STEP_RECORD_SIZE * side + c.eax, value);
  recomp::guest_return(c);
}

template void set_side_pair_relation<Win>(CpuState&);
template void clear_side_pair_relation<Win>(CpuState&);
template void set_side_relation_bytes<0>(CpuState&);
template void set_side_relation_bytes<1>(CpuState&);
template void set_side_relation_bytes<2>(CpuState&);
template void set_side_relation_bytes<3>(CpuState&);

}  // namespace kolv
