// The frame step: read ahead, take the chunk, decode, count, notice the end;
// a failure closes the movie.
#include "movies/frame_stepping.h"

#include "movies/frame_chunks.h"

#include "movie_frames_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 index_address = 0x00400000;
// Frame n's chunk is handed out at chunk_base + 0x1000 * n, so the address a later call receives
// shows which frame it was meant for.
constexpr u32 chunk_base = 0x00500000;
constexpr u32 read_rate = 18000;

// Puts a movie of three frames in place without a file. The stubs look at fill_answer and
// take_answer when they are called, so a test can turn a failure on between two steps.
template <class L>
class MovieFrameStepping : public MovieFrameMachine<L> {
 protected:
  MovieFrameStepping() {
    // DOS callees clobber all but their result; the frame step keeps every
    // register but EAX itself.
    const unsigned callee_kept = L::is_dos ? kept::none : kept::callee_saved;
    this->stub(L::fill_movie_read_buffer, {.body = [this](CpuState& c) { c.eax = fill_answer; }, .kept = callee_kept});
    this->stub(L::take_movie_bytes, {.body =
                                         [this](CpuState& c) {
                                           c.eax = take_answer ? chunk_base + 0x1000 * this->get(L::movie_frame_number)
                                                               : 0;
                                         },
                                     .kept = callee_kept});
    this->stub(L::close_movie_file, {.body = [](CpuState& c) { c.eax = 1; }, .kept = callee_kept});
    // The DOS decoder stub changes no register at all, unlike the other stubs, so nothing in the
    // step's result can come from it.
    this->stub(L::decode_movie_frame_chunks, {.body = {}, .kept = L::is_dos ? kept::all : kept::callee_saved});
    if constexpr (!L::is_dos) this->stub(L::poll_and_show_movie_win, {.body = {}, .kept = kept::callee_saved});
    // Any value but zero will do, since the calls that would use the handle are stubs; zero stands
    // for no open movie.
    this->put(L::movie_file, 0x77);
    this->put(L::movie_finished, 0);
    this->put(L::movie_frame_number, 0);
    this->put(L::movie_index, index_address);
    this->put(L::movie_read_rate, read_rate);
    // This 3 goes with the three index entries below: the step that brings movie_frame_number to 3
    // also sets movie_finished.
    this->set_word(L::movie_header_copy + 0x54, 3);
    // Index entries are 16 bytes apart and begin with the chunk size. The sizes 1000, 1001 and
    // 1002 differ, so the size asked for tells which entry was read.
    for (u32 i = 0; i < 3; ++i) this->set_dword(index_address + 16 * i, 1000 + i);
  }

  // One step; EAX.
  u32 step() {
    auto& c = this->t.c;
    // Without fresh junk in the registers, a value left by the previous step could pass for one
    // that was kept or returned.
    this->t.poison_registers();
    const CpuState before = c;
    this->run(L::next_movie_frame);
    // The Windows release may also change ECX and EDX, which its calling convention leaves to the
    // caller to save.
    this->expect_registers_kept(before, L::is_dos ? kept::eax : kept::eax | kept::ecx | kept::edx);
    return c.eax;
  }
  // A call's one argument: EAX in the DOS release, the stack in the Windows
  // release.
  static u32 argument(const StubCall& call) { return L::is_dos ? call.eax : call.arguments[0]; }

  u32 fill_answer = 1;
  bool take_answer = true;
};
TYPED_TEST_SUITE(MovieFrameStepping, Releases);

TYPED_TEST(MovieFrameStepping, ThreeFramesAreDecodedAndThenNothingHappens) {
  using L = TypeParam;
  for (u32 frame = 0; frame < 3; ++frame) {
    // The calls are compared as one step's list, so those of the step before have to go first.
    this->t.forget_calls();
    EXPECT_EQ(this->get(L::movie_finished), 0u);
    EXPECT_EQ(this->step(), 1u);
    std::vector<u32> expected{L::fill_movie_read_buffer.address, L::take_movie_bytes.address,
                              L::decode_movie_frame_chunks.address};
    // Only the Windows release polls and shows, and it does so after the chunk is decoded.
    if constexpr (!L::is_dos) expected.push_back(L::poll_and_show_movie_win.address);
    EXPECT_EQ(this->calls(), expected) << frame;
    EXPECT_EQ(this->argument(this->calls_of(L::fill_movie_read_buffer)[0]), read_rate);
    EXPECT_EQ(this->argument(this->calls_of(L::take_movie_bytes)[0]), 1000 + frame);
    EXPECT_EQ(this->argument(this->calls_of(L::decode_movie_frame_chunks)[0]), chunk_base + 0x1000 * frame);
    EXPECT_EQ(this->get(L::movie_frame_number), frame + 1);
  }
  // The third step itself sets the flag; it does not take a fourth one to find the end.
  EXPECT_EQ(this->get(L::movie_finished), 1u);
  this->t.forget_calls();
  // A step past the end still answers 1, makes no call and leaves the frame number at 3.
  EXPECT_EQ(this->step(), 1u);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->get(L::movie_frame_number), 3u);
}

TYPED_TEST(MovieFrameStepping, WithoutAMovieTheErrorIsFourAndIsTakenOnce) {
  using L = TypeParam;
  this->put(L::movie_file, 0);
  EXPECT_EQ(this->step(), 0u);
  EXPECT_TRUE(this->t.calls().empty());
  this->run(L::take_movie_error);
  EXPECT_EQ(this->t.c.eax, 4u);
  // Taking the error clears it, so the second call gives 0.
  this->run(L::take_movie_error);
  EXPECT_EQ(this->t.c.eax, 0u);
}

TYPED_TEST(MovieFrameStepping, AFailedReadAheadOrAMissingChunkClosesTheMovie) {
  using L = TypeParam;
  // The first pass fails in the read-ahead, before any chunk is taken; the second reads ahead but
  // gets 0 for the chunk. Both must close the movie, answer 0 and leave the frame number and the
  // finished flag alone.
  for (const bool fill_fails : {true, false}) {
    this->fill_answer = fill_fails ? 0 : 1;
    this->take_answer = fill_fails;
    this->t.forget_calls();
    this->put(L::movie_frame_number, 1);
    EXPECT_EQ(this->step(), 0u);
    std::vector<u32> expected{L::fill_movie_read_buffer.address};
    if (!fill_fails) expected.push_back(L::take_movie_bytes.address);
    expected.push_back(L::close_movie_file.address);
    EXPECT_EQ(this->calls(), expected) << fill_fails;
    EXPECT_EQ(this->get(L::movie_frame_number), 1u);
    EXPECT_EQ(this->get(L::movie_finished), 0u);
  }
}

TYPED_TEST(MovieFrameStepping, AFrameOfSoundPaletteAndBlocksIsDecodedOntoThePreviousPicture) {
  using L = TypeParam;
  constexpr u32 target = 0x00600000;
  // The real decoder replaces the constructor's stub for this test, while the read-ahead and the
  // taking of the chunk stay stubs.
  this->t.install(L::decode_movie_frame_chunks.address, &decode_movie_frame_chunks<L>);
  this->put(L::movie_target, target);
  this->put(L::movie_target_width, width);
  this->put(L::movie_target_height, height);
  this->stub_dos_memory_routines();
  // Frame 1: 500 sound bytes, a palette, then a block-coded picture drawn
  // over what frame 0 left.
  std::mt19937 random(21);
  Picture previous(width * height);
  for (u8& p : previous) p = static_cast<u8>(random());
  Picture expected = previous;
  PictureEncoder encoder(expected, random);
  encoder.encode_picture();
  const std::vector<u8> coded = encoder.bits.bytes();
  std::vector<u8> chunk(500 + 768);
  // The pattern gives neighbouring bytes different values, so a palette copied from a shifted
  // offset shows: byte 500, the first of the palette, is 2501 modulo 256, or 197.
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<u8>(i * 5 + 1);
  chunk.insert(chunk.end(), coded.begin(), coded.end());
  // Entry 1 belongs to the frame number 1 set below, which also makes the stub hand out chunk_base
  // + 0x1000, where the chunk is loaded.
  const u32 entry = index_address + 16;
  this->set_dword(entry, static_cast<u32>(chunk.size()));
  this->set_dword(entry + 4, 500);
  this->set_dword(entry + 8, static_cast<u32>(coded.size()));
  this->set_byte(entry + 12, 1);
  this->set_byte(entry + 13, 0);
  this->set_byte(entry + 14, 1);
  this->load(chunk_base + 0x1000, chunk);
  this->load(target, previous);
  this->put(L::movie_frame_number, 1);
  EXPECT_EQ(this->step(), 1u);
  EXPECT_TRUE(this->read(target, width * height) == expected);
  // The palette lies behind the 500 sound bytes and fills 768, so it ends at 1268, where the coded
  // picture begins.
  EXPECT_EQ(this->read(L::movie_pending_palette, 768), std::vector<u8>(chunk.begin() + 500, chunk.begin() + 1268));
  EXPECT_EQ(this->get(L::movie_sound_chunk), chunk_base + 0x1000);
  EXPECT_EQ(this->get(L::movie_sound_chunk_size), 500u);
  this->run(L::take_movie_frame_flags);
  // A chunk with sound, palette and picture gives 7, all three low bits.
  EXPECT_EQ(this->t.c.eax, 7u);
  EXPECT_EQ(this->get(L::movie_frame_number), 2u);
}

}  // namespace
}  // namespace kolv::testing
