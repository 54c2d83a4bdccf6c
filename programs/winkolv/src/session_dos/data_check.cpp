// The DOS session's check that the game's data archive can be opened: the
// start-up, every front-end restart and the saved-game reader make it before
// they read anything.
#include "session_dos/data_check.h"

namespace kolv {
namespace {

// The archive is looked for in the game's data folder.
constexpr u32 archive_path_variant = 3;
// The reason the game leaves to DOS with when its data cannot be read.
constexpr u32 data_error_reason = 6;

}  // namespace

void check_data_file(CpuState& c) {
  constexpr recomp::Routine self = Dos::check_data_file;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.eax = Dos::main_archive_name;
  c.edx = archive_path_variant;
  GUEST_CALL(c, Dos::data_file_exists_in_category_dos, recomp::return_point(self, 1));
  const bool missing = recomp::ax(c) == 0xFFFF;
  recomp::set_compare_flags(c, recomp::ax(c), 0xFFFF, 2);
  recomp::pop_all_registers(c);
  if (missing) {
    put(c, Dos::dos_exit_reason, data_error_reason);
    return recomp::enter_guest_function(c, Dos::exit_to_dos.address);
  }
  put(c, Dos::data_check_done, 1);
  recomp::guest_return(c);
}

}  // namespace kolv
