// The player's brightness setting as a 64-entry table of 6-bit levels by a
// power curve, palettes copied through it, and two writers of values to a
// run-time library stream, most significant byte first.
#include "dos_startup/brightness_dos.h"

#include <algorithm>

namespace kolv {
namespace {

using L = Dos;
using recomp::i32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

constexpr u32 levels = 64;
constexpr i32 darkest = 0, brightest = 4;
constexpr u32 exponent_count = 5;
constexpr u32 float_one = 0x3F800000u;

// The frame of the table builder below its EBP.
namespace frame {
constexpr u32 exponents = 0x24, index = 0x10, setting = 0x0C, exponent = 0x08, result = 0x04, level = 0x28;
constexpr u32 size = 0x28;
}  // namespace frame

// The run-time library's stream record.
namespace stream {
constexpr u32 pointer = 0x00, count = 0x04, flags = 0x0C, buffer_size = 0x14;
constexpr u32 unbuffered = 0x0400, modified = 0x1000;
}  // namespace stream

// The library's inline putc of `byte` on the stream; false when the
// character-output call came back elsewhere.
[[nodiscard]] bool put_byte(CpuState& c, u32 byte, u32 s, u32 return_address) {
  const u32 flags = recomp::rd16(c, s + stream::flags);
  const bool room = static_cast<i32>(rd32(c, s + stream::buffer_size) - rd32(c, s + stream::count)) > 1;
  if ((flags & stream::unbuffered) == 0 && room) {
    const u32 at = rd32(c, s + stream::pointer);
    wr8(c, at, byte);
    if (byte != '\n') {
      recomp::wr16(c, s + stream::flags, flags | stream::modified);
      wr32(c, s + stream::count, rd32(c, s + stream::count) + 1);
      wr32(c, s + stream::pointer, at + 1);
      c.eax = byte;
      c.edx = at;
      return true;
    }
  }
  c.eax = byte;
  c.edx = s;
  return recomp::call_guest(c, L::fputc.address, return_address);
}

}  // namespace

void build_brightness_table_dos(CpuState& c) {
  constexpr recomp::Routine self = L::build_brightness_table;
  recomp::function_entry(c, self);
  for (const u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}) recomp::push32(c, r);
  c.ebp = c.esp;
  c.esp -= frame::size;
  const u32 base = c.ebp;
  wr32(c, base - frame::setting, c.eax);
  c.esi = L::brightness_exponents;
  c.edi = base - frame::exponents;
  c.ecx = exponent_count;
  recomp::move_string(c, 4, 1);
  const i32 setting = std::clamp(static_cast<i32>(c.eax), darkest, brightest);
  wr32(c, base - frame::setting, static_cast<u32>(setting));
  wr32(c, base - frame::exponent, rd32(c, base - frame::exponents + 4 * static_cast<u32>(setting)));
  for (u32 i = 0; i < levels; ++i) {
    wr32(c, base - frame::index, i);
    c.esp -= 8;
    recomp::store_guest_double(c, c.esp, recomp::load_guest_float(c, base - frame::exponent));
    c.esp -= 8;
    recomp::store_guest_double(c, c.esp, static_cast<double>(i) / recomp::load_guest_double(c, L::brightness_index_divisor));
    GUEST_CALL(c, L::pow, return_point(self, 1));
    const u32 y = base - frame::result;
    recomp::store_guest_float(c, y, recomp::fpu_pop(c));
    if (0.0 > recomp::load_guest_float(c, y)) wr32(c, y, 0);
    if (static_cast<i32>(rd32(c, y)) > static_cast<i32>(float_one)) wr32(c, y, float_one);
    recomp::fpu_push(c, recomp::load_guest_float(c, y) * recomp::load_guest_float(c, L::brightness_level_factor));
    GUEST_CALL(c, L::truncate_toward_zero, return_point(self, 2));
    wr32(c, base - frame::level, recomp::convert_to_int32_by_control_word(c, recomp::fpu_pop(c)));
    wr8(c, L::brightness_table + i, rd8(c, base - frame::level));
    recomp::service_check(c);
  }
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

// Source bytes are 6-bit levels; the copy ends where the guest space ends.
void apply_brightness_table_dos(CpuState& c) {
  recomp::function_entry(c, L::apply_brightness_table);
  const i32 bytes = static_cast<i32>(c.ebx * 3);
  const u64 room = std::min(recomp::guest_room(c.eax), recomp::guest_room(c.edx));
  for (u64 k = 0; bytes > 0 && k < static_cast<u64>(bytes) && k < room; ++k) {
    wr8(c, c.edx, rd8(c, L::brightness_table + rd8(c, c.eax)));
    ++c.eax;
    ++c.edx;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

void write_long_big_endian(CpuState& c) {
  constexpr recomp::Routine self = L::write_long_big_endian;
  recomp::function_entry(c, self);
  const u32 saved[] = {c.ebx, c.ecx, c.esi, c.edi, c.ebp};
  const u32 value = c.eax, s = c.edx;
  for (u32 k = 0; k < 4; ++k) {
    if (!put_byte(c, (value >> (24 - 8 * k)) & 0xFF, s, return_point(self, 1 + k))) return;
  }
  c.ebx = saved[0], c.ecx = saved[1], c.esi = saved[2], c.edi = saved[3], c.ebp = saved[4];
  recomp::guest_return(c);
}

// The tail of a 16-bit writer whose start isn't in the program: the high
// byte was just stored at EDX; [EBP-8] = stream, [EBP-4] = the low byte.
void finish_word_big_endian(CpuState& c) {
  constexpr recomp::Routine self = L::finish_word_big_endian;
  recomp::function_entry(c, self);
  wr32(c, c.ebp - 0x0C, rd8(c, c.edx));
  if (!put_byte(c, rd8(c, c.ebp - 4), rd32(c, c.ebp - 8), return_point(self, 1))) return;
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

}  // namespace kolv
