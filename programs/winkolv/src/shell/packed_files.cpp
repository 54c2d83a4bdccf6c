// The packed data-file reader: a file of one of two plain sizes is read as
// it is, any other is unpacked with the LZSS stream decoder, which reads the
// file through a 16 KiB input buffer refilled by a callback and writes
// straight into the caller's buffer.
#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;

// LzssStream fields.
constexpr u32 input_buffer = 0, output = 4, input_taken = 8, output_written = 12, input_size = 16, file = 20,
              read_callback = 24, write_callback = 28, input_position = 32, output_position = 36, input_fill = 40,
              output_limit = 44, ring = 56;
constexpr u32 stream_size = 66425, input_buffer_size = 0x4000;
constexpr u32 ring_mask = 0xFFF, ring_start = 4078;
constexpr u32 no_output_limit = 0xFFFFFFFFu;

// The largest output that goes straight into a caller's buffer. A load of a
// sized file bounds it by the file's full size, for which the caller's
// buffer has room; an unpacking on its own by the room of the one buffer
// the game unpacks into (the packed file unpacks to 98,202 bytes). Output
// that would go further is counted and not written, so the count tells the
// caller that the file is damaged.
constexpr u32 unpacked_file_room = 98202;
thread_local u32 output_bound = unpacked_file_room;

// Bounds the output of the unpackings that run while it lives.
class OutputBound {
 public:
  explicit OutputBound(u32 bound) : kept_(output_bound) { output_bound = bound; }
  ~OutputBound() { output_bound = kept_; }
  OutputBound(const OutputBound&) = delete;
  OutputBound& operator=(const OutputBound&) = delete;

 private:
  u32 kept_;
};

u32 field(CpuState& c, u32 stream, u32 offset) { return rd32(c, stream + offset); }
void set_field(CpuState& c, u32 stream, u32 offset, u32 value) { wr32(c, stream + offset, value); }

// Whether n more output bytes would pass the bound of a stream without a
// write callback; they are then only counted.
bool past_bound(CpuState& c, u32 stream, u32 n) {
  if (field(c, stream, output_limit) != no_output_limit) return false;
  if (u64{field(c, stream, output_position)} + n <= output_bound) return false;
  set_field(c, stream, output_written, field(c, stream, output_written) + n);
  return true;
}

// Calls one of the stream's callbacks with the stream (the argument removed
// afterwards) and starts the buffer it serves again at position 0.
[[nodiscard]] bool run_callback(CpuState& c, u32 stream, u32 callback, u32 position, u32 return_address) {
  recomp::push32(c, stream);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, field(c, stream, callback), return_address), false);
  c.esp += 4;
  set_field(c, stream, position, 0);
  return true;
}

}  // namespace

void load_sized_data_file(CpuState& c) {
  constexpr recomp::Routine self = L::load_sized_data_file;
  recomp::function_entry(c, self);
  const u32 stream = stack_argument(c, 1), buffer = stack_argument(c, 2);
  const u32 plain_size = stack_argument(c, 3), full_size = stack_argument(c, 4);
  GUEST_CALL_CDECL(c, L::get_data_file_size, return_point(self, 1), stream);
  const u32 size = c.eax;
  if (size == plain_size || size == full_size) {
    GUEST_CALL_CDECL(c, L::read_whole_data_file, return_point(self, 2), stream, buffer);
    c.eax = size == plain_size ? plain_size : full_size;
    return recomp::guest_return(c);
  }
  {
    const OutputBound bound(full_size);
    GUEST_CALL_CDECL(c, L::unpack_data_file, return_point(self, 3), stream, buffer, size);
  }
  if (c.eax != full_size) GUEST_CALL(c, L::data_error_entry, return_point(self, 4));
  c.eax = full_size;
  recomp::guest_return(c);
}

void unpack_data_file(CpuState& c) {
  constexpr recomp::Routine self = L::unpack_data_file;
  recomp::function_entry(c, self);
  const u32 stream_file = stack_argument(c, 1), buffer = stack_argument(c, 2), size = stack_argument(c, 3);
  GUEST_CALL_CDECL(c, L::malloc, return_point(self, 1), stream_size);
  const u32 s = c.eax;
  GUEST_CALL_CDECL(c, L::init_lzss_stream, return_point(self, 2), s);
  set_field(c, s, file, stream_file);
  set_field(c, s, read_callback, L::refill_stream_buffer.address);
  GUEST_CALL_CDECL(c, L::malloc, return_point(self, 3), input_buffer_size);
  set_field(c, s, input_buffer, c.eax);
  set_field(c, s, input_fill, input_buffer_size);
  set_field(c, s, input_position, input_buffer_size);
  set_field(c, s, input_size, size);
  set_field(c, s, output, buffer);
  set_field(c, s, output_position, 0);
  set_field(c, s, output_limit, no_output_limit);
  GUEST_CALL_CDECL(c, L::lzss_decode, return_point(self, 4), s);
  const u32 written = field(c, s, output_written);
  GUEST_CALL_CDECL(c, L::free, return_point(self, 5), field(c, s, input_buffer));
  GUEST_CALL_CDECL(c, L::free, return_point(self, 6), s);
  c.eax = written;
  recomp::guest_return(c);
}

void init_lzss_stream(CpuState& c) {
  recomp::function_entry(c, L::init_lzss_stream);
  const u32 s = stack_argument(c, 1);
  set_field(c, s, output_written, 0);
  set_field(c, s, input_taken, 0);
  set_field(c, s, 48, 0);
  set_field(c, s, 52, 0);
  const std::pair<u32, u32> tail[] = {{54411, 0},       {54419, 128}, {54415, 0}, {54423, 0},
                                      {54427, 0x20000}, {54431, 0},   {54435, 0}};
  for (const auto& [offset, value] : tail) set_field(c, s, offset, value);
  recomp::guest_return(c);
}

void lzss_next_byte(CpuState& c) {
  recomp::function_entry(c, L::lzss_next_byte);
  const u32 s = stack_argument(c, 1);
  if (field(c, s, input_taken) == field(c, s, input_size)) {
    c.eax = 0xFFFFFFFFu;
    return recomp::guest_return(c);
  }
  if (field(c, s, input_position) == field(c, s, input_fill) &&
      !run_callback(c, s, read_callback, input_position, return_point(L::lzss_next_byte, 1)))
    return;
  set_field(c, s, input_taken, field(c, s, input_taken) + 1);
  const u32 position = field(c, s, input_position);
  c.eax = rd8(c, field(c, s, input_buffer) + position);
  set_field(c, s, input_position, position + 1);
  recomp::guest_return(c);
}

void lzss_put_byte(CpuState& c) {
  recomp::function_entry(c, L::lzss_put_byte);
  const u32 s = stack_argument(c, 1), byte = stack_argument(c, 2);
  if (field(c, s, output_position) == field(c, s, output_limit) &&
      !run_callback(c, s, write_callback, output_position, return_point(L::lzss_put_byte, 1)))
    return;
  set_field(c, s, output_written, field(c, s, output_written) + 1);
  const u32 position = field(c, s, output_position);
  wr8(c, field(c, s, output) + position, byte);
  c.eax = position + 1;
  set_field(c, s, output_position, c.eax);
  recomp::guest_return(c);
}

void lzss_copy_match(CpuState& c) {
  recomp::function_entry(c, L::lzss_copy_match);
  const u32 s = stack_argument(c, 1), length = stack_argument(c, 4);
  u32 from = stack_argument(c, 2), to = stack_argument(c, 3);
  if (field(c, s, output_position) + length > field(c, s, output_limit) &&
      !run_callback(c, s, write_callback, output_position, return_point(L::lzss_copy_match, 1)))
    return;
  set_field(c, s, output_written, field(c, s, output_written) + length);
  const u32 position = field(c, s, output_position);
  u32 destination = field(c, s, output) + position;
  set_field(c, s, output_position, position + length);
  for (u32 i = 0; i < length; ++i) {
    const u8 v = rd8(c, s + ring + from);
    wr8(c, s + ring + to, v);
    wr8(c, destination++, v);
    to = (to + 1) & ring_mask;
    from = (from + 1) & ring_mask;
  }
  c.eax = to;
  recomp::guest_return(c);
}

void lzss_decode(CpuState& c) {
  constexpr recomp::Routine self = L::lzss_decode;
  recomp::function_entry(c, self);
  const u32 s = stack_argument(c, 1);
  const u32 flag_slot = c.esp + 4;  // the flag word lives in the argument's slot
  for (u32 i = 0; i < ring_start; ++i) wr8(c, s + ring + i, 0x20);
  u32 r = ring_start;
  wr32(c, flag_slot, 0);
  const auto next_byte = [&](u32 site) {
    return recomp::call_guest_cdecl(c, L::lzss_next_byte, {s}, return_point(self, site));
  };
  for (;;) {
    u32 flags = rd32(c, flag_slot) >> 1;
    wr32(c, flag_slot, flags);
    if ((flags & 0x100) == 0) {
      if (!next_byte(1)) return;
      if (c.eax == 0xFFFFFFFFu) break;
      flags = c.eax | 0xFF00;
      wr32(c, flag_slot, flags);
    }
    if (flags & 1) {
      if (!next_byte(2)) return;
      const u32 v = c.eax;
      if (v == 0xFFFFFFFFu) break;
      if (past_bound(c, s, 1)) break;
      GUEST_CALL_CDECL(c, L::lzss_put_byte, return_point(self, 3), s, v);
      wr8(c, s + ring + r, v);
      r = (r + 1) & ring_mask;
    } else {
      if (!next_byte(4)) return;
      const u32 b1 = c.eax;
      if (b1 == 0xFFFFFFFFu) break;
      if (!next_byte(5)) return;
      const u32 b2 = c.eax;
      if (b2 == 0xFFFFFFFFu) break;
      const u32 length = (b2 & 0x0F) + 3;
      if (past_bound(c, s, length)) break;
      GUEST_CALL_CDECL(c, L::lzss_copy_match, return_point(self, 6), s, b1 | ((b2 & 0xF0) << 4), r, length);
      r = c.eax;
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

void refill_stream_buffer(CpuState& c) {
  recomp::function_entry(c, L::refill_stream_buffer);
  const u32 s = stack_argument(c, 1);
  u32 fill = field(c, s, input_size) - field(c, s, input_taken);
  set_field(c, s, input_fill, fill);
  if (fill > input_buffer_size) set_field(c, s, input_fill, fill = input_buffer_size);
  GUEST_CALL_CDECL(c, L::read_data_file, return_point(L::refill_stream_buffer, 1), field(c, s, file),
                   field(c, s, input_buffer), fill);
  recomp::guest_return(c);
}

}  // namespace kolv
