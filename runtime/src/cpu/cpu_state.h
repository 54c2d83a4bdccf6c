// The emulated processor of the game thread and the links to the machine
// behind it. Every translated function, import handler and interrupt or port
// handler works on one `CpuState`, passed by reference; only the game thread
// touches it.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cpu/function_table.h"
#include "cpu/types.h"

namespace recomp {

struct MachineState;
struct Body;

// One activation of a multi-entry body (cpu/body.h), or, with `body` null, a
// call from the host into guest code that no unwind may cross. They form a
// chain through the host stack, innermost first.
struct BodyActivation {
  const Body* body;
  BodyActivation* outer;
};

// One import thunk: entry i of `CpuState::imports` stands for guest address
// 0xF0000000 + i.
struct ImportEntry {
  std::string name;                // "<dll>!<function>", "<dll>!#<ordinal>", or a COM slot name
  HostFunction handler = nullptr;  // absent when the runtime has none
};

inline constexpr u32 import_thunk_base = 0xF0000000u;

// Segment-register numbering of the x86.
enum SegmentIndex : int { seg_es = 0, seg_cs = 1, seg_ss = 2, seg_ds = 3, seg_fs = 4, seg_gs = 5 };

struct CpuState {
  std::vector<ImportEntry> imports;
  std::optional<std::string> import_trace_filter;
  std::optional<u32> watch_address;
  RecompiledFunctionTable function_table;
  MachineState* machine = nullptr;
  std::unordered_map<u32, std::string> call_trace_names;
  std::unordered_map<u32, u32> call_trace_counts;
  std::unordered_map<u32, u64> entry_counts;
  u32 segment_bases[6] = {};
  double fpu_stack[8] = {};
  unsigned fpu_top = 0;
  u8* memory = nullptr;
  u32 eax = 0, ecx = 0, edx = 0, ebx = 0, esp = 0, ebp = 0, esi = 0, edi = 0;
  u32 return_check = 0;
  u16 selectors[6] = {0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};
  u32 eflags_extra = 0;
  u32 fs_base = 0x7FFD0000u;
  u16 fpu_control = 0x027F;
  u8 cf = 0, zf = 0, sf = 0, of = 0, df = 0;
  u8 interrupts_disabled = 0;
  u8 c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  bool import_trace = false;
  bool entry_trace = false;
  u8 last_result = 1;

  // How deeply guest calls are nested on the host stack right now, and the
  // depth at which the game is stopped: game data can make routines call each
  // other for ever, and that must end in a clear message, not a host stack
  // overflow. The limit lies far above anything the game needs.
  u32 call_depth = 0;
  u32 max_call_depth = 40000;

  // Multi-entry bodies (cpu/body.h): the innermost activation or host call,
  // and where a pending unwind goes on.
  BodyActivation* body_activations = nullptr;
  const Body* resume_body = nullptr;
  u32 resume_label = 0;
};

// Partial registers.
inline u16 ax(const CpuState& c) { return static_cast<u16>(c.eax); }
inline u16 cx(const CpuState& c) { return static_cast<u16>(c.ecx); }
inline u16 dx(const CpuState& c) { return static_cast<u16>(c.edx); }
inline u16 bx(const CpuState& c) { return static_cast<u16>(c.ebx); }
inline u16 sp(const CpuState& c) { return static_cast<u16>(c.esp); }
inline u16 bp(const CpuState& c) { return static_cast<u16>(c.ebp); }
inline u16 si(const CpuState& c) { return static_cast<u16>(c.esi); }
inline u16 di(const CpuState& c) { return static_cast<u16>(c.edi); }
inline u8 al(const CpuState& c) { return static_cast<u8>(c.eax); }
inline u8 cl(const CpuState& c) { return static_cast<u8>(c.ecx); }
inline u8 dl(const CpuState& c) { return static_cast<u8>(c.edx); }
inline u8 bl(const CpuState& c) { return static_cast<u8>(c.ebx); }
inline u8 ah(const CpuState& c) { return static_cast<u8>(c.eax >> 8); }
inline u8 ch(const CpuState& c) { return static_cast<u8>(c.ecx >> 8); }
inline u8 dh(const CpuState& c) { return static_cast<u8>(c.edx >> 8); }
inline u8 bh(const CpuState& c) { return static_cast<u8>(c.ebx >> 8); }

inline void set_low16(u32& r, u32 v) { r = (r & 0xFFFF0000u) | (v & 0xFFFFu); }
inline void set_low8(u32& r, u32 v) { r = (r & 0xFFFFFF00u) | (v & 0xFFu); }
inline void set_high8(u32& r, u32 v) { r = (r & 0xFFFF00FFu) | ((v & 0xFFu) << 8); }

inline void set_ax(CpuState& c, u32 v) { set_low16(c.eax, v); }
inline void set_cx(CpuState& c, u32 v) { set_low16(c.ecx, v); }
inline void set_dx(CpuState& c, u32 v) { set_low16(c.edx, v); }
inline void set_bx(CpuState& c, u32 v) { set_low16(c.ebx, v); }
inline void set_bp(CpuState& c, u32 v) { set_low16(c.ebp, v); }
inline void set_si(CpuState& c, u32 v) { set_low16(c.esi, v); }
inline void set_di(CpuState& c, u32 v) { set_low16(c.edi, v); }
inline void set_al(CpuState& c, u32 v) { set_low8(c.eax, v); }
inline void set_cl(CpuState& c, u32 v) { set_low8(c.ecx, v); }
inline void set_dl(CpuState& c, u32 v) { set_low8(c.edx, v); }
inline void set_bl(CpuState& c, u32 v) { set_low8(c.ebx, v); }
inline void set_ah(CpuState& c, u32 v) { set_high8(c.eax, v); }
inline void set_ch(CpuState& c, u32 v) { set_high8(c.ecx, v); }
inline void set_dh(CpuState& c, u32 v) { set_high8(c.edx, v); }
inline void set_bh(CpuState& c, u32 v) { set_high8(c.ebx, v); }

// The parity flag is derived: set when `last_result` has an even number of
// set bits.
inline u8 parity_flag(const CpuState& c) {
  return static_cast<u8>((__builtin_popcount(c.last_result) & 1) == 0);
}

// ST(i) of the x87 stack.
inline double& st(CpuState& c, unsigned i) { return c.fpu_stack[(c.fpu_top + i) & 7]; }
inline void fpu_push(CpuState& c, double v) {
  c.fpu_top = (c.fpu_top + 7) & 7;
  c.fpu_stack[c.fpu_top] = v;
}
inline double fpu_pop(CpuState& c) {
  const double v = c.fpu_stack[c.fpu_top];
  c.fpu_top = (c.fpu_top + 1) & 7;
  return v;
}

}  // namespace recomp
