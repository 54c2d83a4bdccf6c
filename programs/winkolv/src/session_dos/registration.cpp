// The translated routines of the DOS session core.
#include "function_tables.h"
#include "session_win/object_routines.h"

namespace kolv {

// Object moves: the target approach, the two move steps and the route after
// a step (one body with the Windows release's).
static constexpr recomp::FunctionEntry dos_session_object_moves[] = {
    {Dos::approach_target_handler.address, &run_saved_point_order<Dos>},
    {Dos::object_move_step.address, &run_object_move_step<Dos>},
    {Dos::object_move_step_b.address, &step_moving_object<Dos>},
    {Dos::object_arrival_tail.address, &continue_object_route<Dos>},
};

const SubsystemFunctions dos_session_object_moves_table{
    "DOS session core: object moves",
    {dos_session_object_moves},
    {},
};

}  // namespace kolv
