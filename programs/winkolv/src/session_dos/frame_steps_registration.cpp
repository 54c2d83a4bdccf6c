// The function-table entries of the DOS session body: the frame step wrapper and the frame's steps.
#include "function_tables.h"
#include "session_dos/frame_steps.h"

namespace kolv {

const SubsystemFunctions dos_session_frame_steps_table{
    "DOS session: the frame step wrapper and the frame's steps",
    {},
};

}  // namespace kolv
