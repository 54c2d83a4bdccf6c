/*
 * Plays guest-built MIDI buffers through the winmm stream functions and checks when each message
 * reaches the synthesiser, what the guest callback is told and what is left in the headers. A test
 * normally opens the stream, writes and queues a buffer, restarts the stream, because it opens
 * paused, and then pumps audio. Time advances only by rendered frames, so positions are exact
 * frame numbers at 44,100 a second. Rendering leaves notifications waiting and a separate delivery
 * step runs the callbacks, which some tests split to look between the two. The fixture shares one
 * log with the recording synthesiser.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <ostream>
#include <utility>

#include "host/winmm/midi_stream.h"
#include "winmm_test_support.h"

namespace recomp {
namespace {

using testing::call_winmm;
using testing::GuestHarness;
using testing::SynthCall;
using testing::SynthLog;

// Guest addresses, spaced so that nothing overlaps: the headers are 0x100 bytes apart for 64 bytes
// each, and each data area has 0x8000 bytes before the next.
constexpr u32 handle_slot = 0x10000;
constexpr u32 callback_address = 0x401000;
constexpr u32 first_header = 0x20000;
constexpr u32 second_header = 0x20100;
constexpr u32 first_data = 0x30000;
constexpr u32 second_data = 0x38000;
constexpr u32 instance = 0xCAFE0001u;

// Packs a message with the status in the low byte: (0x90, 60, 100) becomes 0x00643C90. The top
// byte stays 0, which marks a short message.
constexpr u32 short_message(u32 status, u32 data1, u32 data2) { return status | data1 << 8 | data2 << 16; }
// Type 1 in the top byte marks a tempo change. The tempo, in microseconds per quarter note, must
// fit in the low 24 bits.
constexpr u32 tempo_event(u32 tempo) { return 1u << 24 | tempo; }
constexpr u32 with_callback = 1u << 30;
// With this bit set, the low 24 bits give the number of parameter bytes that follow the event's
// first 12.
constexpr u32 long_event = 1u << 31;

// An event takes three dwords in guest memory; the middle one is left out here because
// write_buffer always stores 0 there.
struct StreamEvent {
  u32 delta;
  u32 word;
  std::vector<u8> bytes = {};  // a long event's parameter bytes
};

// One notification the callback saw: message and parameter (the handle,
// instance and last argument are checked as they arrive).
struct Notice {
  u32 message;
  u32 parameter;
  bool operator==(const Notice&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Notice& n) {
  return out << "{" << std::hex << n.message << ", " << n.parameter << "}";
}

// The log is held by shared_ptr, so it can still be read after a test drops the synthesiser.
// `handle` stays 0 until open() succeeds, and the stubbed callback compares against its value at
// the time of the call.
class MidiStream : public ::testing::Test {
 protected:
  GuestHarness t;
  std::shared_ptr<SynthLog> log = std::make_shared<SynthLog>();
  std::vector<Notice> notices;
  std::vector<u32> instances_seen;
  u32 handle = 0;

  // On entry to the callback the return address is at esp and five arguments follow: handle at +4,
  // message at +8, instance at +12, parameter at +16 and a last one at +20. The stub removes those
  // 20 bytes itself, as a stdcall function does.
  void SetUp() override {
    t.stub(callback_address, {.body = [this](CpuState& c) {
                                EXPECT_EQ(rd32(c, c.esp + 4), handle);
                                EXPECT_EQ(rd32(c, c.esp + 20), 0u);
                                instances_seen.push_back(rd32(c, c.esp + 12));
                                notices.push_back({rd32(c, c.esp + 8), rd32(c, c.esp + 16)});
                              },
                              .kept = testing::kept_registers::callee_saved,
                              .popped_bytes = 20});
    t.machine.midi_stream.synthesiser = testing::recording_synthesiser(log);
  }

  // Opens the stream with the fixture's callback unless told otherwise. The handle is taken over
  // only on success, so a refused open leaves the earlier one in use.
  u32 open(u32 flags = callback_function, u32 callback = callback_address) {
    const u32 result = call_winmm(t, "midiStreamOpen", {handle_slot, 0x10010, 1, callback, instance, flags});
    if (result == 0) handle = rd32(t.c, handle_slot);
    return result;
  }

  // A prepared MIDIHDR at `header` whose events lie at `data`.
  void write_buffer(u32 header, u32 data, const std::vector<StreamEvent>& events) {
    u32 at = data;
    for (const StreamEvent& e : events) {
      wr32(t.c, at, e.delta);
      wr32(t.c, at + 4, 0);
      wr32(t.c, at + 8, e.word);
      for (std::size_t i = 0; i < e.bytes.size(); ++i) wr8(t.c, at + 12 + static_cast<u32>(i), e.bytes[i]);
      // Parameter bytes are padded to a whole dword, so 5 bytes make an event of 12 + 8 = 20 bytes
      // and the next one starts aligned.
      at += 12 + ((static_cast<u32>(e.bytes.size()) + 3) & ~3u);
    }
    wr32(t.c, header + 0, data);
    wr32(t.c, header + 4, 0x800);
    // The recorded length, not the fixed 0x800 at +4, tells the stream where the events end.
    wr32(t.c, header + 8, at - data);
    // Overwrites the whole flags dword, so a header that was already played loses its done and
    // stream flags when it is written again.
    wr32(t.c, header + 16, mhdr_prepared);
  }

  u32 queue(u32 header) { return call_winmm(t, "midiStreamOut", {handle, header, 64}); }
  u32 restart() { return call_winmm(t, "midiStreamRestart", {handle}); }
  u32 flags(u32 header) { return rd32(t.c, header + midihdr_flags); }

  // One audio push: the stream's frames into a mix, then the notifications.
  float pump(std::size_t frames, std::vector<float>* mix_out = nullptr) {
    // Each frame holds two samples, left then right. Callbacks run after the whole push is
    // rendered, so a buffer queued from a callback can start no earlier than the next push.
    std::vector<float> mix(2 * frames, 0.0f);
    const float peak = render_midi_stream(t.c, mix);
    deliver_midi_callbacks(t.c);
    if (mix_out) *mix_out = std::move(mix);
    return peak;
  }
};

TEST_F(MidiStream, OpensOnceWithWinmmDefaults) {
  // Handles come from the counter shared with kernel32 and go up by 4. The counter is read again
  // after the refused open to show that no handle was used up.
  const u32 last_handle = t.machine.kernel32.next_handle;
  EXPECT_EQ(open(), 0u);
  EXPECT_EQ(handle, last_handle + 4);
  EXPECT_EQ(t.machine.kernel32.next_handle, handle);

  const u32 property = 0x11000;
  // Without midiprop_set the call is a read, and the value lands in the second dword of the
  // property record.
  EXPECT_EQ(call_winmm(t, "midiStreamProperty", {handle, property, midiprop_timediv}), 0u);
  EXPECT_EQ(rd32(t.c, property + 4), 96u);
  EXPECT_EQ(call_winmm(t, "midiStreamProperty", {handle, property, midiprop_tempo}), 0u);
  EXPECT_EQ(rd32(t.c, property + 4), 500000u);

  // A second open is refused and touches nothing.
  wr32(t.c, handle_slot, 0x5EED);
  EXPECT_EQ(call_winmm(t, "midiStreamOpen", {handle_slot, 0, 1, 0x1234, 0x5678, callback_window}), 4u);
  EXPECT_EQ(rd32(t.c, handle_slot), 0x5EEDu);
  EXPECT_EQ(t.machine.midi_stream.handle, handle);
  EXPECT_EQ(t.machine.midi_stream.callback, callback_address);
  EXPECT_EQ(t.machine.midi_stream.callback_kind, callback_function);
  EXPECT_EQ(t.machine.kernel32.next_handle, handle);
}

TEST_F(MidiStream, UnknownAndStaleHandlesChangeNothing) {
  const u32 property = 0x11000;
  const auto every_handle_function = [&](u32 h) {
    // The marker 0x77 serves both property calls: a set that got through would make it the tempo,
    // and a get that got through would overwrite it.
    wr32(t.c, property + 4, 0x77);
    EXPECT_EQ(call_winmm(t, "midiStreamRestart", {h}), 5u);
    EXPECT_EQ(call_winmm(t, "midiStreamPause", {h}), 5u);
    EXPECT_EQ(call_winmm(t, "midiStreamStop", {h}), 5u);
    EXPECT_EQ(call_winmm(t, "midiOutReset", {h}), 5u);
    EXPECT_EQ(call_winmm(t, "midiStreamProperty", {h, property, midiprop_set | midiprop_tempo}), 5u);
    EXPECT_EQ(call_winmm(t, "midiStreamProperty", {h, property, midiprop_tempo}), 5u);
    EXPECT_EQ(rd32(t.c, property + 4), 0x77u);
    EXPECT_EQ(call_winmm(t, "midiStreamClose", {h}), 5u);
  };
  every_handle_function(0);  // nothing open yet

  ASSERT_EQ(open(), 0u);
  every_handle_function(handle + 4);
  const MidiStreamState& s = t.machine.midi_stream;
  EXPECT_TRUE(s.open);
  EXPECT_FALSE(s.playing);
  EXPECT_EQ(s.tempo, 500000u);

  // midiStreamOut marks the header queued before it looks at the handle.
  write_buffer(first_header, first_data, {{0, short_message(0x90, 60, 100)}});
  // Starts with the done flag and an unrelated bit set: queueing must clear done, add the in-queue
  // and stream flags, and keep 0x100.
  wr32(t.c, first_header + midihdr_flags, mhdr_prepared | mhdr_done | 0x100);
  EXPECT_EQ(call_winmm(t, "midiStreamOut", {handle + 4, first_header, 64}), 5u);
  EXPECT_EQ(flags(first_header), mhdr_prepared | mhdr_inqueue | mhdr_isstrm | 0x100);
  EXPECT_TRUE(s.buffers.empty());

  ASSERT_EQ(call_winmm(t, "midiStreamClose", {handle}), 0u);
  every_handle_function(handle);  // stale
  // The one valid close accounts for the single reset. None of the refused calls reached the
  // synthesiser.
  EXPECT_TRUE(log->others() == std::vector<std::string>{"reset"});
}

TEST_F(MidiStream, PropertiesSetAndGet) {
  ASSERT_EQ(open(), 0u);
  struct Case {
    u32 property;
    u32 value;
    u32 time_division, tempo;
    u32 written;  // the dword at +4 afterwards
  };
  // The cases run in order on one stream, so each expected state builds on the rows before it. The
  // tempo of 1 from the second row, for example, stays to the end, since the row that sets both
  // bits stores 200 only as the time division.
  const Case cases[] = {
      {midiprop_set | midiprop_timediv, 480, 480, 500000, 480},
      {midiprop_set | midiprop_tempo, 0, 480, 1, 0},  // 0 is stored as 1
      {midiprop_set | midiprop_timediv, 0, 1, 1, 0},
      {midiprop_set | midiprop_timediv | midiprop_tempo, 200, 200, 1, 200},  // time division first
      {midiprop_tempo, 0xAAAA, 200, 1, 1},
      {midiprop_timediv, 0xAAAA, 200, 1, 200},
      {midiprop_set | 4, 999, 200, 1, 999},  // neither: nothing stored...
      {0, 0xBBBB, 200, 1, 0xBBBB},           // ...nor written
  };
  const u32 property = 0x11000;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.property);
    wr32(t.c, property, 8);
    wr32(t.c, property + 4, k.value);
    EXPECT_EQ(call_winmm(t, "midiStreamProperty", {handle, property, k.property}), 0u);
    EXPECT_EQ(t.machine.midi_stream.time_division, k.time_division);
    EXPECT_EQ(t.machine.midi_stream.tempo, k.tempo);
    EXPECT_EQ(rd32(t.c, property + 4), k.written);
    EXPECT_EQ(rd32(t.c, property), 8u);
  }
}

// Events at time division 96 and tempo 500,000 (229.6875 frames a tick),
// then 250,000 after the tempo event (114.84375 frames a tick).
const std::vector<StreamEvent> timed_events = {
    {0, short_message(0x93, 60, 100)},
    {0, short_message(0xB3, 7, 90)},     // delta 0: before the next frame
    {96, short_message(0x83, 60, 0)},    // half a second later
    {0, tempo_event(250000)},
    {96, short_message(0x9F, 61, 127)},  // a quarter of a second at the new tempo
    {1, short_message(0x8F, 61, 64)},    // the next whole frame after 114.84375
};
// Each call lists its frame, channel, status without the channel, and data. A tick lasts 44100 ×
// 0.5 / 96 = 229.6875 frames, so 96 ticks end on frame 22050. At the new tempo 96 ticks add 11025,
// giving 33075, and one more tick ends at 33189.84, which rounds up to 33190. The tempo event
// itself makes no call.
const std::vector<SynthCall> timed_calls = {
    {"short", 0, 3, 0x90, 60, 100},     {"short", 0, 3, 0xB0, 7, 90},       {"short", 22050, 3, 0x80, 60, 0},
    {"short", 33075, 15, 0x90, 61, 127}, {"short", 33190, 15, 0x80, 61, 64},
};

// Combines the fixture with a list of push sizes, so the same events can be cut into pushes at
// different places.
class MidiStreamTiming : public MidiStream, public ::testing::WithParamInterface<std::vector<std::size_t>> {};

TEST_P(MidiStreamTiming, EventsFallOnTheirFrameWhateverThePushSizes) {
  ASSERT_EQ(open(), 0u);
  write_buffer(first_header, first_data, timed_events);
  ASSERT_EQ(queue(first_header), 0u);
  ASSERT_EQ(restart(), 0u);

  std::vector<std::size_t> sizes = GetParam();
  std::size_t total = std::accumulate(sizes.begin(), sizes.end(), std::size_t{0});
  // Tops the sizes up to at least 34,000 frames, past the last event on 33190. An empty list
  // therefore becomes 34 pushes of 1000.
  while (total < 34000) {
    sizes.push_back(1000);
    total += 1000;
  }
  for (const std::size_t frames : sizes) pump(frames);

  EXPECT_EQ(log->short_messages(), timed_calls);
  EXPECT_EQ(log->frames_rendered, total);
  EXPECT_EQ(t.machine.midi_stream.tempo, 250000u);
  // However many pushes it took, the buffer is reported done exactly once.
  EXPECT_EQ(notices, (std::vector<Notice>{{mom_done, first_header}}));
  EXPECT_EQ(instances_seen, std::vector<u32>{instance});
  EXPECT_EQ(flags(first_header), mhdr_prepared | mhdr_done | mhdr_isstrm);
  EXPECT_TRUE(t.machine.midi_stream.buffers.empty());
}

// Some lists end a push right on an event's frame: 1 + 22049 stops at 22050, so that event must
// open the following push. Others use one large push, many small ones or uneven cuts.
INSTANTIATE_TEST_SUITE_P(PushSizes, MidiStreamTiming,
                         ::testing::Values(std::vector<std::size_t>{44100}, std::vector<std::size_t>{},
                                           std::vector<std::size_t>(600, 64),
                                           std::vector<std::size_t>{1, 22049, 1, 11024, 1, 114, 1, 1},
                                           std::vector<std::size_t>{22050, 11025, 115, 7},
                                           std::vector<std::size_t>{333, 4410, 777, 1, 12345, 2, 11025}));

// Every delta is 0, so one push of 256 frames covers the whole buffer. Only the first and last
// events reach the synthesiser; the callback bit is honoured even on a long event and on an
// unknown type.
TEST_F(MidiStream, CallbackEventsReportTheirPositionAndOtherEventsAreSkipped) {
  ASSERT_EQ(open(), 0u);
  write_buffer(first_header, first_data,
               {
                   {0, short_message(0x90, 60, 100) | with_callback},          // offset 0
                   {0, long_event | 5, {1, 2, 3, 4, 5}},                       // offset 12, 20 bytes
                   {0, 2u << 24 | 0x123456},                                   // offset 32: MEVT_NOP
                   {0, long_event | 1u << 24 | 3, {9, 9, 9}},                  // offset 44: a long tempo
                   {0, long_event | with_callback | 0, {}},                     // offset 60
                   {0, 0x2Au << 24 | short_message(0xC0, 5, 0) | with_callback},  // offset 72: unknown type
                   {0, short_message(0xFF, 0xFF, 0xFF)},                        // offset 84: data bytes cut to 7 bits
               });
  ASSERT_EQ(queue(first_header), 0u);
  ASSERT_EQ(restart(), 0u);
  pump(256);

  EXPECT_EQ(log->short_messages(),
            (std::vector<SynthCall>{{"short", 0, 0, 0x90, 60, 100}, {"short", 0, 15, 0xF0, 0x7F, 0x7F}}));
  // The long event of type 1 must not be taken as a tempo change.
  EXPECT_EQ(t.machine.midi_stream.tempo, 500000u);
  EXPECT_EQ(notices, (std::vector<Notice>{{mom_positioncb, first_header},
                                          {mom_positioncb, first_header},
                                          {mom_positioncb, first_header},
                                          {mom_done, first_header}}));
  EXPECT_EQ(rd32(t.c, first_header + midihdr_offset), 72u);  // the last callback event's
}

TEST_F(MidiStream, ShortBufferCompletesAtTheNextPushAndPausedStreamsKeepTheirs) {
  ASSERT_EQ(open(), 0u);
  write_buffer(first_header, first_data, {{0, short_message(0x90, 60, 100)}});
  // One byte short of the 12 an event needs, so the first buffer plays nothing although a full
  // event lies in its data.
  wr32(t.c, first_header + midihdr_bytes_recorded, 11);
  write_buffer(second_header, second_data, {{0, short_message(0x91, 62, 100)}});
  ASSERT_EQ(queue(first_header), 0u);
  ASSERT_EQ(queue(second_header), 0u);

  // Opened but never restarted: silence is rendered, nothing is played or
  // handed back.
  pump(1000);
  EXPECT_TRUE(log->short_messages().empty());
  EXPECT_EQ(log->frames_rendered, 1000u);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(flags(first_header), mhdr_prepared | mhdr_inqueue | mhdr_isstrm);

  ASSERT_EQ(restart(), 0u);
  pump(1000);
  // The first buffer takes up no time: the second starts in the same push, on frame 1000, where
  // the paused push left the synthesiser's clock.
  EXPECT_EQ(log->short_messages(), (std::vector<SynthCall>{{"short", 1000, 1, 0x90, 62, 100}}));
  EXPECT_EQ(notices, (std::vector<Notice>{{mom_done, first_header}, {mom_done, second_header}}));
  EXPECT_EQ(log->frames_rendered, 2000u);
}

TEST_F(MidiStream, PauseReleasesNotesAndRestartGoesOnWhereItStopped) {
  ASSERT_EQ(open(), 0u);
  write_buffer(first_header, first_data, {{0, short_message(0x90, 60, 100)}, {96, short_message(0x80, 60, 0)}});
  ASSERT_EQ(queue(first_header), 0u);
  ASSERT_EQ(restart(), 0u);
  // Uses up 10,000 of the 22,050 frames before the second event, leaving 12,050.
  pump(10000);
  EXPECT_EQ(call_winmm(t, "midiStreamPause", {handle}), 0u);
  pump(5000);  // paused: the time doesn't count
  ASSERT_EQ(restart(), 0u);
  // The synthesiser's clock ran on through the pause, so the event falls on 10000 + 5000 + 12050 =
  // 27050.
  pump(20000);

  EXPECT_EQ(log->others(), std::vector<std::string>{"end with release"});
  EXPECT_EQ(log->short_messages(),
            (std::vector<SynthCall>{{"short", 0, 0, 0x90, 60, 100}, {"short", 27050, 0, 0x80, 60, 0}}));
}

TEST_F(MidiStream, StopHandsEveryBufferBackAtOnce) {
  ASSERT_EQ(open(), 0u);
  write_buffer(first_header, first_data, {{0, short_message(0x90, 60, 100)}, {960, short_message(0x80, 60, 0)}});
  write_buffer(second_header, second_data, {{0, short_message(0x91, 62, 100)}});
  ASSERT_EQ(queue(first_header), 0u);
  ASSERT_EQ(queue(second_header), 0u);
  ASSERT_EQ(restart(), 0u);
  // The second event is 960 ticks, or 220,500 frames, away, so both buffers are still queued and
  // the close below is refused.
  pump(1000);
  EXPECT_EQ(call_winmm(t, "midiStreamClose", {handle}), 65u);

  // The callback runs inside midiStreamStop, with the handler's arguments
  // still on the stack below it.
  EXPECT_EQ(call_winmm(t, "midiStreamStop", {handle}), 0u);
  // Both buffers come back in queue order, including the second, of which nothing was played. No
  // pump is needed to deliver these notices.
  EXPECT_EQ(notices, (std::vector<Notice>{{mom_done, first_header}, {mom_done, second_header}}));
  EXPECT_EQ(flags(first_header), mhdr_prepared | mhdr_done | mhdr_isstrm);
  EXPECT_EQ(flags(second_header), mhdr_prepared | mhdr_done | mhdr_isstrm);
  EXPECT_EQ(log->others(), std::vector<std::string>{"end now"});
  const MidiStreamState& s = t.machine.midi_stream;
  EXPECT_TRUE(s.buffers.empty());
  EXPECT_FALSE(s.playing);
  // The offset must go back to 0, or the next buffer would be read from the middle.
  EXPECT_EQ(s.event_offset, 0u);
  EXPECT_EQ(s.handle, handle);
  EXPECT_TRUE(s.notifications.empty());

  // A new buffer starts from its own first event, with its own delay.
  write_buffer(first_header, first_data, {{96, short_message(0x92, 64, 1)}});
  ASSERT_EQ(queue(first_header), 0u);
  ASSERT_EQ(restart(), 0u);
  pump(30000);
  // The new buffer's 96 ticks count from the restart on frame 1000. Any wait left over from the
  // stopped buffer would move this note.
  EXPECT_EQ(log->short_messages().back(), (SynthCall{"short", 1000 + 22050, 2, 0x90, 64, 1}));

  EXPECT_EQ(call_winmm(t, "midiOutReset", {handle}), 0u);
  // The log keeps growing: the first "end now" came from the stop, the other two entries from the
  // reset.
  EXPECT_EQ(log->others(), (std::vector<std::string>{"end now", "end now", "reset controllers"}));
  EXPECT_EQ(call_winmm(t, "midiStreamClose", {handle}), 0u);
  EXPECT_EQ(log->others().back(), "reset");
  EXPECT_FALSE(t.machine.midi_stream.open);
}

TEST_F(MidiStream, CallbacksMayQueueTheNextBuffer) {
  // The game refills a finished buffer and queues it again from its callback.
  int refills = 0;
  // Only a done message leads to a refill, and the third one is ignored so that the chain ends.
  // The stream call is made from inside the callback, while notifications are still being
  // delivered.
  t.stub(0x402000, {.body = [&](CpuState& c) {
                      if (rd32(c, c.esp + 8) != mom_done || refills == 2) return;
                      ++refills;
                      const u32 header = rd32(c, c.esp + 16);
                      write_buffer(header, first_data, {{96, short_message(0x90, 60 + refills, 1)}});
                      EXPECT_EQ(call_winmm(t, "midiStreamOut", {handle, header, 64}), 0u);
                    },
                    .popped_bytes = 20});
  ASSERT_EQ(open(callback_function, 0x402000), 0u);
  write_buffer(first_header, first_data, {{0, short_message(0x90, 60, 1)}});
  ASSERT_EQ(queue(first_header), 0u);
  ASSERT_EQ(restart(), 0u);
  // Callbacks run at the end of a 1000-frame push, so the first refill waits from frame 1000 and
  // plays on 23050. That push ends on 24000, which puts the second on 46050.
  for (int i = 0; i < 60; ++i) pump(1000);
  EXPECT_EQ(log->short_messages(), (std::vector<SynthCall>{{"short", 0, 0, 0x90, 60, 1},
                                                           {"short", 23050, 0, 0x90, 61, 1},
                                                           {"short", 46050, 0, 0x90, 62, 1}}));
  EXPECT_EQ(refills, 2);
}

TEST_F(MidiStream, ACallbackThatLeavesItsArgumentsDoesNotMoveTheStack) {
  int calls = 0;
  // This callback returns without removing its five arguments, so the caller has to restore the
  // stack pointer itself, once for each notice.
  t.stub(0x402000, {.body = [&](CpuState&) { ++calls; }, .popped_bytes = 0});
  ASSERT_EQ(open(callback_function, 0x402000), 0u);
  // Stop hands buffers back unplayed, so these headers can be queued without writing any events.
  ASSERT_EQ(queue(first_header), 0u);
  ASSERT_EQ(queue(second_header), 0u);
  const u32 esp = t.c.esp;
  EXPECT_EQ(call_winmm(t, "midiStreamStop", {handle}), 0u);  // checks the handler's pops
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(t.c.esp, esp);
}

TEST_F(MidiStream, NotificationsFollowTheCallbackKind) {
  struct Case {
    u32 kind, callback;
    bool posted;
  };
  // A window gets messages in its queue; CALLBACK_NULL, thread callbacks and
  // zero callbacks get nothing.
  for (const Case k : {Case{callback_window, 0x1234, true}, Case{0, callback_address, false},
                       Case{callback_function, 0, false}, Case{0x20000, callback_address, false},
                       Case{callback_window, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.kind << " " << k.callback);
    // Each case needs its own machine, because a stream that is already open refuses a second
    // open.
    GuestHarness fresh;
    const u32 kind = k.kind;
    fresh.stub(callback_address, {.body = [kind](CpuState&) { ADD_FAILURE() << "called for kind " << kind; },
                                  .popped_bytes = 20});
    fresh.machine.midi_stream.synthesiser = testing::recording_synthesiser(log);
    ASSERT_EQ(call_winmm(fresh, "midiStreamOpen", {handle_slot, 0, 1, k.callback, instance, k.kind}), 0u);
    const u32 h = rd32(fresh.c, handle_slot);
    wr32(fresh.c, first_header + midihdr_bytes_recorded, 12);  // one event, delta 0
    wr32(fresh.c, first_header, first_data);
    wr32(fresh.c, first_data + 8, short_message(0x90, 1, 1) | with_callback);
    wr32(fresh.c, second_header + midihdr_bytes_recorded, 12);  // one event, half a second on
    wr32(fresh.c, second_header, second_data);
    // Waiting 96 ticks keeps the second buffer queued after the single frame rendered below, so
    // its done notice has to come from the stop.
    wr32(fresh.c, second_data, 96);
    ASSERT_EQ(call_winmm(fresh, "midiStreamOut", {h, first_header, 64}), 0u);
    ASSERT_EQ(call_winmm(fresh, "midiStreamOut", {h, second_header, 64}), 0u);
    ASSERT_EQ(call_winmm(fresh, "midiStreamRestart", {h}), 0u);
    std::vector<float> mix(2);
    render_midi_stream(fresh.c, mix);  // the first buffer plays and finishes
    deliver_midi_callbacks(fresh.c);
    ASSERT_EQ(call_winmm(fresh, "midiStreamStop", {h}), 0u);  // the second is handed back

    const auto& queue = fresh.machine.window.message_queue;
    if (!k.posted) {
      EXPECT_TRUE(queue.empty());
      continue;
    }
    // Three notices are expected: position and done for the buffer that played, then done for the
    // one the stop handed back. The handle travels in w_param and the header in l_param.
    ASSERT_EQ(queue.size(), 3u);
    const std::vector<std::vector<u32>> expected = {
        {mom_positioncb, h, first_header}, {mom_done, h, first_header}, {mom_done, h, second_header}};
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ((std::vector<u32>{queue[i].message, queue[i].w_param, queue[i].l_param}), expected[i]) << i;
  }
}

TEST_F(MidiStream, ANotificationDeliveredAfterCloseCarriesInstanceZero) {
  ASSERT_EQ(open(), 0u);
  write_buffer(first_header, first_data, {{0, short_message(0x90, 60, 100)}});
  ASSERT_EQ(queue(first_header), 0u);
  ASSERT_EQ(restart(), 0u);
  std::vector<float> mix(200);
  // Calls the renderer alone instead of pump, so that the close falls between the notice being
  // raised and being delivered. The close succeeds because no buffer is queued any more.
  render_midi_stream(t.c, mix);  // the buffer finishes; its notice waits
  ASSERT_EQ(call_winmm(t, "midiStreamClose", {handle}), 0u);
  deliver_midi_callbacks(t.c);
  EXPECT_EQ(notices, (std::vector<Notice>{{mom_done, first_header}}));
  // The callback still runs with the old handle, but the instance given at open has gone by then.
  EXPECT_EQ(instances_seen, std::vector<u32>{0});
}

TEST_F(MidiStream, MusicIsMixedAtOneAndAHalfTimesTheVolume) {
  ASSERT_EQ(open(), 0u);
  std::vector<float> mix;
  // The recorder's left sample of 0.25 becomes 0.375 and its right one of -0.5 becomes -0.75. The
  // returned peak is the largest absolute value, here from the right side.
  EXPECT_FLOAT_EQ(pump(8, &mix), 0.75f);
  EXPECT_FLOAT_EQ(mix[0], 0.375f);
  EXPECT_FLOAT_EQ(mix[1], -0.75f);

  EXPECT_EQ(call_winmm(t, "midiOutSetVolume", {0, 0x4000FFFF}), 0u);
  // A mix already full of ones shows that music is added to what is there, and that the peak
  // covers the music alone: 0.375, not 1.375.
  std::vector<float> mix2(16, 1.0f);
  EXPECT_FLOAT_EQ(render_midi_stream(t.c, mix2), 0.375f);
  const float right = -0.5f * 1.5f * (static_cast<float>(0x4000) / 65535.0f);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(mix2[2 * i], 1.375f);
    EXPECT_FLOAT_EQ(mix2[2 * i + 1], 1.0f + right);
  }

  // Nothing is rendered once the stream is closed.
  ASSERT_EQ(call_winmm(t, "midiStreamClose", {handle}), 0u);
  std::vector<float> mix3(16, 0.0f);
  EXPECT_EQ(render_midi_stream(t.c, mix3), 0.0f);
  EXPECT_EQ(mix3, std::vector<float>(16, 0.0f));
}

TEST_F(MidiStream, WithoutASynthesiserTheStreamKeepsTimeSilently) {
  ASSERT_EQ(open(), 0u);
  // Dropped after opening, so only rendering and timing have to cope with its absence.
  t.machine.midi_stream.synthesiser.reset();  // as when it couldn't start
  write_buffer(first_header, first_data, {{0, short_message(0x90, 60, 100)}, {96, short_message(0x80, 60, 0)}});
  ASSERT_EQ(queue(first_header), 0u);
  ASSERT_EQ(restart(), 0u);

  std::vector<float> mix;
  EXPECT_EQ(pump(22050, &mix), 0.0f);
  EXPECT_EQ(mix, std::vector<float>(2 * 22050, 0.0f));
  EXPECT_TRUE(notices.empty());  // the second event falls on frame 22050
  // The first push covered frames 0 to 22049, so one more frame reaches the last event and
  // completes the buffer.
  pump(1);
  EXPECT_EQ(notices, (std::vector<Notice>{{mom_done, first_header}}));
}

TEST_F(MidiStream, EventsStopAtTheEndOfTheGuestSpace) {
  ASSERT_EQ(open(), 0u);
  // Two events' worth of recorded bytes, but only the first lies below 4 GiB.
  const u32 data = 0xFFFFFFF4u;
  wr32(t.c, data, 0);
  wr32(t.c, data + 8, short_message(0x90, 60, 100));
  wr32(t.c, first_header, data);
  wr32(t.c, first_header + midihdr_bytes_recorded, 24);
  ASSERT_EQ(queue(first_header), 0u);
  ASSERT_EQ(restart(), 0u);
  pump(100);
  EXPECT_EQ(log->short_messages(), (std::vector<SynthCall>{{"short", 0, 0, 0x90, 60, 100}}));
  EXPECT_EQ(notices, (std::vector<Notice>{{mom_done, first_header}}));

  // A long event near the end of a 4 GiB buffer can't wrap the offset back
  // to the buffer's start (where a wrapped offset would find a long wait).
  wr32(t.c, 0xFFFFFFF0u, 0);
  // The length 0xFFFFFF is padded to 0x1000000, so the next event would lie at 0xFFFFFFF0 + 12 +
  // 0x1000000. Cut to 32 bits that is 0x00FFFFFC, where the long wait is planted.
  wr32(t.c, 0xFFFFFFF8u, long_event | 0xFFFFFF);
  wr32(t.c, 0x00FFFFFCu, 0xFFFFFFFFu);
  wr32(t.c, second_header, 0);
  wr32(t.c, second_header + midihdr_bytes_recorded, 0xFFFFFFFFu);
  ASSERT_EQ(queue(second_header), 0u);
  // Moves the stream straight to the last event, since playing through 4 GiB of data isn't
  // practical. It is set after queueing, and the buffer starts at address 0, so offsets equal
  // addresses.
  t.machine.midi_stream.event_offset = 0xFFFFFFF0u;
  pump(100);
  EXPECT_EQ(notices, (std::vector<Notice>{{mom_done, first_header}, {mom_done, second_header}}));
}

}  // namespace
}  // namespace recomp
