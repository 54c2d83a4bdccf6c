// The DOS session body: the start-up, the timing run, the restart point and the intro.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// This topic's names, declared in its .def files, are part of the release's
// layout.
using StartupLayout = Dos;

namespace startup {

using L = StartupLayout;

// The start-up that the DOS main routine calls: stack mark, settings, drivers,
// mouse, processor probe, serial port and data files, then the restart point
// (or the timing run when the command line asks for it).
u32 start_up(CpuState& c);
// The command-line timing run: three drawing entries timed in each display,
// the results written to their file, then the exit to DOS.
u32 timing_run(CpuState& c);
// The restart point, its second entry after the first link step, and the
// plain title's wait, which its loop enters.
u32 restart_point(CpuState& c);
u32 restart_second(CpuState& c);
u32 title_wait(CpuState& c);

}  // namespace startup

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 5> startup_labels{{
    {StartupLayout::game_session_dos.address, &startup::start_up},
    {StartupLayout::render_timing_run.address, &startup::timing_run},
    {StartupLayout::session_restart_point.address, &startup::restart_point},
    {StartupLayout::session_restart_second.address, &startup::restart_second},
    {StartupLayout::title_wait_loop.address, &startup::title_wait},
}};

}  // namespace kolv::dos_session
