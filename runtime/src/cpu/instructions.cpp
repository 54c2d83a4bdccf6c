// The instruction routines that hand work to the machine (ports, selectors,
// interrupts), the EFLAGS image, PUSHAD/POPAD and the two traps.
#include "cpu/instructions.h"

#include <cassert>
#include <cstdio>
#include <string>

#include "cpu/guest_memory.h"
#include "host/dos/dos.h"
#include "host/pc/pc_devices.h"
#include "host/ports/ports.h"
#include "host/vga/vga.h"
#include "base/panic.h"

namespace recomp {

void raise_guest_fault(CpuState&, u32 address, std::string_view instruction) {
  char where[32];
  std::snprintf(where, sizeof where, " at 0x%08x", address);
  panic(std::string(instruction) + where + " isn't translated yet");
}

u32 read_io_port(CpuState& c, u16 port, unsigned width) {
  if (c.machine->port_read_stand_in) [[unlikely]]
    return c.machine->port_read_stand_in(c, port, width);
  return read_port(c, port, width);
}

void write_io_port(CpuState& c, u16 port, unsigned width, u32 value) {
  if (c.machine->port_write_watcher) [[unlikely]]
    c.machine->port_write_watcher(c, port, width, value);
  // The devices are asked in turn, and the first to return true ends the write. This one gets the
  // low 8 bits whatever the width, the VGA the full value and its width.
  if (pc_port_write(c, port, static_cast<u8>(value))) return;
  if (vga_port_write(c, port, width, value)) return;
  report_unserved_port(port, "written");
}

void load_segment_register(CpuState& c, unsigned index, u16 selector) {
  c.selectors[index] = selector;
  // The base is stored beside the selector, and address computations and `check_flat_ds` read the
  // stored one, so the two must change together.
  c.segment_bases[index] = selector_base(c, selector);
}

void raise_software_interrupt(CpuState& c, u8 vector) {
  if (c.machine->interrupt_stand_in && c.machine->interrupt_stand_in(c, vector)) [[unlikely]]
    return;
  dos_interrupt_dispatch(c, vector);
}

namespace {

struct WidthMasks {
  u32 mask, top;
};
// Operand widths are in bytes: 1, 2 or 4.
constexpr WidthMasks width_masks(unsigned width) {
  assert(width == 1 || width == 2 || width == 4);
  const unsigned bits = width == 1 ? 8 : width == 2 ? 16 : 32;
  // Width 2 gives mask 0xFFFF and top (the sign bit) 0x8000. Width 4 needs its own case because
  // shifting a 32-bit 1 by 32 is undefined.
  return {bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1, 1u << (bits - 1)};
}

void set_result_flags(CpuState& c, u32 result, u32 top) {
  c.zf = result == 0;
  c.sf = (result & top) != 0;
  c.last_result = static_cast<u8>(result);
}

}  // namespace

void set_compare_flags(CpuState& c, u32 a, u32 b, unsigned width) {
  const auto [mask, top] = width_masks(width);
  a &= mask;
  b &= mask;
  const u32 difference = (a - b) & mask;
  c.cf = a < b;
  // Overflow needs operands of different signs and a difference whose sign isn't a's. For bytes,
  // 0x80 - 0x01 = 0x7F sets OF and leaves CF clear.
  c.of = ((a ^ b) & (a ^ difference) & top) != 0;
  set_result_flags(c, difference, top);
}

void set_add_flags(CpuState& c, u32 a, u32 b, unsigned width) {
  const auto [mask, top] = width_masks(width);
  a &= mask;
  b &= mask;
  const u32 sum = (a + b) & mask;
  // A sum that wrapped is smaller than either operand: for bytes, 0xFF + 0x01 gives 0x00, so CF is
  // set. This holds only because a and the sum are both cut to the width.
  c.cf = sum < a;
  c.of = (~(a ^ b) & (a ^ sum) & top) != 0;
  set_result_flags(c, sum, top);
}

void set_logic_flags(CpuState& c, u32 result, unsigned width) {
  const auto [mask, top] = width_masks(width);
  c.cf = 0;
  c.of = 0;
  // Without the mask, bits above the width would keep ZF clear: a byte result of 0x100 must count
  // as zero.
  set_result_flags(c, result & mask, top);
}

namespace {

constexpr u32 flag_cf = 1u << 0;
constexpr u32 flag_reserved = 1u << 1;
constexpr u32 flag_pf = 1u << 2;
constexpr u32 flag_zf = 1u << 6;
constexpr u32 flag_sf = 1u << 7;
constexpr u32 flag_if = 1u << 9;
constexpr u32 flag_df = 1u << 10;
constexpr u32 flag_of = 1u << 11;
// AC and ID: the bits a program toggles to probe the processor; kept so the
// probe sees them stick.
constexpr u32 kept_extra_flags = 0x240000u;

}  // namespace

u32 pack_eflags(const CpuState& c) {
  u32 v = flag_reserved | c.eflags_extra;
  if (c.cf) v |= flag_cf;
  if (parity_flag(c)) v |= flag_pf;
  if (c.zf) v |= flag_zf;
  if (c.sf) v |= flag_sf;
  // The state holds the inverse of IF, here and in `unpack_eflags`.
  if (!c.interrupts_disabled) v |= flag_if;
  if (c.df) v |= flag_df;
  if (c.of) v |= flag_of;
  return v;
}

void unpack_eflags(CpuState& c, u32 value) {
  c.cf = (value & flag_cf) != 0;
  c.last_result = (value & flag_pf) ? 0 : 1;  // a byte whose parity gives the stored PF
  c.zf = (value & flag_zf) != 0;
  c.sf = (value & flag_sf) != 0;
  c.interrupts_disabled = (value & flag_if) == 0;
  c.df = (value & flag_df) != 0;
  c.of = (value & flag_of) != 0;
  c.eflags_extra = value & kept_extra_flags;
}

void interrupt_return(CpuState& c) {
  c.return_check = pop32(c);
  c.esp += 4;  // CS: the guest space is flat
  unpack_eflags(c, pop32(c));
}

void push_all_registers(CpuState& c) {
  // ESP is copied before the first push, so the saved value is the one from before the
  // instruction. EDI goes last and ends up at the lowest address, where `pop_all_registers`
  // starts.
  const u32 saved[8] = {c.eax, c.ecx, c.edx, c.ebx, c.esp, c.ebp, c.esi, c.edi};
  for (u32 v : saved) push32(c, v);
}

void pop_all_registers(CpuState& c) {
  c.edi = pop32(c);
  c.esi = pop32(c);
  c.ebp = pop32(c);
  c.esp += 4;  // the saved ESP is skipped
  c.ebx = pop32(c);
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.eax = pop32(c);
}

void check_flat_ds(CpuState& c, u32 address) {
  if (c.segment_bases[seg_ds] == 0) [[likely]]
    return;
  char text[160];
  std::snprintf(text, sizeof text,
                "DS has base 0x%x (selector 0x%x) at 0x%x, where code translated for a flat DS runs next",
                c.segment_bases[seg_ds], c.selectors[seg_ds], address);
  panic(text);
}

}  // namespace recomp
