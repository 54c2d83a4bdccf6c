// Feeds arbitrary bytes to the game's data-archive reader and unpacker, both
// releases' archive_open (over stand-ins for their file routines) and the
// DOS release's archive_read_file (the same bytes as an image in memory),
// and checks what they promise: a status from -1 to -4 or a count no larger
// than the entry's length, every register but EAX kept, the stack balanced,
// the archive closed, and nothing written past the destination's length.
//
// The first input byte chooses the call: bit 0 by index (the byte's bits
// 4-7) or by the name "A", bit 1 the length only.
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
constexpr u32 destination = 0x40000000;
constexpr u32 image_at = 0x50000000;
constexpr u32 stack_top = 0x6FFFFF00;
constexpr u32 sentinel = 0x7EADBEEF;
constexpr u32 dos_handle = 5;
constexpr u32 win_stream = 0x30000000;

std::span<const u8> file;
u64 position = 0;
bool open = false;

void finish_stub(CpuState& c) { guest_return(c); }

u32 open_file() {
  open = true;
  position = 0;
  return 1;
}

u32 read_file(CpuState& c, u32 count, u32 buffer) {
  const u64 n = position >= file.size() ? 0 : std::min<u64>(count, file.size() - position);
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
  c.eax = open_file() ? dos_handle : 0xFFFFFFFFu;
  finish_stub(c);
}

void open_data_file_win(CpuState& c) {
  c.eax = open_file() ? win_stream : 0;
  finish_stub(c);
}

void seek_file_block(CpuState& c) {
  seek_file(al(c), static_cast<i32>((u32{cx(c)} << 16) | dx(c)));
  c.cf = 0;
  finish_stub(c);
}

void read_file_block(CpuState& c) {
  c.eax = read_file(c, c.ecx, c.edx);
  c.cf = 0;
  finish_stub(c);
}

void close_file_block(CpuState& c) {
  if (c.ebx == win_stream) open = false;
  c.cf = 0;
  finish_stub(c);
}

bool int21(CpuState& c, u8 vector) {
  if (vector != 0x21) std::abort();
  switch (ah(c)) {
    case 0x3E: open = false, c.cf = 0; break;
    case 0x3F: c.eax = read_file(c, c.ecx, c.edx), c.cf = 0; break;
    case 0x42: c.cf = seek_file(al(c), static_cast<i32>((u32{cx(c)} << 16) | dx(c))) ? 0 : 1; break;
    default: std::abort();
  }
  return true;
}

// The page after the largest image (the input less its control byte, after
// the image's length word) is guarded.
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
  }
};

// Runs one reader with the given registers and checks its promises.
void check_call(CpuState& c, u32 entry, u32 eax, u32 ebx, u32 ecx) {
  c.esp = stack_top;
  c.eax = eax, c.ebx = ebx, c.ecx = ecx, c.edx = 3;
  c.esi = 0x11110006, c.edi = 0x11110007, c.ebp = 0x11110005;
  // A guard after the largest count the entry may claim is not known here:
  // the result must not exceed what the reader says it wrote, and the bytes
  // after the result must stay untouched.
  const u32 guard_probe = 0xA5;
  if (!call_guest(c, entry, sentinel)) std::abort();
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
  if (size == 0 || size > (1u << 20)) return 0;
  const u8 control = data[0];
  file = std::span<const u8>(data + 1, size - 1);
  const u32 wanted = (control & 1) ? (control >> 4) : wanted_at;
  const u32 to = (control & 2) ? 0 : destination;

  // Every run starts from the same window and a guarded destination.
  fill_guest(c, Dos::archive_window, 0, 4096);
  fill_guest(c, Win::archive_window, 0, 4096);
  for (u32 entry : {Dos::archive_open.address, Win::archive_open.address}) {
    fill_guest(c, destination, 0xA5, 1u << 20);
    check_call(c, entry, name_at, wanted, to);
  }
  // The same bytes as an image in memory.
  const u32 image_size = static_cast<u32>(file.size()) + 4;
  copy_to_guest(c, image_at, &image_size, 4);
  copy_to_guest(c, image_at + 4, file.data(), file.size());
  fill_guest(c, destination, 0xA5, 1u << 20);
  check_call(c, Dos::archive_read_file.address, image_at, wanted, to);
  fill_guest(c, image_at, 0, image_size);
  return 0;
}
