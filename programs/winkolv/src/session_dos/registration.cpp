// The translated routines of the DOS session core.
#include "function_tables.h"
#include "session_dos/data_check.h"
#include "session_win/object_routines.h"

namespace kolv {

// The objects' order completion and engage handler, the second entry of the
// order completion, and the data archive check.
static constexpr recomp::FunctionEntry object_tail_routines[] = {
    {Dos::finish_object_order.address, &run_move_action<Dos>},
    {Dos::call_move_action.address, &call_move_action<Dos>},
    {Dos::engage_target_handler.address, &run_target_action<Dos>},
    {Dos::check_data_file.address, &check_data_file},
};

const SubsystemFunctions dos_session_object_tail_table{
    "DOS session: object tail and data check",
    {object_tail_routines},
    {},
};

}  // namespace kolv
