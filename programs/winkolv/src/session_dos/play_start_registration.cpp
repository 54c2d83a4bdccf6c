// The function-table entries of the DOS session body: the level set-up, entering play and the per-side end tests.
#include "function_tables.h"
#include "session_dos/play_start.h"
#include "text/entry_traps.h"

namespace kolv {

namespace {

using namespace dos_session;
using PL = PlayStartLayout;

// The level set-up, four of its blocks and the frame-loop top are reached by
// jumps; the end tests are a routine the frame calls; the three addresses
// before the level set-up are data among the code.
constexpr recomp::FunctionEntry play_start_entries[] = {
    jumped_label<PL::level_setup_before_play.address>(),
    jumped_label<PL::level_setup_after_link_reset.address>(),
    jumped_label<PL::level_setup_palette_load.address>(),
    jumped_label<PL::level_setup_event_report.address>(),
    jumped_label<PL::level_setup_after_side_tables.address>(),
    jumped_label<PL::frame_loop_top.address>(),
    {PL::run_side_end_tests.address, &play_start::run_side_end_tests},
    {PL::setup_data_entry_1003dc4.address, &entry_inside_code<PL::setup_data_entry_1003dc4>},
    {PL::setup_data_entry_1003dcf.address, &entry_inside_code<PL::setup_data_entry_1003dcf>},
    {PL::link_checksum_code_dword.address, &entry_inside_code<PL::link_checksum_code_dword>},
};

}  // namespace

const SubsystemFunctions dos_session_play_start_table{
    "DOS session: the level set-up, entering play and the per-side end tests",
    {play_start_entries},
    {},
};

}  // namespace kolv
