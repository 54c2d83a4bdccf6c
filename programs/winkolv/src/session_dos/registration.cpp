// The translated routines of the DOS release's game session.
#include "function_tables.h"
#include "session_dos/frame_flip.h"

namespace kolv {

// The frame's end on the page-flipped display: flip, panning and tick wait.
static constexpr recomp::FunctionEntry dos_session_frame_flip[] = {
    {Dos::flip_and_wait_frame.address, &flip_and_wait_frame},
};

const SubsystemFunctions dos_session_frame_flip_table{
    "DOS session: frame flip and tick wait",
    {dos_session_frame_flip},
    {},
};

}  // namespace kolv
