// A frame's chunk split by its index entry: sound recorded in place, the
// palette copied, the picture drawn by its coding, the flags of what came.
#include "movies/frame_chunks.h"

#include "movie_frames_fixture.h"

namespace kolv::testing {
namespace {

// Runs the routine that splits one frame's chunk, for each release in turn, and checks what it
// leaves in guest memory. The constructor sets the index, target and frame number to fixed values
// first, so a test then changes just what it is about. From there entry() writes the index entry,
// decode() calls the routine, and the flags, palette, sound pointer and target are read back. The
// block decoder is a stub, so for blocks the tests compare the arguments it was handed, not a
// picture.
constexpr u32 index_address = 0x00400000;
constexpr u32 chunk_address = 0x00500000;
constexpr u32 target_address = 0x00600000;
constexpr u32 area = 320 * 200;

// Mirrors the fields of a 16-byte index entry that entry() writes. The defaults describe a frame
// that brings nothing, so a test names just the fields it needs.
struct Entry {
  u32 chunk_size = 0;
  i32 sound_size = 0, picture_size = 0;
  u8 palette_flag = 0, sound_skip = 0, coding = 1;
};

template <class L>
class MovieFrameChunks : public MovieFrameMachine<L> {
 protected:
  MovieFrameChunks() {
    this->stub_dos_memory_routines();
    if constexpr (L::is_dos) {
      this->stub(L::decode_block_picture);
    } else {
      this->stub(L::decode_block_picture_win);
      // The fill has to write for real, because the one-colour test reads the target back. Its
      // arguments are address, value and count.
      this->stub(L::fill_bytes, {.body = [this](CpuState& c) {
                                   const auto& a = this->t.calls().back().arguments;
                                   for (u32 i = 0; i < a[2]; ++i) recomp::wr8(c, a[0] + i, a[1]);
                                 },
                                 .kept = kept::callee_saved});
    }
    this->put(L::movie_index, index_address);
    this->put(L::movie_frame_number, 0);
    this->put(L::movie_target, target_address);
    this->put(L::movie_target_width, 320);
    this->put(L::movie_target_height, 200);
    // Stale bits, so a routine that merely set its own bits without clearing the rest would fail
    // every flags check.
    this->put(L::movie_frame_flags, 0x5A5A);
    // The pattern repeats after 256 bytes, so a copy from a wrong offset shows unless it is off by
    // a multiple of 256. It covers a full raw picture and what follows it.
    for (u32 i = 0; i < 3000 + area; ++i) this->set_byte(chunk_address + i, static_cast<u8>(i * 7 + 3));
  }

  void entry(const Entry& e, u32 frame = 0) {
    const u32 a = index_address + 16 * frame;
    this->set_dword(a, e.chunk_size);
    this->set_dword(a + 4, static_cast<u32>(e.sound_size));
    this->set_dword(a + 8, static_cast<u32>(e.picture_size));
    this->set_byte(a + 12, e.palette_flag);
    this->set_byte(a + 13, e.sound_skip);
    this->set_byte(a + 14, e.coding);
  }

  // Runs the routine on the chunk and checks the registers it keeps.
  void decode(u32 chunk = chunk_address) {
    auto& c = this->t.c;
    this->t.poison_registers();
    // Some tests decode several times in a loop, and their checks for no calls must see the latest
    // run alone.
    this->t.forget_calls();
    if constexpr (L::is_dos) {
      c.eax = chunk;
      const CpuState before = c;
      this->run(L::decode_movie_frame_chunks);
      this->expect_registers_kept(before);
    } else {
      recomp::push_arguments(c, {chunk});
      // Taken after the push, so the argument still counts as on the stack when the registers are
      // compared. The caller removes it afterwards.
      const CpuState before = c;
      ASSERT_TRUE(this->t.run(L::decode_movie_frame_chunks.address));
      this->expect_registers_kept(before, kept::eax | kept::ecx | kept::edx);
      c.esp += 4;
    }
  }

  u32 flags() { return this->get(L::movie_frame_flags); }
  // The mark for a bad frame is bit 31 in the DOS releases and bit 7 in the Windows ones.
  static constexpr u32 bad = L::is_dos ? 0x80000000u : 0x80u;

  // The block decoder's calls: (stream, picture, width, height).
  std::vector<std::vector<u32>> block_decodes() {
    std::vector<std::vector<u32>> out;
    if constexpr (L::is_dos) {
      // The DOS decoder takes its arguments in EAX, EDX, EBX, ECX, in that order. Listing them so
      // gives both releases the same expected rows.
      for (const StubCall& call : this->calls_of(L::decode_block_picture))
        out.push_back({call.eax, call.edx, call.ebx, call.ecx});
    } else {
      for (const StubCall& call : this->calls_of(L::decode_block_picture_win))
        out.push_back({call.arguments[0], call.arguments[1], call.arguments[2], call.arguments[3]});
    }
    return out;
  }
  std::vector<u8> palette() { return this->read(L::movie_pending_palette, 768); }
};
TYPED_TEST_SUITE(MovieFrameChunks, Releases);

TYPED_TEST(MovieFrameChunks, AnEmptyEntryBringsNothing) {
  using L = TypeParam;
  this->put(L::movie_sound_chunk, 0x1234);
  this->entry({.chunk_size = 16, .palette_flag = 0, .sound_skip = 1, .coding = 1});
  const std::vector<u8> palette = this->palette();
  this->decode();
  EXPECT_EQ(this->flags(), 0u);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->palette(), palette);
  EXPECT_EQ(this->get(L::movie_sound_chunk), 0x1234u);
}

TYPED_TEST(MovieFrameChunks, SoundPaletteAndBlocksFollowEachOther) {
  using L = TypeParam;
  // The sizes add up: 2205 sound + 768 palette + 600 picture = 3573, so the picture starts at
  // 2973. Flags 7 is picture 1, palette 2 and sound 4.
  this->entry({.chunk_size = 3573, .sound_size = 2205, .picture_size = 600, .palette_flag = 1, .coding = 1});
  this->decode();
  EXPECT_EQ(this->get(L::movie_sound_chunk), chunk_address);
  EXPECT_EQ(this->get(L::movie_sound_chunk_size), 2205u);
  EXPECT_EQ(this->palette(), this->read(chunk_address + 2205, 768));
  EXPECT_EQ(this->block_decodes(), (std::vector<std::vector<u32>>{{chunk_address + 2973, target_address, 320, 200}}));
  EXPECT_EQ(this->flags(), 7u);
}

TYPED_TEST(MovieFrameChunks, TheFrameNumberChoosesTheEntry) {
  using L = TypeParam;
  this->entry({.sound_size = 50, .coding = 1});
  // Entry 2 lies 32 bytes into the index. Had entry 0 been used, its 50 sound bytes would have set
  // flag 4 and moved the palette.
  this->entry({.sound_size = 0, .palette_flag = 1, .coding = 1}, 2);
  this->put(L::movie_frame_number, 2);
  this->decode();
  EXPECT_EQ(this->flags(), 2u);
  EXPECT_EQ(this->palette(), this->read(chunk_address, 768));
}

TYPED_TEST(MovieFrameChunks, SkippedSoundMarksTheFrameAndLeavesThePaletteAtTheStart) {
  using L = TypeParam;
  this->put(L::movie_sound_chunk, 0x1234);
  // The size says 100, yet skipped sound takes no room in the chunk: the palette is expected at
  // offset 0, not 100.
  this->entry({.sound_size = 100, .palette_flag = 1, .sound_skip = 1, .coding = 1});
  this->decode();
  EXPECT_EQ(this->palette(), this->read(chunk_address, 768));
  EXPECT_EQ(this->flags(), this->bad | 2u);
  EXPECT_EQ(this->get(L::movie_sound_chunk), 0x1234u);
}

TYPED_TEST(MovieFrameChunks, OneColourFillsTheWholeTarget) {
  this->entry({.picture_size = 1, .coding = 2});
  this->set_byte(chunk_address, 0x1F);
  this->decode();
  EXPECT_EQ(this->read(target_address, area), std::vector<u8>(area, 0x1F));
  EXPECT_EQ(this->flags(), 1u);
}

TYPED_TEST(MovieFrameChunks, UnknownCodingsAreBadAndDrawNothing) {
  for (const u8 coding : {3, 0xFF, 0x80}) {
    // Written anew for each coding, so a stray draw in one round can't hide in the next.
    this->set_byte(target_address, 0x42);
    this->entry({.picture_size = 100, .coding = coding});
    this->decode();
    EXPECT_EQ(this->flags(), this->bad) << int{coding};
    EXPECT_TRUE(this->t.calls().empty()) << int{coding};
    EXPECT_EQ(this->byte(target_address), 0x42) << int{coding};
  }
}

TYPED_TEST(MovieFrameChunks, NoTargetDrawsNothingButCountsThePicture) {
  using L = TypeParam;
  this->put(L::movie_target, 0);
  for (const u8 coding : {1, 2}) {
    this->entry({.picture_size = 100, .coding = coding});
    this->decode();
    EXPECT_EQ(this->flags(), 1u) << int{coding};
    EXPECT_TRUE(this->t.calls().empty()) << int{coding};
  }
}

TYPED_TEST(MovieFrameChunks, NoPictureWithoutAPositiveSize) {
  for (const i32 size : {0, -5}) {
    // The size is signed, so -5 must count as no picture. Coding 2 would call the fill or write
    // the target if it were let through.
    this->entry({.picture_size = size, .coding = 2});
    this->decode();
    EXPECT_EQ(this->flags(), 0u) << size;
    EXPECT_TRUE(this->t.calls().empty()) << size;
  }
}

TYPED_TEST(MovieFrameChunks, ARawPictureIsTheDosReleasesAloneThenItsBlocks) {
  using L = TypeParam;
  // The raw part is always 320 * 200 = 64000 bytes, whatever the size field says, and the block
  // stream starts right behind it. In the Windows releases coding 0 sets neither the picture bit
  // nor the bad mark.
  this->entry({.picture_size = 40, .coding = 0});
  const std::vector<u8> before = this->read(target_address, area);
  this->decode();
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->read(target_address, area), this->read(chunk_address, area));
    EXPECT_EQ(this->block_decodes(), (std::vector<std::vector<u32>>{{chunk_address + area, target_address, 320, 200}}));
    EXPECT_EQ(this->flags(), 1u);
  } else {
    EXPECT_EQ(this->read(target_address, area), before);
    EXPECT_TRUE(this->t.calls().empty());
    EXPECT_EQ(this->flags(), 0u);
  }
}

}  // namespace
}  // namespace kolv::testing
