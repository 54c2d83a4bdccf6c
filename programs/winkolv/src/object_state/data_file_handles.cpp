// Closing the DOS release's open data file handles: the file being read and
// the file being written, each closed only while open.
#include "object_state/object_state.h"

namespace kolv {

void close_data_file_handles_dos(CpuState& c) {
  constexpr recomp::Routine self = Dos::close_data_file_handles_dos;
  recomp::function_entry(c, self);
  GUEST_CALL(c, Dos::close_file_handle_dos, recomp::return_point(self, 1));
  GUEST_CALL(c, Dos::close_write_file_handle_dos, recomp::return_point(self, 2));
  recomp::guest_return(c);
}

}  // namespace kolv
