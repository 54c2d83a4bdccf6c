// The translated routines of the computer player's unit tasks and the event
// log, by release.
#include "ai_tasks/event_log.h"
#include "ai_tasks/region_sums.h"
#include "ai_tasks/type_rating.h"
#include "function_tables.h"

namespace kolv {

// The event log: its recording routines, the playback step and the
// playback director; the territory strength sums; the object type rating.
template <class L>
static constexpr recomp::FunctionEntry event_log_functions[] = {
    {L::log_structure_selection.address, &log_structure_selection<L>},
    {L::log_event_code126.address, &log_event_code126<L>},
    {L::log_event_code125.address, &log_event_code125<L>},
    {L::log_event_code124.address, &log_event_code124<L>},
    {L::replay_due_log_entries.address, &replay_due_log_entries<L>},
    {L::run_playback_director.address, &run_playback_director<L>},
    {L::empty_marked_point_table.address, &empty_marked_point_table<L>},
    {L::cycle_director_collectors.address, &cycle_director_collectors<L>},
    {L::check_playback_end_delay.address, &check_playback_end_delay<L>},
    {L::sum_region_values_percent.address, &sum_region_values_percent<L>},
    {L::weigh_flagged_regions.address, &weigh_flagged_regions<L>},
    {L::collect_flagged_regions.address, &collect_flagged_regions<L>},
    {L::rate_object_type.address, &rate_object_type<L>},
};

static constexpr recomp::FunctionEntry event_log_functions_dos[] = {
    {Dos::run_playback_director_pending_group.address, &run_playback_director_pending_group},
    {Dos::rate_object_type_by_index.address, &rate_object_type_by_index},
};

static constexpr recomp::FunctionEntry event_log_functions_windows[] = {
    {Win::reset_event_log.address, &reset_event_log_windows},
};

const SubsystemFunctions ai_tasks_event_log_table{
    "ai_tasks (event log and playback, territory strength sums, object type rating)",
    {event_log_functions<Dos>, event_log_functions_dos},
    {event_log_functions<Win>, event_log_functions_windows},
};

}  // namespace kolv
