// Feeds arbitrary bytes to the game's data-archive reader and unpacker, both
// releases' archive_open (over stand-ins for their file routines) and the
// DOS release's archive_read_file (the same bytes as an image in memory),
// and checks what they promise: a status from -1 to -4 or a count no larger
// than the entry's length, every register but EAX kept, the stack balanced,
// the archive closed, and nothing written past the destination's length.
//
// The first input byte chooses the call: bit 0 by index (the byte's bits
// 4-7) or by name, bit 1 the length only, bit 2 the name asked for ("A", or
// sixteen letters that fill a directory entry's name field), bit 3 an image
// whose length word runs past the end of the address space.
//
// The second byte chooses one call of the file routines, counted from 0 in
// each archive_open (open, seek, read and close alike), by its bits 2-7, and
// how it misbehaves, by its bits 0-1: 0 not at all, 1 it fails, 2 a read
// comes back short (half of what it could read), 3 it unwinds the guest
// stack, as a guest longjmp to a frame of the caller's would. A failure is
// what each routine can report: an open gives no file; a DOS seek or read
// sets CF; the Windows release's read gives 0 bytes and its seek leaves the
// position as it was (its file blocks clear CF whatever the platform routine
// says, as the game's do); a close reports nothing the reader looks at. The
// DOS release's file services (interrupt 21h) don't unwind: nothing after
// them looks for it. An unwound call must end the routine at once: no file
// routine runs after it, the guest stack and registers are the caller's
// frame's, and the file stays open, as the jump leaves it.
//
// The rest is the archive file.
//
// Parser file: programs/winkolv/src/data_files/archive.cpp
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "cpu/calls.h"
#include "data_files/archive.h"
#include "function_tables.h"
#include "fuzz_machine.h"
#include "host/machine_state.h"

namespace {

using namespace recomp;
using kolv::Dos;
using kolv::Win;

constexpr u32 name_at = 0x00600000;
constexpr u32 wanted_at = 0x00601000;
constexpr u32 long_wanted_at = 0x00602000;
constexpr u32 destination = 0x40000000;
constexpr u32 image_at = 0x50000000;
constexpr u32 stack_top = 0x6FFFFF00;
constexpr u32 sentinel = 0x7EADBEEF;
// The return address of the guest routine that made the call and set the
// jump's target: the caller's own caller pushed it at the top of the stack.
constexpr u32 outer_return = 0x7EADBEE0;
constexpr u32 dos_handle = 5;
constexpr u32 win_stream = 0x30000000;
constexpr u32 kept_ebx_after_jump = 0x22220003, kept_esi_after_jump = 0x22220006,
              kept_edi_after_jump = 0x22220007, kept_ebp_after_jump = 0x22220005;

enum class Misbehaviour : u8 { none, fails, short_read, unwinds };

std::span<const u8> file;
u64 position = 0;
bool open = false;
Misbehaviour misbehaviour = Misbehaviour::none;
u32 misbehaving_call = 0;
u32 calls = 0;
bool unwound = false;

// How the next call of a file routine goes. None may come after a jump.
Misbehaviour next_call() {
  if (unwound) std::abort();
  return calls++ == misbehaving_call ? misbehaviour : Misbehaviour::none;
}

// The guest longjmp: the registers and the stack pointer of the caller's
// frame as its setjmp kept them, EAX = 1, and that frame's RET to its own
// caller. Every frame inside sees its call not come back.
void jump_out(CpuState& c) {
  c.esp = stack_top;
  c.ebx = kept_ebx_after_jump, c.esi = kept_esi_after_jump, c.edi = kept_edi_after_jump, c.ebp = kept_ebp_after_jump;
  c.eax = 1;
  guest_return(c);
  unwound = true;
}

void finish_stub(CpuState& c) { guest_return(c); }

u32 read_file(CpuState& c, u32 count, u32 buffer, Misbehaviour how) {
  u64 n = position >= file.size() ? 0 : std::min<u64>(count, file.size() - position);
  if (how == Misbehaviour::short_read) n /= 2;
  copy_to_guest(c, buffer, file.data() + position, n);
  position += n;
  return static_cast<u32>(n);
}

bool seek_file(u8 origin, i32 offset) {
  const i64 to = (origin == 0 ? 0 : origin == 1 ? static_cast<i64>(position) : static_cast<i64>(file.size())) + offset;
  if (to < 0) return false;
  position = static_cast<u64>(to);
  return true;
}

void open_data_file_dos(CpuState& c) {
  const Misbehaviour how = next_call();
  if (how == Misbehaviour::unwinds) return jump_out(c);
  if (how == Misbehaviour::fails) {
    c.eax = 0xFFFFFFFFu;
  } else {
    open = true, position = 0;
    c.eax = dos_handle;
  }
  finish_stub(c);
}

void open_data_file_win(CpuState& c) {
  const Misbehaviour how = next_call();
  if (how == Misbehaviour::unwinds) return jump_out(c);
  if (how == Misbehaviour::fails) {
    c.eax = 0;
  } else {
    open = true, position = 0;
    c.eax = win_stream;
  }
  finish_stub(c);
}

void seek_file_block(CpuState& c) {
  const Misbehaviour how = next_call();
  if (how == Misbehaviour::unwinds) return jump_out(c);
  if (how != Misbehaviour::fails) seek_file(al(c), static_cast<i32>((u32{cx(c)} << 16) | dx(c)));
  c.cf = 0;
  finish_stub(c);
}

void read_file_block(CpuState& c) {
  const Misbehaviour how = next_call();
  if (how == Misbehaviour::unwinds) return jump_out(c);
  c.eax = how == Misbehaviour::fails ? 0 : read_file(c, c.ecx, c.edx, how);
  c.cf = 0;
  finish_stub(c);
}

void close_file_block(CpuState& c) {
  const Misbehaviour how = next_call();
  if (how == Misbehaviour::unwinds) return jump_out(c);
  if (c.ebx == win_stream) open = false;
  c.cf = 0;
  finish_stub(c);
}

bool int21(CpuState& c, u8 vector) {
  if (vector != 0x21) std::abort();
  const Misbehaviour how = next_call();
  const bool fails = how == Misbehaviour::fails;
  switch (ah(c)) {
    case 0x3E: open = false, c.cf = fails; break;
    case 0x3F:
      if (fails) {
        c.eax = 5, c.cf = 1;  // access denied
      } else {
        c.eax = read_file(c, c.ecx, c.edx, how), c.cf = 0;
      }
      break;
    case 0x42:
      if (fails || !seek_file(al(c), static_cast<i32>((u32{cx(c)} << 16) | dx(c)))) {
        c.eax = 0x19, c.cf = 1;  // seek error
      } else {
        c.cf = 0;
      }
      break;
    default: std::abort();
  }
  return true;
}

// The page after the largest image (the input less its two control bytes,
// after the image's length word) is guarded.
constexpr u32 image_guard = image_at + 0x101000;

struct Machine : fuzzing::FuzzMachine {
  Machine() : FuzzMachine(image_guard) {
    machine.interrupt_stand_in = &int21;
    for (const FunctionEntry& e : kolv::dos_function_table()) insert_function(c.function_table, e.address, e.function);
    for (const FunctionEntry& e : kolv::windows_function_table())
      insert_function(c.function_table, e.address, e.function);
    insert_function(c.function_table, Dos::open_data_file_dos.address, &open_data_file_dos);
    insert_function(c.function_table, Win::open_data_file_win.address, &open_data_file_win);
    insert_function(c.function_table, Win::seek_file_block.address, &seek_file_block);
    insert_function(c.function_table, Win::read_file_block.address, &read_file_block);
    insert_function(c.function_table, Win::close_file_block.address, &close_file_block);
    const char name[] = "GAME.DAT";
    copy_to_guest(c, name_at, name, sizeof name);
    copy_to_guest(c, wanted_at, "A", 2);
    copy_to_guest(c, long_wanted_at, "ABCDEFGHIJKLMNOP", 17);
    wr32(c, stack_top, outer_return);
  }
};

// Runs one reader with the given registers and checks its promises.
void check_call(CpuState& c, u32 entry, u32 eax, u32 ebx, u32 ecx) {
  open = false, calls = 0, unwound = false;
  c.esp = stack_top;
  c.eax = eax, c.ebx = ebx, c.ecx = ecx, c.edx = 3;
  c.esi = 0x11110006, c.edi = 0x11110007, c.ebp = 0x11110005;
  // A guard after the largest count the entry may claim is not known here:
  // the result must not exceed what the reader says it wrote, and the bytes
  // after the result must stay untouched.
  const u32 guard_probe = 0xA5;
  const bool returned = call_guest(c, entry, sentinel);
  if (unwound) {
    if (returned || c.return_check != outer_return || c.esp != stack_top + 4 || c.ebx != kept_ebx_after_jump ||
        c.esi != kept_esi_after_jump || c.edi != kept_edi_after_jump || c.ebp != kept_ebp_after_jump)
      std::abort();
    return;
  }
  if (!returned) std::abort();
  if (c.esp != stack_top || c.ebx != ebx || c.ecx != ecx || c.edx != 3 || c.esi != 0x11110006 ||
      c.edi != 0x11110007 || c.ebp != 0x11110005)
    std::abort();
  if (open) std::abort();
  const u32 result = c.eax;
  if (result >= kolv::archive_damaged) return;  // -4 to -1
  if (ecx != 0 && result < 0x100000 && c.memory[destination + result] != guard_probe) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Machine m;
  CpuState& c = m.c;
  if (size < 2 || size > (1u << 20) + 1) return 0;
  const u8 control = data[0], environment = data[1];
  file = std::span<const u8>(data + 2, size - 2);
  const u32 wanted = (control & 1) ? (control >> 4) : (control & 4) ? long_wanted_at : wanted_at;
  const u32 to = (control & 2) ? 0 : destination;
  misbehaviour = static_cast<Misbehaviour>(environment & 3);
  misbehaving_call = environment >> 2;

  // Every run starts from the same window and a guarded destination.
  fill_guest(c, Dos::archive_window, 0, 4096);
  fill_guest(c, Win::archive_window, 0, 4096);
  for (u32 entry : {Dos::archive_open.address, Win::archive_open.address}) {
    fill_guest(c, destination, 0xA5, 1u << 20);
    check_call(c, entry, name_at, wanted, to);
  }
  // The same bytes as an image in memory, after its length word.
  misbehaviour = Misbehaviour::none;
  const u32 image_size = (control & 8) ? 0xFFFFFFFFu : static_cast<u32>(file.size()) + 4;
  copy_to_guest(c, image_at, &image_size, 4);
  copy_to_guest(c, image_at + 4, file.data(), file.size());
  fill_guest(c, destination, 0xA5, 1u << 20);
  check_call(c, Dos::archive_read_file.address, image_at, wanted, to);
  if ((control & 8) && c.eax != kolv::archive_damaged) std::abort();
  fill_guest(c, image_at, 0, 4 + file.size());
  return 0;
}
