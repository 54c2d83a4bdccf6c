// The small user32 handlers: keyboard scan codes, screen metrics, the
// pointer, rectangles, focus and activation, enabling dialog controls and
// message boxes. The screen the game sees is fixed at 640 x 480 and the
// window covers all of it.
#pragma once

#include "cpu/cpu_state.h"

namespace recomp {

inline constexpr u32 screen_width = 640;
inline constexpr u32 screen_height = 480;

namespace user32 {

void OemKeyScan(CpuState& c);
void GetSystemMetrics(CpuState& c);
void GetCursorPos(CpuState& c);
void SetCursorPos(CpuState& c);
void GetClipCursor(CpuState& c);
void GetWindowRect(CpuState& c);
void SetRect(CpuState& c);
void SetFocus(CpuState& c);
// GetActiveWindow and GetForegroundWindow.
void GetActiveWindow(CpuState& c);
void EnableWindow(CpuState& c);
void MessageBoxA(CpuState& c);

}  // namespace user32
}  // namespace recomp
