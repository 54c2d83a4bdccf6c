// The bridge owns the function-table entry of the game's mouse update
// (Windows release only).
#include "function_tables.h"
#include "layout/layout.h"
#include "mouse_bridge.h"

namespace kolv {

static constexpr recomp::FunctionEntry mouse_bridge_functions[] = {
    {Win::update_mouse_from_host.address, &mouse_bridge::update_mouse_from_host},
};

const SubsystemFunctions mouse_bridge_table{
    "host pointer bridge",
    {},
    {mouse_bridge_functions},
};

}  // namespace kolv
