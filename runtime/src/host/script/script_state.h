// The automation script of a scripted run, as the game thread holds it.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "cpu/types.h"
#include "host/script/rgb_frame.h"
#include "host/timers/timers.h"

namespace recomp {

struct ScriptState {
  std::deque<std::string> steps;  // still to run, front first
  std::string output_folder = ".";
  MonotonicClock::time_point next_step_due{};    // no step runs before this
  MonotonicClock::time_point last_input_poll{};  // the latest call of the step function
  u64 fps_frames = 0;                            // the frame count at the previous fps step
  MonotonicClock::time_point fps_since{};        // the time of the previous fps step
  bool dialog_answer = true;                     // set by the answer step
  bool stall_armed = false;                      // the script holds at least one step
  bool stall_reported = false;                   // the stall watchdog has reported

  // The shots taken so far by name, for the changed step.
  std::map<std::string, RgbFrame, std::less<>> shots;
};

// Reads `RECOMP_SCRIPT` (split at every run of white space, one step a word)
// and `RECOMP_OUT` ("." when unset, empty or not valid text); the times start
// at now.
ScriptState create_script_state();

// `RECOMP_OUT`, or "." when it is unset, empty or not valid text.
std::string script_output_folder();

// The words of a script text, split at every run of white space (ASCII and
// the other Unicode white-space characters).
std::deque<std::string> split_script_steps(std::string_view text);

// Keeps a copy of a shot under its name, replacing an older one.
void remember_shot(ScriptState& script, std::string_view name, const RgbFrame& frame);
// A copy of the shot of that name, or none.
std::optional<RgbFrame> find_shot(const ScriptState& script, std::string_view name);

}  // namespace recomp
