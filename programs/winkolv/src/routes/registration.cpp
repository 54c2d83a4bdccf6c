// The translated routines of the route finding, by release.
#include "function_tables.h"
#include "routes/scheduler.h"
#include "routes/zone_routes.h"

namespace kolv {

// The planner's scheduler.
template <class L>
static constexpr recomp::FunctionEntry scheduler_functions[] = {
    {L::run_route_planner_step.address, &run_route_planner_step<L>},
    {L::fill_marker_rows.address, &fill_marker_rows<L>},
    {L::clear_route_candidates.address, &clear_route_candidates<L>},
};

// Zone route planning.
template <class L>
static constexpr recomp::FunctionEntry zone_route_functions[] = {
    {L::find_route_zone_at_point.address, &find_route_zone_at_point<L>},
    {L::plan_route_step.address, &plan_route_step<L>},
};

static constexpr recomp::FunctionEntry routes_windows_only[] = {
    {Win::release_planned_nodes.address, &release_planned_nodes<Win>},
};

const SubsystemFunctions routes_table{
    "routes",
    {
        scheduler_functions<Dos>,
        zone_route_functions<Dos>,
    },
    {
        scheduler_functions<Win>,
        zone_route_functions<Win>,
        routes_windows_only,
    },
};

}  // namespace kolv
