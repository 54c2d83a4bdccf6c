// The translated routines of the route finding, by release.
#include "function_tables.h"
#include "routes/goal_line.h"
#include "routes/plan_steps.h"
#include "routes/route_commit.h"
#include "routes/scheduler.h"
#include "routes/walk_drivers.h"
#include "routes/walks.h"
#include "routes/zone_routes.h"

namespace kolv {

// The planner's scheduler.
template <class L>
static constexpr recomp::FunctionEntry scheduler_functions[] = {
    {L::run_route_planner_step.address, &run_route_planner_step<L>},
    {L::fill_marker_rows.address, &fill_marker_rows<L>},
    {L::clear_route_candidates.address, &clear_route_candidates<L>},
};

// The wall-following walks and their shortening.
template <class L>
static constexpr recomp::FunctionEntry walk_functions[] = {
    {L::follow_wall_single.address, &follow_wall_single<L>},
    {L::follow_wall_up.address, &follow_wall_up<L>},
    {L::follow_wall_down.address, &follow_wall_down<L>},
    {L::follow_wall_right.address, &follow_wall_right<L>},
    {L::follow_wall_left.address, &follow_wall_left<L>},
    {L::record_walk_cell.address, &record_walk_cell<L>},
    {L::shorten_walk_record.address, &shorten_walk_record<L>},
    {L::probe_straight_move.address, &probe_straight_move<L>},
    {L::cell_to_probe_point.address, &cell_to_probe_point<L>},
};

// The four walks of a plan: their starts and drivers.
#define KOLV_ROUTE_WALK_ENTRY(name) {L::name.address, &name<L>},
// The entries come from the routine list KOLV_ROUTE_WALK_ROUTINES, which applies the macro above
// to its names. Each entry brings its own comma, so the list needs no separators, and a trailing
// comma is allowed in the braces. A name in that list must exist both as a routine of the layout
// and as a function template over it, because the array is instantiated for Dos and for Win.
template <class L>
static constexpr recomp::FunctionEntry walk_driver_functions[] = {KOLV_ROUTE_WALK_ROUTINES(KOLV_ROUTE_WALK_ENTRY)};
#undef KOLV_ROUTE_WALK_ENTRY

// The goal point and the goal line.
template <class L>
static constexpr recomp::FunctionEntry goal_functions[] = {
    {L::find_object_goal_point.address, &find_object_goal_point<L>},
    {L::set_up_goal_line.address, &set_up_goal_line<L>},
    {L::mark_goal_line.address, &mark_goal_line<L>},
};

// The steps of a plan, and its end.
template <class L>
static constexpr recomp::FunctionEntry plan_functions[] = {
    {L::start_route_plan.address, &start_route_plan<L>},
    {L::route_plan_clear_2.address, &route_plan_clear_2<L>},
    {L::route_plan_clear_3.address, &route_plan_clear_3<L>},
    {L::route_plan_mark_goal.address, &route_plan_mark_goal<L>},
    {L::finish_small_walks.address, &finish_small_walks<L>},
    {L::finish_large_walks.address, &finish_large_walks<L>},
    {L::set_route_start_cell.address, &set_route_start_cell<L>},
    {L::abandon_route_plan.address, &abandon_route_plan<L>},
    {L::choose_and_commit_route.address, &choose_and_commit_route<L>},
    {L::append_open_goal_cell.address, &append_open_goal_cell<L>},
    {L::copy_refined_route_to_nodes.address, &copy_refined_route_to_nodes<L>},
    {L::check_goal_footprint_blocked.address, &check_goal_footprint_blocked<L>},
};

// Zone route planning.
template <class L>
static constexpr recomp::FunctionEntry zone_route_functions[] = {
    {L::find_route_zone_at_point.address, &find_route_zone_at_point<L>},
    {L::plan_route_step.address, &plan_route_step<L>},
};

// A plain array instead of a template over the release, since its addresses are taken from Win
// alone. One entry is the Win version of a template, the other an ordinary function without a
// release parameter. It belongs in the second list below only.
static constexpr recomp::FunctionEntry routes_windows_only[] = {
    {Win::release_planned_nodes.address, &release_planned_nodes<Win>},
    {Win::resume_large_walk_0_counted.address, &resume_large_walk_0_counted},
};

// The first list is the DOS release, the second the Windows release; they match except for the
// last array of the second. Every entry ties a guest address to the C++ function that stands for
// it, which matters for the steps of a plan, as these are stored in route_step and entered by
// address. A new array has to be named in both lists, unless its routines exist in one release
// alone.
const SubsystemFunctions routes_table{
    "routes",
    {
        scheduler_functions<Dos>,
        walk_functions<Dos>,
        walk_driver_functions<Dos>,
        goal_functions<Dos>,
        plan_functions<Dos>,
        zone_route_functions<Dos>,
    },
    {
        scheduler_functions<Win>,
        walk_functions<Win>,
        walk_driver_functions<Win>,
        goal_functions<Win>,
        plan_functions<Win>,
        zone_route_functions<Win>,
        routes_windows_only,
    },
};

}  // namespace kolv
