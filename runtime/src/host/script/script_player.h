// The automation script player's step, run at every input poll of the game.
#pragma once

namespace recomp {

struct CpuState;

// Runs every script step that is due; may end the process.
void step_automation_script(CpuState& c);

}  // namespace recomp
