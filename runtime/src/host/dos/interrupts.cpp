// The software-interrupt dispatcher of the DOS release, its selectors and the
// DPMI host.
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/panic.h"
#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "cpu/trace.h"
#include "cpu/instructions.h"
#include "host/dos/dos.h"
#include "host/dos/mouse.h"
#include "host/machine_state.h"
#include "host/vga/video_bios.h"

namespace recomp {
namespace {

// DPMI 1.0's error for a guest range that isn't all there.
constexpr u16 dpmi_invalid_linear_address = 0x8025;

// Never returns, so a dispatch that comes back has been answered.
[[noreturn]] void stop_unsupported(CpuState& c, u8 vector) {
  char text[96];
  std::snprintf(text, sizeof text, "the runtime doesn't have int %02xh with ah=%02x (ax=%04x) yet", vector, ah(c),
                ax(c));
  panic(text);
}

// ESI is left alone, and so are the buffer address and real-mode segment in `r`, which only feed
// the service.
void copy_back(CpuState& c, const BiosRegisters& r) {
  c.eax = r.eax;
  c.ebx = r.ebx;
  c.ecx = r.ecx;
  c.edx = r.edx;
  c.edi = r.edi;
}

bool video_interrupt(CpuState& c) {
  const u32 es = c.segment_bases[seg_es];
  // Function 1012h takes its table at ES:EDX, the others at ES:EDI. The last field, the real-mode
  // ES, is 0 here; only the DPMI path fills it.
  BiosRegisters r{c.eax, c.ebx, c.ecx, c.edx, c.edi, es + (ax(c) == 0x1012 ? c.edx : c.edi), 0};
  if (!video_bios_service(c, r)) return false;
  copy_back(c, r);
  return true;
}

// ZF set is the BIOS's sign for an empty buffer, so a polling game goes on. The flags byte is the
// one that DOS console input updates as it takes shift keys.
bool keyboard_bios(CpuState& c) {
  switch (ah(c)) {
    case 0x01:
    case 0x11: c.zf = 1; return true;  // no key waiting
    case 0x02:
    case 0x12: set_al(c, rd8(c, 0x417)); return true;  // the BIOS keyboard flags
    default: return false;
  }
}

// Answers a few functions itself and passes the rest to `dos_int21`, whose false travels up to the
// dispatcher and stops the game.
bool dos_interrupt(CpuState& c) {
  switch (ah(c)) {
    // AL = 7 is the major version and AH = 0Ah, ten, the minor.
    case 0x30: c.eax = 0x00000A07; set_bx(c, 0); return true;  // DOS 7.10
    case 0x4A: c.cf = 0; return true;                           // every resize succeeds
    case 0x51:
    case 0x62: set_bx(c, psp_selector); return true;
    default: break;
  }
  if (ax(c) == 0xFF00) {
    set_al(c, 0xFF);
    return true;
  }
  return dos_int21(c, ah(c));
}

// ---- DPMI ----

void fail_dpmi(CpuState& c, u16 code) {
  set_ax(c, code);
  c.cf = 1;
}

// Hands out conventional memory upward from 64 KiB to the video memory at A0000h, moving
// `memory_top` past each block. BX counts paragraphs of 16 bytes: a first request of 11h takes
// 110h bytes at 10000h, returns segment 1000h in AX and a selector in DX, and leaves the top at
// 10110h.
void allocate_dos_memory(CpuState& c) {
  DosState& dos = c.machine->dos;
  const u32 start = dos.memory_top > 0x10000 ? dos.memory_top : 0x10000;
  const u32 size = u32{bx(c)} * 16;
  if (start + size <= 0xA0000) {
    dos.memory_top = (start + size + 15) & 0x1FFFF0u;
    fill_guest(c, start, 0, size);
    set_dx(c, allocate_selector(dos, start));
    set_ax(c, start >> 4);
    c.cf = 0;
  } else {
    set_ax(c, 8);  // DOS: not enough memory, and the largest block that would fit
    // In paragraphs as well: with nothing allocated, (A0000h - 10000h) >> 4 = 9000h.
    set_bx(c, start < 0xA0000 ? (0xA0000 - start) >> 4 : 0);
    c.cf = 1;
  }
}

void free_memory_information(CpuState& c) {
  const u32 buffer = c.segment_bases[seg_es] + c.edi;
  if (!guest_range_ok(buffer, 48)) return fail_dpmi(c, dpmi_invalid_linear_address);
  // FFh in every byte marks a field as unknown to the caller; the known ones are then written over
  // it. 4000h pages of 4 KiB are the same 64 MiB as the largest block.
  for (u32 i = 0; i < 48; ++i) wr8(c, buffer + i, 0xFF);
  wr32(c, buffer + 0x00, 0x04000000);  // largest free block: 64 MiB
  wr32(c, buffer + 0x04, 0x4000);      // pages of 4 KiB
  wr32(c, buffer + 0x08, 0x4000);
  wr32(c, buffer + 0x14, 0x4000);
  c.cf = 0;
}

// DPMI passes 32-bit values in two 16-bit halves: 12345678h puts 1234h in `high` and 5678h in
// `low`.
void set_pair(u32& high, u32& low, u32 value) {
  set_low16(high, value >> 16);
  set_low16(low, value);
}

void allocate_memory(CpuState& c) {
  const u32 size = u32{bx(c)} << 16 | cx(c);
  const u32 block = guest_heap_alloc(c, size);
  fill_guest(c, block, 0, size);
  set_pair(c.ebx, c.ecx, block);
  set_pair(c.esi, c.edi, block);  // the address is also the handle
  c.cf = 0;
}

// Growing and shrinking both move to a new block, so the caller must take the new address and
// handle from the registers. The smaller size limits the copy: going from 1000h to 3000h bytes
// moves 1000h.
void resize_memory(CpuState& c) {
  const u32 size = u32{bx(c)} << 16 | cx(c);
  const u32 old_block = u32{si(c)} << 16 | di(c);
  const u32 old_size = rd32(c, old_block - 12);  // the size the heap recorded
  const u32 kept = std::min(size, old_size);
  if (!guest_range_ok(old_block, kept)) return fail_dpmi(c, dpmi_invalid_linear_address);
  const u32 block = guest_heap_alloc(c, size);
  move_within_guest(c, block, old_block, kept);
  set_pair(c.ebx, c.ecx, block);
  set_pair(c.esi, c.edi, block);
  c.cf = 0;
}

// The real-mode call structure of DPMI 0300h.
namespace real_mode {
enum : u32 { edi = 0x00, esi = 0x04, ebx = 0x10, edx = 0x14, ecx = 0x18, eax = 0x1C, flags = 0x20, es = 0x22, ds = 0x24 };
constexpr u32 size = 0x32;
}  // namespace real_mode

// BL names the interrupt and ES:EDI the structure with its registers. The service works on a copy
// of them, and the results go back into the structure, not into the caller's own registers.
void simulate_real_mode_interrupt(CpuState& c) {
  const u32 s = c.segment_bases[seg_es] + c.edi;
  if (!guest_range_ok(s, real_mode::size)) return fail_dpmi(c, dpmi_invalid_linear_address);
  const u8 vector = bl(c);
  const u32 es = rd16(c, s + real_mode::es);
  BiosRegisters r{rd32(c, s + real_mode::eax), rd32(c, s + real_mode::ebx), rd32(c, s + real_mode::ecx),
                  rd32(c, s + real_mode::edx), rd32(c, s + real_mode::edi), 0, es};
  // A real-mode address: segment 1000h with offset 20h is 10020h.
  r.buffer = es * 16 + (r.edi & 0xFFFF);
  if (tracing_everything(c)) {
    std::printf("  real-mode int %02xh ax=%04x bx=%04x cx=%04x dx=%04x es:di=%04x:%04x\n", vector, r.eax & 0xFFFF,
                r.ebx & 0xFFFF, r.ecx & 0xFFFF, r.edx & 0xFFFF, es, r.edi & 0xFFFF);
    std::fflush(stdout);
  }
  bool answered = false;
  if (vector == 0x10) {
    answered = video_bios_service(c, r);
  } else if (vector == 0x21 && (r.eax & 0xFFFF) == 0x6300) {
    // The double-byte character table: an empty one at the end of the PSP.
    wr16(c, 0x50FE, 0);
    // 0500h:00FEh is linear 50FEh, the last two bytes of the 256-byte PSP at 5000h, where the zero
    // was just written.
    wr16(c, s + real_mode::ds, 0x0500);
    wr32(c, s + real_mode::esi, 0xFE);
    answered = true;
  }
  if (!answered) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "the runtime doesn't have real-mode int %02xh with ax=%04x bx=%04x cx=%04x dx=%04x yet", vector,
                  r.eax & 0xFFFF, r.ebx & 0xFFFF, r.ecx & 0xFFFF, r.edx & 0xFFFF);
    panic(text);
  }
  wr32(c, s + real_mode::eax, r.eax);
  wr32(c, s + real_mode::ebx, r.ebx);
  wr32(c, s + real_mode::ecx, r.ecx);
  wr32(c, s + real_mode::edx, r.edx);
  wr32(c, s + real_mode::edi, r.edi);
  // This clears the carry of the simulated interrupt; `c.cf` below reports the DPMI call itself.
  wr16(c, s + real_mode::flags, rd16(c, s + real_mode::flags) & ~1u);
  c.cf = 0;
}

// Cases that break share the cleared carry at the end. Those that return true have set the carry
// themselves, since they can fail or finish their own registers.
bool dpmi(CpuState& c) {
  DosState& dos = c.machine->dos;
  const u16 function = ax(c);
  switch (function) {
    case 0x0000: {
      const u16 first = allocate_selector(dos, 0);
      for (u32 n = 1; n < cx(c); ++n) allocate_selector(dos, 0);
      set_ax(c, first);
      break;
    }
    case 0x0001: dos.selectors.erase(bx(c)); break;
    // The step between selectors, which must agree with the 8 in `allocate_selector`.
    case 0x0003: set_ax(c, 8); break;
    case 0x0006: set_pair(c.ecx, c.edx, selector_base(c, bx(c))); break;
    case 0x0007: dos.selectors[bx(c)] = u32{cx(c)} << 16 | dx(c); break;
    // Limits and access rights are accepted without effect: the table holds bases only.
    case 0x0008:
    case 0x0009: break;
    // The alias copies the base as it is now; a later change to either selector doesn't reach the
    // other.
    case 0x000A: set_ax(c, allocate_selector(dos, selector_base(c, bx(c)))); break;
    case 0x0100: allocate_dos_memory(c); return true;
    case 0x0101:
    case 0x0102: break;
    case 0x0200: set_cx(c, 0); set_dx(c, 0); break;
    case 0x0201:
    case 0x0202:
    case 0x0203: break;
    case 0x0204: {
      // The same table as int 21h functions 25h and 35h, so a vector set through one interface is
      // seen through the other.
      const ProtectedModeVector& v = dos.vectors[bl(c)];
      set_cx(c, v.installed ? v.selector : flat_selector);
      c.edx = v.installed ? v.offset : dos.default_vector_offset;
      break;
    }
    case 0x0205: dos.vectors[bl(c)] = {true, cx(c), c.edx}; break;
    case 0x0300: simulate_real_mode_interrupt(c); return true;
    case 0x0400:
      set_ax(c, 0x005A);  // DPMI 0.90
      set_bx(c, 5);       // 32-bit host, virtual memory
      set_cl(c, 4);       // 80486
      set_dx(c, 0x0870);  // PIC bases 08h and 70h
      break;
    case 0x0500: free_memory_information(c); return true;
    case 0x0501: allocate_memory(c); return true;
    case 0x0502: break;
    case 0x0503: resize_memory(c); return true;
    case 0x0600:
    case 0x0601:
    case 0x0602:
    case 0x0603: break;
    case 0x0800: set_pair(c.ebx, c.ecx, map_physical_address(c, u32{bx(c)} << 16 | cx(c))); break;
    case 0x0801: break;
    // No virtual interrupt flag is kept; the answer is that interrupts were enabled.
    case 0x0900:
    case 0x0901:
    case 0x0902: set_al(c, 1); break;
    default: return false;
  }
  c.cf = 0;
  return true;
}

}  // namespace

u32 selector_base(CpuState& c, u16 selector) {
  if (selector == 0 || selector == flat_selector) return 0;
  auto& selectors = c.machine->dos.selectors;
  if (auto it = selectors.find(selector); it != selectors.end()) return it->second;
  std::printf("unknown selector 0x%x, taken as flat\n", selector);
  std::fflush(stdout);
  // Entered so that the report comes once, and so that `allocate_selector` won't hand out this
  // number.
  selectors.emplace(selector, 0);
  return 0;
}

// The search starts over at 80h each time, so freed numbers are used again: with 80h and 90h
// taken, the result is 88h.
u16 allocate_selector(DosState& dos, u32 base) {
  u16 selector = 0x80;
  while (dos.selectors.contains(selector)) selector = static_cast<u16>(selector + 8);
  dos.selectors.emplace(selector, base);
  return selector;
}

void previous_handler_return(CpuState& c) { interrupt_return(c); }

void dos_interrupt_dispatch(CpuState& c, u8 vector) {
  if (tracing_everything(c)) {
    // Printed before the service runs, so the registers shown are the request, and flushed so that
    // the line is out even if the call stops the game.
    std::printf("int %02xh ax=%04x bx=%04x cx=%04x edx=%08x\n", vector, ax(c), bx(c), cx(c), c.edx);
    std::fflush(stdout);
  }
  bool answered = false;
  switch (vector) {
    case 0x10: answered = video_interrupt(c); break;
    case 0x16: answered = keyboard_bios(c); break;
    case 0x21: answered = dos_interrupt(c); break;
    case 0x2F:
      // Only the Windows check, AX = 1600h, is answered; other multiplex calls stop the game.
      answered = ax(c) == 0x1600;
      if (answered) set_al(c, 0);  // no Windows
      break;
    case 0x31: answered = dpmi(c); break;
    case 0x33: answered = dos_mouse_call(c); break;
    default: break;
  }
  if (!answered) stop_unsupported(c, vector);
}

}  // namespace recomp
