// A guest machine for the song loading and the stream filling of the
// Windows release: the game's streams, its global blocks and the track
// varlen reader as recording stubs over files that the tests encode.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"
#include "sound_win/midi_song.h"

namespace kolv::testing {

using recomp::testing::GuestHarness;
using recomp::testing::StubCall;
namespace kept_registers = recomp::testing::kept_registers;

// A Standard MIDI File: the header chunk (its body `header_length` bytes,
// the used six first, then filler) and the chunks given.
struct SongChunk {
  // Written out as it stands, so a tag needs four characters to give a well-formed chunk.
  std::string tag = "MTrk";
  std::vector<u8> body;
  // A value other than the body's size makes a chunk whose header disagrees with its contents.
  u32 stated_length = 0xFFFFFFFFu;  // the length field; all ones: the body's size
};

// Appends the lowest `bytes` bytes of `v`, most significant first, and drops higher bits: 0x0180
// in two bytes becomes 0x01, 0x80.
inline void put_big_endian(std::vector<u8>& b, u32 v, unsigned bytes) {
  for (unsigned i = bytes; i-- > 0;) b.push_back(static_cast<u8>(v >> (8 * i)));
}

// Numbers are written unchecked, so a test can encode a format, track count or length that doesn't
// match the chunks.
inline std::vector<u8> encode_song(u32 header_length, u32 format, u32 track_count, u32 division,
                                   const std::vector<SongChunk>& chunks) {
  std::vector<u8> b{'M', 'T', 'h', 'd'};
  put_big_endian(b, header_length, 4);
  put_big_endian(b, format, 2);
  put_big_endian(b, track_count, 2);
  put_big_endian(b, division, 2);
  // The filler starts after the six used bytes: a header length of 8 adds two of them, and a
  // length of 6 or less adds none, while the six bytes are still written.
  for (u32 i = 6; i < header_length; ++i) b.push_back(0xEE);
  for (const SongChunk& ch : chunks) {
    for (char x : ch.tag) b.push_back(static_cast<u8>(x));
    put_big_endian(b, ch.stated_length == 0xFFFFFFFFu ? static_cast<u32>(ch.body.size()) : ch.stated_length, 4);
    b.insert(b.end(), ch.body.begin(), ch.body.end());
  }
  return b;
}

// A track body: a first delta time (as a varlen), then `extra` bytes.
inline std::vector<u8> track_body(std::vector<u8> delta, std::size_t extra, u8 fill = 0x90) {
  // The delta comes already encoded. The bytes after it count up from `fill` and wrap at 256, so a
  // misplaced read shows in their values.
  std::vector<u8> b = std::move(delta);
  for (std::size_t i = 0; i < extra; ++i) b.push_back(static_cast<u8>(fill + i));
  return b;
}

inline constexpr u32 song_path_address = 0x30000000u;
// An opaque handle: the stubs only compare it, and no stream structure lies behind it.
inline constexpr u32 song_stream = 0x31000040u;
inline constexpr u32 song_heap_start = 0x20000000u;

// The routines under test run as guest code, while files and blocks live on the host side. Tests
// set `file` and the failure switches, run a routine through call(), and then look at the guest's
// memory and the recorded lists.
class MidiSongMachine {
 public:
  // The stubs capture `this`, so a machine must stay where it was built; a copy's stubs would
  // still work on the original.
  MidiSongMachine() {
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    const unsigned cdecl_kept = kept_registers::callee_saved;
    t.stub(Win::fopen.address, {.body =
                                    [this](CpuState& c) {
                                      events.push_back("fopen");
                                      const StubCall& call = t.calls().back();
                                      // The mode is checked by its address in the guest's data,
                                      // not by its text.
                                      EXPECT_EQ(call.arguments[1], Win::read_mode_text);
                                      // Without a file, or under any other path, opening fails
                                      // with a null stream.
                                      c.eax = has_file && text_at(call.arguments[0]) == "SONG.MID" ? song_stream : 0;
                                      position = 0;
                                    },
                                .kept = cdecl_kept});
    t.stub(Win::get_data_file_size.address, {.body =
                                                 [this](CpuState& c) {
                                                   EXPECT_EQ(t.calls().back().arguments[0], song_stream);
                                                   c.eax = static_cast<u32>(file.size());
                                                 },
                                             .kept = cdecl_kept});
    t.stub(Win::fread.address, {.body =
                                    [this](CpuState& c) {
                                      events.push_back("fread");
                                      const StubCall& call = t.calls().back();
                                      // With an element size of 1, the element count that fread
                                      // returns is also the byte count, as the code below relies
                                      // on.
                                      EXPECT_EQ(call.arguments[1], 1u);
                                      EXPECT_EQ(call.arguments[3], song_stream);
                                      const u32 n = std::min<u32>(call.arguments[2], static_cast<u32>(file.size()));
                                      for (u32 i = 0; i < n; ++i) recomp::wr8(c, call.arguments[0] + i, file[i]);
                                      c.eax = n;
                                    },
                                .kept = cdecl_kept});
    t.stub(Win::fclose.address, {.body =
                                     [this](CpuState& c) {
                                       events.push_back("fclose");
                                       EXPECT_EQ(t.calls().back().arguments[0], song_stream);
                                       c.eax = 0;
                                     },
                                 .kept = cdecl_kept});
    t.stub(Win::global_alloc_and_lock.address, {.body =
                                                    [this](CpuState& c) {
                                                      events.push_back("alloc");
                                                      const u32 size = t.calls().back().arguments[0];
                                                      // The counter runs down with each allocation: 0
                                                      // fails the next one, 2 lets two succeed and fails
                                                      // the third. The failing call sets it back to -1, so
                                                      // later allocations succeed again.
                                                      if (failing_allocation == 0) {
                                                        failing_allocation = -1;
                                                        c.eax = 0;
                                                        return;
                                                      }
                                                      if (failing_allocation > 0) --failing_allocation;
                                                      const u32 block = heap_;
                                                      // Rounds up to whole 4 KB pages and adds one more as
                                                      // a gap: a size of 0x1234 moves the heap on by
                                                      // 0x3000. Writing a little past a block therefore
                                                      // doesn't reach the next one, and even blocks of
                                                      // size 0 get addresses of their own.
                                                      heap_ += ((size + 0xFFF) & ~0xFFFu) + 0x1000;
                                                      recomp::fill_guest(c, block, 0, size);
                                                      allocated.push_back(block);
                                                      sizes[block] = size;
                                                      c.eax = block;
                                                    },
                                                .kept = cdecl_kept});
    t.stub(Win::global_unlock_and_free.address, {.body =
                                                     [this](CpuState&) {
                                                       // Only records the address. The memory stays
                                                       // readable and is never handed out again.
                                                       events.push_back("free");
                                                       freed.push_back(t.calls().back().arguments[0]);
                                                     },
                                                 .kept = cdecl_kept});
    // The varlen reader over the track's window (no refill: the tests'
    // first delta times lie in the first window).
    t.stub(Win::read_midi_varlen.address,
           {.body =
                [this](CpuState& c) {
                  const StubCall& call = t.calls().back();
                  const u32 track = call.arguments[0];
                  namespace f = song_track_field;
                  // This forced failure leaves the track record untouched, unlike running out of
                  // bytes below.
                  if (varlen_fails) {
                    c.eax = 1;
                    return;
                  }
                  u32 value = 0;
                  // Each byte adds its low seven bits, and a clear top bit marks the last one:
                  // 0x81, 0x48 gives 1 * 128 + 72 = 200.
                  for (;;) {
                    const u32 left = recomp::rd32(c, track + f::buffered_left);
                    if (left == 0) {
                      // A number cut off by the window's end marks the track finished and fails.
                      // The bytes read so far stay consumed, and the caller's value isn't written.
                      recomp::wr32(c, track + f::flags, recomp::rd32(c, track + f::flags) | 1);
                      c.eax = 1;
                      return;
                    }
                    const u32 at = recomp::rd32(c, track + f::read_ptr);
                    const u8 b = recomp::rd8(c, at);
                    recomp::wr32(c, track + f::read_ptr, at + 1);
                    recomp::wr32(c, track + f::buffered_left, left - 1);
                    value = value << 7 | (b & 0x7Fu);
                    if ((b & 0x80) == 0) break;
                  }
                  recomp::wr32(c, call.arguments[1], value);
                  c.eax = 0;
                },
            .kept = cdecl_kept});
    // Nine bytes, so that the terminating zero is copied too; text_at() stops on it.
    for (std::size_t i = 0; i < 9; ++i) recomp::wr8(t.c, song_path_address + static_cast<u32>(i), "SONG.MID"[i]);
  }

  // Calls a cdecl routine with its stack arguments and expects it back with
  // the stack balanced and EBX, ESI, EDI and EBP kept.
  u32 call(recomp::Routine r, std::vector<u32> arguments = {}) {
    // Distinct patterns make a register that was changed, or restored from the wrong place, show
    // in the checks below.
    t.c.ebx = 0xB0B0B0B0;
    t.c.esi = 0x51515151;
    t.c.edi = 0xD1D1D1D1;
    t.c.ebp = 0xBEBEBEBE;
    // Pushed last to first, as cdecl wants, so that the first argument ends at the lowest address.
    for (std::size_t i = arguments.size(); i-- > 0;) recomp::push32(t.c, arguments[i]);
    EXPECT_TRUE(t.run(r.address)) << std::hex << r.address;
    // The caller removes the arguments, 8 bytes for two of them. A routine that removed them
    // itself would leave ESP above its initial value in the next check.
    t.c.esp += 4 * static_cast<u32>(arguments.size());
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer) << std::hex << r.address;
    EXPECT_EQ(t.c.ebx, 0xB0B0B0B0u);
    EXPECT_EQ(t.c.esi, 0x51515151u);
    EXPECT_EQ(t.c.edi, 0xD1D1D1D1u);
    EXPECT_EQ(t.c.ebp, 0xBEBEBEBEu);
    return t.c.eax;
  }
  // Replaces the file but leaves the failure switches and the recorded lists alone: set the
  // switches before loading, and expect the lists to grow over several loads.
  u32 load(const std::vector<u8>& bytes) {
    file = bytes;
    has_file = true;
    return call(Win::load_midi_song, {song_path_address});
  }

  // Matching by address works because no block address is used twice. A block freed twice doesn't
  // show here, only in `freed`.
  std::set<u32> live_blocks() const {
    std::set<u32> live(allocated.begin(), allocated.end());
    for (u32 b : freed) live.erase(b);
    return live;
  }
  // Reads the guest's table pointer anew at each call, so it follows a reload but needs a table to
  // be in place.
  u32 track(u32 i) { return get(t.c, Win::song_tracks) + i * song_track_field::size; }
  u32 field(u32 i, u32 offset) { return recomp::rd32(t.c, track(i) + offset); }

  GuestHarness t;
  std::vector<u8> file;
  bool has_file = false;
  bool varlen_fails = false;
  std::size_t position = 0;
  int failing_allocation = -1;  // the n-th allocation from now on returns 0
  std::vector<u32> allocated, freed;
  std::map<u32, u32> sizes;
  // The order of the open, read, close, allocate and free calls; the size query and the varlen
  // reader aren't logged.
  std::vector<std::string> events;

 private:
  u32 heap_ = song_heap_start;
  std::string text_at(u32 address) {
    std::string s;
    for (u8 ch; (ch = recomp::rd8(t.c, address)) != 0; ++address) s.push_back(static_cast<char>(ch));
    return s;
  }
};

}  // namespace kolv::testing
