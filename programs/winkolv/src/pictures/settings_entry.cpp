// Saving the options from the picture screens and the session core: the
// shell's routine copies the option globals into the settings record and
// writes every setting to the registry; this entry only calls it and
// returns with the registers as it left them.
#include "pictures/settings_entry.h"

namespace kolv {

void save_settings_call(CpuState& c) {
  constexpr recomp::Routine self = Win::window_layer_call;
  recomp::function_entry(c, self);
  GUEST_CALL(c, Win::save_game_options, recomp::return_point(self, 1));
  recomp::guest_return(c);
}

}  // namespace kolv
