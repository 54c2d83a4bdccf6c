#include "host/script/script_player.h"

namespace recomp {

// The script's steps are not run yet.
void step_automation_script(CpuState&) {}

}  // namespace recomp
