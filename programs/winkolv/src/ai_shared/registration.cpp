// The translated routines of the computer player's further decisions and
// shared routines, by release.
#include "ai_shared/ai_setup.h"
#include "function_tables.h"

namespace kolv {

// The level set-up: the reach search between territories' markers, the
// territory passes, the placing of the computer's units, the set-up itself
// with its phase countdown, and the DOS release's ring of territories.
template <class L>
static constexpr recomp::FunctionEntry setup_functions[] = {
    {L::find_reachable_region_marker.address, &find_reachable_region_marker<L>},
    {L::marker_region_differs.address, &marker_region_differs<L>},
    {L::mark_region_contents.address, &mark_region_contents<L>},
    {L::clear_region_countdowns.address, &clear_region_countdowns<L>},
    {L::test_region_target_tiles.address, &test_region_target_tiles<L>},
    {L::place_computer_units.address, &place_computer_units<L>},
    {L::set_up_computer_player.address, &set_up_computer_player<L>},
    {L::reset_ai_phase_countdown.address, &reset_ai_phase_countdown<L>},
};

static constexpr recomp::FunctionEntry setup_functions_dos[] = {
    {Dos::collect_region_ring.address, &collect_region_ring},
    {Dos::clear_visited_regions.address, &clear_visited_regions},
    {Dos::mark_region_visited.address, &mark_region_visited},
    {Dos::is_region_visited.address, &is_region_visited},
};

const SubsystemFunctions ai_setup_routines{
    "ai_shared (level set-up, territory passes, reach search, unit placement)",
    {setup_functions<Dos>, setup_functions_dos},
    {setup_functions<Win>},
};

}  // namespace kolv
