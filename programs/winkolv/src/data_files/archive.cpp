// The data archive's reader and unpacker.
//
// An archive ends with its directory, the entry count N and the magic:
//   ... packed streams ... | N x 24-byte entries | u32 N | "JMP2"
// An entry is a 16-byte name (at most 15 characters and a zero), the u32
// offset of its packed stream and its u32 unpacked length. A stream is
// flag bytes, each followed by up to eight items: flag 1 a literal byte,
// flag 0 a two-byte reference to an absolute position of a 4096-byte window
// (position 0 ends the stream). The window is shared by every entry read
// and never cleared, so references may reach bytes that an earlier entry
// left there.
//
// Damaged archives stop cleanly: an empty directory finds nothing, a
// directory whose entry fields don't come whole from the file and a stream
// that would unpack past its entry's length are reported as damaged (-4). The entry's length
// bounds what the unpacker writes (the caller's buffer was made for it); a
// length that would run the destination past the end of the address space
// can't be the entry's, nor can one longer than what the rest of an image
// could unpack to, and both are damaged before a byte is written. Asked for
// the length alone, the reader gives it as the directory has it.
//
// An image in memory is read only inside the length its first u32 gives:
// an image too short for that word and the trailer, or running past the end
// of the address space, an entry whose stream starts outside the image and
// a stream that runs off its end are damaged too.
#include "data_files/archive.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::u64;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

constexpr u32 window_mask = 0xFFF;
constexpr u32 read_buffer_size = 8192;
constexpr u32 directory_entry_size = 24;
constexpr u32 entry_name_size = 16;
// The seek to the directory passes -(24 N + 8) with its high word fixed at
// 0xFFFF, so the directory and the trailer span at most 65536 bytes.
constexpr u32 largest_entry_count = (0x10000 - 8) / directory_entry_size;  // 2730
// An image in memory: its length word, then at least the trailer.
constexpr u32 image_size_word = 4;
constexpr u32 trailer_size = 8;
// A flag byte and eight references of 17 bytes each: no stream unpacks to
// more than eight bytes for each of its own.
constexpr u32 largest_unpack_ratio = 8;

// The outcome of one platform file step.
enum class Io : u8 {
  done,     // the step reported success
  failed,   // the step reported a failure
  unwound,  // the guest stack went elsewhere: the routine ends at once
};

// Where the platform's steps of archive_open find the open file.
template <class L>
u32 handle(CpuState& c) {
  return get(c, L::archive_handle);
}

// One interrupt 21h file service of the DOS release: AH = function.
Io dos_file_service(CpuState& c, u32 function) {
  recomp::set_ah(c, function);
  recomp::raise_software_interrupt(c, 0x21);
  return c.cf ? Io::failed : Io::done;
}

template <class L>
Io seek_archive(CpuState& c, u32 call_site, u8 origin, u32 offset) {
  c.ebx = handle<L>(c);
  recomp::set_al(c, origin);
  recomp::set_cx(c, offset >> 16);
  recomp::set_dx(c, offset);
  if constexpr (L::is_dos) {
    return dos_file_service(c, 0x42);
  } else {
    GUEST_GO_ON_OR(recomp::call_guest(c, L::seek_file_block, recomp::return_point(L::archive_open, call_site)),
                   Io::unwound);
    return c.cf ? Io::failed : Io::done;
  }
}

// Reads `count` bytes to `buffer`; EAX = the bytes read.
template <class L>
Io read_archive(CpuState& c, u32 caller_call_site, recomp::Routine caller, u32 count, u32 buffer) {
  c.ebx = handle<L>(c);
  c.ecx = count;
  c.edx = buffer;
  if constexpr (L::is_dos) {
    return dos_file_service(c, 0x3F);
  } else {
    GUEST_GO_ON_OR(recomp::call_guest(c, L::read_file_block, recomp::return_point(caller, caller_call_site)),
                   Io::unwound);
    return c.cf ? Io::failed : Io::done;
  }
}

template <class L>
Io close_archive(CpuState& c, u32 call_site) {
  c.ebx = handle<L>(c);
  if constexpr (L::is_dos) {
    dos_file_service(c, 0x3E);
    return Io::done;
  } else {
    GUEST_GO_ON_OR(recomp::call_guest(c, L::close_file_block, recomp::return_point(L::archive_open, call_site)),
                   Io::unwound);
    return Io::done;
  }
}

// to_upper_char on one byte, through the function table.
[[nodiscard]] bool fold(CpuState& c, recomp::Routine to_upper, u32 return_address, u8 byte, u8& folded) {
  recomp::set_al(c, byte);
  GUEST_GO_ON_OR(recomp::call_guest(c, to_upper, return_address), false);
  folded = recomp::al(c);
  return true;
}

// The outcome of comparing a wanted name with a directory entry's name.
enum class NameMatch : u8 { match, mismatch, unwound };

// Both names folded character by character; a name that fills all 16 bytes
// never matches.
template <class L>
NameMatch compare_names(CpuState& c, recomp::Routine caller, u32 wanted, u32 stored) {
  for (u32 i = 0; i < entry_name_size; ++i) {
    u8 a = 0, b = 0;
    GUEST_GO_ON_OR(fold(c, L::to_upper_char, recomp::return_point(caller, 20), rd8(c, wanted + i), a),
                   NameMatch::unwound);
    GUEST_GO_ON_OR(fold(c, L::to_upper_char, recomp::return_point(caller, 21), rd8(c, stored + i), b),
                   NameMatch::unwound);
    if (a != b) return NameMatch::mismatch;
    if (a == 0) return NameMatch::match;
    recomp::service_check(c);
  }
  return NameMatch::mismatch;
}

// The source of the unpacker: the buffered archive file, or an image in
// memory.
struct Source {
  enum class Kind : u8 { buffered_file, memory } kind;
  u32 next = 0;  // memory: the next byte's address
  u32 end = 0;   // memory: one past the image's last byte
};

enum class Fetch : u8 { byte, exhausted, unwound };

// The next source byte; the buffered file refills through
// archive_fill_buffer when its buffer is used up.
template <class L>
Fetch fetch(CpuState& c, Source& source, u8& byte) {
  if (source.kind == Source::Kind::memory) {
    if (source.next == source.end) return Fetch::exhausted;
    byte = rd8(c, source.next++);
    return Fetch::byte;
  }
  if (get(c, L::archive_read_pointer) == get(c, L::archive_read_end)) {
    GUEST_GO_ON_OR(recomp::call_guest(c, L::archive_fill_buffer, recomp::return_point(L::archive_open, 30)),
                   Fetch::unwound);
    if (c.cf) return Fetch::exhausted;
  }
  const u32 at = get(c, L::archive_read_pointer);
  byte = rd8(c, at);
  put(c, L::archive_read_pointer, at + 1);
  return Fetch::byte;
}

enum class Unpacked : u8 { complete, exhausted, overrun, unwound };

Unpacked stopped(Fetch f) { return f == Fetch::exhausted ? Unpacked::exhausted : Unpacked::unwound; }

// Unpacks one entry into `destination`, writing at most `limit` bytes;
// `written` ends as the number of bytes written.
template <class L>
Unpacked unpack(CpuState& c, Source& source, u32 destination, u32 limit, u32& written) {
  written = 0;
  if (u64{destination} + limit > recomp::guest_space_size) return Unpacked::overrun;
  u32 p = 1;  // the window's write position
  auto emit = [&](u8 value) -> bool {
    if (written == limit) return false;
    wr8(c, destination + written, value);
    ++written;
    wr8(c, L::archive_window + p, value);
    p = (p + 1) & window_mask;
    return true;
  };
  for (;;) {
    u8 flags = 0;
    if (const Fetch f = fetch<L>(c, source, flags); f != Fetch::byte) return stopped(f);
    for (int bit = 7; bit >= 0; --bit) {
      if (flags & (1u << bit)) {
        u8 literal = 0;
        if (const Fetch f = fetch<L>(c, source, literal); f != Fetch::byte) return stopped(f);
        if (!emit(literal)) return Unpacked::overrun;
      } else {
        u8 b0 = 0, b1 = 0;
        if (const Fetch f = fetch<L>(c, source, b0); f != Fetch::byte) return stopped(f);
        if (const Fetch f = fetch<L>(c, source, b1); f != Fetch::byte) return stopped(f);
        u32 q = u32{b1} * 16 + (b0 >> 4);
        if (q == 0) return Unpacked::complete;
        for (u32 n = (b0 & 0x0Fu) + 2; n != 0; --n) {
          const u8 value = rd8(c, L::archive_window + q);
          q = (q + 1) & window_mask;
          if (!emit(value)) return Unpacked::overrun;
          recomp::service_check(c);
        }
      }
      recomp::service_check(c);
    }
  }
}

// What archive_open keeps in its frame: the caller's arguments, its status
// and a buffer for the directory reads.
struct OpenFrame {
  u32 name, category, wanted, destination;
  u32 buffer;  // guest address of the 24-byte read buffer
  u32 status;
};

template <class L>
void set_status(CpuState& c, OpenFrame& f, u32 status) {
  f.status = status;
  if constexpr (!L::is_dos) put(c, L::archive_status, status);
}

// Restores the caller's registers (the Windows copy from the stack pointer
// it kept) and returns `result` in EAX.
template <class L>
void leave_archive_open(CpuState& c, u32 saved_stack, u32 result) {
  c.esp = L::is_dos ? saved_stack : get(c, L::archive_saved_stack);
  recomp::pop_all_registers(c);
  c.eax = result;
  recomp::guest_return(c);
}

// A read whose every byte must arrive (the entry count, the entry's offset
// and length): a file that doesn't hold them is damaged.
template <class L>
Io read_fully(CpuState& c, u32 call_site, u32 count, u32 buffer) {
  const Io io = read_archive<L>(c, call_site, L::archive_open, count, buffer);
  if (io == Io::done && c.eax != count) return Io::failed;
  return io;
}

}  // namespace

template <class L>
void archive_open(CpuState& c) {
  recomp::function_entry(c, L::archive_open);
  OpenFrame f{c.eax, c.edx, c.ebx, c.ecx, 0, 0};
  recomp::push_all_registers(c);
  const u32 saved_stack = c.esp;
  if constexpr (!L::is_dos) put(c, L::archive_saved_stack, saved_stack);
  c.esp -= 32;
  f.buffer = c.esp;
  put(c, L::archive_handle, 0xFFFFFFFFu);
  set_status<L>(c, f, archive_not_opened);

  // The exits. A failure closes the archive unless it never opened.
  auto fail = [&]() {
    if (handle<L>(c) != 0xFFFFFFFFu && close_archive<L>(c, 2) == Io::unwound) return;
    leave_archive_open<L>(c, saved_stack, f.status);
  };
  auto finish = [&](u32 result) {
    if (close_archive<L>(c, 3) == Io::unwound) return;
    leave_archive_open<L>(c, saved_stack, result);
  };

  c.eax = f.name;
  c.edx = f.category;
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::open_data_file_dos, recomp::return_point(L::archive_open, 1));
  } else {
    recomp::push32(c, f.category);
    recomp::push32(c, f.name);
    GUEST_CALL(c, L::open_data_file_win, recomp::return_point(L::archive_open, 1));
    c.esp += 8;
  }
  put(c, L::archive_handle, c.eax);
  if (c.eax == (L::is_dos ? 0xFFFFFFFFu : 0u)) return fail();

  // The trailer: the magic, then the entry count.
  set_status<L>(c, f, archive_no_magic);
  Io io = seek_archive<L>(c, 4, 2, 0xFFFFFFFCu);
  if (io == Io::unwound) return;
  if (io == Io::failed) return set_status<L>(c, f, archive_damaged), fail();
  wr32(c, f.buffer, 0);
  io = read_archive<L>(c, 5, L::archive_open, 4, f.buffer);
  if (io == Io::unwound) return;
  if (io == Io::failed) return set_status<L>(c, f, archive_damaged), fail();
  if (c.eax != 4 || rd32(c, f.buffer) != archive_magic) return fail();

  io = seek_archive<L>(c, 6, 2, 0xFFFFFFF8u);
  if (io == Io::unwound) return;
  if (io == Io::done) io = read_fully<L>(c, 7, 4, f.buffer);
  if (io == Io::unwound) return;
  if (io == Io::failed) return set_status<L>(c, f, archive_damaged), fail();
  const u32 count = rd32(c, f.buffer);

  set_status<L>(c, f, archive_name_missing);
  if (count == 0) return fail();
  if (count > largest_entry_count) return set_status<L>(c, f, archive_damaged), fail();
  io = seek_archive<L>(c, 8, 2, 0xFFFF0000u | ((0u - (directory_entry_size * count + 8)) & 0xFFFF));
  if (io == Io::unwound) return;
  if (io == Io::failed) return set_status<L>(c, f, archive_damaged), fail();

  // The entry: by index when EBX is below N, else by name. The reads of the
  // walk are taken as they come: one that fails or comes back short leaves
  // the frame's buffer as it was, and the walk goes on from there.
  if (f.wanted < count) {
    if (read_archive<L>(c, 9, L::archive_open, entry_name_size, f.buffer) == Io::unwound) return;
    for (u32 skip = f.wanted; skip != 0; --skip) {
      if (read_archive<L>(c, 10, L::archive_open, directory_entry_size, f.buffer) == Io::unwound) return;
      recomp::service_check(c);
    }
  } else {
    bool found = false;
    for (u32 left = count; left != 0; --left) {
      if (read_archive<L>(c, 11, L::archive_open, entry_name_size, f.buffer) == Io::unwound) return;
      const NameMatch match = compare_names<L>(c, L::archive_open, f.wanted, f.buffer);
      if (match == NameMatch::unwound) return;
      if (match == NameMatch::match) {
        found = true;
        break;
      }
      if (read_archive<L>(c, 12, L::archive_open, 8, f.buffer) == Io::unwound) return;
      recomp::service_check(c);
    }
    if (!found) return fail();
  }
  // The entry's two fields must arrive whole: an offset and a length left
  // over from another read would send the unpacker anywhere.
  io = read_fully<L>(c, 13, 8, f.buffer);
  if (io == Io::unwound) return;
  if (io == Io::failed) return set_status<L>(c, f, archive_damaged), fail();
  const u32 offset = rd32(c, f.buffer);
  const u32 length = rd32(c, f.buffer + 4);
  if (f.destination == 0) return finish(length);

  set_status<L>(c, f, archive_damaged);
  io = seek_archive<L>(c, 14, 0, offset);
  if (io == Io::unwound) return;
  if (io == Io::failed) return fail();
  GUEST_CALL(c, L::archive_fill_buffer, recomp::return_point(L::archive_open, 15));
  if (c.cf) return fail();
  Source source{Source::Kind::buffered_file};
  u32 written = 0;
  switch (unpack<L>(c, source, f.destination, length, written)) {
    case Unpacked::complete: return finish(written);
    case Unpacked::exhausted:
    case Unpacked::overrun: return fail();
    case Unpacked::unwound: return;
  }
}

template <class L>
void archive_fill_buffer(CpuState& c) {
  recomp::function_entry(c, L::archive_fill_buffer);
  recomp::push_all_registers(c);
  const Io io = read_archive<L>(c, 1, L::archive_fill_buffer, read_buffer_size, L::archive_read_buffer);
  if (io == Io::unwound) return;
  const u32 bytes = c.eax;
  recomp::pop_all_registers(c);
  if (io == Io::failed || bytes == 0) {
    c.cf = 1;
  } else {
    put(c, L::archive_read_pointer, L::archive_read_buffer);
    put(c, L::archive_read_end, L::archive_read_buffer + bytes);
    c.cf = 0;
  }
  recomp::guest_return(c);
}

template <class L>
void to_upper_char(CpuState& c) {
  recomp::function_entry(c, L::to_upper_char);
  const u8 al = recomp::al(c);
  if (al >= 'a' && al <= 'z') recomp::set_al(c, al - 32);
  recomp::guest_return(c);
}

void archive_read_file(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::archive_read_file);
  const u32 image = c.eax, wanted = c.ebx, destination = c.ecx;
  recomp::push_all_registers(c);
  auto leave = [&](u32 result) {
    recomp::pop_all_registers(c);
    c.eax = result;
    recomp::guest_return(c);
  };
  const u32 size = rd32(c, image);
  if (size < image_size_word + trailer_size || u64{image} + size > recomp::guest_space_size)
    return leave(archive_damaged);
  const u32 end = image + size;
  if (rd32(c, end - 4) != archive_magic) return leave(archive_no_magic);
  const u32 count = rd32(c, end - 8);
  if (count == 0) return leave(archive_name_missing);
  if (u64{count} * directory_entry_size + image_size_word + trailer_size > size) return leave(archive_damaged);

  u32 at = end - 8 - directory_entry_size * count;
  if (wanted < count) {
    at += entry_name_size;
    for (u32 skip = wanted; skip != 0; --skip) {
      at += directory_entry_size;
      recomp::service_check(c);
    }
  } else {
    u32 left = count;
    for (;;) {
      const NameMatch match = compare_names<L>(c, L::archive_read_file, wanted, at);
      if (match == NameMatch::unwound) return;
      if (match == NameMatch::match) break;
      at += directory_entry_size;
      if (--left == 0) return leave(archive_name_missing);
      recomp::service_check(c);
    }
    at += entry_name_size;
  }
  const u32 offset = rd32(c, at);
  const u32 length = rd32(c, at + 4);
  if (destination == 0) return leave(length);
  if (offset >= size || u64{length} > u64{largest_unpack_ratio} * (size - offset)) return leave(archive_damaged);
  Source source{Source::Kind::memory, image + offset, end};
  u32 written = 0;
  switch (unpack<L>(c, source, destination, length, written)) {
    case Unpacked::complete: return leave(written);
    case Unpacked::exhausted:
    case Unpacked::overrun: return leave(archive_damaged);
    case Unpacked::unwound: return;
  }
}

template void archive_open<Dos>(CpuState&);
template void archive_open<Win>(CpuState&);
template void archive_fill_buffer<Dos>(CpuState&);
template void archive_fill_buffer<Win>(CpuState&);
template void to_upper_char<Dos>(CpuState&);
template void to_upper_char<Win>(CpuState&);

}  // namespace kolv
