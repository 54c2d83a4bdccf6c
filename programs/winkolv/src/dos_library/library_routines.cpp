// The DOS release's run-time library: formatted output, the exit, the text
// and memory routines, the interrupt calls with register blocks, the port
// routines and the floating-point truncation.
#include "dos_library/library_routines.h"

#include <cmath>
#include <string>

#include "cpu/instructions.h"
#include "host/dos/dos.h"
#include "game_library/library.h"

namespace kolv::dos_library {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::stack_argument;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Writes bytes to the standard output handle with DOS writes, through a
// staging area in the free stack space below ESP. Every general register
// is kept.
void write_to_standard_output(CpuState& c, const std::string& bytes) {
  constexpr u32 staging_bytes = 256;
  constexpr u32 staging_gap = 64;  // below whatever the caller keeps at ESP
  const u32 eax = c.eax, ebx = c.ebx, ecx = c.ecx, edx = c.edx;
  const u32 staging = c.esp - staging_gap - staging_bytes;
  for (std::size_t done = 0; done < bytes.size();) {
    const u32 n = static_cast<u32>(std::min<std::size_t>(staging_bytes, bytes.size() - done));
    recomp::copy_to_guest(c, staging, bytes.data() + done, n);
    c.eax = 0x4000;
    c.ebx = 1;  // the standard output
    c.ecx = n;
    c.edx = staging - c.segment_bases[recomp::seg_ds];
    recomp::raise_software_interrupt(c, 0x21);
    if (c.cf) break;
    done += n;
  }
  c.eax = eax, c.ebx = ebx, c.ecx = ecx, c.edx = edx;
}

// The length of the zero-ended text at `text`, as far as the guest space
// reaches.
u64 text_length(CpuState& c, u32 text) {
  const u64 room = recomp::guest_room(text);
  u64 n = 0;
  while (n < room && rd8(c, static_cast<u32>(text + n)) != 0) ++n;
  return n;
}

// Copies the zero-ended text at `source` to `destination`, byte by byte
// forwards, its zero included.
void copy_text(CpuState& c, u32 destination, u32 source) {
  const u64 room = std::min(recomp::guest_room(source), recomp::guest_room(destination));
  for (u64 i = 0; i < room; ++i) {
    const u8 byte = rd8(c, static_cast<u32>(source + i));
    wr8(c, static_cast<u32>(destination + i), byte);
    if (byte == 0) break;
  }
}

// Forwards, one byte at a time, so an overlapping copy repeats the bytes as
// the library's forward move does.
void copy_bytes(CpuState& c, u32 destination, u32 source, u32 count) {
  const u64 n = std::min<u64>({count, recomp::guest_room(source), recomp::guest_room(destination)});
  for (u64 i = 0; i < n; ++i) wr8(c, static_cast<u32>(destination + i), rd8(c, static_cast<u32>(source + i)));
}

void load_block(CpuState& c, u32 block) {
  c.eax = rd32(c, block + 0);
  c.ebx = rd32(c, block + 4);
  c.ecx = rd32(c, block + 8);
  c.edx = rd32(c, block + 12);
  c.esi = rd32(c, block + 16);
  c.edi = rd32(c, block + 20);
}

void store_block(CpuState& c, u32 block) {
  wr32(c, block + 0, c.eax);
  wr32(c, block + 4, c.ebx);
  wr32(c, block + 8, c.ecx);
  wr32(c, block + 12, c.edx);
  wr32(c, block + 16, c.esi);
  wr32(c, block + 20, c.edi);
  wr32(c, block + 24, c.cf ? 1u : 0u);
}

// The interrupt call of both forms: the registers from the input block, the
// interrupt, the registers into the output block; EAX = the output EAX and
// every other general register as it was.
void interrupt_with_blocks(CpuState& c, u32 segment_block) {
  const u32 ebx = c.ebx, ecx = c.ecx, edx = c.edx, esi = c.esi, edi = c.edi;
  const u8 vector = static_cast<u8>(c.eax);
  const u32 input = c.edx, output = c.ebx;
  const u16 ds = c.selectors[recomp::seg_ds], es = c.selectors[recomp::seg_es];
  if (segment_block != 0) {
    // The segment block: ES, CS, SS, DS, FS, GS as words; ES and DS are
    // loaded for the interrupt and given back with its results.
    recomp::load_segment_register(c, recomp::seg_es, rd16(c, segment_block + 0));
    recomp::load_segment_register(c, recomp::seg_ds, rd16(c, segment_block + 6));
  }
  load_block(c, input);
  recomp::raise_software_interrupt(c, vector);
  store_block(c, output);
  if (segment_block != 0) {
    wr16(c, segment_block + 0, c.selectors[recomp::seg_es]);
    wr16(c, segment_block + 6, c.selectors[recomp::seg_ds]);
    recomp::load_segment_register(c, recomp::seg_es, es);
    recomp::load_segment_register(c, recomp::seg_ds, ds);
  }
  c.eax = rd32(c, output);
  c.ebx = ebx, c.ecx = ecx, c.edx = edx, c.esi = esi, c.edi = edi;
}

}  // namespace

void dos_printf(CpuState& c) {
  recomp::function_entry(c, Dos::printf);
  const std::string text = library::format_print_text(c, stack_argument(c, 1), c.esp + 8);
  write_to_standard_output(c, library::text_stream_bytes(text));
  c.eax = static_cast<u32>(text.size());
  recomp::guest_return(c);
}

void dos_print_formatted_to_console(CpuState& c) {
  recomp::function_entry(c, Dos::print_formatted_to_console);
  const std::string text = library::format_print_text(c, stack_argument(c, 1), c.esp + 8);
  write_to_standard_output(c, text);
  c.eax = static_cast<u32>(text.size());
  recomp::guest_return(c);
}

void dos_read_key_without_echo(CpuState& c) {
  recomp::function_entry(c, Dos::read_key_without_echo);
  const u32 ebx = c.ebx, ecx = c.ecx, edx = c.edx;
  c.eax = 0x0800;  // console input without echo
  recomp::raise_software_interrupt(c, 0x21);
  const u32 key = recomp::al(c);
  c.eax = key, c.ebx = ebx, c.ecx = ecx, c.edx = edx;
  recomp::guest_return(c);
}

void dos_sprintf(CpuState& c) {
  recomp::function_entry(c, Dos::sprintf);
  const u32 buffer = stack_argument(c, 1);
  std::string text = library::format_print_text(c, stack_argument(c, 2), c.esp + 12);
  const u32 length = static_cast<u32>(text.size());
  text.push_back('\0');
  recomp::copy_to_guest(c, buffer, text.data(), std::min<u64>(text.size(), recomp::guest_room(buffer)));
  c.eax = length;
  recomp::guest_return(c);
}

void dos_exit(CpuState& c) {
  constexpr recomp::Routine self = Dos::exit;
  recomp::function_entry(c, self);
  const u32 status = c.eax;
  const u32 hooks[] = {get(c, Dos::exit_hook_first), get(c, Dos::exit_hook_second)};
  for (u32 i = 0; i < 2; ++i) {
    if (hooks[i] == 0) continue;
    c.eax = status;
    GUEST_CALL_INDIRECT(c, hooks[i], recomp::return_point(self, i + 1));
  }
  c.eax = 0x4C00 | (status & 0xFF);
  recomp::raise_software_interrupt(c, 0x21);
  // DOS does not come back from its end of the program; a test's stand-in
  // does, and the routine then returns.
  recomp::guest_return(c);
}

void dos_strcpy(CpuState& c) {
  recomp::function_entry(c, Dos::strcpy);
  copy_text(c, c.eax, c.edx);
  recomp::guest_return(c);
}

void dos_strcat(CpuState& c) {
  recomp::function_entry(c, Dos::strcat);
  copy_text(c, static_cast<u32>(c.eax + text_length(c, c.eax)), c.edx);
  recomp::guest_return(c);
}

void dos_strcmp(CpuState& c) {
  recomp::function_entry(c, Dos::strcmp);
  const u32 a = c.eax, b = c.edx;
  const u64 room = std::min(recomp::guest_room(a), recomp::guest_room(b));
  recomp::i32 result = 0;
  for (u64 i = 0; i < room; ++i) {
    const u8 x = rd8(c, static_cast<u32>(a + i)), y = rd8(c, static_cast<u32>(b + i));
    if (x != y) {
      result = x < y ? -1 : 1;
      break;
    }
    if (x == 0) break;
  }
  c.eax = static_cast<u32>(result);
  recomp::guest_return(c);
}

void dos_memcpy(CpuState& c) {
  recomp::function_entry(c, Dos::memcpy);
  copy_bytes(c, c.eax, c.edx, c.ebx);
  recomp::guest_return(c);
}

void dos_memset(CpuState& c) {
  recomp::function_entry(c, Dos::memset);
  recomp::fill_guest(c, c.eax, static_cast<u8>(c.edx), std::min<u64>(c.ebx, recomp::guest_room(c.eax)));
  recomp::guest_return(c);
}

void dos_int386(CpuState& c) {
  recomp::function_entry(c, Dos::int386);
  interrupt_with_blocks(c, 0);
  recomp::guest_return(c);
}

void dos_int386x(CpuState& c) {
  recomp::function_entry(c, Dos::int386x);
  interrupt_with_blocks(c, c.ecx);
  recomp::guest_return(c);
}

void dos_inp(CpuState& c) {
  recomp::function_entry(c, Dos::inp);
  c.eax = recomp::read_io_port(c, static_cast<u16>(c.eax), 1) & 0xFF;
  recomp::guest_return(c);
}

void dos_outp(CpuState& c) {
  recomp::function_entry(c, Dos::outp);
  const u32 value = c.edx & 0xFF;
  recomp::write_io_port(c, static_cast<u16>(c.eax), 1, value);
  // The port goes into DX for the OUT and stays there; the result is the
  // byte written.
  c.edx = c.eax;
  c.eax = value;
  recomp::guest_return(c);
}

void dos_far_memcpy(CpuState& c) {
  recomp::function_entry(c, Dos::far_memcpy);
  const u32 count = stack_argument(c, 1);
  const u32 destination = recomp::selector_base(c, static_cast<u16>(c.edx)) + c.eax;
  const u32 source = recomp::selector_base(c, static_cast<u16>(c.ecx)) + c.ebx;
  copy_bytes(c, destination, source, count);
  recomp::guest_return(c, 4);
}

void dos_truncate_toward_zero(CpuState& c) {
  recomp::function_entry(c, Dos::truncate_toward_zero);
  double& top = recomp::st(c, 0);
  top = std::trunc(top);
  recomp::guest_return(c);
}

}  // namespace kolv::dos_library
