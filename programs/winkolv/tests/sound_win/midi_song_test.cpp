// Loading the song's Standard MIDI File: the header's length and counts,
// the track records with their windows and first delta times, the failures
// that free everything, the rewind and the in-memory file's seek and read.
#include "sound_win/midi_song.h"

#include "midi_song_fixture.h"

namespace kolv::testing {
namespace {

namespace f = song_track_field;

// GoogleTest builds a new fixture object for each test, so guest memory, the stubbed file and the
// allocation records don't carry over from one test to the next. Within a test they do, which is
// why loops over cases clear them by hand.
class MidiSongLoad : public MidiSongMachine, public ::testing::Test {};

TEST_F(MidiSongLoad, HeaderLengthsFromSixUpPlaceTheFirstTrackBehindTheHeader) {
  struct Case {
    u32 header_length;
    u32 result;
  };
  for (const Case k : {Case{6, 0}, Case{5, 1}, Case{0, 1}, Case{7, 0}, Case{40, 0}}) {
    SCOPED_TRACE(k.header_length);
    // Both lists start empty in each case, so the check for live blocks at the end speaks of this
    // load alone.
    freed.clear();
    allocated.clear();
    // The file is encoded with at least six header bytes even for the cases 5 and 0, so those fail
    // because of the stated length and not because the counts or the division are lacking.
    const std::vector<u8> song = encode_song(k.header_length < 6 ? 6 : k.header_length, 1, 1, 96,
                                             {{.body = track_body({0x05}, 3)}});
    std::vector<u8> bytes = song;
    // The length field itself says what the case asks.
    bytes[7] = static_cast<u8>(k.header_length);
    // Byte 7 is the lowest of the four big-endian length bytes at offsets 4 to 7, so patching it
    // alone is enough for the small lengths used here.
    EXPECT_EQ(load(bytes), k.result);
    if (k.result == 0) {
      EXPECT_EQ(get(t.c, Win::song_track_count), 1u);
      EXPECT_EQ(get(t.c, Win::song_time_division), 96u);
      // Eight bytes of tag and length stand before the header's body and eight more before the
      // track's: a length of 6 puts the track data at 22, 7 at 23 and 40 at 56. Extra header bytes
      // are skipped, not read.
      EXPECT_EQ(field(0, f::data_offset), 8 + k.header_length + 8);
      EXPECT_EQ(field(0, f::next_event_tick), 5u);
      call(Win::free_midi_song);
    } else {
      EXPECT_EQ(get(t.c, Win::song_tracks), 0u);
    }
    EXPECT_TRUE(live_blocks().empty());
  }
}

TEST_F(MidiSongLoad, AHeaderLengthPastTheEndOfTheFileFails) {
  std::vector<u8> bytes = encode_song(6, 0, 0, 96, {});
  // Byte 4 is the highest byte of the big-endian length, so the 6 in the lowest byte stays.
  bytes[4] = 0x7F;  // 0x7F000006 bytes of header
  EXPECT_EQ(load(bytes), 1u);
  bytes[4] = 0xFF;  // a length that would wrap the position
  EXPECT_EQ(load(bytes), 1u);
  EXPECT_TRUE(live_blocks().empty());
  EXPECT_EQ(get(t.c, Win::midi_file_handle), midi_file_closed);
}

TEST_F(MidiSongLoad, ASongWithoutTracksLoadsWithAnEmptyArray) {
  EXPECT_EQ(load(encode_song(6, 0, 0, 0x8000 | 0x1E28, {{.tag = "XXXX", .body = {}}})), 0u);
  EXPECT_EQ(get(t.c, Win::song_track_count), 0u);
  // The array is allocated even for zero tracks, as a block of size 0 with an address of its own.
  // A null song_tracks therefore means that no song is loaded, not that the song is empty.
  EXPECT_NE(get(t.c, Win::song_tracks), 0u);
  EXPECT_EQ(sizes.at(get(t.c, Win::song_tracks)), 0u);
  // A SMPTE division is kept as it stands.
  EXPECT_EQ(get(t.c, Win::song_time_division), 0x9E28u);
  // An open in-memory file has handle 0, and midi_file_closed marks a closed one, so 0 must not be
  // taken for "no file".
  EXPECT_EQ(get(t.c, Win::midi_file_handle), 0u);
}

TEST_F(MidiSongLoad, TracksArePrimedWithTheirWindowsAndFirstDeltaTimes) {
  // The two delta bytes give (1 << 7) | 0 = 128, and track_body adds 2998 bytes behind them.
  const std::vector<u8> long_body = track_body({0x81, 0x00}, 2998);  // 3000 bytes, delta 128
  const std::vector<u8> song = encode_song(6, 2, 3, 480,
                                           {{.body = track_body({0x00}, 9)}, {.body = {}}, {.body = long_body}});
  ASSERT_EQ(load(song), 0u);
  ASSERT_EQ(get(t.c, Win::song_track_count), 3u);
  // A short track lies whole in its window.
  EXPECT_EQ(field(0, f::flags), 0u);
  EXPECT_EQ(field(0, f::length), 10u);
  // The offsets follow from the layout: 14 bytes of header and 8 of chunk head give 22. Ten bytes
  // of data end at 32, the empty track's data would start at 40 and the long one's at 48.
  EXPECT_EQ(field(0, f::data_offset), 22u);
  EXPECT_EQ(field(0, f::file_left), 0u);
  EXPECT_EQ(field(0, f::file_offset), 32u);
  // Priming has taken the one delta byte out of the window, so 9 of 10 bytes are left and the read
  // pointer stands on the status byte of the first event.
  EXPECT_EQ(field(0, f::buffered_left), 9u);
  EXPECT_EQ(field(0, f::read_ptr), field(0, f::buffer) + 1);
  EXPECT_EQ(field(0, f::next_event_tick), 0u);
  EXPECT_EQ(recomp::rd8(t.c, track(0) + f::running_status), 0u);
  EXPECT_EQ(recomp::rd8(t.c, field(0, f::buffer) + 1), 0x90u);
  // A chunk of length 0 is finished at once.
  EXPECT_EQ(field(1, f::flags), song_track_finished);
  EXPECT_EQ(field(1, f::data_offset), 40u);
  EXPECT_EQ(field(1, f::buffered_left), 0u);
  // A long one starts with its first 2048 bytes.
  EXPECT_EQ(field(2, f::data_offset), 48u);
  EXPECT_EQ(field(2, f::file_left), 3000u - 2048u);
  EXPECT_EQ(field(2, f::file_offset), 48u + 2048u);
  // The delta took two of the 2048 bytes in the window.
  EXPECT_EQ(field(2, f::buffered_left), 2046u);
  EXPECT_EQ(field(2, f::next_event_tick), 128u);
  // The part of the file not yet fetched ends where the track ends: 2096 + 952 = 48 + 3000. A
  // refill that moves one of the two fields must move the other as well.
  EXPECT_EQ(field(2, f::file_offset) + field(2, f::file_left), field(2, f::data_offset) + field(2, f::length));
  // Each window is a block of its own.
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(sizes.at(field(i, f::buffer)), song_track_window_size);
  // Track records are 37 bytes long and lie without padding, so records behind the first can start
  // at odd addresses.
  EXPECT_EQ(sizes.at(get(t.c, Win::song_tracks)), 3u * 37u);
}

TEST_F(MidiSongLoad, EveryTrackTheHeaderCountsIsLoadedRewoundAndFreed) {
  // 300 doesn't fit in eight bits. A count cut to its low byte would be 44, and the size, the last
  // track and the number of blocks below would all differ.
  constexpr u32 tracks = 300;
  std::vector<SongChunk> chunks(tracks, SongChunk{.body = track_body({0x01}, 1)});
  ASSERT_EQ(load(encode_song(6, 1, tracks, 96, chunks)), 0u);
  EXPECT_EQ(get(t.c, Win::song_track_count), tracks);
  EXPECT_EQ(sizes.at(get(t.c, Win::song_tracks)), tracks * 37u);
  EXPECT_EQ(allocated.size(), 2u + tracks);  // file, array, windows
  namespace f = song_track_field;
  EXPECT_EQ(field(tracks - 1, f::next_event_tick), 1u);
  // The last track is rewound like the first.
  recomp::wr32(t.c, get(t.c, Win::song_tracks) + (tracks - 1) * f::size + f::next_event_tick, 77);
  call(Win::rewind_midi_tracks);
  // The delta of 1 replaces the 77 only if the rewind's loop runs over the full count too.
  EXPECT_EQ(field(tracks - 1, f::next_event_tick), 1u);
  call(Win::free_midi_song);
  EXPECT_TRUE(live_blocks().empty());
}

TEST_F(MidiSongLoad, AForeignChunkWhereTheTwoHundredAndFiftySeventhTrackIsDueFails) {
  std::vector<SongChunk> chunks(257, SongChunk{.body = track_body({0x01}, 1)});
  // The foreign tag sits at index 256. A loader counting in eight bits would see 257 as 1 and
  // succeed without getting there.
  chunks.back().tag = "XTrk";
  EXPECT_EQ(load(encode_song(6, 1, 257, 96, chunks)), 1u);
  EXPECT_EQ(get(t.c, Win::song_tracks), 0u);
  EXPECT_TRUE(live_blocks().empty());
}

TEST_F(MidiSongLoad, AHeaderCountingMoreTracksThanTheFileHoldsFails) {
  // One track loads, then the next tag is looked for at the end of the file. By then the array and
  // a window exist, and both must be given back.
  EXPECT_EQ(load(encode_song(6, 1, 65535, 96, {{.body = track_body({0x01}, 1)}})), 1u);
  EXPECT_EQ(get(t.c, Win::song_tracks), 0u);
  EXPECT_TRUE(live_blocks().empty());
}

TEST_F(MidiSongLoad, ForeignChunksFailBetweenTracksAndAreIgnoredBehindThem) {
  const SongChunk track{.body = track_body({0x01}, 2)};
  const SongChunk other{.tag = "XFIH", .body = {1, 2, 3}};
  // The second track is expected right behind the first. The loader doesn't search on for a
  // matching tag.
  EXPECT_EQ(load(encode_song(6, 1, 2, 96, {track, other, track})), 1u);
  EXPECT_TRUE(live_blocks().empty());
  EXPECT_EQ(get(t.c, Win::song_tracks), 0u);
  // Once the counted tracks are loaded nothing further is read, so the same foreign chunk does no
  // harm here.
  EXPECT_EQ(load(encode_song(6, 1, 2, 96, {track, track, other})), 0u);
  EXPECT_EQ(get(t.c, Win::song_track_count), 2u);
}

TEST_F(MidiSongLoad, ATrackLengthPastTheEndOfTheFile) {
  // The first window can't be filled: fails at once.
  EXPECT_EQ(load(encode_song(6, 0, 1, 96, {{.body = track_body({0x01}, 49), .stated_length = 100}})), 1u);
  EXPECT_TRUE(live_blocks().empty());
  // The first window fills: the last track loads ...
  const SongChunk cut{.body = track_body({0x01}, 2499), .stated_length = 3000};
  ASSERT_EQ(load(encode_song(6, 0, 1, 96, {cut})), 0u);
  // The record keeps the stated length: 952 bytes count as left, though the file holds only 2500 -
  // 2048 = 452 more.
  EXPECT_EQ(field(0, f::file_left), 3000u - 2048u);
  // The loaded song is released first, or its blocks would still be live in the check after the
  // next load.
  call(Win::free_midi_song);
  // ... and any other fails at the next tag.
  EXPECT_EQ(load(encode_song(6, 1, 2, 96, {cut, {.body = track_body({0x01}, 2)}})), 1u);
  EXPECT_TRUE(live_blocks().empty());
}

TEST_F(MidiSongLoad, FailuresFreeEverything) {
  // An empty file fails at the first tag.
  EXPECT_EQ(load({}), 1u);
  EXPECT_TRUE(live_blocks().empty());
  // A wrong first tag.
  std::vector<u8> song = encode_song(6, 0, 1, 96, {{.body = track_body({0x01}, 2)}});
  song[0] = 'R';
  EXPECT_EQ(load(song), 1u);
  song[0] = 'M';
  // The array, then the window, can't be allocated.
  for (int n : {1, 2}) {
    // Allocations count from 0: the file's block is 0, the array 1 and the first window 2.
    failing_allocation = n;
    EXPECT_EQ(load(song), 1u) << n;
    EXPECT_TRUE(live_blocks().empty()) << n;
    EXPECT_EQ(get(t.c, Win::song_tracks), 0u);
  }
  // The first delta time can't be read.
  EXPECT_EQ(load(encode_song(6, 0, 1, 96, {{.body = {0x81, 0x82}}})), 1u);
  // Both bytes of that track had the continuation bit set, so the delta time didn't end before the
  // track did.
  EXPECT_TRUE(live_blocks().empty());
  EXPECT_EQ(get(t.c, Win::midi_file_handle), midi_file_closed);
  EXPECT_EQ(get(t.c, Win::midi_file_block), 0u);
}

TEST_F(MidiSongLoad, TheFileOpens) {
  // No file: -1, nothing allocated.
  EXPECT_EQ(load(encode_song(6, 0, 0, 96, {})), 0u);
  // With the song freed there is no leftover block, so the log of the next open starts with fopen
  // and not with a release.
  call(Win::free_midi_song);
  has_file = false;
  events.clear();
  EXPECT_EQ(call(Win::midi_file_open, {song_path_address}), midi_file_closed);
  EXPECT_EQ(events, (std::vector<std::string>{"fopen"}));
  // The file's block can't be allocated: the stream is closed.
  has_file = true;
  events.clear();
  failing_allocation = 0;
  EXPECT_EQ(call(Win::midi_file_open, {song_path_address}), midi_file_closed);
  EXPECT_EQ(events, (std::vector<std::string>{"fopen", "alloc", "fclose"}));
  // A leftover block is released first.
  file = {1, 2, 3};
  events.clear();
  EXPECT_EQ(call(Win::midi_file_open, {song_path_address}), 0u);
  const u32 first = get(t.c, Win::midi_file_block);
  // A moved position shows that the second open sets it back to 0.
  put(t.c, Win::midi_file_pos, 2);
  events.clear();
  EXPECT_EQ(call(Win::midi_file_open, {song_path_address}), 0u);
  // The whole file is read into the block and the stream closed within the open. Later seeks and
  // reads need no stream.
  EXPECT_EQ(events, (std::vector<std::string>{"free", "fopen", "alloc", "fread", "fclose"}));
  EXPECT_EQ(freed.back(), first);
  EXPECT_EQ(get(t.c, Win::midi_file_size), 3u);
  EXPECT_EQ(get(t.c, Win::midi_file_pos), 0u);
  EXPECT_EQ(recomp::rd8(t.c, get(t.c, Win::midi_file_block) + 2), 3u);
}

TEST_F(MidiSongLoad, SeekAndReadServeTheBlock) {
  file = {10, 11, 12, 13, 14, 15, 16, 17};
  has_file = true;
  ASSERT_EQ(call(Win::midi_file_open, {song_path_address}), 0u);
  struct Seek {
    u32 distance, method, expected;
  };
  put(t.c, Win::midi_file_pos, 3);
  // Each seek starts from the position the one before it left: 5 from the start, 5 - 2 = 3, 8 - 1
  // = 7 from the end, an unknown method that stays at 7, then 7 + 9 = 16. A position past the end
  // of the eight bytes is accepted as it is.
  for (const Seek s : {Seek{5, 0, 5}, Seek{0xFFFFFFFE, 1, 3}, Seek{0xFFFFFFFF, 2, 7}, Seek{20, 3, 7}, Seek{9, 1, 16}}) {
    EXPECT_EQ(call(Win::midi_file_seek, {0x1234, s.distance, 0, s.method}), s.expected);
    EXPECT_EQ(get(t.c, Win::midi_file_pos), s.expected);
  }
  constexpr u32 dest = 0x34000000, done = 0x34001000;
  struct Read {
    u32 position, count, copied;
  };
  // The count is cut to what lies behind the position: at 6 of 8 bytes a read of 10 copies 2, and
  // at 8 or 12 it copies none. In the last case position plus count would wrap to 3, so the limit
  // can't be found by comparing that sum with the size.
  for (const Read r : {Read{2, 4, 4}, Read{6, 10, 2}, Read{8, 3, 0}, Read{12, 3, 0}, Read{1, 0, 0},
                       Read{4, 0xFFFFFFFF, 4}}) {
    SCOPED_TRACE(r.count);
    // The fill lets the last check of the loop see a byte written behind the copied ones, and the
    // 0x55 shows that a copied count of 0 is really stored.
    recomp::fill_guest(t.c, dest, 0xAA, 16);
    recomp::wr32(t.c, done, 0x55);
    put(t.c, Win::midi_file_pos, r.position);
    // A short read still returns 1, so a caller has to look at the copied count.
    EXPECT_EQ(call(Win::midi_file_read, {0, dest, r.count, done, 0}), 1u);
    EXPECT_EQ(recomp::rd32(t.c, done), r.copied);
    EXPECT_EQ(get(t.c, Win::midi_file_pos), r.position + r.copied);
    for (u32 i = 0; i < r.copied; ++i) EXPECT_EQ(recomp::rd8(t.c, dest + i), 10 + r.position + i);
    EXPECT_EQ(recomp::rd8(t.c, dest + r.copied), 0xAAu);
  }
  put(t.c, Win::midi_file_pos, 5);
  // The exact read has the opposite sense: 0 means that all bytes came, 1 that some were lacking.
  // Three bytes from 5 reach the end at 8, and one more fails.
  EXPECT_EQ(call(Win::midi_file_read_exact, {dest, 3}), 0u);
  EXPECT_EQ(call(Win::midi_file_read_exact, {dest, 1}), 1u);
}

TEST_F(MidiSongLoad, RewindBringsEveryTrackBackToItsFirstEvent) {
  const std::vector<u8> song = encode_song(6, 1, 3, 96,
                                           {{.body = track_body({0x03}, 5)}, {.body = track_body({0x07}, 2500)},
                                            {.body = track_body({0x09}, 4)}});
  ASSERT_EQ(load(song), 0u);
  std::vector<std::vector<u8>> primed;
  for (u32 i = 0; i < 3; ++i) {
    std::vector<u8> r(37);
    // The records are compared as raw bytes, buffer pointer included, so a rewind must reuse the
    // windows and not allocate new ones.
    for (u32 b = 0; b < 37; ++b) r[b] = recomp::rd8(t.c, track(i) + b);
    primed.push_back(r);
  }
  // The event reader has moved the tracks on.
  for (u32 i = 0; i < 3; ++i) {
    recomp::wr32(t.c, track(i) + f::flags, 1);
    recomp::wr32(t.c, track(i) + f::next_event_tick, 999);
    recomp::wr32(t.c, track(i) + f::read_ptr, field(i, f::buffer) + 2040);
    recomp::wr32(t.c, track(i) + f::buffered_left, 1);
    recomp::wr8(t.c, track(i) + f::running_status, 0x90);
  }
  // The middle track has 2501 bytes, more than one window. With nothing left to fetch it looks
  // read to its end, and the rewind has to restore the 453 bytes outstanding.
  recomp::wr32(t.c, track(1) + f::file_left, 0);
  put(t.c, Win::last_stream_tick, 500);
  call(Win::rewind_midi_tracks);
  EXPECT_EQ(get(t.c, Win::last_stream_tick), 0u);
  for (u32 i = 0; i < 3; ++i)
    for (u32 b = 0; b < 37; ++b) EXPECT_EQ(recomp::rd8(t.c, track(i) + b), primed[i][b]) << i << " " << b;
  // The first failing track stops the rewind; the later ones stay.
  recomp::wr32(t.c, track(2) + f::next_event_tick, 999);
  recomp::wr32(t.c, track(1) + f::next_event_tick, 999);
  varlen_fails = true;
  call(Win::rewind_midi_tracks);
  // The good rewind had left 3 here, so the 0 shows that the tick is cleared before the delta time
  // is read.
  EXPECT_EQ(field(0, f::next_event_tick), 0u);
  EXPECT_EQ(field(2, f::next_event_tick), 999u);
}

TEST_F(MidiSongLoad, FreeReleasesTheFileTheWindowsAndTheArray) {
  ASSERT_EQ(load(encode_song(6, 1, 2, 120, {{.body = track_body({0x01}, 2)}, {.body = track_body({0x02}, 2)}})), 0u);
  // The four blocks are the file, the track array and two windows.
  EXPECT_EQ(live_blocks().size(), 4u);
  call(Win::free_midi_song);
  EXPECT_TRUE(live_blocks().empty());
  EXPECT_EQ(get(t.c, Win::song_tracks), 0u);
  EXPECT_EQ(get(t.c, Win::midi_file_block), 0u);
  EXPECT_EQ(get(t.c, Win::midi_file_handle), midi_file_closed);
  // The count and the division outlive the song. Code that walks the tracks must go by
  // song_tracks, not by the count.
  EXPECT_EQ(get(t.c, Win::song_track_count), 2u);
  EXPECT_EQ(get(t.c, Win::song_time_division), 120u);
  // Nothing left: nothing more is released.
  const std::size_t frees = freed.size();
  call(Win::free_midi_song);
  EXPECT_EQ(freed.size(), frees);
}

}  // namespace
}  // namespace kolv::testing
