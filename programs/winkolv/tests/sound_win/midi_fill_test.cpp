// The filling of the music stream's buffers over scripted tracks: the
// track event reader, the rewind and both stream-event writers are stubs,
// so that the order of the merged events, the pending event, the song's
// end with and without looping, broken tracks and the section chase show
// in the writers' calls.
#include "sound_win/midi_fill.h"

#include <map>

#include "midi_song_fixture.h"

namespace kolv::testing {
namespace {

namespace f = song_track_field;
namespace e = merge_event_field;

// Ticks are absolute: the reader stub copies them unchanged into the guest's event record, so a
// track's events are listed with rising ticks. A `data` of 0 stands for an event without a data
// block.
struct ScriptedEvent {
  u32 tick;
  u8 status, data1, data2;
  u32 data = 0;
};
// One event as a writer stub took it. The defaulted comparison lets a test check a whole fill, its
// order included, against a literal list.
struct Placed {
  char writer;  // 'W' normal, 'C' chase
  u32 tick;
  u8 status, data1, data2;
  bool operator==(const Placed&) const = default;
};

constexpr u32 tracks_address = 0x22000000;
constexpr u32 buffer = 0x23000000;
// Only an identity: the stubs hand this address on and record it when it is released, and nothing
// stores a block there.
constexpr u32 end_data = 0x24000000;

ScriptedEvent note_on(u32 tick, u8 key, u8 channel = 0) { return {tick, static_cast<u8>(0x90 | channel), key, 100}; }
ScriptedEvent marker(u32 tick, u8 controller, u8 value) { return {tick, 0xB0, controller, value}; }
ScriptedEvent end_of_track(u32 tick, u32 data = 0) { return {tick, 0xFF, 0x2F, 0, data}; }

class MidiStreamFill : public MidiSongMachine, public ::testing::Test {
 protected:
  MidiStreamFill() {
    // The stubs must keep the callee-saved registers, because call() checks EBX, ESI, EDI and EBP
    // after each run.
    const unsigned kept = kept_registers::callee_saved;
    t.stub(Win::read_midi_track_event.address, {.body =
                                                    [this](CpuState& c) {
                                                      const StubCall& call = t.calls().back();
                                                      c.eax = read_event(call.arguments[0], call.arguments[1]);
                                                    },
                                                .kept = kept});
    t.stub(Win::rewind_midi_tracks.address, {.body = [this](CpuState&) { rewind(); }, .kept = kept});
    t.stub(Win::write_midi_stream_event.address, {.body =
                                                      [this](CpuState& c) {
                                                        const StubCall& call = t.calls().back();
                                                        c.eax = write('W', call.arguments[0], call.arguments[1]);
                                                      },
                                                  .kept = kept});
    t.stub(Win::write_midi_chase_event.address, {.body =
                                                     [this](CpuState& c) {
                                                       const StubCall& call = t.calls().back();
                                                       c.eax = write('C', call.arguments[0], call.arguments[1]);
                                                     },
                                                 .kept = kept});
    t.stub(Win::free_global_block.address,
           {.body = [this](CpuState&) { freed_data.push_back(t.calls().back().arguments[0]); }, .kept = kept});
    put(t.c, Win::song_tracks, tracks_address);
    put(t.c, Win::music_loop, 0);
  }

  // Rewinds the script directly instead of through the guest's routine, so this rewind is not
  // counted by rewinds(). The tests call it before a fill with the restart flag, since such a fill
  // does not rewind the tracks by itself.
  void song(std::vector<std::vector<ScriptedEvent>> tracks) {
    script = std::move(tracks);
    put(t.c, Win::song_track_count, static_cast<u32>(script.size()));
    rewind();
  }
  // Clears `placed`, so that checks see only the latest fill; `freed_data` keeps growing over the
  // whole test.
  u32 fill(u32 flags = 0) {
    placed.clear();
    // A nonzero count left in the buffer shows that the fill resets it even when it places
    // nothing.
    recomp::wr32(t.c, buffer + stream_buffer_bytes_filled, 0x77);
    return call(Win::fill_midi_stream_buffer, {flags, buffer});
  }
  u32 filled() { return recomp::rd32(t.c, buffer + stream_buffer_bytes_filled); }
  std::vector<u32> ticks(char writer) const {
    std::vector<u32> out;
    for (const Placed& p : placed)
      if (p.writer == writer) out.push_back(p.tick);
    return out;
  }
  // Counts the calls that the guest made since the test began, not those of the latest fill.
  u32 rewinds() const {
    u32 n = 0;
    for (const StubCall& call : t.calls()) n += call.address == Win::rewind_midi_tracks.address;
    return n;
  }

  std::vector<std::vector<ScriptedEvent>> script;
  // For each track, the index of the first event not yet read.
  std::vector<std::size_t> next;
  std::map<std::pair<u32, std::size_t>, bool> unreadable;  // (track, event) that can't be read
  // With 12 bytes counted for each event, a capacity of 2 refuses the third event, when the buffer
  // stands at 24 bytes.
  u32 capacity = 170;                                      // events the normal writer places per buffer
  // Zero switches this off, as no scripted event has status 0.
  u32 odd_result_status = 0;                               // a status the normal writer refuses with 7
  std::vector<Placed> placed;
  std::vector<u32> freed_data;

 private:
  static u32 record(std::size_t i) { return tracks_address + static_cast<u32>(i) * f::size; }
  // Keeps the guest's track record in step with the script: the tick of the next unread event, or
  // the finished flag once there is none. The merge has nothing else to go by when it chooses a
  // track.
  void set_next_tick(std::size_t i) {
    if (next[i] < script[i].size()) {
      recomp::wr32(t.c, record(i) + f::next_event_tick, script[i][next[i]].tick);
    } else {
      recomp::wr32(t.c, record(i) + f::flags, song_track_finished);
    }
  }
  // The flags must be cleared before set_next_tick(), which marks an empty track finished; the
  // other way round that mark would be lost.
  void rewind() {
    next.assign(script.size(), 0);
    for (std::size_t i = 0; i < script.size(); ++i) {
      recomp::wr32(t.c, record(i) + f::flags, 0);
      set_next_tick(i);
    }
  }
  // Stands in for the track reader: it returns 0 with the event record filled, or 1 when the event
  // can't be read. A failing read leaves `next` where it was, so the same event would fail again.
  u32 read_event(u32 track, u32 event) {
    const std::size_t i = (track - tracks_address) / f::size;
    // The division rounds down, so an address inside a record would still give a valid index;
    // comparing it with the record's start catches that.
    EXPECT_EQ(track, record(i));
    // The merge may not ask a finished track for another event.
    EXPECT_EQ(recomp::rd32(t.c, track + f::flags) & 1, 0u);
    if (next[i] >= script[i].size() || unreadable.count({static_cast<u32>(i), next[i]}) != 0) return 1;
    // The index moves on before set_next_tick() runs, so the record then shows the following
    // event. After the first read of a track with events at 0 and 10, the event record holds tick
    // 0 and the track record 10.
    const ScriptedEvent& s = script[i][next[i]++];
    recomp::wr32(t.c, event + e::tick, s.tick);
    recomp::wr8(t.c, event + e::status, s.status);
    recomp::wr8(t.c, event + e::data1, s.data1);
    recomp::wr8(t.c, event + 6, s.data2);
    recomp::wr32(t.c, event + 8, 3);
    recomp::wr32(t.c, event + e::data, s.data);
    set_next_tick(i);
    return 0;
  }
  // Serves both writers, which differ in the event record they are given, in what they accept and
  // in how the buffer's byte count grows.
  u32 write(char writer, u32 event, u32 to) {
    EXPECT_EQ(to, buffer);
    // The normal fill and the chase each have an event record of their own, so a chase doesn't
    // write over the normal fill's event while it reads.
    EXPECT_EQ(event, writer == 'W' ? Win::fill_event : Win::chase_event);
    const Placed p{writer, recomp::rd32(t.c, event + e::tick), recomp::rd8(t.c, event + e::status),
                   recomp::rd8(t.c, event + e::data1), recomp::rd8(t.c, event + 6)};
    EXPECT_FALSE(p.status == 0xFF && p.data1 == 0x2F) << "an end-of-track event was offered";
    const u32 bytes = recomp::rd32(t.c, to + stream_buffer_bytes_filled);
    if (writer == 'C') {
      // The marker that matches the target is reported and not placed, so its tick is missing from
      // ticks('C').
      if (p.status == 0xB0 && p.data1 == 120 && p.data2 == get(t.c, Win::section_target))
        return music_result::section_reached;
      placed.push_back(p);
      // Only controller events take up room during a chase; notes are recorded in `placed` but
      // leave the byte count alone.
      if ((p.status & 0xF0) == 0xB0) recomp::wr32(t.c, to + stream_buffer_bytes_filled, bytes + 12);
      return 0;
    }
    // Meta events and the refused status are answered before the capacity check, so a full buffer
    // doesn't turn them into pending events.
    if (p.status == 0xFF) return music_result::meta_consumed;
    if (odd_result_status != 0 && p.status == odd_result_status) return 7;
    // The check precedes the placing, so a refused event leaves neither an entry in `placed` nor a
    // change in the byte count.
    if (bytes / 12 >= capacity) return music_result::buffer_finished;
    placed.push_back(p);
    recomp::wr32(t.c, to + stream_buffer_bytes_filled, bytes + 12);
    return 0;
  }
};

TEST_F(MidiStreamFill, TracksMergeByTickTheEarlierTrackFirstAndEndOfTrackIsNeverOffered) {
  // Both tracks have events at ticks 0 and 10, where the first track's must come first. The meta
  // event at tick 5 is offered to the writer but takes no room, which leaves five placed events.
  song({{note_on(0, 60), note_on(10, 61), end_of_track(10, end_data)},
        {note_on(0, 70), note_on(5, 71), {5, 0xFF, 0x01, 0, 0}, note_on(10, 72), end_of_track(12)}});
  put(t.c, Win::event_data_count, 1);
  EXPECT_EQ(fill(fill_flag_restart), 0u);
  EXPECT_EQ(placed, (std::vector<Placed>{{'W', 0, 0x90, 60, 100},
                                         {'W', 0, 0x90, 70, 100},
                                         {'W', 5, 0x90, 71, 100},
                                         {'W', 10, 0x90, 61, 100},
                                         {'W', 10, 0x90, 72, 100}}));
  EXPECT_EQ(filled(), 5u * 12u);
  // The fill that reaches the end still returns 0, as its buffer holds events to play; only the
  // next call reports the end.
  EXPECT_EQ(get(t.c, Win::fill_state), merge_state::ended);
  // The end-of-track event's data is released.
  EXPECT_EQ(freed_data, (std::vector<u32>{end_data}));
  // The count drops by one, although two tracks ended: the second end-of-track event has no data
  // to release.
  EXPECT_EQ(get(t.c, Win::event_data_count), 0u);
  // The song has ended and doesn't loop.
  EXPECT_EQ(fill(), music_result::song_ended);
  EXPECT_EQ(filled(), 0u);
  EXPECT_TRUE(placed.empty());
  EXPECT_EQ(fill(), music_result::song_ended);
}

TEST_F(MidiStreamFill, AnEventThatDoesNotFitGoesFirstIntoTheNextBuffer) {
  song({{note_on(0, 1), note_on(1, 2), note_on(2, 3), note_on(3, 4), note_on(4, 5), end_of_track(5)}});
  // The event at tick 2 is refused when two are in the buffer. It has already been read from its
  // track, so it must wait in the event record or it would be lost.
  capacity = 2;
  EXPECT_EQ(fill(fill_flag_restart), 0u);
  EXPECT_EQ(ticks('W'), (std::vector<u32>{0, 1}));
  EXPECT_EQ(get(t.c, Win::fill_state), merge_state::pending);
  EXPECT_EQ(recomp::rd32(t.c, Win::fill_event + e::tick), 2u);
  EXPECT_EQ(fill(), 0u);
  EXPECT_EQ(ticks('W'), (std::vector<u32>{2, 3}));
  // A restart drops a pending event.
  EXPECT_EQ(get(t.c, Win::fill_state), merge_state::pending);
  std::vector<std::vector<ScriptedEvent>> again = script;
  // Puts the scripted track back to its start. The restart must then begin with tick 0 and not
  // with the event at tick 4 that was still pending.
  song(again);
  EXPECT_EQ(fill(fill_flag_restart), 0u);
  EXPECT_EQ(ticks('W'), (std::vector<u32>{0, 1}));
  EXPECT_EQ(fill(), 0u);
  EXPECT_EQ(ticks('W'), (std::vector<u32>{2, 3}));
  // A buffer that the song's end leaves partly empty is still a success.
  EXPECT_EQ(fill(), 0u);
  EXPECT_EQ(ticks('W'), (std::vector<u32>{4}));
  EXPECT_EQ(get(t.c, Win::fill_state), merge_state::ended);
  EXPECT_EQ(fill(), music_result::song_ended);
}

TEST_F(MidiStreamFill, ATrackThatCannotBeReadBreaksTheMerge) {
  song({{note_on(0, 1), note_on(3, 2)}, {note_on(1, 5), note_on(2, 6)}});
  // The second event of the second track, at tick 2. The merge places ticks 0 and 1 and then fails
  // on it, so the first track's event at tick 3 is never reached.
  unreadable[{1, 1}] = true;
  EXPECT_EQ(fill(fill_flag_restart), music_result::track_unreadable);
  EXPECT_EQ(ticks('W'), (std::vector<u32>{0, 1}));
  EXPECT_EQ(get(t.c, Win::fill_state), merge_state::broken);
  // The broken state lasts: later fills give up with a different result and an empty buffer until
  // a restart.
  EXPECT_EQ(fill(), music_result::merge_broken);
  EXPECT_EQ(filled(), 0u);
  EXPECT_TRUE(placed.empty());
  // A restart starts the merge afresh.
  put(t.c, Win::stream_bytes_played, 900);
  unreadable.clear();
  song({{note_on(0, 1), end_of_track(1)}});
  EXPECT_EQ(fill(fill_flag_restart), 0u);
  EXPECT_EQ(ticks('W'), (std::vector<u32>{0}));
  EXPECT_EQ(get(t.c, Win::stream_bytes_played), 0u);
  // The event record holds the last event read, the track's end.
  EXPECT_EQ(recomp::rd32(t.c, Win::fill_event + e::tick), 1u);
  // The four bytes from the status on, read as one little-endian word: 0xFF is the status, 0x2F
  // the first data byte, and the two bytes above are zero.
  EXPECT_EQ(recomp::rd32(t.c, Win::fill_event + e::status), 0x00002FFFu);
  EXPECT_EQ(recomp::rd32(t.c, Win::fill_event + e::data), 0u);
}

TEST_F(MidiStreamFill, ASongWithoutTracksEndsAtOnceAndLoopsWithoutEnd) {
  song({});
  EXPECT_EQ(fill(fill_flag_restart), 0u);
  EXPECT_EQ(filled(), 0u);
  EXPECT_EQ(get(t.c, Win::fill_state), merge_state::ended);
  EXPECT_EQ(fill(), music_result::song_ended);
  put(t.c, Win::music_loop, 1);
  put(t.c, Win::stream_bytes_played, 4096);
  // Each looping fill rewinds once, finds the end again and returns an empty buffer. It must not
  // go on rewinding within one call, which would never finish without an event to place.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fill(), 0u);
    EXPECT_EQ(filled(), 0u);
    EXPECT_EQ(get(t.c, Win::stream_bytes_played), 0u);
  }
  EXPECT_EQ(rewinds(), 3u);
}

TEST_F(MidiStreamFill, ALoopingSongRewindsAfterItsEnd) {
  // The merged ticks are 0, 4 and 8. The first fill meets the end without rewinding even though
  // looping is on; the rewind belongs to the next fill, which also sets the count of played bytes
  // back to 0.
  song({{note_on(0, 1), note_on(8, 2), end_of_track(9)}, {note_on(4, 3), end_of_track(4)}});
  put(t.c, Win::music_loop, 1);
  EXPECT_EQ(fill(fill_flag_restart), 0u);
  EXPECT_EQ(ticks('W'), (std::vector<u32>{0, 4, 8}));
  put(t.c, Win::stream_bytes_played, 2048);
  EXPECT_EQ(fill(), 0u);
  EXPECT_EQ(rewinds(), 1u);
  EXPECT_EQ(ticks('W'), (std::vector<u32>{0, 4, 8}));
  EXPECT_EQ(get(t.c, Win::stream_bytes_played), 0u);
}

TEST_F(MidiStreamFill, WriterResults) {
  // Other meta events are consumed; a result outside the known ones ends the
  // fill with 1 and releases the event's data.
  song({{{0, 0xFF, 0x03, 0, 0}, note_on(1, 1), {2, 0xF0, 0, 0, end_data}, note_on(3, 2), end_of_track(4)}});
  odd_result_status = 0xF0;
  put(t.c, Win::event_data_count, 2);
  EXPECT_EQ(fill(fill_flag_restart), music_result::writer_failed);
  EXPECT_EQ(ticks('W'), (std::vector<u32>{1}));
  EXPECT_EQ(freed_data, (std::vector<u32>{end_data}));
  EXPECT_EQ(get(t.c, Win::event_data_count), 1u);
  // The refused event is dropped and not kept as pending, so the next fill goes on with the event
  // at tick 3.
  EXPECT_EQ(get(t.c, Win::fill_state), 0u);
  EXPECT_EQ(fill(), 0u);
  EXPECT_EQ(ticks('W'), (std::vector<u32>{3}));
}

// Section 1 from tick 0, a branch point, section 2 from tick 30.
std::vector<std::vector<ScriptedEvent>> two_sections() {
  // Merged, these give eight events besides the track ends, at ticks 0, 5, 10, 20, 30, 35, 40 and
  // 50. Controller 120 carries the section number that the chase writer compares with the target.
  return {{marker(0, 120, 1), note_on(10, 40), marker(20, 119, 0), marker(30, 120, 2), note_on(40, 41),
           note_on(50, 42), end_of_track(50)},
          {note_on(5, 50), note_on(35, 51), end_of_track(35)}};
}

TEST_F(MidiStreamFill, AChaseThatReachesItsTargetFillsFromTheSectionStart) {
  song(two_sections());
  // Three events fill the first buffer, so the marker at tick 20 is pending when the chase is
  // requested. It must not turn up among the normal writer's events afterwards.
  capacity = 3;
  EXPECT_EQ(fill(fill_flag_restart), 0u);
  EXPECT_EQ(ticks('W'), (std::vector<u32>{0, 5, 10}));
  EXPECT_EQ(get(t.c, Win::fill_state), merge_state::pending);
  // The move drops the pending event.
  put(t.c, Win::section_target, 2);
  put(t.c, Win::section_chase_started, 0);
  put(t.c, Win::stream_bytes_played, 1000);
  EXPECT_EQ(fill(), 0u);
  EXPECT_EQ(rewinds(), 1u);
  // The chase begins at tick 0 again and stops at the marker at tick 30, which neither writer
  // places.
  EXPECT_EQ(ticks('C'), (std::vector<u32>{0, 5, 10, 20}));
  // The chase's two controller events counted 24 bytes. Had that count been kept, a capacity of
  // three would have left room for one event here instead of three.
  EXPECT_EQ(ticks('W'), (std::vector<u32>{35, 40, 50}));
  EXPECT_EQ(filled(), 3u * 12u);  // the chase's events are overwritten
  EXPECT_EQ(get(t.c, Win::section_target), 0u);
  EXPECT_EQ(get(t.c, Win::section_chase_started), 0u);
  EXPECT_EQ(get(t.c, Win::chase_state), 0u);
  EXPECT_EQ(get(t.c, Win::stream_bytes_played), 0u);
  EXPECT_EQ(get(t.c, Win::fill_state), merge_state::ended);
}

TEST_F(MidiStreamFill, AChaseWithoutItsTargetNeverPlacesAnEvent) {
  song(two_sections());
  EXPECT_EQ(fill(fill_flag_restart), 0u);
  put(t.c, Win::section_target, 7);
  put(t.c, Win::section_chase_started, 0);
  put(t.c, Win::chase_state, 0);
  EXPECT_EQ(fill(), 0u);
  // All eight events go to the chase writer, including the marker at tick 30, whose value 2 is not
  // the target 7.
  EXPECT_EQ(ticks('C').size(), 8u);
  EXPECT_EQ(get(t.c, Win::chase_state), merge_state::ended);
  EXPECT_EQ(get(t.c, Win::section_chase_started), 1u);
  // Without looping the chase ends for good; the fill hands out empty
  // buffers while the target stays.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(fill(), 0u);
    EXPECT_TRUE(placed.empty());
    EXPECT_EQ(filled(), 0u);
    EXPECT_EQ(get(t.c, Win::section_target), 7u);
  }
  // Looping, it runs through the song at every fill.
  put(t.c, Win::music_loop, 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(fill(), 0u);
    EXPECT_EQ(ticks('C').size(), 8u);
    EXPECT_TRUE(ticks('W').empty());
  }
  // One rewind for the first chase and one for each of the two looping fills; the empty fills in
  // between add none.
  EXPECT_EQ(rewinds(), 3u);
}

}  // namespace
}  // namespace kolv::testing
