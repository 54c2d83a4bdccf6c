#include "host/user32/windows/open_dialogs.h"

namespace recomp {

// The controls' own messages come with the dialog runtime; until then every
// message is answered with 0.
u32 handle_control_message(CpuState&, u32, u32, u32, u32) { return 0; }

}  // namespace recomp
