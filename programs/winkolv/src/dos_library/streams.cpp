// The DOS run-time library's streams: open, seek, tell, read, line read,
// character output and close, over the handle calls of `file_calls()` (the
// DOS services the library issues). The record is described in streams.h.
#include "dos_library/streams.h"

#include <algorithm>
#include <optional>
#include <string>

#include "dos_library/file_calls.h"
#include "game_library/library.h"
#include "host/guest_heap.h"

namespace kolv::dos_library {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
namespace field = stream_field;

constexpr u32 end_of_file = 0xFFFFFFFFu;
constexpr u32 mode_text_limit = 8;  // a mode longer than this is refused

// The library's open flags (see FileCalls::open).
constexpr u32 open_binary = 0x200, open_create = 0x20, open_truncate = 0x40;
constexpr u32 open_read_only = 0, open_write_only = 1, open_read_write = 2;
constexpr u32 permission_writable = 0x80;

u16 flags_of(CpuState& c, u32 s) { return rd16(c, s + field::flags); }
void set_flags(CpuState& c, u32 s, u16 set, u16 cleared = 0) {
  wr16(c, s + field::flags, static_cast<u16>((flags_of(c, s) & ~cleared) | set));
}
i32 handle_of(CpuState& c, u32 s) { return static_cast<i32>(rd32(c, s + field::handle)); }
u32 count_of(CpuState& c, u32 s) { return rd32(c, s + field::count); }
void empty_buffer(CpuState& c, u32 s) {
  wr32(c, s + field::pointer, rd32(c, s + field::base));
  wr32(c, s + field::count, 0);
}

// An open stream: not 0, inside the guest space, with a direction. A closed
// record has a flag word of 0.
bool is_open(CpuState& c, u32 s) {
  return s != 0 && recomp::guest_room(s) >= stream_record_bytes && (flags_of(c, s) & (stream_read | stream_write)) != 0;
}

// Writes the bytes the buffer holds: false when DOS wrote fewer.
bool flush(CpuState& c, u32 s) {
  if ((flags_of(c, s) & stream_modified) == 0) return true;
  const u32 held = count_of(c, s);
  FileCalls& calls = file_calls();
  bool ok = true;
  if (held != 0) {
    if (flags_of(c, s) & stream_append) calls.seek(c, handle_of(c, s), 0, 2);
    ok = calls.write(c, handle_of(c, s), rd32(c, s + field::base), held) == static_cast<i32>(held);
  }
  empty_buffer(c, s);
  set_flags(c, s, ok ? 0 : stream_error, stream_modified);
  return ok;
}

// Gives back the bytes read ahead: the handle is moved back to the stream's
// position.
void drop_read_ahead(CpuState& c, u32 s) {
  if (flags_of(c, s) & stream_modified) return;
  const u32 ahead = count_of(c, s);
  if (ahead != 0) file_calls().seek(c, handle_of(c, s), -static_cast<i32>(ahead), 1);
  empty_buffer(c, s);
}

// The next byte of the file as it is on disc, or -1 at the end of the file
// (which sets the end flag) or on a failed read.
i32 next_raw(CpuState& c, u32 s) {
  if ((flags_of(c, s) & stream_modified) != 0 && !flush(c, s)) return -1;
  if (count_of(c, s) == 0) {
    const u32 base = rd32(c, s + field::base);
    const i32 got = file_calls().read(c, handle_of(c, s), base, rd32(c, s + field::buffer_size));
    if (got <= 0) {
      set_flags(c, s, got == 0 ? stream_end_of_file : stream_error);
      return -1;
    }
    wr32(c, s + field::pointer, base);
    wr32(c, s + field::count, static_cast<u32>(got));
  }
  const u32 at = rd32(c, s + field::pointer);
  wr32(c, s + field::pointer, at + 1);
  wr32(c, s + field::count, count_of(c, s) - 1);
  return rd8(c, at);
}

// The next character: a text stream skips carriage returns.
i32 next_character(CpuState& c, u32 s) {
  const bool text = (flags_of(c, s) & stream_binary) == 0;
  for (;;) {
    const i32 ch = next_raw(c, s);
    if (!(text && ch == '\r')) return ch;
  }
}

// Puts one byte into the buffer, writing a full buffer out first.
bool put_raw(CpuState& c, u32 s, u8 byte) {
  if ((flags_of(c, s) & stream_modified) == 0) {
    drop_read_ahead(c, s);
    set_flags(c, s, stream_modified);
  }
  if (count_of(c, s) >= rd32(c, s + field::buffer_size)) {
    if (!flush(c, s)) return false;
    set_flags(c, s, stream_modified);
  }
  const u32 at = rd32(c, s + field::pointer);
  wr8(c, at, byte);
  wr32(c, s + field::pointer, at + 1);
  wr32(c, s + field::count, count_of(c, s) + 1);
  return true;
}

// The stream's position: the handle's, less the bytes read ahead or plus
// the bytes not yet written; -1 when DOS gives none.
i32 position_of(CpuState& c, u32 s) {
  const i32 at = file_calls().seek(c, handle_of(c, s), 0, 1);
  if (at == -1) return -1;
  const i32 held = static_cast<i32>(count_of(c, s));
  return (flags_of(c, s) & stream_modified) != 0 ? at + held : at - held;
}

// At most `limit` characters of the zero-ended text at `address`.
std::string bounded_text(CpuState& c, u32 address, u32 limit) {
  std::string text;
  const u64 room = recomp::guest_room(address);
  for (u32 i = 0; i < limit && i < room; ++i) {
    const u8 ch = rd8(c, address + i);
    if (ch == 0) break;
    text.push_back(static_cast<char>(ch));
  }
  return text;
}

// The mode text as flags of the record and of the DOS open, or nothing.
struct Mode {
  u16 stream;
  u32 open;
};
std::optional<Mode> parse_mode(const std::string& text) {
  if (text.empty() || text.size() > mode_text_limit) return std::nullopt;
  Mode m{};
  switch (text[0]) {
    case 'r': m = {stream_read, open_read_only}; break;
    case 'w': m = {stream_write, open_write_only | open_create | open_truncate}; break;
    case 'a': m = {static_cast<u16>(stream_write | stream_append), open_write_only | open_create}; break;
    default: return std::nullopt;
  }
  for (std::size_t i = 1; i < text.size(); ++i) {
    switch (text[i]) {
      case 'b': m.stream |= stream_binary; break;
      case 't': break;
      case '+':
        m.stream |= stream_read | stream_write;
        m.open = (m.open & ~3u) | open_read_write;
        break;
      default: return std::nullopt;
    }
  }
  m.open |= open_binary;
  return m;
}

}  // namespace

u32 open_stream(CpuState& c, u32 path, u32 mode_text) {
  const std::optional<Mode> mode = parse_mode(bounded_text(c, mode_text, mode_text_limit + 1));
  if (!mode) return 0;
  FileCalls& calls = file_calls();
  const i32 handle = calls.open(c, path, mode->open, permission_writable);
  if (handle == -1) return 0;
  if (mode->stream & stream_append) calls.seek(c, handle, 0, 2);
  const u32 s = recomp::guest_heap_alloc(c, stream_record_bytes);
  const u32 buffer = recomp::guest_heap_alloc(c, stream_buffer_bytes);
  for (u32 i = 0; i < stream_record_bytes; i += 4) wr32(c, s + i, 0);
  wr32(c, s + field::pointer, buffer);
  wr32(c, s + field::base, buffer);
  wr16(c, s + field::flags, mode->stream);
  wr32(c, s + field::handle, static_cast<u32>(handle));
  wr32(c, s + field::buffer_size, stream_buffer_bytes);
  return s;
}

void dos_fseek(CpuState& c) {
  recomp::function_entry(c, Dos::fseek);
  const u32 s = c.eax, origin = c.ebx;
  const i32 offset = static_cast<i32>(c.edx);
  c.eax = end_of_file;
  if (!is_open(c, s) || origin > 2) return recomp::guest_return(c);
  // First the handle goes to the stream's position.
  if ((flags_of(c, s) & stream_modified) != 0) {
    if (!flush(c, s)) return recomp::guest_return(c);
  } else {
    drop_read_ahead(c, s);
  }
  if (file_calls().seek(c, handle_of(c, s), offset, origin) == -1) return recomp::guest_return(c);
  set_flags(c, s, 0, stream_end_of_file);
  c.eax = 0;
  recomp::guest_return(c);
}

void dos_ftell(CpuState& c) {
  recomp::function_entry(c, Dos::ftell);
  const u32 s = c.eax;
  c.eax = is_open(c, s) ? static_cast<u32>(position_of(c, s)) : end_of_file;
  recomp::guest_return(c);
}

void dos_fread(CpuState& c) {
  recomp::function_entry(c, Dos::fread);
  const u32 destination = c.eax, size = c.edx, items = c.ebx, s = c.ecx;
  c.eax = 0;
  const u64 wanted = u64{size} * items;
  if (!is_open(c, s) || (flags_of(c, s) & stream_read) == 0 || wanted == 0 || wanted > 0xFFFFFFFFu)
    return recomp::guest_return(c);
  // A destination that runs past the end of the guest space is filled up to it.
  const u32 bytes = static_cast<u32>(std::min<u64>(wanted, recomp::guest_room(destination)));
  u32 done = 0;
  if ((flags_of(c, s) & stream_binary) != 0) {
    if ((flags_of(c, s) & stream_modified) == 0 || flush(c, s)) {
      // First what the buffer holds, then straight from the file.
      const u32 held = std::min(count_of(c, s), bytes);
      const u32 at = rd32(c, s + field::pointer);
      for (u32 i = 0; i < held; ++i) wr8(c, destination + i, rd8(c, at + i));
      wr32(c, s + field::pointer, at + held);
      wr32(c, s + field::count, count_of(c, s) - held);
      done = held;
      while (done < bytes) {
        const i32 got = file_calls().read(c, handle_of(c, s), destination + done, bytes - done);
        if (got <= 0) {
          set_flags(c, s, got == 0 ? stream_end_of_file : stream_error);
          break;
        }
        done += static_cast<u32>(got);
      }
    }
  } else {
    for (; done < bytes; ++done) {
      const i32 ch = next_character(c, s);
      if (ch < 0) break;
      wr8(c, destination + done, static_cast<u8>(ch));
    }
  }
  c.eax = done / size;
  recomp::guest_return(c);
}

void dos_fgets(CpuState& c) {
  recomp::function_entry(c, Dos::fgets);
  const u32 buffer = c.eax, s = c.ebx;
  const i32 size = static_cast<i32>(c.edx);
  c.eax = 0;
  if (!is_open(c, s) || (flags_of(c, s) & stream_read) == 0 || size <= 0) return recomp::guest_return(c);
  const u32 limit = static_cast<u32>(std::min<u64>(static_cast<u32>(size) - 1, recomp::guest_room(buffer) - 1));
  u32 n = 0;
  bool ended = false;
  while (n < limit) {
    const i32 ch = next_character(c, s);
    if (ch < 0) {
      ended = true;
      break;
    }
    wr8(c, buffer + n++, static_cast<u8>(ch));
    if (ch == '\n') break;
  }
  if (ended && n == 0) return recomp::guest_return(c);
  wr8(c, buffer + n, 0);
  c.eax = buffer;
  recomp::guest_return(c);
}

void dos_fputc(CpuState& c) {
  recomp::function_entry(c, Dos::fputc);
  const u8 byte = static_cast<u8>(c.eax);
  const u32 s = c.edx;
  c.eax = end_of_file;
  if (!is_open(c, s) || (flags_of(c, s) & stream_write) == 0) return recomp::guest_return(c);
  const bool text = (flags_of(c, s) & stream_binary) == 0;
  if (text && byte == '\n' && !put_raw(c, s, '\r')) return recomp::guest_return(c);
  if (!put_raw(c, s, byte)) return recomp::guest_return(c);
  c.eax = byte;
  recomp::guest_return(c);
}

namespace {

// The bytes a text stream writes for a text: a carriage return in front of
// every line feed.
std::string stream_bytes(CpuState& c, u32 s, const std::string& text) {
  if (flags_of(c, s) & stream_binary) return text;
  return library::text_stream_bytes(text);
}

// Writes bytes to the stream's handle through a staging area in the free
// stack space below ESP: false when DOS wrote fewer.
bool write_unbuffered(CpuState& c, u32 s, const std::string& bytes) {
  constexpr u32 staging_bytes = 256;
  constexpr u32 staging_gap = 64;  // below whatever the caller keeps at ESP
  const u32 staging = c.esp - staging_gap - staging_bytes;
  for (std::size_t done = 0; done < bytes.size();) {
    const u32 n = static_cast<u32>(std::min<std::size_t>(staging_bytes, bytes.size() - done));
    recomp::copy_to_guest(c, staging, bytes.data() + done, n);
    if (file_calls().write(c, handle_of(c, s), staging, n) != static_cast<i32>(n)) {
      set_flags(c, s, stream_error);
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace

void dos_print_formatted_to_stream(CpuState& c) {
  recomp::function_entry(c, Dos::print_formatted_to_stream);
  const u32 s = recomp::stack_argument(c, 1);
  const std::string text = library::format_print_text(c, recomp::stack_argument(c, 2), c.esp + 12);
  const u32 eax = c.eax, ebx = c.ebx, ecx = c.ecx, edx = c.edx;
  bool written = is_open(c, s) && (flags_of(c, s) & stream_write) != 0;
  if (written) {
    const std::string bytes = stream_bytes(c, s, text);
    if (rd32(c, s + field::base) == 0 || rd32(c, s + field::buffer_size) == 0) {
      written = write_unbuffered(c, s, bytes);
    } else {
      for (std::size_t i = 0; written && i < bytes.size(); ++i) written = put_raw(c, s, static_cast<u8>(bytes[i]));
    }
  }
  c.eax = eax, c.ebx = ebx, c.ecx = ecx, c.edx = edx;
  c.eax = written ? static_cast<u32>(text.size()) : end_of_file;
  recomp::guest_return(c);
}

void dos_fclose(CpuState& c) {
  recomp::function_entry(c, Dos::fclose);
  const u32 s = c.eax;
  c.eax = end_of_file;
  if (!is_open(c, s)) return recomp::guest_return(c);
  const bool written = flush(c, s);
  const bool closed = file_calls().close(c, handle_of(c, s)) == 0;
  wr16(c, s + field::flags, 0);
  recomp::guest_heap_free(c, rd32(c, s + field::base));
  recomp::guest_heap_free(c, s);
  c.eax = written && closed ? 0 : end_of_file;
  recomp::guest_return(c);
}

}  // namespace kolv::dos_library
