// The probes of the machine the DOS release runs on: Windows and the DOS
// version through the multiplex and DOS interrupts, the time slice and
// critical section of a multitasking host, today's special date, and three
// ways to run another program and wait for it.
#include "dos_startup/host_probes.h"

#include <initializer_list>

#include "dos_library/system_calls.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;
namespace block = dos_library::register_block;

constexpr u32 multiplex_interrupt = 0x2F;
// Functions of the multiplex interrupt, given in AX: the check for enhanced-mode Windows, then the
// calls that give up the time slice and end a critical section.
constexpr u32 windows_check = 0x1600;
constexpr u32 release_slice = 0x1680;
constexpr u32 end_critical_section = 0x1682;
constexpr u32 dos_version = 0x30;
constexpr u32 windows_2_answer = 0x200;
constexpr u32 newer_dos_major = 20;
constexpr u32 spawn_wait = 0;  // mode 0: run and wait

// The registers a routine keeps, put back before its return.
struct Kept {
  // EAX is left out because it carries the routines' results.
  u32 ebx, ecx, edx, esi, edi, ebp;
  explicit Kept(const CpuState& c) : ebx(c.ebx), ecx(c.ecx), edx(c.edx), esi(c.esi), edi(c.edi), ebp(c.ebp) {}
  void restore(CpuState& c, bool with_edx = true) const {
    c.ebx = ebx, c.ecx = ecx, c.esi = esi, c.edi = edi, c.ebp = ebp;
    if (with_edx) c.edx = edx;
  }
};

// The interrupt call with the block at `b` as input and output.
[[nodiscard]] bool multiplex_call(CpuState& c, u32 b, u32 return_address) {
  // Input and output are the same block, so the answer overwrites the request. On false the caller
  // must return at once, without restoring registers or stack.
  c.eax = multiplex_interrupt;
  c.edx = b;
  c.ebx = b;
  return recomp::call_guest(c, L::int386.address, return_address);
}

// Pushes a spawn's stack arguments (mode, program, the texts, a null entry)
// and returns the count of bytes pushed.
u32 push_spawn_arguments(CpuState& c, u32 program, std::initializer_list<u32> texts) {
  // Pushed from last to first, so that from ESP upwards lie mode, program, texts and the closing
  // zero. One text makes 4 * (1 + 3) = 16 bytes and two make 20; the caller adds that count back
  // to ESP after the spawn.
  recomp::push32(c, 0);
  for (auto it = texts.end(); it != texts.begin();) recomp::push32(c, *--it);
  recomp::push32(c, program);
  recomp::push32(c, spawn_wait);
  return 4 * static_cast<u32>(texts.size() + 3);
}

}  // namespace

// Returns in EAX the Windows version as major * 65536 + minor, 0x200 for the answers 01h and FFh,
// or, without enhanced-mode Windows, 20 or 0 depending on the DOS version.
void probe_windows_version(CpuState& c) {
  constexpr recomp::Routine self = L::probe_windows_version;
  recomp::function_entry(c, self);
  const Kept kept(c);
  c.esp -= block::size;
  const u32 b = c.esp;
  wr32(c, b + block::eax, windows_check);
  if (!multiplex_call(c, b, return_point(self, 1))) return;
  // The block is little-endian, so AL is the first byte of its EAX field and AH the second.
  const u32 al = rd8(c, b + block::eax), ah = rd8(c, b + block::eax + 1);
  u32 result;
  if (al == 0x00 || al == 0x80) {
    // Only AH needs setting for the DOS version call; the same block is used again for it.
    wr8(c, b + block::eax + 1, dos_version);
    dos_library::system_calls().dos_call(c, b, b);
    // AL now holds the DOS major version: 20 and above all answer 20, while 7 answers 0.
    result = rd8(c, b + block::eax) >= newer_dos_major ? newer_dos_major : 0;
  } else if (al == 0x01 || al == 0xFF) {
    result = windows_2_answer;
  } else {
    // Windows 3.10 answers AL = 3 and AH = 10, which gives 0x3000A.
    result = al << 16 | ah;
  }
  c.esp += block::size;
  kept.restore(c);
  c.eax = result;
  recomp::guest_return(c);
}

void release_time_slice(CpuState& c) {
  constexpr recomp::Routine self = L::release_time_slice;
  recomp::function_entry(c, self);
  // Unless the flag is exactly 1, the routine returns with every register untouched, EAX included,
  // so EAX is then no answer.
  if (get(c, L::newer_windows_flag) != 1) return recomp::guest_return(c);
  const Kept kept(c);
  c.esp -= block::size;
  const u32 b = c.esp;
  wr32(c, b + block::eax, release_slice);
  if (!multiplex_call(c, b, return_point(self, 1))) return;
  // The request puts 80h in AL. A host that supports the call sets it to 0, so 80h coming back
  // means nobody took it.
  const u32 result = rd8(c, b + block::eax);
  c.esp += block::size;
  kept.restore(c);
  c.eax = result;
  recomp::guest_return(c);
}

// The host's answer isn't read. The other registers are restored, but EAX is left as the interrupt
// call set it.
void end_critical_section_dos(CpuState& c) {
  constexpr recomp::Routine self = L::end_critical_section_dos;
  recomp::function_entry(c, self);
  const Kept kept(c);
  c.esp -= block::size;
  const u32 b = c.esp;
  wr32(c, b + block::eax, end_critical_section);
  if (!multiplex_call(c, b, return_point(self, 1))) return;
  c.esp += block::size;
  kept.restore(c);
  recomp::guest_return(c);
}

void special_date_code_dos(CpuState& c) {
  recomp::function_entry(c, L::special_date_code);
  constexpr u32 date_size = 8;
  c.esp -= date_size;
  const u32 date = c.esp;
  dos_library::system_calls().get_date(c, date);
  namespace d = dos_library::date_block;
  const u32 month = rd8(c, date + d::month), day = rd8(c, date + d::day);
  // 25 December gives 1, 17 September 2, 1 April 3 and any other day 0; the year plays no part.
  c.eax = month == 12 && day == 25 ? 1 : month == 9 && day == 17 ? 2 : month == 4 && day == 1 ? 3 : 0;
  c.esp += date_size;
  recomp::guest_return(c);
}

void run_program_dos(CpuState& c) {
  recomp::function_entry(c, L::run_program_dos);
  const u32 program = c.edx;
  // The program's path goes in twice: as the file to run and, by convention, as the new program's
  // first argument.
  const u32 pushed = push_spawn_arguments(c, program, {program});
  const recomp::i32 result = dos_library::system_calls().spawn(c, c.esp);
  c.esp += pushed;
  c.eax = static_cast<u32>(result);
  recomp::guest_return(c);
}

void run_program_from_environment_dos(CpuState& c) {
  recomp::function_entry(c, L::run_program_from_environment_dos);
  const Kept kept(c);
  const u32 program = dos_library::system_calls().environment_value(c, L::program_environment_name);
  // Zero means that the environment has no such variable; nothing is run then. The caller can't
  // tell the difference, since EAX is 0 either way.
  if (program != 0) {
    const u32 pushed = push_spawn_arguments(c, program, {program});
    dos_library::system_calls().spawn(c, c.esp);
    c.esp += pushed;
  }
  kept.restore(c);
  c.eax = 0;
  recomp::guest_return(c);
}

void run_program_in_game_folder_dos(CpuState& c) {
  constexpr recomp::Routine self = L::run_program_in_game_folder_dos;
  recomp::function_entry(c, self);
  const Kept kept(c);
  // Saved before the folder call, which replaces EAX with its own result.
  const u32 program = c.eax;
  GUEST_CALL(c, L::enter_game_folder, return_point(self, 1));
  const u32 pushed = push_spawn_arguments(c, program, {program, L::program_argument_text});
  // The program starts with the game folder current, and that folder stays current after the
  // return. The spawn's result goes back in EAX.
  const recomp::i32 result = dos_library::system_calls().spawn_on_path(c, c.esp);
  c.esp += pushed;
  kept.restore(c);
  c.eax = static_cast<u32>(result);
  recomp::guest_return(c);
}

}  // namespace kolv
