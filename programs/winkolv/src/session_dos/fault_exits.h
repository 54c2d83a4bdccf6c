// The DOS session body: the processor-exception exits, the overlay sequences and the effects viewer.
#pragma once

#include "session_dos/body.h"

namespace kolv {

// One pass over the 64 overlay sequence slots: a step of the frame.
void run_overlay_sequences(CpuState& c);  // DOS only

namespace dos_session {

// This topic's names, declared in its .def files, are part of the release's
// layout.
using FaultExitsLayout = Dos;

namespace fault_exits {

using L = FaultExitsLayout;

// The twelve exits: each records the registers and its code, puts the stack
// back where the game needs it and goes on at the recovery path.
u32 invalid_opcode_exit(CpuState& c);
u32 divide_error_exit(CpuState& c);
u32 page_fault_exit(CpuState& c);
u32 general_protection_exit(CpuState& c);
u32 fatal_exit_13(CpuState& c);
u32 fatal_exit_14(CpuState& c);
u32 fatal_exit_15(CpuState& c);
u32 fatal_exit_16(CpuState& c);
u32 fatal_exit_17(CpuState& c);
u32 fatal_exit_18(CpuState& c);
u32 fatal_exit_20(CpuState& c);
u32 fatal_exit_21(CpuState& c);
// The recovery path: the fault report in text mode, a key, the front end.
u32 fault_recovery(CpuState& c);
u32 fault_recovery_front_end(CpuState& c);
// The session wrapper's return point after its set-jump.
u32 fault_return_point(CpuState& c);
// The effects viewer: the effect kinds started by number keys, until Esc.
u32 effects_viewer(CpuState& c);

}  // namespace fault_exits

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 16> fault_exit_labels{{
    {FaultExitsLayout::invalid_opcode_handler.address, &fault_exits::invalid_opcode_exit},
    {FaultExitsLayout::divide_error_handler.address, &fault_exits::divide_error_exit},
    {FaultExitsLayout::page_fault_handler.address, &fault_exits::page_fault_exit},
    {FaultExitsLayout::general_protection_handler.address, &fault_exits::general_protection_exit},
    {FaultExitsLayout::fatal_error_exit_13.address, &fault_exits::fatal_exit_13},
    {FaultExitsLayout::fatal_error_exit_14.address, &fault_exits::fatal_exit_14},
    {FaultExitsLayout::fatal_error_exit_15.address, &fault_exits::fatal_exit_15},
    {FaultExitsLayout::fatal_error_exit_16.address, &fault_exits::fatal_exit_16},
    {FaultExitsLayout::fatal_error_exit_17.address, &fault_exits::fatal_exit_17},
    {FaultExitsLayout::fatal_error_exit_18.address, &fault_exits::fatal_exit_18},
    {FaultExitsLayout::fatal_error_exit_20.address, &fault_exits::fatal_exit_20},
    {FaultExitsLayout::fatal_error_exit_21.address, &fault_exits::fatal_exit_21},
    {FaultExitsLayout::fault_recovery_path.address, &fault_exits::fault_recovery},
    {FaultExitsLayout::fault_recovery_front_end_jump, &fault_exits::fault_recovery_front_end},
    {FaultExitsLayout::fault_exit.address, &fault_exits::fault_return_point},
    {FaultExitsLayout::effects_viewer_screen.address, &fault_exits::effects_viewer},
}};

}  // namespace dos_session
}  // namespace kolv
