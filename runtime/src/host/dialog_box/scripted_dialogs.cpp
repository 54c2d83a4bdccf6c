#include "host/dialog_box/scripted_dialogs.h"

namespace recomp {

// The dialogs don't run yet, so none is ever open to take an action.
bool queue_dialog_action(MachineState&, DialogAction) { return false; }

}  // namespace recomp
