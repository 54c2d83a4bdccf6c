// The video BIOS call of the DOS release's SVGA driver.
#include "spans/video_bios.h"

#include <array>
#include <utility>

namespace kolv {
namespace {

using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The register image's fields.
constexpr u32 image_eax = 0, image_bl = 4, image_bh = 5, image_ecx = 8, image_edi = 20;
constexpr u32 segment_image_es = 0;
constexpr u16 simulate_real_mode_interrupt = 0x0300;
constexpr u8 video_bios_interrupt = 0x10;
constexpr u32 dpmi_interrupt = 0x31;
// The table holds seven dwords, and each one's address gets an entry of its own.
constexpr u32 value_entries = 7;

// The address is a template argument because an entry's function receives only the CPU state; this
// way each fault reports which dword was entered.
template <u32 address>
void value_entered(CpuState& c) {
  recomp::raise_guest_fault(c, address, "data in the code entered as code");
}

template <std::size_t... i>
constexpr std::array<recomp::FunctionEntry, value_entries> make_value_entries(std::index_sequence<i...>) {
  return {recomp::FunctionEntry{Dos::video_bios_value_table + 4 * i, &value_entered<Dos::video_bios_value_table + 4 * i>}...};
}
constexpr auto value_entry_table = make_value_entries(std::make_index_sequence<value_entries>{});

}  // namespace

// The caller's data must already be in the real-mode call structure, since DPMI loads the
// simulated registers from it and writes the results back there.
void call_real_mode_video_bios(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::call_real_mode_video_bios;
  recomp::function_entry(c, self);
  for (u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}) recomp::push32(c, r);
  c.ebp = c.esp;
  // DPMI 0300h: simulate interrupt 10h, no stack words, ES:EDI the
  // real-mode call structure.
  wr16(c, L::bios_call_registers + image_eax, simulate_real_mode_interrupt);
  wr8(c, L::bios_call_registers + image_bl, video_bios_interrupt);
  wr8(c, L::bios_call_registers + image_bh, 0);
  wr16(c, L::bios_call_registers + image_ecx, 0);
  wr32(c, L::bios_call_registers + image_edi, L::real_mode_call_structure);
  // The structure lies in the data segment, so ES gets the DS selector to match the offset in EDI.
  wr16(c, L::bios_call_segments + segment_image_es, c.selectors[recomp::seg_ds]);
  c.eax = dpmi_interrupt;
  c.edx = c.ebx = L::bios_call_registers;
  c.ecx = L::bios_call_segments;
  GUEST_CALL(c, L::library_interrupt_call, recomp::return_point(self, 1));
  // Pops in the reverse of the push order above. EAX was not saved, so the caller sees what the
  // call left in it.
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

// The span refers to a constexpr table with static storage, so it stays valid for the whole run.
std::span<const recomp::FunctionEntry> video_bios_value_entries() { return value_entry_table; }

}  // namespace kolv
