// The function-table entries of the DOS session body: the frame-loop tail, its key dispatch, the dispatcher's entry pieces and the message line.
#include "function_tables.h"
#include "session_dos/frame_keys.h"

namespace kolv {
namespace {

using namespace dos_session;
using K = FrameKeysLayout;

// The message line's escape, and the short actions that the game's handler
// and key tables enter: jumps into the body that never come back.
// The message line's key handler and the hidden message's frame step are
// plain routines called from the body.
static constexpr recomp::FunctionEntry frame_key_entries[] = {
    jumped_label<K::message_line_escape_exit.address>(),
    jumped_label<K::start_recording.address>(),
    jumped_label<K::toggle_bar_entry.address>(),
    jumped_label<K::panel_f3_entry.address>(),
    jumped_label<K::side_order_entry.address>(),
    jumped_label<K::cycle_world_type.address>(),
    jumped_label<K::frame_key_no_action.address>(),
    jumped_label<K::toggle_view_entry.address>(),
    jumped_label<K::frame_key_inside_code_1008689.address>(),
    {K::message_line_key.address, &message_line_key},
    {K::typed_code_message_step.address, &typed_code_message_step},
};

}  // namespace

const SubsystemFunctions dos_session_frame_keys_table{
    "DOS session: the frame-loop tail, its key dispatch, the dispatcher's entry pieces and the message line",
    {frame_key_entries},
    {},
};

}  // namespace kolv
