// The translated routines of impacts and combat visuals, by release.
#include "function_tables.h"
#include "impacts/impact_marks.h"
#include "impacts/object_damage.h"
#include "impacts/screen_test.h"

namespace kolv {
namespace {

template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::is_on_screen.address, &is_on_screen<L>},
    {L::set_object_after_impact.address, &set_object_after_impact<L>},
    {L::damage_object_by_shot.address, &damage_object_by_shot<L>},
    {L::degrade_queued_record.address, &degrade_queued_record<L>},
    {L::play_impact_sound_if_visible.address, &play_impact_sound_if_visible<L>},
    {L::find_free_impact_mark.address, &find_free_impact_mark<L>},
    {L::reset_impact_marks.address, &reset_impact_marks<L>},
};

// Routines of the Windows release only.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::damage_object_scaled.address, &damage_object_scaled},
    {Win::damage_object_by_shot_scaled.address, &damage_object_by_shot_scaled},
};

}  // namespace

const SubsystemFunctions impacts_table{
    "impacts and combat visuals",
    {both_releases<Dos>, {}},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
