// The general registers that a DOS routine or library call keeps, saved at
// its start and put back before it returns.
#pragma once

#include "cpu/cpu_state.h"

namespace kolv {

struct DosKeptRegisters {
  explicit DosKeptRegisters(const recomp::CpuState& c)
      : eax(c.eax), ebx(c.ebx), ecx(c.ecx), edx(c.edx), esi(c.esi), edi(c.edi), ebp(c.ebp) {}
  recomp::u32 eax, ebx, ecx, edx, esi, edi, ebp;
  // Every register.
  void restore(recomp::CpuState& c) const {
    c.eax = eax;
    restore_all_but_eax(c);
  }
  // Every register but EAX.
  void restore_all_but_eax(recomp::CpuState& c) const {
    c.ebx = ebx;
    c.ecx = ecx;
    c.edx = edx;
    c.esi = esi;
    c.edi = edi;
    c.ebp = ebp;
  }
  // EBX, ECX, ESI, EDI, EBP.
  void restore_callee_saved(recomp::CpuState& c) const {
    const recomp::u32 kept_edx = c.edx;
    restore_all_but_eax(c);
    c.edx = kept_edx;
  }
};

}  // namespace kolv
