// A recording stand-in for the winmm MIDI stream and the kernel32 event
// calls of the stream device: a queue of headers that the test hands back
// to the stream's callback one by one (the device finishing a buffer), and
// that a stop or a reset hands back all at once from inside the call, as
// winmm does. Every call is logged in order, with the song loader's and the
// filling's stubs, as text.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sound_win/music_device.h"
#include "sound_win_fixture.h"

namespace kolv::testing {

// The constructor installs handlers that capture this object, log their call and read the result
// members when they are called. A test can therefore change a result or script between two calls,
// and the object must stay where it was built. The device never acts by itself: buffers come back
// only through device_done, a stop or a reset.
class MidiStreamMachine : public SoundWinMachine {
 protected:
  static constexpr u32 stream_handle = 0x7710;
  static constexpr u32 event_handle = 0x7720;
  static constexpr u32 first_block = 0x00400000;

  static constexpr u32 buffer(u32 i) { return Win::midi_stream_buffers + i * midi_stream_buffer::size; }

  MidiStreamMachine() {
    import(Win::import_midiStreamOpen, 6, [this](CpuState& c, const u32* a) {
      log_call("open");
      opens.push_back({a[1], a[3], a[4], a[5]});
      // A failed open stores neither a handle nor the callback, and the attempt is still recorded
      // in opens.
      if (open_result != 0) return open_result;
      recomp::wr32(c, a[0], stream_handle);
      // Stops and resets call back through the address given here, so they reach whatever routine
      // the open passed.
      callback = a[3];
      return 0u;
    });
    import(Win::import_midiStreamProperty, 3, [this](CpuState& c, const u32* a) {
      log_call("property", {a[0]});
      property_flags = a[2];
      // The property block starts with its own size, followed by the time division.
      property_size = recomp::rd32(c, a[1]);
      time_division = recomp::rd32(c, a[1] + 4);
      return property_result;
    });
    import(Win::import_midiOutPrepareHeader, 3, [this](CpuState& c, const u32* a) {
      log_call("prepare", {a[1], a[2]});
      return prepare_result;
    });
    import(Win::import_midiOutUnprepareHeader, 3, [this](CpuState& c, const u32* a) {
      log_call("unprepare", {a[1], a[2]});
      return 0u;
    });
    import(Win::import_midiStreamOut, 3, [this](CpuState& c, const u32* a) {
      // The byte count is read at the moment of the call, since the header is changed again by
      // later fills.
      log_call("out", {a[1], recomp::rd32(c, a[1] + midi_stream_buffer::bytes_recorded)});
      // One scripted result is used up per call, and a 0 in the script stands for success. A
      // refused header isn't queued and so never comes back through the callback.
      if (!out_results.empty()) {
        const u32 r = out_results.front();
        out_results.pop_front();
        if (r != 0) return r;
      }
      queue.push_back(a[1]);
      return 0u;
    });
    import(Win::import_midiStreamRestart, 1, [this](CpuState&, const u32* a) {
      log_call("restart", {a[0]});
      return restart_result;
    });
    import(Win::import_midiStreamPause, 1, [this](CpuState&, const u32* a) {
      log_call("pause", {a[0]});
      return 0u;
    });
    import(Win::import_midiStreamStop, 1, [this](CpuState& c, const u32* a) {
      log_call("stop", {a[0]});
      // The callback runs for each queued header before the stop returns, so code that calls it
      // must already have its state ready for those messages.
      return_all(c);
      return 0u;
    });
    import(Win::import_midiOutReset, 1, [this](CpuState& c, const u32* a) {
      log_call("reset", {a[0]});
      return_all(c);
      return 0u;
    });
    import(Win::import_midiStreamClose, 1, [this](CpuState&, const u32* a) {
      log_call("close", {a[0]});
      // Closing fails while headers are queued. A stop or a reset has to come first.
      return queue.empty() ? 0u : 65u;
    });
    import(Win::import_midiOutSetVolume, 2, [this](CpuState&, const u32* a) {
      log_call("volume", {a[0], a[1]});
      return 0u;
    });
    import(Win::import_midiOutGetDevCapsA, 3, [this](CpuState& c, const u32* a) {
      log_call("caps", {a[0], a[2]});
      // The buffer is cleared over the size the caller states, then the one field that matters
      // here is set.
      for (u32 i = 0; i < a[2]; ++i) recomp::wr8(c, a[1] + i, 0);
      recomp::wr32(c, a[1] + midi_caps_support, caps_support);
      return 0u;
    });
    import(Win::import_CreateEventA, 4, [this](CpuState&, const u32* a) {
      log_call("create event", {a[3]});
      return event_handle;
    });
    import(Win::import_SetEvent, 1, [this](CpuState&, const u32* a) {
      log_call("signal", {a[0]});
      return 1u;
    });
    import(Win::import_WaitForSingleObject, 2, [this](CpuState&, const u32* a) {
      log_call("wait", {a[0], a[1]});
      // Nothing blocks: the wait returns its result at once, and whether the event was signalled
      // before shows only in the order of the log.
      return wait_result;
    });
    import(Win::import_CloseHandle, 1, [this](CpuState&, const u32* a) {
      log_call("close handle", {a[0]});
      return 1u;
    });

    routine(Win::load_midi_song, [this](CpuState& c, const u32* a) {
      log_call("load song", {a[0]});
      // The division is set even when load_result reports a failure.
      recomp::put(c, Win::song_time_division, 480);
      return load_result;
    });
    routine(Win::free_midi_song, [this](CpuState&, const u32*) {
      log_call("free song");
      return 0u;
    });
    // Each fill places the next scripted number of bytes and gives the next
    // scripted result; without a script it places 120 bytes and gives 0.
    routine(Win::fill_midi_stream_buffer, [this](CpuState& c, const u32* a) {
      const u32 b = a[1];
      log_call("fill", {a[0], b});
      // The state is noted before this fill adds its bytes, so it shows what the caller prepared.
      fill_states.push_back({recomp::rd32(c, b + midi_stream_buffer::fill_offset),
                             recomp::rd32(c, b + midi_stream_buffer::fill_capacity),
                             recomp::rd32(c, b + midi_stream_buffer::bytes_filled),
                             recomp::rd32(c, b + midi_stream_buffer::first_tick),
                             recomp::rd32(c, b + midi_stream_buffer::span_mark)});
      u32 bytes = 120, result = 0;
      if (!fills.empty()) {
        bytes = fills.front().bytes, result = fills.front().result;
        fills.pop_front();
      }
      // Bytes are added to the count, not stored over it: two fills of 120 without a reset between
      // them leave 240.
      recomp::wr32(c, b + midi_stream_buffer::bytes_filled, recomp::rd32(c, b + midi_stream_buffer::bytes_filled) + bytes);
      return result;
    });
    routine(Win::global_alloc_and_lock, [this](CpuState& c, const u32* a) {
      log_call("alloc", {a[0]});
      // With the default of 2 the third request gives 0. Frees don't raise the number again, so a
      // test that opens the device twice must set it itself.
      if (allocations_left == 0) return 0u;
      --allocations_left;
      // Blocks lie 0x1000 apart and aren't reused: 0x00400000, then 0x00401000.
      const u32 block = first_block + 0x1000 * allocated++;
      for (u32 i = 0; i < a[0]; i += 4) recomp::wr32(c, block + i, 0);
      return block;
    });
    routine(Win::global_unlock_and_free, [this](CpuState&, const u32* a) {
      log_call("free", {a[0]});
      return 0u;
    });
    routine(Win::empty_hook, [this](CpuState&, const u32* a) {
      log_call("hook", {a[0], a[1]});
      return 0u;
    });
  }

  // The device finishes the first queued buffer: MOM_DONE for it.
  void device_done() {
    ASSERT_FALSE(queue.empty());
    const u32 header = queue.front();
    // The header leaves the queue before the callback runs, because the callback may queue the
    // same header again or look at what is still queued.
    queue.pop_front();
    send(midi_callback_done, header);
  }
  // The stream's callback, called as winmm calls it.
  void send(u32 message, u32 header) {
    const u32 esp = t.c.esp;
    // Recognisable values in two registers that a callee must preserve show whether the callback
    // restores them.
    t.c.ebx = 0x0B0B0B0B, t.c.esi = 0x05050505;
    recomp::call_guest_function(t.c, Win::midi_stream_callback.address, {stream_handle, message, 0, header, 0});
    EXPECT_EQ(t.c.esp, esp);  // stdcall: 20 bytes and the return address removed
    EXPECT_EQ(t.c.ebx, 0x0B0B0B0Bu);
    EXPECT_EQ(t.c.esi, 0x05050505u);
  }
  // The device as the stream device left it after a successful open.
  void open_device() {
    EXPECT_EQ(call(Win::open_midi_device), 0u);
    // Only the log is cleared. The opens, the queue and the fill states keep what the open or the
    // start put there.
    log.clear();
  }
  // A song started on the open device.
  void start_song(u32 loop = 1) {
    EXPECT_EQ(call(Win::play_midi_file, {song_path, loop}), 0u);
    log.clear();
  }

  // Values are written in hex without a prefix, so entry("restart", {stream_handle}) gives
  // "restart 7710".
  std::string entry(const char* name, std::initializer_list<u32> values = {}) const {
    std::string s = name;
    for (const u32 v : values) {
      s.push_back(' ');
      s.append(hex(v));
    }
    return s;
  }
  static std::string hex(u32 v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
  }

  struct Open {
    u32 device_id_pointer, callback, instance, flags;
  };
  struct Fill {
    u32 bytes, result;
  };
  struct FillState {
    u32 fill_offset, fill_capacity, bytes_filled, first_tick, span_mark;
    bool operator==(const FillState&) const = default;
  };

  static constexpr u32 song_path = 0x00460000;
  std::vector<std::string> log;
  std::vector<Open> opens;
  std::deque<u32> queue;
  std::deque<Fill> fills;
  std::deque<u32> out_results;
  std::vector<FillState> fill_states;
  u32 callback = 0;
  u32 open_result = 0, property_result = 0, prepare_result = 0, restart_result = 0, wait_result = 0;
  u32 load_result = 0;
  u32 caps_support = 11;
  u32 allocations_left = 2, allocated = 0;
  u32 property_flags = 0, property_size = 0, time_division = 0;

 private:
  using Handler = std::function<u32(CpuState&, const u32*)>;
  void log_call(const char* name, std::initializer_list<u32> values = {}) { log.push_back(entry(name, values)); }
  void import(recomp::Import import, u32 arguments, Handler handler) {
    // Imports are stdcall and remove their own arguments, four bytes each: 24 for the six of the
    // open. The count must match, or the caller's stack is off after the call. Game routines,
    // stubbed below, leave the stack to the caller.
    t.stub_import(import, {.body = wrap(std::move(handler)), .kept = kept_registers::callee_saved,
                           .popped_bytes = 4 * arguments});
  }
  void routine(recomp::Routine r, Handler handler) {
    t.stub(r.address, {.body = wrap(std::move(handler)), .kept = kept_registers::callee_saved});
  }
  std::function<void(CpuState&)> wrap(Handler handler) {
    return [this, handler = std::move(handler)](CpuState& c) {
      u32 a[12];
      // The arguments are copied because a handler can start further calls, as a stop does through
      // the callback, and those add to the list the arguments come from.
      for (u32 i = 0; i < 12; ++i) a[i] = t.calls().back().arguments[i];
      c.eax = handler(c, a);
    };
  }
  // A stop or a reset: every queued header back, in queue order, from
  // inside the call.
  void return_all(CpuState& c) {
    // The queue is looked at anew in each round, so a header the callback queues during a stop is
    // returned too. The loop ends only once the callback sends none.
    while (!queue.empty()) {
      const u32 header = queue.front();
      queue.pop_front();
      // The callback's return value isn't the stop's, so eax is put back after it.
      const u32 eax = c.eax;
      recomp::call_guest_function(c, callback, {stream_handle, midi_callback_done, 0, header, 0});
      c.eax = eax;
    }
  }
};

}  // namespace kolv::testing
