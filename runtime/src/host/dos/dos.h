// DOS services of the DOS release as the execution core reaches them:
// selectors, software interrupts and the device tick.
#pragma once

#include <string_view>
#include <unordered_map>

#include "cpu/types.h"

namespace recomp {

struct CpuState;
struct LoadedImage;

// Linear bases of the selectors the DOS program uses.
struct DosSelectorTable {
  std::unordered_map<u16, u32> bases;
};

// The linear base of a selector: 0 for 0 and 0x2B without looking; otherwise
// the registered base. An unknown selector is reported once, registered with
// base 0 and taken as flat.
u32 lookup_selector_base(CpuState& c, u16 selector);

// INT n of the DOS release.
void dos_interrupt_dispatch(CpuState& c, u8 vector);

// Sets up the DOS release's program before its entry point runs: selectors,
// program segment prefix, environment, CD drive letter and stack.
void start_dos_program(CpuState& c, const LoadedImage& image, std::string_view program_path,
                       std::string_view arguments);

// The DOS release's device tick, run by the service point while the DOS
// release runs.
void dos_pc_tick(CpuState& c);

}  // namespace recomp
