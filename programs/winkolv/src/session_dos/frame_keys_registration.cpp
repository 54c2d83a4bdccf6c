// The function-table entries of the DOS session body: the frame-loop tail, its key dispatch, the dispatcher's entry pieces and the message line.
#include "function_tables.h"
#include "session_dos/frame_keys.h"

namespace kolv {

const SubsystemFunctions dos_session_frame_keys_table{
    "DOS session: the frame-loop tail, its key dispatch, the dispatcher's entry pieces and the message line",
    {},
};

}  // namespace kolv
