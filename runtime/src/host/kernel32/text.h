// kernel32's text and code-page functions. The game's 8-bit text is Latin-1
// in both directions (although GetACP reports 1252), and a 16-bit unit that
// must become 8-bit text, be classified or be case-mapped counts as the
// Latin-1 character of its low byte.
#pragma once

#include "cpu/cpu_state.h"

namespace recomp {

// The small form of a Latin-1 character by the Unicode mapping: A-Z and
// 0xC0..0xDE except 0xD7 (the multiplication sign).
inline u8 latin1_lower(u8 b) {
  return (b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xDE && b != 0xD7) ? static_cast<u8>(b + 0x20) : b;
}

// The CT_CTYPE1 word of a byte as GetStringTypeA and GetStringTypeW give it.
u16 character_type(u8 b);

namespace kernel32 {

void lstrcpyA(CpuState& c);
void lstrcatA(CpuState& c);
void lstrlenA(CpuState& c);
void MultiByteToWideChar(CpuState& c);
void WideCharToMultiByte(CpuState& c);
void LCMapStringA(CpuState& c);
void LCMapStringW(CpuState& c);
void CompareStringA(CpuState& c);
void GetStringTypeA(CpuState& c);
void GetStringTypeW(CpuState& c);
void GetCPInfo(CpuState& c);

}  // namespace kernel32
}  // namespace recomp
