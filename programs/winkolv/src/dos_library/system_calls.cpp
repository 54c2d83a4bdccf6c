// The system calls of the DOS run-time library over the runtime's DOS
// services: the same interrupts the library issues.
#include "dos_library/system_calls.h"

#include <cmath>
#include <string>

#include "cpu/guest_memory.h"
#include "cpu/guest_strings.h"
#include "cpu/instructions.h"
#include "dos_library/kept_registers.h"
#include "dos_library/program_calls.h"
#include "host/dos/dos.h"
#include "host/dos/dos_state.h"

namespace kolv::dos_library {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Gives callers a record of replaceable functions that reach DOS through interrupt 21h, the
// library's getenv and the host's arc tangent. The DOS paths save the guest registers, load the
// service's inputs, raise the interrupt, copy the results out and only then restore. Both launches
// end in `execute`; the one with a path search also fetches PATH through `environment_value` and
// builds each candidate path in guest memory below the stack pointer.
constexpr recomp::u8 dos_interrupt = 0x21;
constexpr u32 get_date_function = 0x2A;
constexpr u32 execute_program = 0x4B00;
constexpr u32 get_return_code = 0x4D;
// DOS paths are shorter than this.
constexpr u32 path_room = 144;

// Every input is read before the first output is written, so `in` and `out` may be the same block.
u32 dos_call(CpuState& c, u32 in, u32 out) {
  const DosKeptRegisters saved(c);
  c.eax = rd32(c, in + register_block::eax);
  c.ebx = rd32(c, in + register_block::ebx);
  c.ecx = rd32(c, in + register_block::ecx);
  c.edx = rd32(c, in + register_block::edx);
  c.esi = rd32(c, in + register_block::esi);
  c.edi = rd32(c, in + register_block::edi);
  // Carry is how DOS reports failure; clearing it first means a service that leaves it alone reads
  // as a success.
  c.cf = 0;
  recomp::raise_software_interrupt(c, dos_interrupt);
  wr32(c, out + register_block::eax, c.eax);
  wr32(c, out + register_block::ebx, c.ebx);
  wr32(c, out + register_block::ecx, c.ecx);
  wr32(c, out + register_block::edx, c.edx);
  wr32(c, out + register_block::esi, c.esi);
  wr32(c, out + register_block::edi, c.edi);
  wr32(c, out + register_block::carry, c.cf);
  const u32 result = c.eax;
  saved.restore(c);
  // Set after the restore, so that EAX holds the DOS result whatever the restore put there.
  c.eax = result;
  return result;
}

void get_date(CpuState& c, u32 block) {
  const DosKeptRegisters saved(c);
  c.eax = get_date_function << 8;
  recomp::raise_software_interrupt(c, dos_interrupt);
  // DOS answers in DL, DH, CX and AL, which must be stored before the restore overwrites them.
  wr8(c, block + date_block::day, recomp::dl(c));
  wr8(c, block + date_block::month, recomp::dh(c));
  wr16(c, block + date_block::year, recomp::cx(c));
  wr8(c, block + date_block::day_of_week, recomp::al(c));
  saved.restore(c);
}

// The library's own environment look-up, with the name in EAX.
u32 environment_value(CpuState& c, u32 name) {
  // getenv takes the name and returns the value in EAX, so the caller's EAX is put back by hand.
  const u32 eax = c.eax;
  c.eax = name;
  program_calls().getenv(c);
  const u32 value = c.eax;
  c.eax = eax;
  return value;
}

void arc_tangent(CpuState& c) {
  const double ratio = recomp::load_guest_double(c, c.esp);
  c.esp += 8;
  recomp::fpu_push(c, std::atan(ratio));
}

// Int 21h AX=4B00h on the path at `path`; the exit code, or -1.
i32 execute(CpuState& c, u32 path) {
  const DosKeptRegisters saved(c);
  c.eax = execute_program;
  c.edx = path;
  c.ebx = 0;
  c.cf = 0;
  recomp::raise_software_interrupt(c, dos_interrupt);
  i32 result = -1;
  if (!c.cf) {
    // DOS hands over the ended program's exit code in AL, from 0 to 255, so it can't be mistaken
    // for -1.
    c.eax = get_return_code << 8;
    recomp::raise_software_interrupt(c, dos_interrupt);
    result = static_cast<i32>(recomp::al(c));
  }
  saved.restore(c);
  return result;
}

// The program's path is the second stack argument; the mode before it is not read.
i32 spawn(CpuState& c, u32 arguments) { return execute(c, rd32(c, arguments + 4)); }

i32 spawn_on_path(CpuState& c, u32 arguments) {
  const u32 program = rd32(c, arguments + 4);
  const i32 result = execute(c, program);
  const std::string name = recomp::read_guest_string(c, program);
  // The name is tried as given first, and a program that ran ends the search whatever its exit
  // code.
  if (result != -1 || name.find_first_of("\\:") != std::string::npos) return result;
  // The folders of PATH, each tried with the name, in a scratch area below
  // the stack.
  const u32 variable = c.esp - 2 * path_room;
  const u32 candidate = c.esp - path_room;
  recomp::write_guest_string(c, variable, "PATH");
  const u32 value = environment_value(c, variable);
  if (value == 0) return -1;
  const std::string folders = recomp::read_guest_string(c, value);
  std::size_t start = 0;
  // For "A;B" `start` goes 0, 2, 4, and 4 is past the size of 3, which ends the loop. Empty
  // entries are skipped.
  while (start <= folders.size()) {
    std::size_t end = folders.find(';', start);
    if (end == std::string::npos) end = folders.size();
    std::string path = folders.substr(start, end - start);
    if (!path.empty()) {
      if (path.back() != '\\' && path.back() != ':') path += '\\';
      path += name;
      // At most 143 characters pass, leaving the last of the 144 bytes for the zero.
      if (path.size() < path_room) {
        recomp::write_guest_string(c, candidate, path);
        const i32 tried = execute(c, candidate);
        if (tried != -1) return tried;
      }
    }
    start = end + 1;
  }
  return -1;
}

}  // namespace

// One record is shared by all callers, so a slot that is replaced stays replaced until it is set
// back.
SystemCalls& system_calls() {
  static SystemCalls calls{&dos_call, &get_date, &environment_value, &arc_tangent, &spawn, &spawn_on_path};
  return calls;
}

}  // namespace kolv::dos_library
