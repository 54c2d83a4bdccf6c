// The music's track reader and stream writers on a fresh guest machine: the
// song in memory is a host byte string served by stand-ins for its seek and
// read, the global blocks come from a bump allocator, and the other callees
// are recording stubs.
#pragma once

#include <algorithm>
#include <vector>

#include "../shell/shell_fixture.h"
#include "sound_win/midi_events.h"

namespace kolv::testing {

namespace track_field = midi_reader_track;
namespace event_field = midi_track_event;
namespace buffer_field = midi_writer_buffer;

using Bytes = std::vector<u8>;

class MidiEventsTest : public ShellTest {
 protected:
  static constexpr u32 track = 0x00500000;
  static constexpr u32 window = 0x00501000;
  static constexpr u32 event = 0x00502000;
  static constexpr u32 blocks_start = 0x00600000;

  MidiEventsTest() {
    put(t.c, L::midi_file_handle, 0);
    stub(L::midi_file_seek, "seek", [this](CpuState& c) {
      const StubCall& call = t.calls().back();
      const u32 distance = call.arguments[1], method = call.arguments[3];
      if (method == 0) position = distance;
      if (method == 1) position += distance;
      if (method == 2) position = static_cast<u32>(song.size()) + distance;
      c.eax = seek_fails ? 0xFFFFFFFFu : position;
    });
    stub(L::midi_file_read, "read", [this](CpuState& c) {
      const StubCall& call = t.calls().back();
      const u32 destination = call.arguments[1], done = call.arguments[3];
      u32 count = call.arguments[2];
      const u32 size = static_cast<u32>(song.size());
      count = position >= size ? 0 : std::min(count, size - position);
      for (u32 i = 0; i < count; ++i) wr8(c, destination + i, song[position + i]);
      position += count;
      wr32(c, done, count);
      c.eax = 1;
    });
    stub(L::alloc_global_block, "alloc", [this](CpuState& c) {
      const u32 size = t.calls().back().arguments[0];
      if (allocation_fails) {
        c.eax = 0;
        return;
      }
      c.eax = next_block;
      for (u32 i = 0; i < size; ++i) wr8(c, next_block + i, 0);
      next_block += (size + 16) & ~15u;
    });
    stub(L::free_global_block, "free");
    stub(L::_assert, "assert");
    stub(L::take_pending_music_section, "take section", [this](CpuState& c) {
      c.eax = posted_section;
      posted_section = 0;
    });
  }

  // A track whose body is `body`, standing at its first event (its first
  // delta time already taken) with the window filled as the loader leaves
  // it; the body lies at the start of the song.
  void set_track(const Bytes& body, u32 next_tick = 0) {
    song = body;
    const u32 length = static_cast<u32>(body.size());
    const u32 n = std::min<u32>(length, track_field::window_size);
    for (u32 i = 0; i < n; ++i) wr8(t.c, window + i, body[i]);
    wr32(t.c, track + track_field::flags, 0);
    wr32(t.c, track + 4, length);
    wr32(t.c, track + track_field::buffered_left, n);
    wr32(t.c, track + track_field::buffer, window);
    wr32(t.c, track + track_field::read_ptr, window);
    wr32(t.c, track + track_field::next_event_tick, next_tick);
    wr8(t.c, track + track_field::running_status, 0);
    wr32(t.c, track + 25, 0);
    wr32(t.c, track + track_field::file_offset, n);
    wr32(t.c, track + track_field::file_left, length - n);
    position = n;
  }

  u32 field(u32 offset) { return rd32(t.c, track + offset); }
  bool finished() { return (field(track_field::flags) & track_field::finished) != 0; }
  // Body bytes consumed so far.
  u32 consumed() { return static_cast<u32>(song.size()) - field(track_field::file_left) - field(track_field::buffered_left); }

  // Runs a routine and checks that it keeps the registers it must.
  u32 run_keeping(recomp::Routine r, std::initializer_list<u32> arguments) {
    t.poison_registers();
    const u32 ebx = t.c.ebx, esi = t.c.esi, edi = t.c.edi, ebp = t.c.ebp;
    const u32 result = call(r, arguments);
    EXPECT_EQ(t.c.ebx, ebx);
    EXPECT_EQ(t.c.esi, esi);
    EXPECT_EQ(t.c.edi, edi);
    EXPECT_EQ(t.c.ebp, ebp);
    return result;
  }
  u32 read_event() { return run_keeping(L::read_midi_track_event, {track, event}); }

  u32 tick() { return rd32(t.c, event + event_field::tick); }
  u8 status() { return rd8(t.c, event + event_field::status); }
  u8 data1() { return rd8(t.c, event + event_field::data1); }
  u8 data2() { return rd8(t.c, event + event_field::data2); }
  u32 length() { return rd32(t.c, event + event_field::length); }
  u32 data() { return rd32(t.c, event + event_field::data); }

  Bytes song;
  u32 position = 0;
  bool seek_fails = false;
  u32 posted_section = 0;
  bool allocation_fails = false;
  u32 next_block = blocks_start;
};

}  // namespace kolv::testing
