// Block-coded movie pictures: an encoder of the block coding, written from
// the movie format, makes random pictures that both releases' decoders and
// both store sets must reproduce; a few hand-coded streams; the pattern
// writers one by one; and the DOS player's probe, fill and copy.
#include "text/movie_blocks.h"

#include <array>
#include <random>
#include <vector>

#include "text_fixture.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::testing::StubCall;

constexpr u32 width = 320, height = 200;
using Picture = std::vector<u8>;  // 320 x 200 palette indices

// The coding's bit string: bits from bit 7 of each byte down; bytes as eight
// bits, the first the highest; words and dwords lowest byte first.
class BitWriter {
 public:
  // Fills the current byte from its highest bit down and starts a new zero byte whenever the bit
  // count is a multiple of 8. The bits 0, 1, 0 give 0x40, and unused low bits of the last byte
  // stay 0.
  void bit(bool set) {
    if (used_ % 8 == 0) bytes_.push_back(0);
    if (set) bytes_.back() |= static_cast<u8>(0x80u >> (used_ % 8));
    ++used_;
  }
  // Sends the low `count` bits of `value`, the highest first, so bits(2, 2) puts 1 and then 0.
  // Bits above `count` are ignored. Nothing is aligned to bytes: a field that follows a two-bit
  // code straddles two bytes of the stream.
  void bits(u32 value, unsigned count) {
    for (unsigned i = count; i-- > 0;) bit((value >> i) & 1);
  }
  void byte(u8 value) { bits(value, 8); }
  void word(u16 value) {
    byte(static_cast<u8>(value));
    byte(static_cast<u8>(value >> 8));
  }
  void dword(u32 value) {
    word(static_cast<u16>(value));
    word(static_cast<u16>(value >> 16));
  }
  std::size_t bits_used() const { return used_; }
  // The stream with room after it: the byte reader always fetches the byte
  // after the current one.
  std::vector<u8> bytes() const {
    std::vector<u8> out = bytes_;
    out.resize(out.size() + 8, 0);
    return out;
  }

 private:
  std::vector<u8> bytes_;
  std::size_t used_ = 0;
};

// Encodes random blocks and draws what they mean into `picture`: codes,
// colours, patterns and raw pixels drawn from `random`.
class RandomBlockEncoder {
 public:
  // Keeps references only, so the three arguments must outlive the encoder. `picture` must already
  // hold the previous picture, because blocks of code 0 leave their pixels alone.
  RandomBlockEncoder(BitWriter& out, Picture& picture, std::mt19937& random)
      : out_(out), picture_(picture), random_(random) {}

  // Picks one of four codes and writes its two bits ahead of the fields. Sizes run 8, 4, 2: code 3
  // splits a block into quarters until size 2, where it means four raw pixels, so the recursion
  // ends there. The pixels are set beside the bits written, which keeps `picture` equal to what a
  // correct decoder must show.
  void block(u32 x, u32 y, u32 size) {
    const u32 code = random_() % 4;
    out_.bits(code, 2);
    // Code 0 has no fields: the two code bits are the whole block, and the pixels of the previous
    // picture remain.
    if (code == 0) return;
    if (code == 1) {
      const u8 colour = next_byte();
      out_.byte(colour);
      for (u32 r = 0; r < size; ++r)
        for (u32 i = 0; i < size; ++i) set(x + i, y + r, colour);
      return;
    }
    if (code == 2) {
      // The first colour in the stream stands for pattern bits 0, the second for bits 1. With c0 =
      // 0x31 and c1 = 0x32 the word is 0x3231, sent as 0x31, 0x32.
      const u8 c0 = next_byte(), c1 = next_byte();
      out_.word(static_cast<u16>(c0 | c1 << 8));
      const auto pick = [&](bool one) { return one ? c1 : c0; };
      if (size == 8) {
        // One 64-bit value, its lowest byte first in the stream; row r is
        // byte 7 - r, its highest bit the leftmost pixel.
        const recomp::u64 v = (recomp::u64{random_()} << 32) | random_();
        // The low dword goes first, so the first stream byte is the bottom row. For r = 0, i = 0
        // the shift is 63, the top bit of the eighth byte; for r = 7, i = 7 it is 0, the lowest
        // bit of the first byte.
        out_.dword(static_cast<u32>(v));
        out_.dword(static_cast<u32>(v >> 32));
        for (u32 r = 0; r < 8; ++r)
          for (u32 i = 0; i < 8; ++i) set(x + i, y + r, pick((v >> (63 - 8 * r - i)) & 1));
      } else if (size == 4) {
        // Row 0 is the top nibble of the word, and the word is sent low byte first, so the second
        // stream byte carries rows 0 and 1. For r = 1, i = 0 the shift is 11.
        const u16 w = static_cast<u16>(random_());
        out_.word(w);
        for (u32 r = 0; r < 4; ++r)
          for (u32 i = 0; i < 4; ++i) set(x + i, y + r, pick((w >> (15 - 4 * r - i)) & 1));
      } else {
        // Four bits without any byte swapping: bit 3 is the top-left pixel, then top-right,
        // bottom-left and bottom-right. The value 9 colours the top-left and bottom-right pixels
        // with c1.
        const u32 p = random_() % 16;
        out_.bits(p, 4);
        set(x, y, pick(p & 8));
        set(x + 1, y, pick(p & 4));
        set(x, y + 1, pick(p & 2));
        set(x + 1, y + 1, pick(p & 1));
      }
      return;
    }
    if (size == 2) {
      // Raw pixels travel row by row, each row a word with its left pixel in the low byte, so the
      // stream order is top-left, top-right, bottom-left, bottom-right.
      const u8 tl = next_byte(), tr = next_byte(), bl = next_byte(), br = next_byte();
      out_.word(static_cast<u16>(tl | tr << 8));
      out_.word(static_cast<u16>(bl | br << 8));
      set(x, y, tl), set(x + 1, y, tr), set(x, y + 1, bl), set(x + 1, y + 1, br);
      return;
    }
    // The quarters follow one another in the stream as top-left, top-right, bottom-left,
    // bottom-right, each with a code of its own. A decoder that visits them in another order loses
    // its place in the bit string.
    const u32 half = size / 2;
    block(x, y, half);
    block(x + half, y, half);
    block(x, y + half, half);
    block(x + half, y + half, half);
  }

  // Codes the 40 x 25 = 1000 blocks row by row from the top left. The stream holds no positions,
  // so decode_by_blocks must walk the blocks in this same order.
  void picture() {
    for (u32 by = 0; by < 25; ++by)
      for (u32 bx = 0; bx < 40; ++bx) block(8 * bx, 8 * by, 8);
  }

 private:
  u8 next_byte() { return static_cast<u8>(random_()); }
  // There is no range check: the largest coordinates are 8 * 39 + 7 = 319 and 8 * 24 + 7 = 199,
  // which is the last pixel of the picture.
  void set(u32 x, u32 y, u8 colour) { picture_[y * width + x] = colour; }

  BitWriter& out_;
  Picture& picture_;
  std::mt19937& random_;
};

template <class L>
class MovieBlocks : public testing::TextTest<L> {
 protected:
  // The picture takes 64,000 bytes from 0x00200000 and so ends well below the stream. The longest
  // coding of a block is 554 bits, which keeps a stream of 1000 blocks under 70,000 bytes.
  static constexpr u32 stream_address = 0x00300000;
  static constexpr u32 picture_address = 0x00200000;

  // Replaces the three stream readers with stubs and writes the nibble writers' addresses into the
  // tables in memory. The dword table is named only under `if constexpr`, so a release other than
  // the DOS one need not have it.
  MovieBlocks() {
    stub_reader(L::read_stream_byte, 1);
    stub_reader(L::read_stream_pair, 2);
    stub_reader(L::read_stream_dword, 4);
    fill_table(L::nibble_2x2_writer_table, NibbleFamily::two_by_two);
    fill_table(L::nibble_row_word_writer_table, NibbleFamily::row_words);
    if constexpr (L::is_dos) fill_table(L::nibble_row_dword_writer_table, NibbleFamily::row_dword);
  }

  // The stream readers of the movie player: `count` bytes from the current
  // bit position, the first the lowest (EAX); ESI steps by the count, DL
  // stays; EBX, EBP and EDI are kept, everything else is clobbered.
  void stub_reader(recomp::Routine reader, u32 count) {
    this->stub(reader, keeping(testing::kept::ebx | testing::kept::ebp | testing::kept::edi | testing::kept::edx,
                               [this, count](CpuState& c) {
                                 const StubCall& call = this->t.calls().back();
                                 // DL holds a single set bit that marks the current position. For
                                 // 0x80 the count of leading zeros is 24 and the shift 0; for 0x20
                                 // it is 26 and the shift 2. A DL of zero has no defined result
                                 // here.
                                 const u32 shift =
                                     static_cast<u32>(__builtin_clz(static_cast<u32>(call.edx & 0xFF)) - 24);
                                 u32 value = 0;
                                 for (u32 i = 0; i < count; ++i) {
                                   // Each result byte is cut from two neighbouring stream bytes.
                                   // With the bytes 0x41, 0xC0 and a shift of 2, the pair 0x41C0
                                   // becomes 0x10700, and its bits 8 to 15 give 0x07. The
                                   // following byte is fetched even when the shift is 0, which is
                                   // why the stream needs room after its end.
                                   const u32 pair = (u32{rd8(c, call.esi + i)} << 8) | rd8(c, call.esi + i + 1);
                                   value |= ((pair << shift) >> 8 & 0xFF) << (8 * i);
                                 }
                                 // A single byte comes back in both AL and AH under a junk upper
                                 // half, so 7 gives 0xE1E10707. A caller that relies on the upper
                                 // half of EAX after a byte read fails here. Two-byte reads leave
                                 // the upper half zero.
                                 c.eax = count == 1 ? (0xE1E10000u | (value << 8) | value) : value;
                                 c.esi = call.esi + count;
                                 // The mask above keeps all of EDX, but only DL is promised, so DH
                                 // is spoiled to expose a decoder that relies on it.
                                 recomp::set_dh(c, 0xD4);
                               }));
  }

  void fill_table(u32 table, NibbleFamily family) {
    // Entry k, four bytes wide, is the address of the writer for nibble k.
    for (u32 k = 0; k < 16; ++k) recomp::wr32(this->t.c, table + 4 * k, nibble_writer_routines<L>(family)[k].address);
  }

  void load_stream(const std::vector<u8>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) this->set_byte(stream_address + static_cast<u32>(i), bytes[i]);
  }
  void load_picture(const Picture& p) {
    for (u32 i = 0; i < p.size(); ++i) this->set_byte(picture_address + i, p[i]);
  }
  Picture read_picture() {
    Picture p(width * height);
    for (u32 i = 0; i < p.size(); ++i) p[i] = this->byte(picture_address + i);
    return p;
  }

  // One block through a release's 8 x 8 decoder, from the stream's first bit.
  void decode_one(recomp::Routine decoder, u32 at = picture_address) {
    // ESI and DL together are the stream position: the byte, and the bit within it, with 0x80 for
    // the first bit. EDI is the block's top-left pixel and must come back unmoved.
    auto& c = this->t.c;
    c.esi = stream_address;
    c.edx = 0x80;
    c.edi = at;
    this->run(decoder);
    EXPECT_EQ(c.edi, at);
  }

  // A whole picture block by block, as the Windows release's player walks it.
  void decode_by_blocks(recomp::Routine decoder) {
    // ESI and EDX are set once, before the first block, and then run on from block to block;
    // resetting them inside the loop would decode the first block 1000 times.
    auto& c = this->t.c;
    c.esi = stream_address;
    c.edx = 0x80;
    for (u32 by = 0; by < 25; ++by)
      for (u32 bx = 0; bx < 40; ++bx) {
        // A row of blocks is 8 * 320 = 2560 bytes down. EDI is set anew for each block because the
        // decoder restores it instead of stepping it.
        c.edi = picture_address + 2560 * by + 8 * bx;
        this->run(decoder);
        ASSERT_EQ(c.edi, picture_address + 2560 * by + 8 * bx);
      }
  }

  // The block at (0, 0) as rows of bytes.
  std::vector<std::vector<u8>> block_rows(u32 size) {
    std::vector<std::vector<u8>> rows(size);
    for (u32 r = 0; r < size; ++r)
      for (u32 i = 0; i < size; ++i) rows[r].push_back(this->byte(picture_address + r * width + i));
    return rows;
  }
};
TYPED_TEST_SUITE(MovieBlocks, testing::Releases);
using MovieBlocksDos = MovieBlocks<Dos>;

// The 8 x 8 decoders of a release: the word set, and in the DOS release also
// the dword set.
template <class L>
std::vector<recomp::Routine> decoders_8x8() {
  // The dword decoder is named only inside the `if constexpr`, so the code also compiles for a
  // release that does not declare it.
  if constexpr (L::is_dos) return {L::decode_block_8x8_words, L::decode_block_8x8_dwords};
  return {L::decode_block_8x8_words};
}

TYPED_TEST(MovieBlocks, RandomPicturesDecodeAsEncodedThroughEveryDecoder) {
  using L = TypeParam;
  for (const u32 seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    Picture previous(width * height);
    // The old picture is noise, so a block of code 0 that gets written by mistake is almost
    // certain to show. `expected` starts as a copy of it for the encoder to draw over.
    for (u8& p : previous) p = static_cast<u8>(random());
    Picture expected = previous;
    BitWriter stream;
    RandomBlockEncoder(stream, expected, random).picture();
    this->load_stream(stream.bytes());
    for (const recomp::Routine decoder : decoders_8x8<L>()) {
      // Each decoder starts again from the old picture. Without this the second one would find the
      // first one's finished picture, and a decoder that wrote nothing would pass.
      this->load_picture(previous);
      this->decode_by_blocks(decoder);
      EXPECT_TRUE(this->read_picture() == expected) << "seed " << seed << " decoder " << std::hex << decoder.address;
      // The stream position after the last block: exactly the bits written.
      auto& c = this->t.c;
      // Whole bytes advance ESI and the rest moves the mask: 10 bits used mean ESI + 1 and DL =
      // 0x20.
      const u32 used = static_cast<u32>(stream.bits_used());
      EXPECT_EQ(c.esi, this->stream_address + used / 8);
      EXPECT_EQ(recomp::dl(c), 0x80u >> (used % 8));
    }
  }
}

TEST_F(MovieBlocksDos, TheFrameDecoderGivesTheSamePictureWithEitherStoreSet) {
  auto& h = *this;
  auto& c = h.t.c;
  std::mt19937 random(7);
  Picture previous(width * height);
  for (u8& p : previous) p = static_cast<u8>(random());
  Picture expected = previous;
  BitWriter stream;
  RandomBlockEncoder(stream, expected, random).picture();
  h.load_stream(stream.bytes());
  // The same stream is decoded once with each value of the flag, from the same old picture, and
  // both runs must give the encoder's picture.
  for (const u8 flag : {0, 1}) {
    h.load_picture(previous);
    h.put(Dos::video_dword_access_flag, flag);
    h.t.poison_registers();
    // The frame decoder takes the stream in EAX, the picture in EDX, the width in EBX and the
    // height in ECX. These are loaded after the poisoning, which would overwrite them.
    c.eax = h.stream_address;
    c.edx = h.picture_address;
    c.ebx = 320;
    c.ecx = 200;
    h.run(Dos::decode_block_frame);
    EXPECT_TRUE(h.read_picture() == expected) << int{flag};
    // Every register comes back.
    EXPECT_EQ(c.eax, h.stream_address);
    EXPECT_EQ(c.edx, h.picture_address);
    EXPECT_EQ(c.ebx, 320u);
    EXPECT_EQ(c.ecx, 200u);
    // ESI, EDI and EBP still hold what poison_registers gave them: 0x11110000 plus the register's
    // number in the processor's encoding.
    EXPECT_EQ(c.esi, 0x11110006u);
    EXPECT_EQ(c.edi, 0x11110007u);
    EXPECT_EQ(c.ebp, 0x11110005u);
    const auto decoder = flag ? Dos::decode_block_8x8_words : Dos::decode_block_8x8_dwords;
    EXPECT_EQ(h.calls_of(decoder).size(), 0u);  // not stubs: the real ones ran
  }
}

TEST_F(MovieBlocksDos, AnUnchangedPictureAndAWrongSizeWriteNothing) {
  auto& h = *this;
  auto& c = h.t.c;
  Picture previous(width * height);
  // Neighbouring pixels differ by 7 modulo 256, so a block painted in one colour could not pass
  // for the old picture.
  for (u32 i = 0; i < previous.size(); ++i) previous[i] = static_cast<u8>(i * 7);
  // The other eight bytes are the room after the stream.
  h.load_stream(std::vector<u8>(258, 0));  // 1000 codes 0 in 250 bytes
  struct Case {
    u32 w, h;
    bool reads;
  };
  for (const Case k : {Case{320, 200, true}, Case{321, 200, false}, Case{320, 199, false}, Case{640, 200, false}}) {
    h.load_picture(previous);
    // The call log is emptied for each size, so the check below sees only the calls of this run.
    h.t.forget_calls();
    c.eax = h.stream_address;
    c.edx = h.picture_address;
    c.ebx = k.w;
    c.ecx = k.h;
    h.run(Dos::decode_block_frame);
    EXPECT_TRUE(h.read_picture() == previous) << k.w << " x " << k.h;
    EXPECT_EQ(h.t.calls().empty(), true);  // code 0 reads no field
  }
}

TYPED_TEST(MovieBlocks, HandCodedStreamsDrawTheirBlocks) {
  using L = TypeParam;
  auto& c = this->t.c;
  using Rows = std::vector<std::vector<u8>>;
  for (const recomp::Routine decoder : decoders_8x8<L>()) {
    // Code 1, colour 7: the bits 01 00000111, then code 0 of the next block
    // from the third bit of the following byte.
    this->load_picture(Picture(width * height, 0xEE));
    this->load_stream({0x41, 0xC0, 0xFF, 0xFF});
    this->decode_one(decoder);
    EXPECT_EQ(this->block_rows(8), Rows(8, std::vector<u8>(8, 7)));
    EXPECT_EQ(c.esi, this->stream_address + 1);
    EXPECT_EQ(recomp::dl(c), 0x20u);
    EXPECT_EQ(this->byte(this->picture_address + 8), 0xEE);

    // Code 2, colours 0x31 and 0x32, pattern bytes 01 02 04 08 10 20 40 80:
    // colour 1 on the diagonal from the top-left pixel.
    BitWriter diagonal;
    // Sent first, the byte 0x01 is row 7 and marks its rightmost pixel; sent last, 0x80 is row 0
    // and marks its leftmost. The picture is not reloaded, since code 2 writes all 64 pixels of
    // the block.
    diagonal.bits(2, 2);
    diagonal.word(0x3231);
    for (const u8 b : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}) diagonal.byte(b);
    this->load_stream(diagonal.bytes());
    this->decode_one(decoder);
    Rows want(8, std::vector<u8>(8, 0x31));
    for (u32 i = 0; i < 8; ++i) want[i][i] = 0x32;
    EXPECT_EQ(this->block_rows(8), want);

    // The pattern bytes 00 .. 00 80 mark the top-left pixel only; 01 00 .. 00
    // the bottom-right one.
    for (const bool top_left : {true, false}) {
      BitWriter corner;
      corner.bits(2, 2);
      corner.word(0x0201);
      for (u32 i = 0; i < 8; ++i) corner.byte(top_left ? (i == 7 ? 0x80 : 0) : (i == 0 ? 0x01 : 0));
      this->load_stream(corner.bytes());
      this->decode_one(decoder);
      Rows one(8, std::vector<u8>(8, 1));
      one[top_left ? 0 : 7][top_left ? 0 : 7] = 2;
      EXPECT_EQ(this->block_rows(8), one) << top_left;
    }

    // Code 3 at every level down to raw pixels: 554 bits, all 64 pixels.
    BitWriter raw;
    // A raw 2 x 2 block takes 2 + 32 = 34 bits, a split 4 x 4 block 2 + 4 * 34 = 138, and the
    // whole block 2 + 4 * 138 = 554. That is 69 bytes and 2 bits, so DL ends as 0x20.
    raw.bits(3, 2);
    Rows raw_rows(8, std::vector<u8>(8));
    for (u32 q = 0; q < 4; ++q) {
      raw.bits(3, 2);
      for (u32 s = 0; s < 4; ++s) {
        raw.bits(3, 2);
        // Quarter q of the block and quarter s within it give the corner of the 2 x 2 pixels, and
        // every pixel's colour is its own index 8 * y + x. For q = 1 and s = 2 the corner is (4,
        // 2), with the colours 20, 21, 28 and 29.
        const u32 x = 4 * (q % 2) + 2 * (s % 2), y = 4 * (q / 2) + 2 * (s / 2);
        const u8 tl = static_cast<u8>(8 * y + x), tr = static_cast<u8>(tl + 1);
        const u8 bl = static_cast<u8>(tl + 8), br = static_cast<u8>(tl + 9);
        raw.word(static_cast<u16>(tl | tr << 8));
        raw.word(static_cast<u16>(bl | br << 8));
        raw_rows[y][x] = tl, raw_rows[y][x + 1] = tr, raw_rows[y + 1][x] = bl, raw_rows[y + 1][x + 1] = br;
      }
    }
    ASSERT_EQ(raw.bits_used(), 554u);
    this->load_stream(raw.bytes());
    this->decode_one(decoder);
    EXPECT_EQ(this->block_rows(8), raw_rows);
    EXPECT_EQ(c.esi, this->stream_address + 554 / 8);
    EXPECT_EQ(recomp::dl(c), 0x80u >> (554 % 8));
  }
}

TYPED_TEST(MovieBlocks, SmallBlocksFollowTheirPatterns) {
  using L = TypeParam;
  using Rows = std::vector<std::vector<u8>>;
  // Decodes an 8 x 8 block whose top-left quarter has the given two pattern bytes and the colours
  // 10 for bits 0 and 11 for bits 1, and returns that quarter. The bytes 0x0F, 0xF0 make the word
  // 0xF00F, which sets rows 0 and 3.
  const auto decode_4x4 = [&](std::initializer_list<u8> pattern_bytes) {
    BitWriter s;
    s.bits(3, 2);  // the 8 x 8 block splits; its first quarter is coded 2
    s.bits(2, 2);
    s.word(0x0B0A);
    for (const u8 b : pattern_bytes) s.byte(b);
    // The other three quarters are coded 0, which lets the decoder finish the 8 x 8 block.
    for (u32 i = 0; i < 3; ++i) s.bits(0, 2);
    this->load_picture(Picture(width * height, 0));
    this->load_stream(s.bytes());
    this->decode_one(L::decode_block_8x8_words);
    return this->block_rows(4);
  };
  // The first pattern byte holds rows 2 and 3, the second rows 0 and 1.
  EXPECT_EQ(decode_4x4({0x0F, 0xF0}), (Rows{{11, 11, 11, 11}, {10, 10, 10, 10}, {10, 10, 10, 10}, {11, 11, 11, 11}}));
  EXPECT_EQ(decode_4x4({0x00, 0x80}), (Rows{{11, 10, 10, 10}, {10, 10, 10, 10}, {10, 10, 10, 10}, {10, 10, 10, 10}}));

  // Splits the block twice and lets `body` code the first 2 x 2 block. The remaining three 2 x 2
  // and three 4 x 4 blocks get no codes of their own: the decoder reads their 12 bits from the
  // zero bits and bytes that end the stream, which mean code 0.
  const auto decode_2x2 = [&](const std::function<void(BitWriter&)>& body) {
    BitWriter s;
    s.bits(3, 2);
    s.bits(3, 2);
    body(s);
    this->load_picture(Picture(width * height, 0));
    this->load_stream(s.bytes());
    this->decode_one(L::decode_block_8x8_words);
    return this->block_rows(2);
  };
  // Colours 5 and 9 with the pattern bits 1, 0, 0, 1.
  EXPECT_EQ(decode_2x2([](BitWriter& s) {
              s.bits(2, 2);
              s.word(0x0905);
              s.bits(0b1001, 4);
            }),
            (Rows{{9, 5}, {5, 9}}));
  // Raw pixels: the words 0x2211 and 0x4433.
  EXPECT_EQ(decode_2x2([](BitWriter& s) {
              s.bits(3, 2);
              s.word(0x2211);
              s.word(0x4433);
            }),
            (Rows{{0x11, 0x22}, {0x33, 0x44}}));
  // One colour.
  EXPECT_EQ(decode_2x2([](BitWriter& s) {
              s.bits(1, 2);
              s.byte(0x5C);
            }),
            (Rows{{0x5C, 0x5C}, {0x5C, 0x5C}}));
}

// Every nibble writer of every family, with BL = 0x11 and BH = 0x22.
TYPED_TEST(MovieBlocks, EveryNibbleWriterDrawsItsNibble) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 at = this->picture_address + 640;
  for (const NibbleFamily family : {NibbleFamily::two_by_two, NibbleFamily::row_dword, NibbleFamily::row_words})
    for (u32 k = 0; k < 16; ++k) {
      SCOPED_TRACE(::testing::Message() << "family " << static_cast<int>(family) << " member " << k);
      this->load_picture(Picture(width * height, 0));
      this->t.poison_registers();
      // BX carries the two colours, and the upper half of EBX is filled with other values to show
      // that the writers leave it alone.
      c.ebx = 0x55662211;
      c.edi = at;
      c.ecx = 0xC0C0C0C0;
      this->run(nibble_writer_routines<L>(family)[k]);
      // The colour that belongs to a bit of the nibble: BH for 1, BL for 0. For k = 8 only
      // pixel(3), the first pixel, is 0x22 and the other three are 0x11.
      const auto pixel = [&](u32 bit) { return static_cast<u8>((k >> bit) & 1 ? 0x22 : 0x11); };
      if (family == NibbleFamily::two_by_two) {
        EXPECT_EQ(this->byte(at), pixel(3));
        EXPECT_EQ(this->byte(at + 1), pixel(2));
        EXPECT_EQ(this->byte(at + 320), pixel(1));
        EXPECT_EQ(this->byte(at + 321), pixel(0));
        EXPECT_EQ(this->byte(at + 2), 0);
        EXPECT_EQ(c.eax, 0x11110000u | pixel(1) | pixel(0) << 8);  // AX = the bottom row
      } else {
        for (u32 i = 0; i < 4; ++i) EXPECT_EQ(this->byte(at + i), pixel(3 - i));
        EXPECT_EQ(this->byte(at + 4), 0);
        EXPECT_EQ(this->byte(at + 320), 0);
        // The row writers differ in what they leave behind: the dword writer has the whole row in
        // EAX, the word writer has the left pair in AX under an untouched upper half. For k = 1
        // that is 0x22111111 against 0x11111111.
        const u32 first_two = pixel(3) | pixel(2) << 8;
        if (family == NibbleFamily::row_dword)
          EXPECT_EQ(c.eax, first_two | u32{pixel(1)} << 16 | u32{pixel(0)} << 24);
        else
          EXPECT_EQ(c.eax, 0x11110000u | first_two);
      }
      EXPECT_EQ(c.ebx, 0x55662211u);
      EXPECT_EQ(c.ecx, 0xC0C0C0C0u);
      EXPECT_EQ(c.edx, 0x11110002u);
      EXPECT_EQ(c.esi, 0x11110006u);
      // The writers do not step EDI; moving on to the next pixels is the caller's work.
      EXPECT_EQ(c.edi, at);
      EXPECT_EQ(c.ebp, 0x11110005u);
    }
}

TYPED_TEST(MovieBlocks, EightPixelRowsShiftTheirPatternOut) {
  using L = TypeParam;
  auto& c = this->t.c;
  std::vector<recomp::Routine> writers = {L::write_pattern_row_8_words};
  if constexpr (L::is_dos) writers.push_back(L::write_pattern_row_8_dwords);
  for (const recomp::Routine writer : writers) {
    this->load_picture(Picture(width * height, 0));
    c.ebx = 0x2211;
    // A row uses up the top eight bits of ECX, the highest for the leftmost pixel, and shifts them
    // out. Here that draws one 0x22 and seven 0x11 and leaves ECX zero.
    c.ecx = 0x80000000;
    c.edi = this->picture_address;
    this->run(writer);
    EXPECT_EQ(c.ecx, 0u);
    EXPECT_EQ(this->block_rows(8)[0], (std::vector<u8>{0x22, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}));
    // One ECX serves four rows and is not reloaded between the calls, so each call must leave the
    // next row's bits on top. Only EDI is set again for each row.
    c.ecx = 0xFF00FF00;
    for (u32 row = 0; row < 4; ++row) {
      c.edi = this->picture_address + 320 * row;
      this->run(writer);
    }
    const std::vector<u8> ones(8, 0x22), zeros(8, 0x11);
    const auto rows = this->block_rows(8);
    EXPECT_EQ(rows[0], ones);
    EXPECT_EQ(rows[1], zeros);
    EXPECT_EQ(rows[2], ones);
    EXPECT_EQ(rows[3], zeros);
    EXPECT_EQ(c.ebx, 0x2211u);
  }
}

TEST_F(MovieBlocksDos, TheTablesInsideTheCodeStopTheGameWhenEntered) {
  auto& h = *this;
  // These addresses are run as though they were routines, and each must end in a panic with a
  // message instead of carrying on.
  for (const u32 address : {Dos::nibble_2x2_writer_table, Dos::nibble_row_word_writer_table,
                            Dos::inside_write_nibble_2x2_8a.address, Dos::inside_write_pattern_row_8_words.address})
    EXPECT_NE(panic_message([&] { (void)h.t.run(address); }), "") << std::hex << address;
}

TEST_F(MovieBlocksDos, TheProbeLeavesZeroesAndAFlagThatSaysWhetherDwordsReadBack) {
  auto& h = *this;
  auto& c = h.t.c;
  // The dword at the start of the graphics memory and the flag both begin with values the probe
  // must replace, so the zero and the 1 found afterwards are its own work. The test's memory reads
  // dwords back as written, hence 1.
  h.set_dword(0xA0000, 0xFFFFFFFF);
  h.put(Dos::video_dword_access_flag, 7);
  h.t.poison_registers();
  h.run(Dos::probe_video_dword_access);
  EXPECT_EQ(h.get(Dos::video_dword_access_flag), 1);
  EXPECT_EQ(h.dword(0xA0000), 0u);
  EXPECT_EQ(c.eax, 0x11110000u);
  EXPECT_EQ(c.edi, 0x11110007u);
}

TEST_F(MovieBlocksDos, FillAndCopyMoveWholeDwordsOrWholeWords) {
  auto& h = *this;
  auto& c = h.t.c;
  constexpr u32 to = 0x00400000, from = 0x00410000;
  // The source bytes run from 0x40 to 0x4F, none of them zero, so a copied byte differs from the
  // cleared destination.
  for (u32 i = 0; i < 16; ++i) h.set_byte(from + i, 0x40 + i);
  struct Case {
    u8 flag;
    u32 count, written;
  };
  // Flag 1 rounds the count down to a multiple of 4 and flag 0 to a multiple of 2: of 7 bytes, 4
  // or 6 are written. The remainder is not finished byte by byte, so a count of 3 with flag 1
  // writes nothing.
  for (const Case k : {Case{1, 7, 4}, Case{0, 7, 6}, Case{1, 3, 0}, Case{0, 1, 0}, Case{1, 16, 16}}) {
    for (const bool fill : {true, false}) {
      for (u32 i = 0; i < 20; ++i) h.set_byte(to + i, 0);
      h.put(Dos::video_dword_access_flag, k.flag);
      h.t.poison_registers();
      c.eax = to;
      c.ebx = k.count;
      // A fill takes its value from DL alone; the other bytes of EDX differ from it and must not
      // reach the memory. A copy takes the source address in EDX.
      c.edx = fill ? 0x111100AB : from;
      h.run(fill ? Dos::fill_frame_memory : Dos::copy_frame_memory);
      // Twenty bytes are checked against a largest count of 16, so a write past the end shows too.
      for (u32 i = 0; i < 20; ++i) {
        const u8 want = i >= k.written ? 0 : fill ? 0xAB : static_cast<u8>(0x40 + i);
        EXPECT_EQ(h.byte(to + i), want) << "flag " << int{k.flag} << " count " << k.count << " byte " << i;
      }
      EXPECT_EQ(c.eax, to);
      EXPECT_EQ(c.ebx, k.count);
      EXPECT_EQ(c.ecx, 0x11110001u);
      EXPECT_EQ(c.edi, 0x11110007u);
      EXPECT_EQ(c.esi, 0x11110006u);
    }
  }
}

}  // namespace
}  // namespace kolv
