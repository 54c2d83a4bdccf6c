// Block-coded movie pictures: the stream readers at every bit position, and
// whole pictures from an encoder of the coding written here, decoded by each
// release's picture routine onto a previous picture.
#include "movies/block_picture.h"

#include <functional>
#include <random>
#include <utility>

#include "movie_frames_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 stream_address = 0x00300000;
constexpr u32 picture_address = 0x00200000;

// Eight successive one-bit reads from bit `bit` of the bytes.
u32 bits_from(const std::vector<u8>& bytes, u32 bit, u32 count) {
  // Bits are taken from the highest of each byte downwards and run on into the next byte; the
  // first one read ends up as the highest bit of the result.
  u32 v = 0;
  for (u32 i = 0; i < count; ++i, ++bit) v = (v << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
  return v;
}

// Hides the difference between the two releases' calls, so that each test can load a stream and a
// previous picture, decode, and compare.
template <class L>
class MovieBlockStream : public MovieFrameMachine<L> {
 protected:
  // The picture routine of the release over the stream and picture.
  void decode_picture(u32 w = width, u32 h = height) {
    auto& c = this->t.c;
    // The DOS routine takes its arguments in registers, the Windows one on the stack. The branch
    // is chosen at compile time, so a layout needs only the names of its own release.
    if constexpr (L::is_dos) {
      c.eax = stream_address;
      c.edx = picture_address;
      c.ebx = w;
      c.ecx = h;
      this->run(L::decode_block_picture);
    } else {
      recomp::push_arguments(c, {stream_address, picture_address, w, h});
      ASSERT_TRUE(this->t.run(L::decode_block_picture_win.address));
      // The caller removes the four 4-byte arguments, so the stack pointer is back at its start
      // only if the routine popped nothing but its return address.
      c.esp += 16;
      EXPECT_EQ(c.esp, recomp::testing::initial_stack_pointer);
    }
  }
  void load_picture(const Picture& p) { this->load(picture_address, p); }
  Picture picture() { return this->read(picture_address, width * height); }
  // The first block's rows of `size` pixels.
  std::vector<std::vector<u8>> rows(u32 size) {
    std::vector<std::vector<u8>> out;
    for (u32 r = 0; r < size; ++r) out.push_back(this->read(picture_address + r * width, size));
    return out;
  }
};
TYPED_TEST_SUITE(MovieBlockStream, Releases);

// ESI points at the current byte and DL holds a one-bit mask for the next bit, 0x80 being the
// first. Whole bytes are read, so ESI advances by their number and the mask returns to where it
// was.
TYPED_TEST(MovieBlockStream, TheReadersTakeBytesWordsAndDwordsFromAnyBit) {
  using L = TypeParam;
  auto& c = this->t.c;
  std::mt19937 random(11);
  std::vector<u8> bytes(8);
  for (u8& b : bytes) b = static_cast<u8>(random());
  this->load(stream_address, bytes);
  struct Reader {
    recomp::Routine routine;
    u32 count;
  };
  for (const Reader reader : {Reader{L::read_stream_byte, 1}, {L::read_stream_word, 2}, {L::read_stream_dword, 4}}) {
    for (u32 offset = 0; offset < 8; ++offset) {
      this->t.poison_registers();
      c.esi = stream_address;
      recomp::set_dl(c, 0x80u >> offset);
      const CpuState before = c;
      this->run(reader.routine);
      u32 expected = 0;
      // Bits within a byte come highest first, but the bytes are joined lowest first: stream bytes
      // 0x12, 0x34 at offset 0 make the word 0x3412.
      for (u32 i = 0; i < reader.count; ++i) expected |= bits_from(bytes, offset + 8 * i, 8) << (8 * i);
      SCOPED_TRACE(::testing::Message() << "bytes " << reader.count << " offset " << offset);
      if (reader.count == 1) {
        // The byte reader leaves its result in both AL and AH, and callers may use either half.
        EXPECT_EQ(recomp::al(c), expected);
        EXPECT_EQ(recomp::ah(c), expected);
      } else {
        EXPECT_EQ(c.eax, expected);
      }
      EXPECT_EQ(c.esi, stream_address + reader.count);
      EXPECT_EQ(recomp::dl(c), 0x80u >> offset);
      // The registers named here are the exceptions. EDX is among them because only DL is defined
      // on return, and that is checked above.
      this->expect_registers_kept(before, kept::eax | kept::edx | kept::esi);
    }
  }
}

TYPED_TEST(MovieBlockStream, AByteAtMaskTwoJoinsTheLowTwoBitsToTheNextSix) {
  auto& c = this->t.c;
  this->load(stream_address, {0xA7, 0x5C});
  c.esi = stream_address;
  recomp::set_dl(c, 0x02);
  this->run(TypeParam::read_stream_byte);
  EXPECT_EQ(recomp::al(c), 0xD7u);  // 11 from 0xA7, 010111 from 0x5C
}

TYPED_TEST(MovieBlockStream, RandomPicturesDecodeOntoThePreviousPictureAsEncoded) {
  using L = TypeParam;
  for (const u32 seed : {3u, 5u, 8u}) {
    std::mt19937 random(seed);
    Picture previous(width * height);
    for (u8& p : previous) p = static_cast<u8>(random());
    // Starts as a copy because blocks coded as unchanged must show the old pixels.
    Picture expected = previous;
    PictureEncoder encoder(expected, random);
    encoder.encode_picture();
    this->load(stream_address, encoder.bits.bytes());
    // The DOS routine runs with the dword access flag off and on, and both must give the same
    // picture. The previous picture is loaded again each time, since decoding writes over it.
    std::vector<u8> store_sets{1};
    if constexpr (L::is_dos) store_sets = {0, 1};
    for (const u8 set : store_sets) {
      if constexpr (L::is_dos) this->put(L::video_dword_access_flag, set);
      this->load_picture(previous);
      this->decode_picture();
      EXPECT_TRUE(this->picture() == expected) << "seed " << seed << " store set " << int{set};
    }
    if constexpr (!L::is_dos) {
      // The stream position after the picture: exactly the bits written.
      const u32 used = static_cast<u32>(encoder.bits.size());
      EXPECT_EQ(this->get(L::movie_block_stream), stream_address + used / 8);
      EXPECT_EQ(this->get(L::movie_block_mask), 0x80u >> (used % 8));
      EXPECT_EQ(this->get(L::movie_block_picture), picture_address + width * height);
    }
  }
}

// Each block starts with a two-bit code: 0 unchanged, 1 one colour, 2 a two-colour pattern, 3 a
// split into quarters. In a 2 x 2 block, code 3 means four literal pixels instead.
TYPED_TEST(MovieBlockStream, HandCodedBlocks) {
  // The first block's coding; the other 999 blocks are left alone.
  struct Case {
    const char* what;
    std::function<void(CodingBits&)> code;
    u32 size;
    std::vector<std::vector<u8>> rows;
  };
  const auto all = [](u32 size, u8 v) { return std::vector<std::vector<u8>>(size, std::vector<u8>(size, v)); };
  std::vector<std::vector<u8>> top_left = all(8, 5), bottom_right = all(8, 5), single_4x4 = all(4, 2);
  top_left[0][0] = 6;
  bottom_right[7][7] = 6;
  single_4x4[0][0] = 3;
  // In a pattern a 0 bit takes the low byte of the colour word and a 1 bit the high byte: 0x0905
  // with 1001 gives 9, 5 over 5, 9. An 8 x 8 pattern acts as one 64-bit number stored low byte
  // first, with its top bit at the top left, so the last byte describes the top row.
  const Case cases[] = {
      {"8 x 8 in one colour", [](CodingBits& b) { b.put(1, 2), b.put_byte(7); }, 8, all(8, 7)},
      {"2 x 2 with a pattern",
       [](CodingBits& b) { b.put(3, 2), b.put(3, 2), b.put(2, 2), b.put_word(0x0905), b.put(0b1001, 4); }, 2,
       {{9, 5}, {5, 9}}},
      {"2 x 2 literal",
       [](CodingBits& b) { b.put(3, 2), b.put(3, 2), b.put(3, 2), b.put_word(0x2211), b.put_word(0x4433); }, 2,
       {{0x11, 0x22}, {0x33, 0x44}}},
      {"4 x 4 pattern 0x8000", [](CodingBits& b) { b.put(3, 2), b.put(2, 2), b.put_word(0x0302), b.put_word(0x8000); },
       4, single_4x4},
      {"8 x 8 pattern, last byte 0x80",
       [](CodingBits& b) {
         b.put(2, 2), b.put_word(0x0605);
         for (u8 v : {0, 0, 0, 0, 0, 0, 0, 0x80}) b.put_byte(v);
       },
       8, top_left},
      {"8 x 8 pattern, first byte 0x01",
       [](CodingBits& b) {
         b.put(2, 2), b.put_word(0x0605);
         for (u8 v : {1, 0, 0, 0, 0, 0, 0, 0}) b.put_byte(v);
       },
       8, bottom_right},
  };
  for (const Case& k : cases) {
    CodingBits bits;
    // The zero codes added after this leave the remaining quarters and blocks unchanged. The 300
    // bytes are enough: 999 blocks need 1998 bits, and the longest coding here is 82 bits.
    k.code(bits);
    while (bits.size() < 8 * 300) bits.put(0, 2);
    this->load(stream_address, bits.bytes());
    // No case paints with 0xEE, so any pixel written outside the expected area would show.
    this->load_picture(Picture(width * height, 0xEE));
    this->decode_picture();
    EXPECT_EQ(this->rows(k.size), k.rows) << k.what;
    // Nothing beside the block changed.
    EXPECT_EQ(this->byte(picture_address + k.size), 0xEE) << k.what;
    EXPECT_EQ(this->byte(picture_address + k.size * width), 0xEE) << k.what;
  }
}

TYPED_TEST(MovieBlockStream, TheNextBlockStartsRightAfterTheLastBitOfOne) {
  // Code 1 with colour 7 takes ten bits; block 1 (code 1, colour 9) starts
  // at the third bit of the second byte.
  CodingBits bits;
  bits.put(1, 2), bits.put_byte(7), bits.put(1, 2), bits.put_byte(9);
  while (bits.size() < 8 * 300) bits.put(0, 2);
  const std::vector<u8> bytes = bits.bytes();
  EXPECT_EQ((std::vector<u8>{bytes[0], bytes[1], bytes[2]}), (std::vector<u8>{0x41, 0xD0, 0x90}));
  this->load(stream_address, bytes);
  this->load_picture(Picture(width * height, 0));
  this->decode_picture();
  // Row 7 is the bottom row of both blocks, so this also shows that they are filled to their full
  // height and laid out from left to right.
  EXPECT_EQ(this->read(picture_address + 7 * width, 16), (std::vector<u8>{7, 7, 7, 7, 7, 7, 7, 7, 9, 9, 9, 9, 9, 9, 9, 9}));
  EXPECT_EQ(this->byte(picture_address + 16), 0);
}

TYPED_TEST(MovieBlockStream, APictureOfUnchangedBlocksAndOtherSizesLeaveThePicture) {
  using L = TypeParam;
  std::mt19937 random(2);
  Picture previous(width * height);
  for (u8& p : previous) p = static_cast<u8>(random());
  // 1000 codes 0 in 250 bytes.
  this->load(stream_address, std::vector<u8>(260, 0));
  this->load_picture(previous);
  this->decode_picture();
  EXPECT_TRUE(this->picture() == previous);
  // Anything but 320 x 200 is not decoded: a stream that would paint it.
  this->load(stream_address, std::vector<u8>(4000, 0x55));
  for (const auto& [w, h] : std::initializer_list<std::pair<u32, u32>>{{640, 200}, {320, 100}}) {
    // A mask has a single bit set, so 0x11 can't be mistaken for one the routine stored.
    if constexpr (!L::is_dos) this->put(L::movie_block_mask, 0x11);
    this->decode_picture(w, h);
    EXPECT_TRUE(this->picture() == previous) << w << " x " << h;
    if constexpr (!L::is_dos) {
      // The stream and the picture are kept even so; the mask isn't set.
      EXPECT_EQ(this->get(L::movie_block_stream), stream_address);
      EXPECT_EQ(this->get(L::movie_block_picture), picture_address);
      EXPECT_EQ(this->get(L::movie_block_mask), 0x11);
    }
  }
}

using MovieBlockPictureWin = MovieBlockStream<Win>;

// Here the position comes from globals instead of registers: a stream address, a bit mask and the
// address of the block's top left pixel.
TEST_F(MovieBlockPictureWin, OneBlockFromTheGlobalsKeepsEveryRegister) {
  auto& c = t.c;
  // Two bits of padding, then an 8 x 8 block in colour 0x3C.
  CodingBits bits;
  bits.put(0, 2), bits.put(1, 2), bits.put_byte(0x3C);
  load(stream_address, bits.bytes());
  put(Win::movie_block_stream, stream_address);
  // The third bit of the byte, just past the padding. The code and colour take ten bits, so
  // reading ends 12 bits into the stream: one whole byte and four bits, mask 0x80 >> 4 = 0x08.
  put(Win::movie_block_mask, 0x20);
  put(Win::movie_block_picture, picture_address + 8);
  t.poison_registers();
  const CpuState before = c;
  run(Win::decode_movie_block);
  expect_registers_kept(before);
  EXPECT_EQ(read(picture_address + 8, 8), std::vector<u8>(8, 0x3C));
  EXPECT_EQ(read(picture_address + 7 * width + 8, 8), std::vector<u8>(8, 0x3C));
  // Twelve bits from bit 2: on to bit 4 of the next byte.
  EXPECT_EQ(get(Win::movie_block_stream), stream_address + 1);
  EXPECT_EQ(get(Win::movie_block_mask), 0x08);
  // The block routine leaves the picture address alone, though after a whole picture it stands at
  // the picture's end; moving on to the next block is therefore done outside this routine.
  EXPECT_EQ(get(Win::movie_block_picture), picture_address + 8);
}

}  // namespace
}  // namespace kolv::testing
