/*
 * Checks the small routines that return fields of the movie header's copy in guest memory, for
 * each release, and some that are tested for DOS alone. A test writes raw bytes into that copy, or
 * opens an encoded movie to fill it, and then calls the accessor. The typed tests call through a
 * helper that also verifies that the other registers are kept.
 */
#include <gtest/gtest.h>

#include "movie_file_support.h"
#include "movies/movie_file.h"
#include "panic_message.h"

namespace kolv::testing {
namespace {

template <class L>
class MovieHeaderAccessors : public ::testing::Test, public MovieMachine<L> {
 protected:
  // Runs an accessor and expects every register but EAX as it was.
  u32 value_of(recomp::Routine r) {
    // Poisoning comes before the snapshot, so that both sides of the comparison hold the same
    // marked values and a register changed by the accessor stands out.
    this->t.poison_registers();
    const CpuState before = this->t.c;
    const u32 v = this->call(r);
    for (u32 CpuState::*reg : {&CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi,
                               &CpuState::ebp})
      EXPECT_EQ(this->t.c.*reg, before.*reg);
    return v;
  }
  // Stores the lowest byte first: 0x8000 in 2 bytes becomes 0x00, 0x80. Bytes past the given count
  // stay as they are.
  void header(u32 field, u32 value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) recomp::wr8(this->t.c, L::movie_header_copy + field + i, value >> (8 * i));
  }
};

TYPED_TEST_SUITE(MovieHeaderAccessors, MovieReleases);

TYPED_TEST(MovieHeaderAccessors, SixteenBitFieldsComeSignExtended) {
  using L = TypeParam;
  // As signed words these are -1 and -32768, so the upper half of EAX must be filled with ones;
  // 1234 and 66 below have a clear top bit and come back unchanged.
  this->header(jv_movie::frame_count, 0xFFFF, 2);
  this->header(jv_movie::frame_period, 0x8000, 2);
  EXPECT_EQ(this->value_of(L::get_movie_frame_count), 0xFFFFFFFFu);
  EXPECT_EQ(this->value_of(L::get_movie_frame_period), 0xFFFF8000u);
  this->header(jv_movie::frame_count, 1234, 2);
  this->header(jv_movie::frame_period, 66, 2);
  EXPECT_EQ(this->value_of(L::get_movie_frame_count), 1234u);
  EXPECT_EQ(this->value_of(L::get_movie_frame_period), 66u);
}

TYPED_TEST(MovieHeaderAccessors, TheSoundRateAndTheStereoBit) {
  using L = TypeParam;
  this->header(jv_movie::sound_rate, 0x80005622u, 4);
  EXPECT_EQ(this->value_of(L::get_movie_sound_rate), 0x80005622u);
  // The accessor passes a rate of 0 through. Replacing it by 11025 is left to the movie's set-up.
  this->header(jv_movie::sound_rate, 0, 4);
  EXPECT_EQ(this->value_of(L::get_movie_sound_rate), 0u);
  // Only bit 0 counts: 0xFE has every other bit set and still gives 0.
  for (auto [flags, stereo] : {std::pair{0x81u, 1u}, {0x80u, 0u}, {0x01u, 1u}, {0xFEu, 0u}}) {
    this->header(jv_movie::sound_flags, flags, 1);
    EXPECT_EQ(this->value_of(L::get_movie_sound_flag), stereo) << flags;
  }
}

TYPED_TEST(MovieHeaderAccessors, TheFrameNumberIsZeroOnceAMovieIsOpen) {
  using L = TypeParam;
  put(this->t.c, L::movie_frame_number, 17);
  EXPECT_EQ(this->value_of(L::get_movie_frame_number), 17u);
  // The frame count is given as 0 here, yet the accessor must answer 2, the number of chunks.
  this->add_movie(encode_movie({.frame_count = 0, .frame_period = 40}, {100, 100}));
  ASSERT_EQ(this->open(1000), 1u);
  EXPECT_EQ(this->value_of(L::get_movie_frame_number), 0u);
  EXPECT_EQ(this->value_of(L::get_movie_frame_count), 2u);
  EXPECT_EQ(this->value_of(L::get_movie_frame_period), 40u);
}

class MovieHeaderAccessorsDos : public ::testing::Test, public MovieMachine<Dos> {};

TEST_F(MovieHeaderAccessorsDos, TheWidthAndTheChunkBufferSize) {
  // Both bytes are 0xFE, so the word 0xFEFE has its top bit set and comes back as 0xFFFFFEFE.
  for (unsigned i = 0; i < 2; ++i) recomp::wr8(t.c, Dos::movie_header_copy + jv_movie::width + i, 0xFE);
  recomp::wr32(t.c, Dos::movie_header_copy + jv_movie::chunk_buffer_size, 0x12345678);
  t.poison_registers();
  const CpuState before = t.c;
  EXPECT_EQ(call(Dos::get_movie_width), 0xFFFFFEFEu);
  EXPECT_EQ(t.c.edx, before.edx);
  EXPECT_EQ(call(Dos::get_movie_chunk_buffer_size), 0x12345678u);
  for (recomp::Routine r : {Dos::get_movie_sound_rate_inside_1, Dos::get_movie_sound_rate_inside_2,
                            Dos::get_movie_sound_rate_inside_3})
    EXPECT_NE(recomp::testing::panic_message([&] { (void)t.run(r.address); }), "") << std::hex << r.address;
}

}  // namespace
}  // namespace kolv::testing
