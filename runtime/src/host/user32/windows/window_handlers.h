// The user32 import handlers of the window, its message queue, its timers,
// its menus and the accelerators.
#pragma once

#include "cpu/cpu_state.h"

namespace recomp::user32 {

void CreateWindowExA(CpuState& c);
void DestroyWindow(CpuState& c);
void ShowWindow(CpuState& c);
void UpdateWindow(CpuState& c);
void RegisterClassA(CpuState& c);
void PeekMessageA(CpuState& c);
void GetMessageA(CpuState& c);
void DispatchMessageA(CpuState& c);
void SendMessageA(CpuState& c);
void PostQuitMessage(CpuState& c);
void WaitMessage(CpuState& c);
void SetTimer(CpuState& c);
void KillTimer(CpuState& c);
void BeginPaint(CpuState& c);

void LoadMenuA(CpuState& c);
void SetMenu(CpuState& c);
void GetMenu(CpuState& c);
void DestroyMenu(CpuState& c);
void EnableMenuItem(CpuState& c);
void CheckMenuRadioItem(CpuState& c);
void SetMenuItemInfoA(CpuState& c);
void LoadAcceleratorsA(CpuState& c);
void TranslateAcceleratorA(CpuState& c);

}  // namespace recomp::user32
