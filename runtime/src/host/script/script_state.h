// The automation script of a scripted run, as the game thread holds it.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace recomp {

struct ScriptState {
  std::deque<std::string> steps;  // still to run, front first
  std::string output_folder = ".";
  bool stall_armed = false;       // the script holds at least one step
  bool dialog_answer = true;      // the answer step's word: false for "no"
};

// Reads `RECOMP_SCRIPT` (split at every run of white space, one step a word)
// and `RECOMP_OUT`.
ScriptState create_script_state();

// The words of a script text, split at every run of white space (ASCII and
// the other Unicode white-space characters).
std::deque<std::string> split_script_steps(std::string_view text);

}  // namespace recomp
