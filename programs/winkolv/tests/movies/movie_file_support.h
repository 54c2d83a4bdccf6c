// Movie files written by the tests, and a guest machine that serves them: the
// DOS release reads its files through interrupt 21h stand-ins and allocates
// from a pool stub, the Windows release through stream and block stubs and a
// sound-buffer stub. Every platform call is recorded in order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"
#include "movies/movie_file.h"

namespace kolv::testing {

using recomp::testing::GuestHarness;
using recomp::testing::StubCall;
namespace kept_registers = recomp::testing::kept_registers;
using MovieReleases = ::testing::Types<Dos, Win>;

// The header fields a test chooses; the rest of the header is zero.
struct MovieHeader {
  // Both bytes are written as given, so a test can also make a file with a wrong signature.
  char magic[2] = {'J', 'V'};
  u8 start_colour = 0;
  u8 end_colour = 0;
  u16 width = 320;
  u16 height = 200;
  // Since 0 asks for the real number, a header with a count of zero comes only from a movie
  // without chunks. Any other value is written even if it disagrees with the chunks.
  u16 frame_count = 0;  // 0: the number of chunks given
  u16 frame_period = 66;
  u32 chunk_buffer_size = 0;  // 0: the largest chunk
  u32 sound_rate = 22050;
  u8 sound_flags = 0;
  u8 fade_bits = 0;
};

// Byte `offset` of frame `frame`'s chunk, distinct enough that a chunk handed
// out from the wrong place shows.
inline u8 movie_chunk_byte(std::size_t frame, std::size_t offset) {
  // The last term keeps the bytes from repeating every 256: in frame 0, offset 0 gives 0 and
  // offset 256 gives 1.
  return static_cast<u8>(offset * 7 + frame * 31 + (offset >> 8));
}

// Writes the low byte first and drops what does not fit: 320 in two bytes becomes 0x40, 0x01. The
// vector must already reach to at + bytes, as nothing is grown here.
inline void put_le(std::vector<u8>& b, std::size_t at, u32 v, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

// A whole movie file: header, index (picture-less entries with the chunk's
// size), then the chunks.
inline std::vector<u8> encode_movie(MovieHeader h, const std::vector<u32>& chunks) {
  std::vector<u8> b(jv_movie::header_size, 0);
  b[0] = static_cast<u8>(h.magic[0]);
  b[1] = static_cast<u8>(h.magic[1]);
  b[jv_movie::start_colour] = h.start_colour;
  b[jv_movie::end_colour] = h.end_colour;
  put_le(b, jv_movie::width, h.width, 2);
  put_le(b, jv_movie::height, h.height, 2);
  put_le(b, jv_movie::frame_count, h.frame_count != 0 ? h.frame_count : static_cast<u16>(chunks.size()), 2);
  put_le(b, jv_movie::frame_period, h.frame_period, 2);
  // Stays 0 when there are no chunks.
  u32 largest = 0;
  for (u32 s : chunks) largest = std::max(largest, s);
  put_le(b, jv_movie::chunk_buffer_size, h.chunk_buffer_size != 0 ? h.chunk_buffer_size : largest, 4);
  put_le(b, jv_movie::sound_rate, h.sound_rate, 4);
  b[jv_movie::sound_flags] = h.sound_flags;
  b[jv_movie::fade_bits] = h.fade_bits;
  // The whole index has to stand before the first chunk byte, hence two loops over the chunks.
  // Each entry is added zeroed at the current end and gets only its chunk size.
  for (u32 s : chunks) {
    const std::size_t at = b.size();
    b.resize(at + jv_movie_index_entry::size, 0);
    put_le(b, at + jv_movie_index_entry::chunk_size, s, 4);
  }
  // Chunks follow one another without gaps, so a chunk's place in the file is the end of the index
  // plus the sizes of the chunks before it.
  for (std::size_t f = 0; f < chunks.size(); ++f)
    for (u32 i = 0; i < chunks[f]; ++i) b.push_back(movie_chunk_byte(f, i));
  return b;
}

constexpr u32 movie_path_address = 0x30000000u;
// Blocks are handed out upwards from here and never reused; the Windows frame buffer lies
// 0x0F000000 bytes further on.
constexpr u32 movie_heap_start = 0x20000000u;
// The first Windows stream handle. Handles count up by one and serve as keys of open_files.
constexpr u32 movie_stream_base = 0x31000000u;
constexpr u32 movie_sound_object = 0x32000000u;
constexpr u32 movie_frame_buffer_win = 0x2F000000u;
constexpr u32 movie_sound_memory_win = 0x33000000u;

// Runs the release's own movie routines while files, memory and sound are answered from the
// members below. The stubs capture this, so a machine has to stay where it was built.
template <class L>
class MovieMachine {
 public:
  MovieMachine() {
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
    // The stubs come after the full table, so that they take the places of the platform routines
    // while all else runs as installed.
    serve_files();
    serve_memory();
    if constexpr (L::is_dos) {
      t.stub(L::set_movie_palette_dos.address, {});
    } else {
      // The Windows frame buffer pointer has to agree with target(), which hands the same address
      // to open_movie_file.
      put(t.c, L::frame_buffer, movie_frame_buffer_win);
    }
  }

  // Calls a routine with its arguments (DOS EAX, EDX, EBX, ECX; Windows the
  // stack, removed afterwards) and expects it back with the stack balanced.
  u32 call(recomp::Routine r, std::vector<u32> arguments = {}) {
    // DOS calls take at most four arguments here; registers without one keep what they held.
    if constexpr (L::is_dos) {
      u32* const registers[] = {&t.c.eax, &t.c.edx, &t.c.ebx, &t.c.ecx};
      for (std::size_t i = 0; i < arguments.size(); ++i) *registers[i] = arguments[i];
    } else {
      // Pushing from the last to the first leaves arguments[0] nearest the top of the stack, where
      // the callee looks for it.
      for (std::size_t i = arguments.size(); i-- > 0;) recomp::push32(t.c, arguments[i]);
    }
    EXPECT_TRUE(t.run(r.address)) << std::hex << r.address;
    // The callee leaves its arguments on the stack, so 4 bytes for each are removed before the
    // balance is checked. That check also means a call has to begin with the stack at its initial
    // position.
    if constexpr (!L::is_dos) t.c.esp += 4 * static_cast<u32>(arguments.size());
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer) << std::hex << r.address;
    return t.c.eax;
  }

  // Places a movie file under the name the tests open.
  void add_movie(const std::vector<u8>& bytes, const std::string& name = "INTRO.JV") {
    // Adding a second movie keeps the first in files, but open() then uses the newer name.
    files[name] = bytes;
    put_name(name);
  }
  // Used alone with a name that files lacks, this makes the next open fail as for a missing file.
  void put_name(const std::string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) recomp::wr8(t.c, movie_path_address + static_cast<u32>(i), name[i]);
    recomp::wr8(t.c, movie_path_address + static_cast<u32>(name.size()), 0);
  }
  u32 target() const { return L::is_dos ? movie_screen_window_dos : movie_frame_buffer_win; }
  u32 open(u32 rate) { return call(L::open_movie_file, {movie_path_address, rate, target()}); }

  // Blocks allocated and not yet freed.
  std::set<u32> live_blocks() const {
    // Taking the freed addresses from the allocated ones is enough, because allocate never gives
    // out an address twice.
    std::set<u32> live(allocated.begin(), allocated.end());
    for (u32 b : freed) live.erase(b);
    return live;
  }
  std::vector<u8> guest_bytes(u32 address, u32 size) {
    std::vector<u8> b(size);
    for (u32 i = 0; i < size; ++i) b[i] = recomp::rd8(t.c, address + i);
    return b;
  }

  GuestHarness t;
  std::map<std::string, std::vector<u8>> files;
  // Each opening has its own position, so one file opened twice is read independently through each
  // handle.
  struct OpenFile {
    std::string name;
    std::size_t position = 0;
  };
  std::map<u32, OpenFile> open_files;
  // Holds the counts asked for, which at the end of a file are larger than the bytes delivered.
  std::vector<u32> read_sizes;  // every read asked for, in order
  std::vector<u32> allocated, freed;
  // 0 makes the very next allocation fail; 2 lets two succeed and fails the third. After the
  // failure it goes back to -1, so later ones succeed.
  int failing_allocation = -1;  // the n-th allocation from now on returns 0
  // Unlike failing_allocation, this stays in force until the test clears it.
  bool sound_buffer_fails = false;
  // Attempts are recorded before their outcome is known, so a missing file still adds "open" and a
  // refused block still adds "alloc".
  std::vector<std::string> events;  // "alloc", "free", "open", "read", "close", "sound", "release"

 private:
  // DOS keeps handles 0 to 4 for its standard devices, so the first file gets 5. Neither start may
  // be 0, which open_file returns for a missing file.
  u32 next_handle_ = L::is_dos ? 5 : movie_stream_base;
  u32 heap_ = movie_heap_start;

  std::string text_at(u32 address) {
    std::string s;
    for (u8 ch; (ch = recomp::rd8(t.c, address)) != 0; ++address) s.push_back(static_cast<char>(ch));
    return s;
  }
  // 0 when the file is missing.
  u32 open_file(u32 name) {
    events.push_back("open");
    const auto f = files.find(text_at(name));
    if (f == files.end()) return 0;
    open_files[next_handle_] = {f->first, 0};
    return next_handle_++;
  }
  u32 read_file(u32 handle, u32 buffer, u32 count) {
    events.push_back("read");
    read_sizes.push_back(count);
    // A handle that is not open makes at() throw, so a read after the close cannot pass unnoticed.
    auto& o = open_files.at(handle);
    const std::vector<u8>& bytes = files.at(o.name);
    // Guards the unsigned subtraction, which would wrap if the position lay beyond the end.
    const std::size_t left = o.position < bytes.size() ? bytes.size() - o.position : 0;
    // A read across the end is short, not an error: with 2 bytes left and 5 asked for, 2 are
    // copied and 2 is returned.
    const u32 n = static_cast<u32>(std::min<std::size_t>(count, left));
    for (u32 i = 0; i < n; ++i) recomp::wr8(t.c, buffer + i, bytes[o.position + i]);
    o.position += n;
    return n;
  }
  void close_file(u32 handle) {
    events.push_back("close");
    // Closing a handle twice, or one never opened, erases nothing and fails the test.
    EXPECT_EQ(open_files.erase(handle), 1u);
  }
  u32 allocate(u32 size) {
    events.push_back("alloc");
    if (failing_allocation == 0) {
      failing_allocation = -1;
      return 0;
    }
    if (failing_allocation > 0) --failing_allocation;
    const u32 block = heap_;
    // Sizes are rounded up to 64 KiB and another 64 KiB is left free, so a small overrun does not
    // reach the next block. A size of 0x12345 takes 0x20000 and the next block starts 0x30000 on;
    // even a size of 0 gets an address of its own.
    heap_ += (size + 0xFFFF) & ~0xFFFFu;
    heap_ += 0x10000;
    allocated.push_back(block);
    return block;
  }
  void release(u32 block) {
    // Only notes the address; live_blocks and the tests draw the conclusions.
    events.push_back("free");
    freed.push_back(block);
  }

  void serve_files() {
    if constexpr (L::is_dos) {
      t.interrupt(0x21, {.body = [this](CpuState& c) {
                           const u32 ah = (c.eax >> 8) & 0xFF;
                           // Carry is how DOS reports failure. Clearing it first makes reads and
                           // closes succeed, and only the open below may set it again.
                           c.cf = 0;
                           if (ah == 0x3D) {
                             const u32 h = open_file(c.edx);
                             c.cf = h == 0;
                             // Error 2 is the DOS code for a file not found.
                             c.eax = h == 0 ? 2 : h;
                           } else if (ah == 0x3F) {
                             c.eax = read_file(c.ebx, c.edx, c.ecx);
                           } else if (ah == 0x3E) {
                             close_file(c.ebx);
                           } else {
                             // Any other function fails the test, but the guest goes on with carry
                             // clear and EAX unchanged.
                             ADD_FAILURE() << "interrupt 21h function " << ah;
                           }
                         }});
    } else {
      const unsigned kept = kept_registers::callee_saved;
      t.stub(L::fopen.address, {.body = [this](CpuState& c) {
                                  // The call is already recorded when the body runs, so the last
                                  // entry is this very call and holds its stack arguments.
                                  const StubCall& call = t.calls().back();
                                  // Compares the address of the mode string, not its text.
                                  EXPECT_EQ(call.arguments[1], L::read_mode_text);
                                  c.eax = open_file(call.arguments[0]);
                                },
                                .kept = kept});
      t.stub(L::fread.address, {.body = [this](CpuState& c) {
                                  const StubCall& call = t.calls().back();
                                  // With an element size of 1, the number of elements fread
                                  // returns is also the number of bytes.
                                  EXPECT_EQ(call.arguments[1], 1u);
                                  c.eax = read_file(call.arguments[3], call.arguments[0], call.arguments[2]);
                                },
                                .kept = kept});
      t.stub(L::fclose.address,
             {.body = [this](CpuState& c) { close_file(t.calls().back().arguments[0]), c.eax = 0; }, .kept = kept});
    }
  }

  void serve_memory() {
    if constexpr (L::is_dos) {
      t.stub(L::allocate_pool_block.address,
             {.body = [this](CpuState& c) { c.eax = allocate(t.calls().back().eax); },
              .kept = kept_registers::all & ~kept_registers::eax});
      t.stub(L::free_pool_block.address, {.body = [this](CpuState&) { release(t.calls().back().eax); }});
    } else {
      const unsigned kept = kept_registers::callee_saved;
      t.stub(L::alloc_global_block.address,
             {.body = [this](CpuState& c) { c.eax = allocate(t.calls().back().arguments[0]); }, .kept = kept});
      t.stub(L::free_global_block.address,
             {.body = [this](CpuState&) { release(t.calls().back().arguments[0]); }, .kept = kept});
      t.stub(L::create_sound_buffer_win.address, {.body = [this](CpuState& c) {
                                                    events.push_back("sound");
                                                    // A request for any other size fails the test but is
                                                    // still answered.
                                                    EXPECT_EQ(t.calls().back().arguments[0], movie_sound_buffer_size);
                                                    c.eax = sound_buffer_fails ? 0 : movie_sound_object;
                                                  },
                                                  .kept = kept});
      t.stub(L::sound_buffer_address_win.address, {.body = [this](CpuState& c) {
                                                     // The address may be asked only of the object handed
                                                     // out above; the lookup is not added to events.
                                                     EXPECT_EQ(t.calls().back().arguments[0], movie_sound_object);
                                                     c.eax = movie_sound_memory_win;
                                                   },
                                                   .kept = kept});
      t.stub(L::release_sound_buffer_win.address, {.body = [this](CpuState&) {
                                                     events.push_back("release");
                                                     EXPECT_EQ(t.calls().back().arguments[0], movie_sound_object);
                                                   },
                                                   .kept = kept});
    }
  }
};

}  // namespace kolv::testing
