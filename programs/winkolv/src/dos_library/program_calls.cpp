// The library calls of the main routine and the fault machinery, over the
// runtime's DOS services and guest memory.
#include "dos_library/program_calls.h"

#include <array>

#include "cpu/instructions.h"
#include "host/dos/dos.h"

namespace kolv::dos_library {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

// Offsets in the DOS program segment prefix: a length byte, the command tail right after it, and
// the word that holds the environment block's selector.
constexpr u32 psp_command_length = 0x80;
constexpr u32 psp_command_tail = 0x81;
constexpr u32 psp_environment_selector = 0x2C;
// DOS environment blocks are at most 32 KiB.
constexpr u32 environment_limit = 0x8000;

// The linear address of the program segment prefix (int 21h AH=62h).
u32 psp_base(CpuState& c) {
  // The DOS call answers in BX, so EAX and EBX are saved around it and the callers' registers
  // survive.
  const u32 eax = c.eax, ebx = c.ebx;
  c.eax = 0x6200;
  recomp::raise_software_interrupt(c, 0x21);
  const u16 selector = static_cast<u16>(c.ebx);
  c.eax = eax, c.ebx = ebx;
  return recomp::selector_base(c, selector);
}

u8 upper(u8 ch) { return ch >= 'a' && ch <= 'z' ? static_cast<u8>(ch - ('a' - 'A')) : ch; }

void getcmd(CpuState& c) {
  const u32 buffer = c.eax;
  const u32 psp = psp_base(c);
  const u32 length = rd8(c, psp + psp_command_length);
  // Both the length byte and a carriage return bound the tail. For a length of 5 and the tail " -a
  // b", i starts at 1, four characters are copied and the zero goes to buffer + 4. The length byte
  // allows up to 255 characters, so the buffer may need 256 bytes.
  u32 i = 0;
  while (i < length && (rd8(c, psp + psp_command_tail + i) == ' ' || rd8(c, psp + psp_command_tail + i) == '\t')) ++i;
  u32 out = 0;
  for (; i < length; ++i) {
    const u8 ch = rd8(c, psp + psp_command_tail + i);
    if (ch == '\r') break;
    wr8(c, buffer + out++, ch);
  }
  wr8(c, buffer + out, 0);
  c.eax = buffer;
}

void getenv(CpuState& c) {
  const u32 name = c.eax;
  const u32 block = recomp::selector_base(c, rd16(c, psp_base(c) + psp_environment_selector));
  c.eax = 0;
  // The block is a run of zero-ended strings closed by an empty one, so a zero where a variable
  // would start ends the search with EAX still 0.
  u32 at = 0;
  while (at < environment_limit && rd8(c, block + at) != 0) {
    // One variable "NAME=value": compare the name without regard to case.
    u32 k = 0;
    while (at + k < environment_limit && rd8(c, name + k) != 0 &&
           upper(rd8(c, block + at + k)) == upper(rd8(c, name + k)))
      ++k;
    // The name must end exactly at the equals sign. "PATH" against "PATH=C:\" stops with k = 4 and
    // gives at + 5; against "PATHX=1" it meets 'X' and the search goes on.
    if (rd8(c, name + k) == 0 && at + k < environment_limit && rd8(c, block + at + k) == '=') {
      c.eax = block + at + k + 1;
      return;
    }
    while (at < environment_limit && rd8(c, block + at) != 0) ++at;
    ++at;
  }
}

void strupr(CpuState& c) {
  const u64 room = recomp::guest_room(c.eax);
  for (u64 i = 0; i < room; ++i) {
    const u32 at = static_cast<u32>(c.eax + i);
    const u8 ch = rd8(c, at);
    if (ch == 0) break;
    if (upper(ch) != ch) wr8(c, at, upper(ch));
  }
}

void strstr(CpuState& c) {
  const u32 text = c.eax, wanted = c.edx;
  const u64 room = recomp::guest_room(text);
  c.eax = 0;
  for (u64 start = 0; start < room; ++start) {
    u64 k = 0;
    while (start + k < room && rd8(c, wanted + static_cast<u32>(k)) != 0 &&
           rd8(c, static_cast<u32>(text + start + k)) == rd8(c, wanted + static_cast<u32>(k)))
      ++k;
    // Tested before the check for the end of the text, so an empty text to find matches at the
    // start even when the text is empty too.
    if (rd8(c, wanted + static_cast<u32>(k)) == 0) {
      c.eax = static_cast<u32>(text + start);
      return;
    }
    if (rd8(c, static_cast<u32>(text + start)) == 0) return;
  }
}

// The jump buffer: EBX, ECX, EDX, ESI, EDI, EBP, ESP, the resume address.
enum : u32 { jb_ebx = 0, jb_ecx = 4, jb_edx = 8, jb_esi = 12, jb_edi = 16, jb_ebp = 20, jb_esp = 24, jb_resume = 28 };

void setjmp(CpuState& c, u32 resume) {
  const u32 b = c.eax;
  wr32(c, b + jb_ebx, c.ebx);
  wr32(c, b + jb_ecx, c.ecx);
  wr32(c, b + jb_edx, c.edx);
  wr32(c, b + jb_esi, c.esi);
  wr32(c, b + jb_edi, c.edi);
  wr32(c, b + jb_ebp, c.ebp);
  wr32(c, b + jb_esp, c.esp);
  wr32(c, b + jb_resume, resume);
  // A return of 0 marks the direct call; longjmp never delivers 0.
  c.eax = 0;
}

void longjmp(CpuState& c) {
  const u32 b = c.eax;
  // Taken before EDX is reloaded from the buffer below.
  const u32 value = c.edx == 0 ? 1 : c.edx;
  c.ebx = rd32(c, b + jb_ebx);
  c.ecx = rd32(c, b + jb_ecx);
  c.edx = rd32(c, b + jb_edx);
  c.esi = rd32(c, b + jb_esi);
  c.edi = rd32(c, b + jb_edi);
  c.ebp = rd32(c, b + jb_ebp);
  c.esp = rd32(c, b + jb_esp);
  c.eax = value;
  recomp::enter_guest_function(c, rd32(c, b + jb_resume));
}

// The handlers of signals 1 to `library_signal_count` (index 0 unused).
std::array<u32, library_signal_count + 1> signal_handlers{};

// The handler table lives on the host side and is shared with raise; a rejected number leaves it
// unchanged.
void signal(CpuState& c) {
  const u32 number = c.eax;
  if (number == 0 || number > library_signal_count) {
    c.eax = 0xFFFFFFFFu;
    return;
  }
  c.eax = signal_handlers[number];
  signal_handlers[number] = c.edx;
}

constexpr u32 signal_default = 0, signal_ignore = 1;

bool raise(CpuState& c, u32 return_address) {
  const u32 number = c.eax;
  if (number == 0 || number > library_signal_count) {
    c.eax = 0xFFFFFFFFu;
    return true;
  }
  const u32 handler = signal_handlers[number];
  if (handler == signal_default || handler == signal_ignore) {
    c.eax = 0;
    return true;
  }
  // Reset before the call, so a handler that installs itself again through signal stays installed.
  signal_handlers[number] = signal_default;
  const u32 ecx = c.ecx, edx = c.edx, ebx = c.ebx, esi = c.esi, edi = c.edi, ebp = c.ebp;
  // EAX still holds the signal number here. On false the guest registers are left as they are, and
  // the caller must not go on.
  if (!recomp::call_guest_indirect(c, handler, return_address)) return false;
  c.ecx = ecx, c.edx = edx, c.ebx = ebx, c.esi = esi, c.edi = edi, c.ebp = ebp;
  c.eax = 0;
  return true;
}

// The start-up of this system installs nothing that needs undoing.
void clean_up(CpuState&) {}

}  // namespace

ProgramCalls& program_calls() {
  // The initialisers follow the slot order of ProgramCalls. The one static record is returned by
  // reference, so a replaced slot stays in force until it is put back.
  static ProgramCalls calls{&getcmd, &getenv, &strupr, &strstr, &setjmp, &longjmp, &signal, &raise, &clean_up};
  return calls;
}

}  // namespace kolv::dos_library
