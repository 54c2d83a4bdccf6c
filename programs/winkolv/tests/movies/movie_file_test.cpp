/*
 * Checks how a movie file is opened, streamed through a ring buffer and closed, with the typed
 * tests run for each release in MovieReleases. A movie is encoded into an in-memory file and
 * opened at a read rate; frames are then played by a fill of the ring followed by a take of one
 * chunk, since a take can hand out only bytes the ring already holds. The tests compare the
 * guest's movie variables with the reads, allocations and events the machine records. A refused
 * open and a close must both give back whatever the open acquired.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "movies/movie_file.h"
#include "movie_file_support.h"
#include "panic_message.h"

namespace kolv::testing {
namespace {

using recomp::i32;

// Adds the per-frame steps and the closed-state check to the movie machine. Table tests build a
// fresh one for each row, because events, open files and guest variables carry over from one call
// to the next.
template <class L>
class StreamingMachine : public MovieMachine<L> {
 public:
  // One past the ring's last byte. The read position may rest here after a chunk that ends exactly
  // at the end.
  u32 ring_end() {
    return get(this->t.c, L::movie_ring_start) + static_cast<u32>(get(this->t.c, L::movie_ring_size));
  }
  // Tops the ring up and takes frame f's chunk, as the frame step does.
  u32 next_chunk(u32 rate, u32 size) {
    EXPECT_EQ(this->call(L::fill_movie_read_buffer, {rate}), 1u);
    return this->call(L::take_movie_bytes, {size});
  }
  // The expected byte depends on both frame and offset, so a chunk from the wrong frame or a
  // shifted one shows up. A failed assertion ends only this helper, and the calling test goes on.
  // A chunk of 0 bytes still needs a nonzero address.
  void expect_chunk(u32 address, std::size_t frame, u32 size) {
    ASSERT_NE(address, 0u) << "frame " << frame;
    for (u32 i = 0; i < size; ++i)
      ASSERT_EQ(recomp::rd8(this->t.c, address + i), movie_chunk_byte(frame, i)) << "frame " << frame << " byte " << i;
  }
  // Looks at the guest's variables and at the machine's own records, since a cleared pointer alone
  // would not show that its block was freed or the file closed.
  void expect_closed() {
    EXPECT_EQ(get(this->t.c, L::movie_file), 0u);
    EXPECT_EQ(get(this->t.c, L::movie_ring_start), 0u);
    EXPECT_EQ(get(this->t.c, L::movie_index), 0u);
    EXPECT_EQ(get(this->t.c, L::movie_chunk_buffer), 0u);
    EXPECT_EQ(get(this->t.c, L::movie_sound_base), 0u);
    EXPECT_TRUE(this->live_blocks().empty());
    EXPECT_TRUE(this->open_files.empty());
  }
};

template <class L>
class MovieFileStreaming : public ::testing::Test, public StreamingMachine<L> {};

TYPED_TEST_SUITE(MovieFileStreaming, MovieReleases);

// The expected rings are 4, 3, 3 and 2 times the rate. The open primes the ring with as much of
// the stream as fits: in the second row 90000 bytes against a ring of 54000 leave 36000 in the
// file, while in the first row all 45000 fit and none remain.
TYPED_TEST(MovieFileStreaming, TheRingIsSizedByPlayingTheMovieThrough) {
  using L = TypeParam;
  struct Case {
    u32 rate;
    std::vector<u32> chunks;
    i32 ring;
  };
  const Case cases[] = {
      {18000, {10000, 30000, 5000}, 72000},
      {18000, {18000, 18000, 18000, 18000, 18000}, 54000},
      {1000, {1}, 3000},
      {1000, {0, 0, 0}, 2000},
  };
  for (const Case& k : cases) {
    StreamingMachine<L> m;
    m.add_movie(encode_movie({}, k.chunks));
    // Stale values, so that the zeros expected for the frame number and the finished flag must
    // come from the open itself.
    put(m.t.c, L::movie_frame_number, 9);
    put(m.t.c, L::movie_finished, 1);
    put(m.t.c, L::movie_error, 0);
    ASSERT_EQ(m.open(k.rate), 1u) << k.rate;
    const i32 stream = static_cast<i32>(std::accumulate(k.chunks.begin(), k.chunks.end(), 0u));
    const i32 primed = std::min(stream, k.ring);
    EXPECT_EQ(get(m.t.c, L::movie_error), 0u);
    EXPECT_EQ(get(m.t.c, L::movie_ring_size), k.ring);
    EXPECT_EQ(get(m.t.c, L::movie_read_rate), static_cast<i32>(k.rate));
    EXPECT_EQ(get(m.t.c, L::movie_ring_fill), primed);
    EXPECT_EQ(get(m.t.c, L::movie_bytes_remaining), stream - primed);
    // The open reads the 104-byte header, 16 bytes of index per frame, then the chunks in a single
    // read. A stream of no bytes gets no third read: three chunks of 0 give just 104 and 48.
    const std::vector<u32> reads = primed > 0 ? std::vector<u32>{104, 16 * static_cast<u32>(k.chunks.size()),
                                                                 static_cast<u32>(primed)}
                                              : std::vector<u32>{104, 16 * static_cast<u32>(k.chunks.size())};
    EXPECT_EQ(m.read_sizes, reads);
    EXPECT_EQ(get(m.t.c, L::movie_frame_number), 0);
    EXPECT_EQ(get(m.t.c, L::movie_finished), 0u);
    EXPECT_EQ(get(m.t.c, L::movie_target), m.target());
    EXPECT_EQ(static_cast<u32>(get(m.t.c, L::movie_ring_read)), get(m.t.c, L::movie_ring_start));
    const u32 sound = get(m.t.c, L::movie_sound_base);
    ASSERT_NE(sound, 0u);
    EXPECT_EQ(get(m.t.c, L::movie_sound_end), sound + movie_sound_buffer_size);
    EXPECT_EQ(get(m.t.c, L::movie_sound_write), sound);
    EXPECT_EQ(get(m.t.c, L::movie_sound_position), sound);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(get(m.t.c, L::movie_sound_buffer_object), movie_sound_object);
    }
    EXPECT_NE(get(m.t.c, L::movie_chunk_buffer), 0u);
    EXPECT_EQ(m.open_files.size(), 1u);
  }
}

TYPED_TEST(MovieFileStreaming, EveryChunkIsHandedOutWholeAndInOrder) {
  using L = TypeParam;
  struct Case {
    u32 rate;
    std::vector<u32> chunks;
  };
  const Case cases[] = {
      {18000, {10000, 30000, 5000}},
      {1000, {700, 1500, 300, 999, 1, 2000, 0, 1234, 1000, 1001, 3, 2999}},
      {4096, {5000, 100, 4096, 8000, 3, 4095, 4097, 12000, 1, 1}},
      {18000, {18000, 18000, 18000, 18000, 18000}},
  };
  for (const Case& k : cases) {
    StreamingMachine<L> m;
    m.add_movie(encode_movie({}, k.chunks));
    ASSERT_EQ(m.open(k.rate), 1u);
    for (std::size_t f = 0; f < k.chunks.size(); ++f) {
      const u32 address = m.next_chunk(k.rate, k.chunks[f]);
      m.expect_chunk(address, f, k.chunks[f]);
      // The count must stay between 0 and the ring size; above it, a read would have overwritten
      // bytes not yet taken.
      const i32 fill = get(m.t.c, L::movie_ring_fill);
      EXPECT_GE(fill, 0);
      EXPECT_LE(fill, get(m.t.c, L::movie_ring_size));
    }
    EXPECT_EQ(get(m.t.c, L::movie_bytes_remaining), 0);
    EXPECT_EQ(get(m.t.c, L::movie_ring_fill), 0);
  }
}

// With a ring of 54000, three chunks of 18000 end exactly at its end. These are handed out as
// addresses in the ring, without a copy.
TYPED_TEST(MovieFileStreaming, AChunkEndingAtTheRingEndStaysInPlaceAndTheNextIsCopiedWhole) {
  using L = TypeParam;
  this->add_movie(encode_movie({}, {18000, 18000, 18000, 18000, 18000}));
  ASSERT_EQ(this->open(18000), 1u);
  const u32 start = get(this->t.c, L::movie_ring_start);
  ASSERT_EQ(get(this->t.c, L::movie_ring_size), 54000);
  EXPECT_EQ(this->next_chunk(18000, 18000), start);
  EXPECT_EQ(this->next_chunk(18000, 18000), start + 18000);
  EXPECT_EQ(this->next_chunk(18000, 18000), start + 36000);
  // The read position is left at the end, not wrapped to the start, so the fourth chunk begins
  // with no bytes before the end and goes through the chunk buffer.
  EXPECT_EQ(static_cast<u32>(get(this->t.c, L::movie_ring_read)), this->ring_end());
  const u32 fourth = this->next_chunk(18000, 18000);
  EXPECT_EQ(fourth, get(this->t.c, L::movie_chunk_buffer));
  this->expect_chunk(fourth, 3, 18000);
  EXPECT_EQ(static_cast<u32>(get(this->t.c, L::movie_ring_read)), start + 18000);
  this->expect_chunk(this->next_chunk(18000, 18000), 4, 18000);
}

// Each row spoils one thing in the movie or the machine, so the open fails at different depths,
// from the header to the last allocation. At each depth it must return 0, set its error code and
// release what it already holds.
TYPED_TEST(MovieFileStreaming, RefusedMoviesLeaveNothingBehind) {
  using L = TypeParam;
  using M = StreamingMachine<L>;
  const std::vector<u8> good = encode_movie({}, {1000, 2000});
  struct Case {
    const char* what;
    std::function<void(M&)> set_up;
    u32 rate;
    u32 code;
  };
  // The header and chunks are copied into the closure, because these parameters are gone when
  // set_up runs. The two helpers below may refer to good, which outlives the loop.
  const auto with = [](MovieHeader h, std::vector<u32> chunks) {
    return [h, chunks](M& m) { m.add_movie(encode_movie(h, chunks)); };
  };
  const auto cut = [&good](std::size_t size) {
    return [&good, size](M& m) { m.add_movie(std::vector<u8>(good.begin(), good.begin() + size)); };
  };
  const auto failing = [&good](int n) {
    return [&good, n](M& m) {
      m.add_movie(good);
      m.failing_allocation = n;
    };
  };
  // Allocations count from 0: index, ring, on DOS the sound buffer, then the chunk buffer.
  // Elsewhere the sound buffer does not come from this allocator, so the chunk buffer is number 2.
  const int chunk_allocation = L::is_dos ? 3 : 2;
  // Code 3 stands for a header, rate or size that cannot be used, 5 for a file that ends too soon
  // and 7 for memory that cannot be had. Cutting at 104 + 24 halves the second 16-byte index
  // entry; 320 x 205 is 65600, just above 65536; 0xFFFF is -1 as a signed word.
  const Case cases[] = {
      {"the second letter is not V", with({.magic = {'J', 'X'}}, {1000}), 1000, 3},
      {"the first letter is not J", with({.magic = {'K', 'V'}}, {1000}), 1000, 3},
      {"a header cut short", cut(50), 1000, 3},
      {"an index cut short", cut(104 + 24), 1000, 5},
      {"the chunks cut short", cut(good.size() - 1), 1000, 5},
      {"a zero rate", with({}, {1000}), 0, 3},
      {"a negative rate", with({}, {1000}), 0xFFFFFFFFu, 3},
      {"no frames", with({}, {}), 1000, 3},
      {"a negative frame count", with({.frame_count = 0xFFFF}, {1000}), 1000, 3},
      {"a picture above 64 KB", with({.width = 320, .height = 205}, {1000}), 1000, 3},
      {"a negative width", with({.width = 0xFFFF, .height = 200}, {1000}), 1000, 3},
      {"a chunk larger than the chunk buffer", with({.chunk_buffer_size = 5000}, {1000, 6000}), 1000, 3},
      {"a ring above 16 MB", with({}, {10u << 20}), 4u << 20, 3},
      {"no memory for the index", failing(0), 1000, 7},
      {"no memory for the ring", failing(1), 1000, 7},
      {"no memory for the chunk buffer", failing(chunk_allocation), 1000, 7},
  };
  for (const Case& k : cases) {
    M m;
    k.set_up(m);
    EXPECT_EQ(m.open(k.rate), 0u) << k.what;
    EXPECT_EQ(get(m.t.c, L::movie_error), k.code) << k.what;
    m.expect_closed();
    EXPECT_EQ(std::count(m.events.begin(), m.events.end(), "open"), 1) << k.what;
    EXPECT_EQ(std::count(m.events.begin(), m.events.end(), "close"), 1) << k.what;
  }
}

TYPED_TEST(MovieFileStreaming, NoSoundBufferRefusesTheMovie) {
  using L = TypeParam;
  this->add_movie(encode_movie({}, {1000}));
  if constexpr (L::is_dos)
    this->failing_allocation = 2;
  else
    this->sound_buffer_fails = true;
  EXPECT_EQ(this->open(1000), 0u);
  EXPECT_EQ(get(this->t.c, L::movie_error), 7u);
  this->expect_closed();
}

// With no file opened there is nothing to undo, so this failure must return without going through
// the close.
TYPED_TEST(MovieFileStreaming, AMissingFileClosesNothing) {
  using L = TypeParam;
  this->put_name("NONE.JV");
  put(this->t.c, L::movie_index, 0x1234);  // left by nobody; a close would clear it
  EXPECT_EQ(this->open(1000), 0u);
  EXPECT_EQ(get(this->t.c, L::movie_error), 2u);
  EXPECT_EQ(this->events, std::vector<std::string>{"open"});
  EXPECT_EQ(get(this->t.c, L::movie_index), 0x1234u);
}

// All 45000 bytes are in the ring, so 45001 is one too many. The other two counts are negative as
// signed numbers, and a plain signed comparison with the fill would let them through. As a refusal
// moves nothing, the first chunk can still be taken afterwards.
TYPED_TEST(MovieFileStreaming, TakingMoreThanTheRingHoldsChangesNothing) {
  using L = TypeParam;
  this->add_movie(encode_movie({}, {10000, 30000, 5000}));
  ASSERT_EQ(this->open(18000), 1u);
  const auto state = [this] {
    return std::vector<u32>{static_cast<u32>(get(this->t.c, L::movie_ring_read)), get(this->t.c, L::movie_ring_write),
                            static_cast<u32>(get(this->t.c, L::movie_ring_fill)),
                            static_cast<u32>(get(this->t.c, L::movie_bytes_remaining))};
  };
  const std::vector<u32> before = state();
  for (u32 count : {45001u, 0x80000000u, 0xFFFFFFFFu}) {
    put(this->t.c, L::movie_error, 0);
    EXPECT_EQ(this->call(L::take_movie_bytes, {count}), 0u) << count;
    EXPECT_EQ(get(this->t.c, L::movie_error), 10u);
    EXPECT_EQ(state(), before);
  }
  this->expect_chunk(this->call(L::take_movie_bytes, {10000}), 0, 10000);
}

// The open already primes all 300 bytes. Later fills succeed without touching the file, even at a
// rate of 0.
TYPED_TEST(MovieFileStreaming, FillsWithNothingToReadLeaveTheFileAlone) {
  using L = TypeParam;
  this->add_movie(encode_movie({}, {100, 200}));
  ASSERT_EQ(this->open(1000), 1u);
  ASSERT_EQ(get(this->t.c, L::movie_bytes_remaining), 0);
  this->events.clear();
  EXPECT_EQ(this->call(L::fill_movie_read_buffer, {0}), 1u);
  EXPECT_EQ(this->call(L::fill_movie_read_buffer, {1000}), 1u);
  EXPECT_TRUE(this->events.empty());
}

// Bytes remain in the file only when the ring is full, so the first fill finds no room, which
// counts as success. The later steps set the ring's variables by hand to reach the failing paths.
TYPED_TEST(MovieFileStreaming, FillsThatCannotReadFail) {
  using L = TypeParam;
  this->add_movie(encode_movie({}, {5000, 5000, 5000, 5000, 5000, 5000}));
  ASSERT_EQ(this->open(1000), 1u);
  ASSERT_GT(get(this->t.c, L::movie_bytes_remaining), 0);
  // No room this frame: nothing read.
  this->events.clear();
  EXPECT_EQ(this->call(L::fill_movie_read_buffer, {1000}), 1u);
  EXPECT_TRUE(this->events.empty());
  // A read that would run past the ring's end.
  put(this->t.c, L::movie_ring_fill, 0);
  // Only 10 bytes lie before the end, too few for the 1000 to be read, and the fill must refuse
  // before it touches the file.
  put(this->t.c, L::movie_ring_write, this->ring_end() - 10);
  EXPECT_EQ(this->call(L::fill_movie_read_buffer, {1000}), 0u);
  EXPECT_EQ(get(this->t.c, L::movie_error), 7u);
  EXPECT_TRUE(this->events.empty());
  // The file ends early.
  put(this->t.c, L::movie_ring_write, get(this->t.c, L::movie_ring_start));
  // Leaves 999 bytes after the current file position, one short of the 1000 the fill asks for.
  this->files.begin()->second.resize(this->open_files.begin()->second.position + 999);
  EXPECT_EQ(this->call(L::fill_movie_read_buffer, {1000}), 0u);
  EXPECT_EQ(get(this->t.c, L::movie_error), 5u);
}

TYPED_TEST(MovieFileStreaming, ClosingReleasesEverythingInOrderAndTwiceIsHarmless) {
  using L = TypeParam;
  this->add_movie(encode_movie({}, {1000, 2000}));
  ASSERT_EQ(this->open(1000), 1u);
  // Noted before the close, which sets these variables to 0. Those zeros are also why the second
  // close finds nothing to free.
  const u32 sound = get(this->t.c, L::movie_sound_base), chunk = get(this->t.c, L::movie_chunk_buffer),
            ring = get(this->t.c, L::movie_ring_start), index = get(this->t.c, L::movie_index);
  this->events.clear();
  this->t.poison_registers();
  const CpuState before = this->t.c;
  EXPECT_EQ(this->call(L::close_movie_file), 1u);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->events, (std::vector<std::string>{"free", "free", "free", "free", "close"}));
    EXPECT_EQ(this->freed, (std::vector<u32>{sound, chunk, ring, index}));
    for (u32 CpuState::*r : {&CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi})
      EXPECT_EQ(this->t.c.*r, before.*r);
  } else {
    EXPECT_EQ(this->events, (std::vector<std::string>{"release", "free", "free", "free", "close"}));
    EXPECT_EQ(this->freed, (std::vector<u32>{chunk, ring, index}));
    for (u32 CpuState::*r : {&CpuState::ebx, &CpuState::esi, &CpuState::edi, &CpuState::ebp})
      EXPECT_EQ(this->t.c.*r, before.*r);
  }
  this->expect_closed();
  this->events.clear();
  EXPECT_EQ(this->call(L::close_movie_file), 1u);
  EXPECT_TRUE(this->events.empty());
}

// The clear covers width x height rounded down to a multiple of 4: 3 x 3 is 9 and clears 8 bytes,
// 5 x 1 clears 4. 256 x 256 is exactly 65536, a size the open still accepts.
TYPED_TEST(MovieFileStreaming, ThePictureIsClearedInWholeWords) {
  using L = TypeParam;
  struct Case {
    u16 width, height;
    u32 cleared;
  };
  for (const Case k : {Case{3, 3, 8}, Case{256, 256, 65536}, Case{5, 1, 4}}) {
    StreamingMachine<L> m;
    m.add_movie(encode_movie({.width = k.width, .height = k.height}, {100}));
    // Filled before the open, because the open does the clearing; a byte that still reads 0xEE was
    // not reached.
    recomp::fill_guest(m.t.c, m.target(), 0xEE, 65536);
    ASSERT_EQ(m.open(1000), 1u) << k.width;
    if (k.cleared != 0) {
      for (u32 i : {0u, k.cleared / 2, k.cleared - 1}) EXPECT_EQ(recomp::rd8(m.t.c, m.target() + i), 0) << k.width;
    }
    if (k.cleared < 65536) {
      EXPECT_EQ(recomp::rd8(m.t.c, m.target() + k.cleared), 0xEE) << k.width;
    }
  }
}

// The count has to be reset along with the positions, since equal positions could mean an empty
// ring or a full one.
TYPED_TEST(MovieFileStreaming, TheResetEmptiesTheRing) {
  using L = TypeParam;
  put(this->t.c, L::movie_ring_start, 0x200000);
  put(this->t.c, L::movie_ring_read, 0x200100);
  put(this->t.c, L::movie_ring_write, 0x200200);
  put(this->t.c, L::movie_ring_fill, 0x100);
  this->call(L::reset_movie_read_buffer);
  EXPECT_EQ(get(this->t.c, L::movie_ring_read), 0x200000);
  EXPECT_EQ(get(this->t.c, L::movie_ring_write), 0x200000u);
  EXPECT_EQ(get(this->t.c, L::movie_ring_fill), 0);
}

// These addresses lie inside routines and are no valid place to start. Running one must panic with
// a message; an empty string would mean that no panic came.
TEST(MovieFileStreamingDos, EntriesInsideTheStreamingCodeStopTheGame) {
  GuestHarness t;
  for (const recomp::FunctionEntry& e : dos_function_table()) t.install(static_cast<u32>(e.address), e.function);
  for (recomp::Routine r : {Dos::take_movie_bytes_inside_1, Dos::take_movie_bytes_inside_2,
                            Dos::open_movie_file_inside_1, Dos::open_movie_file_inside_5}) {
    EXPECT_NE(recomp::testing::panic_message([&] { (void)t.run(r.address); }), "") << std::hex << r.address;
  }
}

}  // namespace
}  // namespace kolv::testing
