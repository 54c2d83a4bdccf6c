#include "midi_events_fixture.h"

namespace kolv::testing {
namespace {

class MidiTrackReaderTest : public MidiEventsTest {
 protected:
  static constexpr u32 out = 0x00503000;
  u32 varlen() { return run_keeping(L::read_midi_varlen, {track, out}); }
};

TEST_F(MidiTrackReaderTest, VariableLengthNumbersKeepTheirLow32Bits) {
  struct Case {
    Bytes bytes;
    u32 value;
  };
  const Case cases[] = {
      {{0x81, 0x80, 0x00}, 0x4000},
      {{0x7F}, 127},
      {{0x00}, 0},
      {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF},
      {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFF},
      {{0x90, 0x80, 0x80, 0x80, 0x80, 0x01}, 1},
  };
  for (const Case& k : cases) {
    Bytes body = k.bytes;
    body.push_back(0x55);
    set_track(body);
    wr32(t.c, out, 0xDEADBEEF);
    EXPECT_EQ(varlen(), 0u);
    EXPECT_EQ(rd32(t.c, out), k.value) << k.bytes.size();
    EXPECT_EQ(consumed(), k.bytes.size());
    EXPECT_FALSE(finished());
  }
}

TEST_F(MidiTrackReaderTest, VariableLengthNumbersFailAtTheTracksEnd) {
  // A number cut off by the end of the track marks the track finished.
  set_track({0x81, 0x80});
  wr32(t.c, out, 0xDEADBEEF);
  EXPECT_EQ(varlen(), 1u);
  EXPECT_TRUE(finished());
  EXPECT_EQ(rd32(t.c, out), 0xDEADBEEFu);
  // A finished track fails at once, without taking a byte.
  set_track({0x05});
  wr32(t.c, track + track_field::flags, 1);
  t.forget_calls();
  EXPECT_EQ(varlen(), 1u);
  EXPECT_EQ(consumed(), 0u);
  EXPECT_TRUE(t.calls().empty());
  // An empty track is marked finished.
  set_track({});
  EXPECT_EQ(varlen(), 1u);
  EXPECT_TRUE(finished());
}

TEST_F(MidiTrackReaderTest, RunningStatusRepeatsTheLastChannelStatus) {
  set_track({0x90, 0x3C, 0x64, 0x00, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(status(), 0x90);
  EXPECT_EQ(data1(), 0x3C);
  EXPECT_EQ(data2(), 0x64);
  EXPECT_EQ(length(), 3u);
  EXPECT_EQ(data(), 0u);
  EXPECT_EQ(rd8(t.c, track + track_field::running_status), 0x90);
  wr32(t.c, event + event_field::data, 0x12345678);  // the reader clears the whole event
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(status(), 0x90);
  EXPECT_EQ(data1(), 0x3C);
  EXPECT_EQ(data2(), 0x00);
  EXPECT_EQ(length(), 3u);
  EXPECT_EQ(data(), 0u);
  EXPECT_EQ(rd8(t.c, event + 7), 0);
}

TEST_F(MidiTrackReaderTest, ProgramChangesAndPressureHaveOneDataByte) {
  for (u8 s : {u8{0xC5}, u8{0xD2}}) {
    set_track({s, 0x10, 0x00, 0x11, 0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(read_event(), 0u);
    EXPECT_EQ(status(), s);
    EXPECT_EQ(data1(), 0x10);
    EXPECT_EQ(data2(), 0);
    EXPECT_EQ(length(), 2u);
    EXPECT_EQ(consumed(), 3u);
    EXPECT_EQ(read_event(), 0u);
    EXPECT_EQ(status(), s);
    EXPECT_EQ(data1(), 0x11);
    EXPECT_EQ(length(), 2u);
    EXPECT_EQ(consumed(), 5u);
  }
}

TEST_F(MidiTrackReaderTest, ADataByteWithoutRunningStatusFails) {
  set_track({0x3C, 0x40, 0x00});
  EXPECT_EQ(read_event(), 1u);
  EXPECT_EQ(status(), 0);
  EXPECT_FALSE(finished());
}

TEST_F(MidiTrackReaderTest, RunningStatusSurvivesSystemExclusiveAndMetaEvents) {
  set_track({0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x00, 0x00, 0xF0, 0x01, 0xF7, 0x00, 0x3E, 0x40, 0x00, 0xFF, 0x2F,
             0x00});
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(status(), 0xFF);
  EXPECT_EQ(data1(), 0x01);
  EXPECT_EQ(length(), 0u);
  EXPECT_EQ(data(), 0u);
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(status(), 0xF0);
  EXPECT_EQ(length(), 1u);
  EXPECT_EQ(rd8(t.c, data()), 0xF7);
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(status(), 0x90);
  EXPECT_EQ(data1(), 0x3E);
  EXPECT_EQ(data2(), 0x40);
  EXPECT_EQ(get(t.c, L::event_data_count), 1u);
}

TEST_F(MidiTrackReaderTest, EndOfTrackFinishesTheTrackWithoutADeltaTime) {
  set_track({0xFF, 0x2F, 0x00, 0x60, 0x90, 0x3C, 0x40}, 96);
  put(t.c, L::event_data_count, 7);
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(status(), 0xFF);
  EXPECT_EQ(data1(), 0x2F);
  EXPECT_EQ(length(), 0u);
  EXPECT_EQ(data(), 0u);
  EXPECT_EQ(tick(), 96u);
  EXPECT_EQ(field(track_field::next_event_tick), 96u);
  EXPECT_EQ(consumed(), 3u);
  EXPECT_TRUE(finished());
  EXPECT_EQ(get(t.c, L::event_data_count), 7u);
  EXPECT_TRUE(calls_to("alloc").empty());
  // The next read fails at once.
  EXPECT_EQ(read_event(), 1u);
  EXPECT_EQ(consumed(), 3u);
  EXPECT_EQ(status(), 0);
}

TEST_F(MidiTrackReaderTest, DataBlocksHoldTheEventsBytesAndAreCounted) {
  // A tempo event: its three bytes in a block of three.
  set_track({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00});
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(status(), 0xFF);
  EXPECT_EQ(data1(), 0x51);
  EXPECT_EQ(length(), 3u);
  ASSERT_EQ(calls_to("alloc").size(), 1u);
  EXPECT_EQ(calls_to("alloc")[0].arguments[0], 3u);
  EXPECT_EQ(data(), blocks_start);
  EXPECT_EQ(rd8(t.c, data()), 0x07);
  EXPECT_EQ(rd8(t.c, data() + 1), 0xA1);
  EXPECT_EQ(rd8(t.c, data() + 2), 0x20);
  EXPECT_EQ(get(t.c, L::event_data_count), 1u);
  // A system-exclusive message of length 0 still gets a block.
  set_track({0xF0, 0x00, 0x00, 0xFF, 0x2F, 0x00});
  t.forget_calls();
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(status(), 0xF0);
  EXPECT_EQ(length(), 0u);
  ASSERT_EQ(calls_to("alloc").size(), 1u);
  EXPECT_EQ(calls_to("alloc")[0].arguments[0], 0u);
  EXPECT_NE(data(), 0u);
  EXPECT_EQ(get(t.c, L::event_data_count), 2u);
  // A null block fails and counts nothing.
  set_track({0xF7, 0x02, 0x01, 0x02, 0x00});
  allocation_fails = true;
  EXPECT_EQ(read_event(), 1u);
  EXPECT_EQ(data(), 0u);
  EXPECT_EQ(get(t.c, L::event_data_count), 2u);
}

TEST_F(MidiTrackReaderTest, StatusBytesWithoutAPlaceInATrackFail) {
  for (u32 s = 0xF1; s <= 0xFE; ++s) {
    if (s == 0xF7) continue;
    set_track({static_cast<u8>(s), 0x00, 0x00});
    EXPECT_EQ(read_event(), 1u) << s;
    EXPECT_EQ(status(), 0) << s;
    EXPECT_FALSE(finished()) << s;
  }
}

TEST_F(MidiTrackReaderTest, EventsLongerThanTheTrackFinishItWithoutABlock) {
  const Bytes bodies[] = {
      {0xFF, 0x01, 0x05, 0x41, 0x42},  // a text of 5 with 2 bytes left
      {0xF0, 0x83, 0x00, 0x01},        // a message of 384 bytes
      {0x90, 0x3C},                    // a note-on without its velocity
      {0xFF},                          // a meta event without its type
      {0x90, 0x3C, 0x40, 0x00, 0x3E},  // running status without the velocity
  };
  for (const Bytes& body : bodies) {
    set_track(body);
    t.forget_calls();
    const bool second = body.size() == 5 && body[0] == 0x90;
    if (second) {
      EXPECT_EQ(read_event(), 0u);
    }
    EXPECT_EQ(read_event(), 1u);
    EXPECT_TRUE(finished());
    EXPECT_TRUE(calls_to("alloc").empty());
  }
}

TEST_F(MidiTrackReaderTest, ALastEventWithoutEndOfTrackFailsAtTheMissingDelta) {
  set_track({0x90, 0x3C, 0x40});
  EXPECT_EQ(read_event(), 1u);
  EXPECT_EQ(status(), 0x90);
  EXPECT_TRUE(finished());
  EXPECT_EQ(read_event(), 1u);
}

TEST_F(MidiTrackReaderTest, EventsCarryTheTickBeforeTheirFollowingDelta) {
  set_track({0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0x90, 0x3E, 0x40, 0x81, 0x00, 0xFF, 0x2F, 0x00});
  const u32 ticks[] = {0, 96, 96, 224};
  for (u32 expected : ticks) {
    EXPECT_EQ(read_event(), 0u);
    EXPECT_EQ(tick(), expected);
  }
  EXPECT_TRUE(finished());
  // The tick wraps in 32 bits.
  set_track({0x90, 0x3C, 0x40, 0x20, 0xFF, 0x2F, 0x00}, 0xFFFFFFF0u);
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(field(track_field::next_event_tick), 0x10u);
}

TEST_F(MidiTrackReaderTest, EventsAcrossTheWindowsEdgeReadAlike) {
  // A system-exclusive message fills the window up to two bytes before its
  // end; the note-on after it straddles the edge.
  Bytes body = {0xF0, 0x8F, 0x7A};  // 2042 bytes of data
  body.insert(body.end(), 2042, 0x11);
  body.insert(body.end(), {0x00, 0x90, 0x3C, 0x64, 0x05, 0xFF, 0x2F, 0x00});
  ASSERT_EQ(body.size(), 2048u + 5u);
  set_track(body);
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(length(), 2042u);
  EXPECT_EQ(rd8(t.c, data() + 2041), 0x11);
  t.forget_calls();
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(status(), 0x90);
  EXPECT_EQ(data1(), 0x3C);
  EXPECT_EQ(data2(), 0x64);
  EXPECT_EQ(field(track_field::next_event_tick), 5u);
  // One seek to the first byte not buffered, one read of the rest.
  ASSERT_EQ(trace(), (std::vector<std::string>{"seek", "read"}));
  EXPECT_EQ(calls_to("seek")[0].arguments[1], 2048u);
  EXPECT_EQ(calls_to("seek")[0].arguments[3], 0u);
  EXPECT_EQ(calls_to("read")[0].arguments[1], window);
  EXPECT_EQ(calls_to("read")[0].arguments[2], 5u);
  EXPECT_EQ(field(track_field::file_left), 0u);
  EXPECT_EQ(field(track_field::file_offset), 2053u);
  EXPECT_EQ(read_event(), 0u);
  EXPECT_TRUE(finished());

  // A body of exactly 2048 bytes needs no refill.
  Bytes exact = {0xF0, 0x8F, 0x79};  // 2041 bytes of data
  exact.insert(exact.end(), 2041, 0x22);
  exact.insert(exact.end(), {0x00, 0xFF, 0x2F, 0x00});
  ASSERT_EQ(exact.size(), 2048u);
  set_track(exact);
  t.forget_calls();
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(length(), 2041u);
  EXPECT_EQ(read_event(), 0u);
  EXPECT_EQ(data1(), 0x2F);
  EXPECT_TRUE(finished());
  EXPECT_TRUE(calls_to("seek").empty());
  EXPECT_TRUE(calls_to("read").empty());
}

TEST_F(MidiTrackReaderTest, RefillsFailWithoutMarkingTheTrackFinished) {
  Bytes body(3000, 0x00);
  // Nothing left in the file: no seek.
  set_track({0x90});
  wr32(t.c, track + track_field::buffered_left, 0);
  t.forget_calls();
  EXPECT_EQ(run_keeping(L::refill_midi_track_buffer, {track}), 1u);
  EXPECT_TRUE(t.calls().empty());
  // A failed seek: the window pointer is back at its start, nothing read.
  set_track(body);
  wr32(t.c, track + track_field::buffered_left, 0);
  wr32(t.c, track + track_field::read_ptr, window + 2048);
  seek_fails = true;
  t.forget_calls();
  EXPECT_EQ(run_keeping(L::refill_midi_track_buffer, {track}), 1u);
  EXPECT_EQ(trace(), std::vector<std::string>{"seek"});
  EXPECT_EQ(field(track_field::read_ptr), window);
  EXPECT_EQ(field(track_field::file_left), 952u);
  EXPECT_EQ(field(track_field::buffered_left), 0u);
  seek_fails = false;
  // A read that finds nothing: the byte reader fails, the track goes on.
  set_track(body);
  wr32(t.c, track + track_field::buffered_left, 0);
  song.resize(2048);
  EXPECT_EQ(run_keeping(L::read_midi_track_byte, {track, event}), 1u);
  EXPECT_EQ(field(track_field::buffered_left), 0u);
  EXPECT_EQ(field(track_field::file_left), 952u);
  EXPECT_EQ(field(track_field::file_offset), 2048u);
  EXPECT_FALSE(finished());
  // A short read keeps what it got.
  song.resize(2100, 0x7E);
  EXPECT_EQ(run_keeping(L::read_midi_track_byte, {track, event}), 0u);
  EXPECT_EQ(rd8(t.c, event), 0x7E);
  EXPECT_EQ(field(track_field::buffered_left), 51u);
  EXPECT_EQ(field(track_field::file_left), 900u);
  EXPECT_EQ(field(track_field::file_offset), 2100u);
  EXPECT_EQ(field(track_field::read_ptr), window + 1);
}

TEST_F(MidiTrackReaderTest, LongTracksAreReadInWindowsOf2048) {
  // 1000 note-ons under running status, each with delta 1: 3 + 2 + 999 * 3
  // bytes, then the end of the track.
  Bytes body = {0x90, 0x3C, 0x40, 0x01};
  for (int i = 1; i < 1000; ++i) body.insert(body.end(), {0x3C, static_cast<u8>(i & 0x7F), 0x01});
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  set_track(body);
  for (u32 i = 0; i < 1000; ++i) {
    ASSERT_EQ(read_event(), 0u) << i;
    ASSERT_EQ(tick(), i);
    ASSERT_EQ(static_cast<u32>(data2()), i == 0 ? 0x40u : (i & 0x7Fu));
  }
  EXPECT_EQ(read_event(), 0u);
  EXPECT_TRUE(finished());
  EXPECT_EQ(calls_to("read").size(), 1u);
  EXPECT_EQ(consumed(), body.size());
}

}  // namespace
}  // namespace kolv::testing
