/*
 * Checks how single MIDI events become 12-byte entries of a stream buffer, in normal playing
 * (write) and while catching up to a section (chase). A test puts an event into guest memory with
 * one of the offer helpers, runs a writer and reads the entries back with placed. Buffer header,
 * last tick, tempo and section state live in guest memory and carry over between calls, so the
 * order of offers matters. An event refused with buffer_finished stays in place, and tests offer
 * it again simply by calling the writer once more after fresh_buffer.
 */
#include "midi_events_fixture.h"
#include "game_library/library.h"

namespace kolv::testing {
namespace {

namespace result = midi_writer_result;

// One stream entry as three dwords: ticks since the entry before, a stream number that is 0
// throughout, and the event word. The word holds the status in its low byte, then the data bytes,
// with the kind or flags in the top byte.
struct Placed {
  u32 delta, stream, word;
  bool operator==(const Placed&) const = default;
};
// GoogleTest uses this to show a mismatch. The switch back to decimal keeps the hex mode from
// leaking into what is printed next.
std::ostream& operator<<(std::ostream& o, const Placed& p) {
  return o << "{" << p.delta << ", " << p.stream << ", 0x" << std::hex << p.word << std::dec << "}";
}

class MidiStreamWriterTest : public MidiEventsTest {
 protected:
  static constexpr u32 buffer = 0x00504000;
  static constexpr u32 block = 0x00510000;
  static constexpr u32 event_data = 0x00520000;
  static constexpr u32 stream = 0x00ABC000;

  // The defaults give a plain case: counting starts at tick 0, the span is wide and a tempo scale
  // of 100 leaves tempos as they are.
  MidiStreamWriterTest() {
    fresh_buffer();
    put(t.c, L::last_stream_tick, 0);
    put(t.c, L::midi_buffer_span_ticks, 1000);
    put(t.c, L::song_time_division, 480);
    put(t.c, L::midi_tempo_scale, 100);
    pause = stub_import(L::import_midiStreamPause, "pause", 1);
    restart = stub_import(L::import_midiStreamRestart, "restart", 1);
  }

  void fresh_buffer(u32 fill_offset = 0) {
    wr32(t.c, buffer + buffer_field::lp_data, block);
    wr32(t.c, buffer + buffer_field::fill_offset, fill_offset);
    // 2048 bytes hold 170 entries of 12 bytes, with 8 bytes over.
    wr32(t.c, buffer + buffer_field::fill_capacity, 2048);
    wr32(t.c, buffer + buffer_field::bytes_filled, 0);
    wr32(t.c, buffer + buffer_field::first_tick, 0);
    wr32(t.c, buffer + buffer_field::span_mark, 0);
  }
  u32 filled() { return rd32(t.c, buffer + buffer_field::bytes_filled); }
  u32 span_mark() { return rd32(t.c, buffer + buffer_field::span_mark); }

  // The event offered: a channel message, or an event with a data block of
  // `bytes`, counted in `event_data_count`.
  void offer(u32 at, u8 s, u8 d1, u8 d2 = 0) {
    // Clearing the whole record drops the data pointer of an earlier offer, so a channel message
    // doesn't seem to own a block.
    recomp::fill_guest(t.c, event, 0, event_field::size);
    wr32(t.c, event + event_field::tick, at);
    wr8(t.c, event + event_field::status, s);
    wr8(t.c, event + event_field::data1, d1);
    wr8(t.c, event + event_field::data2, d2);
    // Program changes and channel pressure have one data byte, the other channel messages two. The
    // status byte is counted in the length.
    wr32(t.c, event + event_field::length, (s >> 4) == 0xC || (s >> 4) == 0xD ? 2 : 3);
  }
  void offer_data(u32 at, u8 s, u8 type, const Bytes& bytes) {
    offer(at, s, type);
    wr32(t.c, event + event_field::length, static_cast<u32>(bytes.size()));
    for (u32 i = 0; i < bytes.size(); ++i) wr8(t.c, event_data + i, bytes[i]);
    wr32(t.c, event + event_field::data, event_data);
    // The count goes up as if a block had been allocated for the event. The writers release a
    // block only while this count isn't 0.
    put(t.c, L::event_data_count, get(t.c, L::event_data_count) + 1);
  }
  void offer_tempo(u32 at, u32 tempo) {
    // The tempo is stored highest byte first: 500000 is 0x07A120, so the bytes are 07, A1, 20.
    offer_data(at, 0xFF, 0x51, {static_cast<u8>(tempo >> 16), static_cast<u8>(tempo >> 8), static_cast<u8>(tempo)});
  }

  u32 write() { return run_keeping(L::write_midi_stream_event, {event, buffer}); }
  u32 chase() { return run_keeping(L::write_midi_chase_event, {event, buffer}); }

  // The stream events placed in the buffer so far.
  std::vector<Placed> placed() {
    std::vector<Placed> out;
    const u32 start = block + rd32(t.c, buffer + buffer_field::fill_offset);
    // Entries start at the fill offset, and bytes_filled counts from there and not from the start
    // of the block.
    for (u32 p = start; p < start + filled(); p += 12) out.push_back({rd32(t.c, p), rd32(t.c, p + 4), rd32(t.c, p + 8)});
    return out;
  }

  u32 pause = 0, restart = 0;
};

TEST_F(MidiStreamWriterTest, ChannelMessagesArePlacedWithTheirDelta) {
  put(t.c, L::midi_buffer_span_ticks, 1000);
  offer(480, 0x91, 0x3C, 0x64);
  EXPECT_EQ(write(), result::done);
  EXPECT_EQ(placed(), (std::vector<Placed>{{480, 0, 0x00643C91}}));
  EXPECT_EQ(get(t.c, L::last_stream_tick), 480u);
  // The first tick is the last stream tick from before the first event, here 0, not the tick of
  // that event.
  EXPECT_EQ(rd32(t.c, buffer + buffer_field::first_tick), 0u);
  // Program changes carry one data byte; the next event counts from 480.
  offer(500, 0xC0, 0x05);
  EXPECT_EQ(write(), result::done);
  EXPECT_EQ(placed().back(), (Placed{20, 0, 0x000005C0}));
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(MidiStreamWriterTest, EventsGoBehindTheFillOffset) {
  fresh_buffer(24);
  put(t.c, L::last_stream_tick, 100);
  offer(130, 0x80, 0x3C, 0x40);
  EXPECT_EQ(write(), result::done);
  // The delta is 130 - 100 = 30 and stands at offset 24. The event word follows 8 bytes later, at
  // 32.
  EXPECT_EQ(rd32(t.c, block + 24), 30u);
  EXPECT_EQ(rd32(t.c, block + 32), 0x00403C80u);
  EXPECT_EQ(filled(), 12u);
  EXPECT_EQ(rd32(t.c, buffer + buffer_field::first_tick), 100u);
}

TEST_F(MidiStreamWriterTest, TempoEventsSetTheTempoAndTheSpan) {
  put(t.c, L::last_stream_tick, 1000);
  offer_tempo(1200, 500000);
  EXPECT_EQ(write(), result::done);
  // A 1 in the top byte marks a tempo entry, and the lower three bytes hold the tempo.
  EXPECT_EQ(placed(), (std::vector<Placed>{{200, 0, 0x01000000 | 500000}}));
  EXPECT_EQ(get(t.c, L::midi_current_tempo), 500000u);
  // The span is division * 120000 / tempo, which is 120 ms in ticks: 480 * 120000 / 500000 =
  // 115.2, cut to 115.
  EXPECT_EQ(get(t.c, L::midi_buffer_span_ticks), 115u);
  EXPECT_EQ(get(t.c, L::last_stream_tick), 1200u);
  ASSERT_EQ(calls_to("free").size(), 1u);
  EXPECT_EQ(calls_to("free")[0].arguments[0], event_data);
  EXPECT_EQ(get(t.c, L::event_data_count), 0u);
  EXPECT_TRUE(calls_to("assert").empty());
  // The product of division and 120000 wraps in 32 bits.
  put(t.c, L::song_time_division, 40000);
  offer_tempo(1200, 1000);
  EXPECT_EQ(write(), result::done);
  // 40000 * 120000 = 4800000000 leaves 505032704 in 32 bits, and divided by 1000 that gives
  // 505032. A 64-bit product would give 4800000.
  EXPECT_EQ((40000u * 120000u) / 1000u, get(t.c, L::midi_buffer_span_ticks));
}

TEST_F(MidiStreamWriterTest, ATempoOfZeroIsPlacedAndKeepsTheSpan) {
  put(t.c, L::midi_buffer_span_ticks, 115);
  put(t.c, L::midi_current_tempo, 500000);
  offer_tempo(10, 0);
  EXPECT_EQ(write(), result::done);
  EXPECT_EQ(placed(), (std::vector<Placed>{{10, 0, 0x01000000}}));
  EXPECT_EQ(get(t.c, L::midi_current_tempo), 0u);
  // The span is computed by dividing by the tempo, so a tempo of 0 has to leave it alone. Entry,
  // current tempo and release of the block go on as usual.
  EXPECT_EQ(get(t.c, L::midi_buffer_span_ticks), 115u);
  EXPECT_EQ(get(t.c, L::event_data_count), 0u);
  // The chase writer alike.
  offer_tempo(20, 0);
  EXPECT_EQ(chase(), result::done);
  // The chase places with delta 0, though the event lies 10 ticks behind the last one.
  EXPECT_EQ(placed().back(), (Placed{0, 0, 0x01000000}));
  EXPECT_EQ(get(t.c, L::midi_buffer_span_ticks), 115u);
}

TEST_F(MidiStreamWriterTest, TempoEventsOfAnotherLengthAreReported) {
  struct Case {
    Bytes bytes;
    u32 tempo;
  };
  const Case cases[] = {
      {{0x07, 0xA1, 0x20, 0x99}, 500000},  // the first three bytes
      {{0x07, 0xA1}, 0x07A100},            // the lacking byte is 0
      {{}, 0},
  };
  // The cases share the memory at event_data. In the second one the 0x20 of the first still lies
  // behind the two bytes offered, so the expected 0x07A100 also shows that the writer doesn't read
  // past the event's length.
  for (const Case& k : cases) {
    fresh_buffer();
    put(t.c, L::midi_buffer_span_ticks, 50);
    offer_data(0, 0xFF, 0x51, k.bytes);
    // The empty event has no block at all, so the writer must get its 0 without reading through
    // the null pointer.
    if (k.bytes.empty()) wr32(t.c, event + event_field::data, 0);
    t.forget_calls();
    EXPECT_EQ(write(), result::done);
    ASSERT_EQ(calls_to("assert").size(), 1u);
    const StubCall report = calls_to("assert")[0];
    EXPECT_EQ(report.arguments[0], L::midi_tempo_length_check_text);
    EXPECT_EQ(report.arguments[1], L::midi_writer_source_file_text);
    // The third argument is a source line number. Each writer passes its own, which tells the two
    // reports apart.
    EXPECT_EQ(report.arguments[2], 1474u);
    EXPECT_EQ(placed(), (std::vector<Placed>{{0, 0, 0x01000000 | k.tempo}})) << k.bytes.size();
    EXPECT_EQ(get(t.c, L::midi_current_tempo), k.tempo);
  }
  // The chase writer reports its own line.
  fresh_buffer();
  offer_data(0, 0xFF, 0x51, {0x07, 0xA1, 0x20, 0x00});
  t.forget_calls();
  EXPECT_EQ(chase(), result::done);
  ASSERT_EQ(calls_to("assert").size(), 1u);
  EXPECT_EQ(calls_to("assert")[0].arguments[2], 1705u);
}

// With the library's own assertion report, which logs and returns, a song
// with a tempo event of four bytes plays on: the tempo is placed from its
// first three bytes and the next event follows it.
TEST_F(MidiStreamWriterTest, ATempoEventOfFourBytesIsReportedAndTheMusicGoesOn) {
  // The real routine takes the place of the recording stub, so this test can't count reports and
  // checks only what comes after one.
  t.install(L::_assert.address, &library::_assert);
  offer_data(0, 0xFF, 0x51, {0x07, 0xA1, 0x20, 0x99});
  EXPECT_EQ(write(), result::done);
  offer(240, 0x90, 0x3C, 0x64);
  EXPECT_EQ(write(), result::done);
  EXPECT_EQ(placed(), (std::vector<Placed>{{0, 0, 0x01000000 | 500000}, {240, 0, 0x00643C90}}));
  EXPECT_EQ(get(t.c, L::midi_current_tempo), 500000u);
  EXPECT_EQ(get(t.c, L::event_data_count), 0u);
}

TEST_F(MidiStreamWriterTest, BuffersAreFinishedOneEventAfterTheirSpan) {
  put(t.c, L::midi_buffer_span_ticks, 115);
  // With a span of 115 the event at 120 is past the end, yet it and the one at 130 are still
  // placed. After that the mark is set, and the offer at 140 finishes the buffer, clears the mark
  // and places nothing.
  for (u32 at : {0u, 60u, 120u, 130u}) {
    offer(at, 0x90, 0x3C, 0x40);
    EXPECT_EQ(write(), result::done) << at;
  }
  EXPECT_EQ(span_mark(), 1u);
  offer(140, 0x90, 0x3C, 0x40);
  EXPECT_EQ(write(), result::buffer_finished);
  EXPECT_EQ(span_mark(), 0u);
  EXPECT_EQ(placed().size(), 4u);
  EXPECT_EQ(get(t.c, L::last_stream_tick), 130u);
  // The next buffer starts from the last tick placed.
  fresh_buffer();
  // The event at 140 is still in guest memory and goes in now with 140 - 130 = 10. Had the refusal
  // moved the last tick, those 10 ticks would be lost.
  EXPECT_EQ(write(), result::done);
  EXPECT_EQ(placed(), (std::vector<Placed>{{10, 0, 0x00403C90}}));
  EXPECT_EQ(rd32(t.c, buffer + buffer_field::first_tick), 130u);
}

TEST_F(MidiStreamWriterTest, ABufferHolds170Events) {
  for (u32 i = 0; i < 170; ++i) {
    // All events lie at tick 0 so that the span can't end the buffer early, and controller 10 has
    // no rule of its own in the writer.
    offer(0, 0xB0 + (i & 15), 10, 64);
    ASSERT_EQ(write(), result::done) << i;
  }
  // 170 * 12 = 2040. The 8 bytes left can't take another entry.
  EXPECT_EQ(filled(), 2040u);
  offer(0, 0x90, 0x3C, 0x40);
  EXPECT_EQ(write(), result::buffer_finished);
  EXPECT_EQ(filled(), 2040u);
}

TEST_F(MidiStreamWriterTest, EventsWithoutRoomWaitForTheNextBuffer) {
  put(t.c, L::last_stream_tick, 100);
  wr32(t.c, buffer + buffer_field::bytes_filled, 2040);
  wr32(t.c, buffer + buffer_field::first_tick, 100);
  offer(150, 0x90, 0x3C, 0x40);
  EXPECT_EQ(write(), result::buffer_finished);
  EXPECT_EQ(filled(), 2040u);
  // A refused event leaves the last tick alone, so it gets its full delta of 150 - 100 = 50 in the
  // next buffer.
  EXPECT_EQ(get(t.c, L::last_stream_tick), 100u);
  fresh_buffer();
  EXPECT_EQ(write(), result::done);
  EXPECT_EQ(placed(), (std::vector<Placed>{{50, 0, 0x00403C90}}));

  // A tempo event keeps its block until it is placed.
  wr32(t.c, buffer + buffer_field::bytes_filled, 2040);
  offer_tempo(200, 600000);
  EXPECT_EQ(write(), result::buffer_finished);
  EXPECT_EQ(get(t.c, L::event_data_count), 1u);
  EXPECT_TRUE(calls_to("free").empty());
  // The room is checked before the tempo takes effect. Otherwise the second try would work on a
  // released block or apply the tempo twice.
  EXPECT_EQ(get(t.c, L::midi_current_tempo), 0u);
  fresh_buffer();
  EXPECT_EQ(write(), result::done);
  EXPECT_EQ(placed(), (std::vector<Placed>{{50, 0, 0x01000000 | 600000}}));
  EXPECT_EQ(get(t.c, L::event_data_count), 0u);
  EXPECT_EQ(calls_to("free").size(), 1u);
}

TEST_F(MidiStreamWriterTest, OtherMetaAndSystemExclusiveEventsAreDropped) {
  offer(0, 0x90, 0x3C, 0x40);
  EXPECT_EQ(write(), result::done);
  offer_data(100, 0xFF, 0x01, {'a', 'b'});
  // A dropped meta event has a result of its own, while a dropped system exclusive event gives
  // done like a placed one. The block is released in both cases.
  EXPECT_EQ(write(), result::meta_dropped);
  EXPECT_EQ(calls_to("free").size(), 1u);
  offer_data(150, 0xF0, 0, {0x7E, 0xF7});
  EXPECT_EQ(write(), result::done);
  offer_data(160, 0xF7, 0, {});
  EXPECT_EQ(write(), result::done);
  EXPECT_EQ(calls_to("free").size(), 3u);
  EXPECT_EQ(get(t.c, L::event_data_count), 0u);
  offer(200, 0x80, 0x3C, 0x40);
  EXPECT_EQ(write(), result::done);
  // Dropped events at 100, 150 and 160 don't move the last tick, so the next entry carries the
  // whole 200 ticks.
  EXPECT_EQ(placed(), (std::vector<Placed>{{0, 0, 0x00403C90}, {200, 0, 0x00403C80}}));
  // A block is released only while blocks are counted.
  offer_data(300, 0xFF, 0x03, {'x'});
  // The event still points to a block, but with the count at 0 the writer leaves the block alone.
  put(t.c, L::event_data_count, 0);
  EXPECT_EQ(write(), result::meta_dropped);
  EXPECT_EQ(calls_to("free").size(), 3u);
  // A meta event without a block.
  offer(300, 0xFF, 0x2F);
  wr32(t.c, event + event_field::length, 0);
  EXPECT_EQ(write(), result::meta_dropped);
  EXPECT_EQ(calls_to("free").size(), 3u);
}

TEST_F(MidiStreamWriterTest, StatusBytesNoReaderYieldsAreReportedThenTakenAsMeta) {
  offer(0, 0xF5, 0x01);
  EXPECT_EQ(write(), result::meta_dropped);
  offer(0, 0xF8, 0x51);
  // The length is 3 from offer, which fits a tempo, so the only report from the chase is the one
  // about the status byte.
  wr32(t.c, event + event_field::data, event_data);
  wr8(t.c, event_data, 0x07);
  wr8(t.c, event_data + 1, 0xA1);
  wr8(t.c, event_data + 2, 0x20);
  EXPECT_EQ(chase(), result::done);
  // The stubbed report returns, and both writers then go by the type byte: 0x01 is dropped, 0x51
  // is taken as a tempo.
  const std::vector<StubCall> reports = calls_to("assert");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].arguments[0], L::midi_status_check_text);
  EXPECT_EQ(reports[0].arguments[1], L::midi_writer_source_file_text);
  EXPECT_EQ(reports[0].arguments[2], 1459u);
  EXPECT_EQ(reports[1].arguments[2], 1690u);
  EXPECT_EQ(get(t.c, L::midi_current_tempo), 500000u);
}

TEST_F(MidiStreamWriterTest, VolumeControllersAskForACallback) {
  offer(0, 0xB3, 0x07, 0x64);
  EXPECT_EQ(write(), result::done);
  offer(0, 0xB0, 0x08, 0x64);  // balance: no callback
  EXPECT_EQ(write(), result::done);
  offer(0, 0x93, 0x07, 0x64);  // a note 7: no callback
  EXPECT_EQ(write(), result::done);
  offer(0, 0xBF, 0x07, 0x10);
  EXPECT_EQ(chase(), result::done);
  // Controller 7 on any of the channels tried sets 0x40 in the top byte, the flag that makes the
  // stream call back when it reaches the entry. The chase sets it as well.
  EXPECT_EQ(placed(), (std::vector<Placed>{
                          {0, 0, 0x406407B3}, {0, 0, 0x006408B0}, {0, 0, 0x00640793}, {0, 0, 0x401007BF}}));
}

TEST_F(MidiStreamWriterTest, BranchPointsSetTheSectionTarget) {
  struct Case {
    u8 status, value;
    u32 current, posted, target;
    bool taken;
  };
  const Case cases[] = {
      {0xB0, 3, 2, 0, 0, true},  // the next section follows by itself
      {0xB0, 1, 2, 0, 1, true},
      {0xB0, 0, 2, 0, 0, true},
      {0xB0, 3, 2, 5, 5, true},  // a posted section wins
      {0xB0, 0, 2, 5, 5, true},
      {0xB1, 1, 2, 5, 0, false},  // channel 1: an ordinary controller
  };
  // Controller 119 on channel 0 is the branch point. With section 2 playing, a value of 3 is
  // simply what comes next and leaves the target at 0, while a value of 1 becomes the target. A
  // posted section replaces the value even where the value alone would set no target.
  for (const Case& k : cases) {
    fresh_buffer();
    put(t.c, L::section_target, 0);
    put(t.c, L::current_section, k.current);
    posted_section = k.posted;
    t.forget_calls();
    offer(0, k.status, 119, k.value);
    EXPECT_EQ(write(), result::done);
    // The marker itself is still placed like any other controller.
    EXPECT_EQ(placed().size(), 1u);
    EXPECT_EQ(get(t.c, L::section_target), k.target) << int{k.value} << " " << k.posted;
    EXPECT_EQ(calls_to("take section").size(), k.taken ? 1u : 0u);
    if (k.taken) {
      // The request is used up by the branch point that takes it, so it can't cause a second move
      // later.
      EXPECT_EQ(posted_section, 0u);
    }
    // A branch only sets the target. The current section changes when a start marker is written.
    EXPECT_EQ(get(t.c, L::current_section), k.current);
  }
}

TEST_F(MidiStreamWriterTest, ADueSectionMoveFinishesEveryBuffer) {
  put(t.c, L::current_section, 2);
  offer(0, 0xB0, 119, 1);
  EXPECT_EQ(write(), result::done);
  ASSERT_EQ(get(t.c, L::section_target), 1u);
  put(t.c, L::midi_tempo_resend, 1);
  put(t.c, L::midi_current_tempo, 500000);
  offer(10, 0x90, 0x3C, 0x40);
  // A target other than 0 ends the buffer before anything is placed, though there is room and the
  // span isn't over.
  EXPECT_EQ(write(), result::buffer_finished);
  fresh_buffer();
  wr32(t.c, buffer + buffer_field::first_tick, 77);
  // Even an empty buffer is refused, with its first tick and the waiting tempo request untouched.
  // This goes on as long as the target stays set.
  EXPECT_EQ(write(), result::buffer_finished);
  EXPECT_EQ(filled(), 0u);
  EXPECT_EQ(rd32(t.c, buffer + buffer_field::first_tick), 77u);
  EXPECT_EQ(get(t.c, L::midi_tempo_resend), 1u);
}

TEST_F(MidiStreamWriterTest, SectionStartsSetTheCurrentSection) {
  offer(40, 0xB0, 120, 4);
  EXPECT_EQ(write(), result::done);
  EXPECT_EQ(get(t.c, L::current_section), 4u);
  offer(50, 0xB2, 120, 6);
  EXPECT_EQ(write(), result::done);
  // Only controller 120 on channel 0 marks a section start. On channel 2 it is placed as an
  // ordinary controller.
  EXPECT_EQ(get(t.c, L::current_section), 4u);
  EXPECT_EQ(placed(), (std::vector<Placed>{{40, 0, 0x000478B0}, {10, 0, 0x000678B2}}));
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(MidiStreamWriterTest, TheChasePlacesEverythingButNotesWithDeltaZero) {
  put(t.c, L::section_target, 5);
  put(t.c, L::last_stream_tick, 0);
  // Note on and note off are skipped on any of the channels tried: catching up restores the state
  // of the channels without sounding the notes on the way.
  for (u8 s : {u8{0x90}, u8{0x80}, u8{0x9F}, u8{0x8A}}) {
    offer(300, s, 0x3C, 0x40);
    put(t.c, L::event_data_count, 0);
    EXPECT_EQ(chase(), result::done);
  }
  EXPECT_EQ(filled(), 0u);
  offer(500, 0xC0, 0x05);
  EXPECT_EQ(chase(), result::done);
  offer(510, 0xB0, 119, 1);  // no branch rule in the chase
  EXPECT_EQ(chase(), result::done);
  offer(520, 0xB0, 120, 3);  // another section's start
  EXPECT_EQ(chase(), result::done);
  offer(530, 0xE0, 0x00, 0x40);
  EXPECT_EQ(chase(), result::done);
  offer_tempo(540, 400000);
  EXPECT_EQ(chase(), result::done);
  // The events lie at ticks 500 to 540, but all deltas are 0, so the whole state is set at once.
  EXPECT_EQ(placed(), (std::vector<Placed>{{0, 0, 0x000005C0},
                                           {0, 0, 0x000177B0},
                                           {0, 0, 0x000378B0},
                                           {0, 0, 0x004000E0},
                                           {0, 0, 0x01000000 | 400000}}));
  // Neither the branch point nor the start of section 3 touches the target, so the chase goes on
  // towards 5.
  EXPECT_EQ(get(t.c, L::section_target), 5u);
  EXPECT_EQ(get(t.c, L::current_section), 3u);
  // The chase leaves the last tick alone until the target is reached.
  EXPECT_EQ(get(t.c, L::last_stream_tick), 0u);
  EXPECT_EQ(get(t.c, L::midi_current_tempo), 400000u);
  // 480 * 120000 / 400000 = 144.
  EXPECT_EQ(get(t.c, L::midi_buffer_span_ticks), 144u);
  EXPECT_TRUE(calls_to("take section").empty());
}

TEST_F(MidiStreamWriterTest, TheChaseStopsAtTheTargetsStartMarker) {
  struct Case {
    u32 stream, playing;
    bool restarted;
  };
  // The stream is paused and restarted only if it exists and music is playing. The other three
  // combinations reach the section without any call.
  const Case cases[] = {{stream, 1, true}, {0, 1, false}, {stream, 0, false}, {0, 0, false}};
  for (const Case& k : cases) {
    fresh_buffer();
    put(t.c, L::section_target, 5);
    put(t.c, L::current_section, 1);
    put(t.c, L::last_stream_tick, 0);
    put(t.c, L::midi_stream, k.stream);
    put(t.c, L::music_playing, k.playing);
    offer(0, 0xC1, 0x07);
    EXPECT_EQ(chase(), result::done);
    t.forget_calls();
    offer(960, 0xB0, 120, 5);
    EXPECT_EQ(chase(), result::section_reached);
    // The 12 bytes are the program change from before. The target's own marker isn't placed.
    EXPECT_EQ(filled(), 12u);
    EXPECT_EQ(get(t.c, L::current_section), 5u);
    // The last tick jumps to the marker's, so events behind it count their deltas from 960 and not
    // from the start of the song.
    EXPECT_EQ(get(t.c, L::last_stream_tick), 960u);
    EXPECT_EQ(get(t.c, L::section_target), 5u);
    if (k.restarted) {
      ASSERT_EQ(trace(), (std::vector<std::string>{"pause", "restart"}));
      EXPECT_EQ(t.calls()[0].arguments[0], stream);
      EXPECT_EQ(t.calls()[1].arguments[0], stream);
    } else {
      EXPECT_TRUE(t.calls().empty());
    }
  }
}

TEST_F(MidiStreamWriterTest, ARequestedTempoGoesBeforeTheNextEvent) {
  struct Case {
    u32 tempo, scale, word;
    bool extra;
  };
  const Case cases[] = {{500000, 100, 0x01000000 | 500000, true},
                        {500000, 50, 0x01000000 | 1000000, true},
                        {500000, 300, 0x01000000 | 166666, true},
                        {0, 100, 0, false}};
  // The word carries tempo * 100 / scale: at 50 percent 500000 becomes 1000000, and at 300 it
  // becomes 166666, cut down. A larger tempo value means slower music.
  for (const Case& k : cases) {
    fresh_buffer();
    put(t.c, L::last_stream_tick, 0);
    put(t.c, L::midi_current_tempo, k.tempo);
    put(t.c, L::midi_tempo_scale, k.scale);
    put(t.c, L::midi_tempo_resend, 1);
    offer(30, 0x90, 0x3C, 0x40);
    EXPECT_EQ(write(), result::done);
    EXPECT_EQ(get(t.c, L::midi_tempo_resend), 0u);
    std::vector<Placed> expected;
    // The tempo entry has delta 0 and doesn't use up any of the note's 30 ticks. With a tempo of 0
    // there is nothing to send, yet the request is cleared.
    if (k.extra) expected.push_back({0, 0, k.word});
    expected.push_back({30, 0, 0x00403C90});
    EXPECT_EQ(placed(), expected) << k.scale;
  }
  // Without room the request stays.
  fresh_buffer();
  wr32(t.c, buffer + buffer_field::bytes_filled, 2040);
  put(t.c, L::midi_current_tempo, 500000);
  put(t.c, L::midi_tempo_resend, 1);
  EXPECT_EQ(write(), result::buffer_finished);
  EXPECT_EQ(get(t.c, L::midi_tempo_resend), 1u);
  // With room for the tempo alone, the tempo goes in and the event waits.
  fresh_buffer();
  // 2028 + 12 = 2040 leaves room for one entry. The tempo takes it and its request is done, so the
  // note that waits for the next buffer won't bring a second tempo entry with it.
  wr32(t.c, buffer + buffer_field::bytes_filled, 2028);
  EXPECT_EQ(write(), result::buffer_finished);
  EXPECT_EQ(get(t.c, L::midi_tempo_resend), 0u);
  EXPECT_EQ(filled(), 2040u);
  // The event word is the third dword of the entry at 2028. The scale is still 100 from the last
  // case, so the tempo appears unchanged.
  EXPECT_EQ(rd32(t.c, block + 2028 + 8), 0x01000000u | 500000u);
}

}  // namespace
}  // namespace kolv::testing
