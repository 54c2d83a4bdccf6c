// The node chain of an object: three pointer fields follow one chain of
// 8-byte nodes together; a step hands back the value of the node left and
// stops the game when the pointers disagree or the chain has no next node.
#include "session_win/node_chain.h"

namespace kolv {

template <class L>
void advance_object_node_chain(CpuState& c) {
  recomp::function_entry(c, L::advance_object_node_chain);
  const u32 object = c.ebp;
  c.eax = recomp::rd32(c, object + 32);
  recomp::push32(c, c.ebx);
  c.ebx = recomp::rd32(c, object + 166);
  if (c.eax == c.ebx) {
    c.ebx = recomp::rd32(c, c.eax + 4);
    c.eax = recomp::rd32(c, c.eax);
    if (c.ebx != 0) {
      for (u32 field : {32u, 166u, 178u}) recomp::wr32(c, object + field, c.ebx);
      c.ebx = recomp::pop32(c);
      return recomp::guest_return(c);
    }
  }
  put(c, L::fatal_error_address, L::advance_object_node_chain.address);
  c.ecx = recomp::rd32(c, object + 178);
  recomp::enter_guest_function(c, L::fatal_error_exit_20.address);
}

template void advance_object_node_chain<Dos>(CpuState&);
template void advance_object_node_chain<Win>(CpuState&);

}  // namespace kolv
