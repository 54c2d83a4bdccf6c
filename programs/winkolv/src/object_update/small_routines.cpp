// The small tests of the update module: the object pointer test and the
// current-object test.
#include "cpu/instructions.h"
#include "object_update/object_update.h"

namespace kolv {

// ZF set when EBP is 0; CF and OF clear, SF the sign of EBP.
template <class L>
void test_object_pointer(CpuState& c) {
  recomp::function_entry(c, L::test_object_pointer);
  recomp::set_logic_flags(c, c.ebp, 4);
  recomp::guest_return(c);
}

// ZF set when the object at EBP is the current object; never during link
// play. EAX, ECX and EBP are kept.
void is_current_object(CpuState& c) {
  constexpr recomp::Routine self = Dos::is_current_object;
  recomp::function_entry(c, self);
  if (get(c, Dos::link_session_flag) != 0) {
    recomp::set_logic_flags(c, get(c, Dos::link_session_flag), 1);
    return recomp::guest_return(c);
  }
  if (get(c, Dos::current_object_id) == 0) {
    recomp::set_logic_flags(c, c.ebp, 4);
    return recomp::guest_return(c);
  }
  const u32 eax = c.eax, ecx = c.ecx, object = c.ebp;
  recomp::push32(c, eax);
  recomp::push32(c, ecx);
  recomp::push32(c, object);
  GUEST_CALL(c, Dos::current_object_record, recomp::return_point(self, 1));
  recomp::set_compare_flags(c, c.ebp, rd32(c, c.esp), 4);
  c.ebp = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(test_object_pointer)

}  // namespace kolv
