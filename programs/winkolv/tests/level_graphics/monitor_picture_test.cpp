/*
 * Checks how the monitor picture is put together from parts, for each of the Releases types. The
 * first fixture stubs draw_monitor_part, composes a frame word and reads the chosen parts back
 * from the recorded registers, so the choice and order of parts are tested without pixels. The
 * second runs the real draw_monitor_part over small image banks and compares the picture bytes
 * that changed. State stays in memory between calls within a test, above all monitor_composed_key,
 * so a case that must draw has to spoil that key first.
 */
#include <tuple>
#include <vector>

#include "monitor_fixture.h"

namespace kolv {
namespace {

// One draw_monitor_part call: image, x, y, mode (0 opaque).
using Part = std::tuple<u32, u32, u32, u32>;

// Each table and index has its own position, so a recorded call shows which entry it came from.
// With bank index 2, for example, table 3 gives x = 10 * 3 + 2 = 32 and y = 20 + 3 = 23.
template <class L>
class MonitorComposition : public MonitorHarness<L> {
 public:
  MonitorComposition() {
    this->stub(L::draw_monitor_part);
    // Table t, bank index k: (10 t + k, 20 + t); extra part e: (e, 30 + e, 40 + e).
    for (u32 t = 0; t < 5; ++t)
      for (u32 k = 0; k < 5; ++k) {
        this->set_byte(L::monitor_part_positions + 10 * t + 2 * k, 10 * t + k);
        this->set_byte(L::monitor_part_positions + 10 * t + 2 * k + 1, 20 + t);
      }
    for (u32 e = 0; e < 16; ++e) {
      this->set_byte(L::monitor_extra_parts + 3 * e, e);
      this->set_byte(L::monitor_extra_parts + 3 * e + 1, 30 + e);
      this->set_byte(L::monitor_extra_parts + 3 * e + 2, 40 + e);
    }
    this->put(L::monitor_bank_index, 2);
    this->put(L::monitor_background, 1);
  }
  std::vector<Part> compose(u16 word) {
    // Without this, the parts of an earlier composition would be returned again with the new ones.
    this->t.forget_calls();
    this->put(L::monitor_frame_word, word);
    this->t.poison_registers();
    // The copy must follow the poisoning, because the run is compared with the registers as they
    // stood on entry.
    const CpuState before = this->t.c;
    this->run(L::compose_monitor_picture);
    this->expect_registers_kept(before);
    std::vector<Part> parts;
    for (const auto& call : this->calls_of(L::draw_monitor_part)) parts.push_back({call.eax, call.ebx, call.ecx, call.edx});
    return parts;
  }
  // Part of position table t with its vertical offset.
  static Part at(u32 image, u32 t, u32 offset, bool opaque = false) { return {image, 10 * t + 2, 20 + t + offset, opaque ? 0 : 1}; }
};

TYPED_TEST_SUITE(MonitorComposition, Releases);

TYPED_TEST(MonitorComposition, FrameWordsChooseTheParts) {
  using L = TypeParam;
  using H = MonitorComposition<L>;
  // While monitor_background is 1, this opaque part at 0, 0 comes first in the list.
  const Part background{0x320001, 0, 0, 0};
  struct Case {
    u16 word;
    bool high;
    std::vector<Part> parts;
  };
  // Take 0x7A36: the 7 gives image 4 + 7 = 11, the A gives image 20 + 10 = 30, and the 3 moves the
  // parts of tables 0, 2 and 3 down by 3 but not that of table 1. High resolution doubles these
  // offsets, 3 to 6 and 8 to 16, and leaves the table positions as they are. In 0x00C5 the 5 picks
  // extra entry 5, whose bytes 5, 35 and 45 come back as image 33 + 5 = 38 at 35, 45.
  const Case cases[] = {
      {15, false, {background, H::at(1, 0, 0), H::at(4, 2, 0, true), H::at(20, 3, 0), H::at(0, 1, 0)}},
      {0x0000, false, {background, H::at(1, 0, 0), H::at(4, 2, 0, true), H::at(20, 3, 0), H::at(0, 1, 0), H::at(31, 4, 0)}},
      {0x00C5, false, {background, H::at(1, 0, 0), H::at(4, 2, 0, true), H::at(20, 3, 0), H::at(0, 1, 0), {38, 35, 45, 1}}},
      {0x0080, false, {background, H::at(3, 0, 0), H::at(0, 1, 0), H::at(31, 4, 0)}},
      {0x004F, false, {background, H::at(2, 0, 0), H::at(0, 1, 0)}},
      {0x0B00, false, {background, H::at(1, 0, 0), H::at(4, 2, 0, true), H::at(0, 1, 0), H::at(31, 4, 0)}},
      {0x7A36, false, {background, H::at(1, 0, 3), H::at(11, 2, 3, true), H::at(30, 3, 3), H::at(0, 1, 0), H::at(32, 4, 8)}},
      {0x7A36, true, {background, H::at(1, 0, 6), H::at(11, 2, 6, true), H::at(30, 3, 6), H::at(0, 1, 0), H::at(32, 4, 16)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.word << " " << k.high);
    this->put(L::high_resolution_flag, k.high ? 1 : 0);
    // The key does not hold the resolution, so the two cases with 0x7A36 share one key. Without
    // this reset the second of them would draw nothing.
    this->put(L::monitor_composed_key, -1);
    EXPECT_EQ(this->compose(k.word), k.parts);
    // The key packs the background (1) into the top byte, the bank index (2) into the next and the
    // frame word into the low half.
    EXPECT_EQ(static_cast<u32>(this->get(L::monitor_composed_key)), 0x01020000u | k.word);
  }
}

// Each step relies on the key that the step before it left behind, so the order of the calls
// matters.
TYPED_TEST(MonitorComposition, AnUnchangedKeyDrawsNothing) {
  using L = TypeParam;
  this->put(L::monitor_composed_key, -1);
  EXPECT_EQ(this->compose(0x1234).size(), 6u);
  EXPECT_TRUE(this->compose(0x1234).empty());
  // Only the low bytes of the bank index and the background count.
  this->put(L::monitor_bank_index, 0x102);
  // The low bytes are still 2 and 1, so the key comes out the same as before.
  this->put(L::monitor_background, 0x201);
  EXPECT_TRUE(this->compose(0x1234).empty());
  // No background from 6 up.
  this->put(L::monitor_background, 6);
  const auto parts = this->compose(0x1234);
  ASSERT_EQ(parts.size(), 5u);
  // With the background gone, the list begins with image 1, the part of table 0.
  EXPECT_EQ(std::get<0>(parts[0]), 1u);
  this->put(L::monitor_composed_key, -1);
  EXPECT_EQ(this->compose(0x1234).size(), 5u);
}

// draw_monitor_part over a bank of the test's images.
template <class L>
class MonitorParts : public MonitorHarness<L> {
 public:
  static constexpr u32 bank = 0x3400000, background_bank = 0x3500000, low_background_bank = 0x3600000;
  static constexpr u32 picture = MonitorHarness<L>::picture_1;
  MonitorParts() {
    // Image 0: 3 rows of 4 bytes, with zeros; image 1: no rows; image 2: no
    // columns.
    const u8 pixels[12] = {1, 2, 0, 4, 5, 0, 7, 8, 0, 10, 11, 12};
    // All three images share the same pixels, so only the rows and columns in their headers can
    // keep images 1 and 2 from drawing.
    image(bank, 0, 3, 4, pixels);
    image(bank, 1, 0, 4, pixels);
    image(bank, 2, 3, 0, pixels);
    // The word at offset 2 is the image count: with 3 here, image number 3 is the first that does
    // not exist.
    this->set_word(bank + 2, 3);
    const u8 marks[12] = {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C};
    // Both background banks start out equal; a test that must tell them apart changes a byte in
    // one of them.
    for (u32 b : {background_bank, low_background_bank}) {
      this->set_word(b + 2, 2);
      image(b, 1, 3, 4, marks);
    }
    this->put(L::monitor_part_bank_1, bank);
    this->put(L::monitor_part_bank_0, bank);
    this->put(L::extra_picture_file, background_bank);
    this->put(L::low_resolution_extra_picture_file, low_background_bank);
    this->put(L::monitor_picture, picture);
    this->put(L::monitor_channel, 1);
  }
  // Writes one 8-byte header (data offset, rows, columns) and the 12 pixels it points to. Data
  // blocks lie 0x40 bytes apart from 0x100, clear of the headers of images 0 to 2, which end at
  // byte 28.
  void image(u32 file, u32 n, u16 rows, u16 columns, const u8* pixels) {
    const u32 offset = 0x100 + 0x40 * n;
    this->set_dword(file + 4 + 8 * n, offset);
    this->set_word(file + 8 + 8 * n, rows);
    this->set_word(file + 10 + 8 * n, columns);
    for (u32 i = 0; i < 12; ++i) this->set_byte(file + offset + i, pixels[i]);
  }
  void clear() {
    // 0xEE marks an untouched byte, so test pixels must not use it. A drawn 0 can then be told
    // from a pixel left out. 96 * 90 bytes cover the rows of both resolutions.
    for (u32 i = 0; i < 96 * 90; ++i) this->set_byte(picture + i, 0xEE);
  }
  void draw(u32 number, i32 x, i32 y, u32 mode) {
    clear();
    this->t.poison_registers();
    this->t.c.eax = number;
    this->t.c.ebx = static_cast<u32>(x);
    this->t.c.ecx = static_cast<u32>(y);
    this->t.c.edx = mode;
    const CpuState before = this->t.c;
    this->run(L::draw_monitor_part);
    this->expect_registers_kept(before);
  }
  // The bytes of the picture that the call changed: (offset, value).
  std::vector<std::pair<u32, u8>> changed() {
    std::vector<std::pair<u32, u8>> out;
    for (u32 i = 0; i < 96 * 90; ++i)
      if (this->byte(picture + i) != 0xEE) out.push_back({i, this->byte(picture + i)});
    return out;
  }
};

TYPED_TEST_SUITE(MonitorParts, Releases);

TYPED_TEST(MonitorParts, DrawsOpaqueOrClippedWithZeroLeftOut) {
  using L = TypeParam;
  using Bytes = std::vector<std::pair<u32, u8>>;
  struct Case {
    const char* what;
    bool high;
    u32 number;
    i32 x, y;
    u32 mode;
    Bytes bytes;
  };
  const u32 at = 6 * 48 + 5;
  // The transparent cases show that the clip limits are inclusive: at x = 45 one column is still
  // drawn, and at y = 38 rows 38 and 39 are. At x = -2 the four columns end at 1, short of the
  // left limit 2. Mode 0 is not clipped, since the background fills bytes 0 to 3. High resolution
  // doubles the position, 10, 5 to column 20 of row 10, but not the pixels.
  const Case cases[] = {
      {"opaque", false, 0, 5, 6, 0,
       {{at, 1}, {at + 1, 2}, {at + 2, 0}, {at + 3, 4}, {at + 48, 5}, {at + 49, 0}, {at + 50, 7}, {at + 51, 8},
        {at + 96, 0}, {at + 97, 10}, {at + 98, 11}, {at + 99, 12}}},
      {"transparent", false, 0, 5, 6, 1,
       {{at, 1}, {at + 1, 2}, {at + 3, 4}, {at + 48, 5}, {at + 50, 7}, {at + 51, 8}, {at + 97, 10}, {at + 98, 11},
        {at + 99, 12}}},
      {"ends at the left edge", false, 0, -2, 6, 1, {}},
      {"starts at the right edge", false, 0, 45, 6, 1, {{6 * 48 + 45, 1}, {7 * 48 + 45, 5}}},
      {"starts above the top", false, 0, 5, 0, 1, {{2 * 48 + 6, 10}, {2 * 48 + 7, 11}, {2 * 48 + 8, 12}}},
      {"left of the box", false, 0, 0, 6, 1, {{6 * 48 + 3, 4}, {7 * 48 + 2, 7}, {7 * 48 + 3, 8}, {8 * 48 + 2, 11},
                                               {8 * 48 + 3, 12}}},
      {"past the bottom", false, 0, 5, 38, 1, {{38 * 48 + 5, 1}, {38 * 48 + 6, 2}, {38 * 48 + 8, 4},
                                               {39 * 48 + 5, 5}, {39 * 48 + 7, 7}, {39 * 48 + 8, 8}}},
      {"high resolution", true, 0, 10, 5, 1, {{10 * 96 + 20, 1}, {10 * 96 + 21, 2}, {10 * 96 + 23, 4},
                                              {11 * 96 + 20, 5}, {11 * 96 + 22, 7}, {11 * 96 + 23, 8},
                                              {12 * 96 + 21, 10}, {12 * 96 + 22, 11}, {12 * 96 + 23, 12}}},
      {"no such image", false, 3, 5, 6, 0, {}},
      {"no rows", false, 1, 5, 6, 0, {}},
      {"no rows, clipped", false, 1, 5, 6, 1, {}},
      {"no columns", false, 2, 5, 6, 0, {}},
      {"no columns, clipped", false, 2, 5, 6, 1, {}},
      {"background", false, 0x320001, 0, 0, 0, {{0, 0x61}, {1, 0x62}, {2, 0x63}, {3, 0x64}, {48, 0x65}, {49, 0x66},
                                                {50, 0x67}, {51, 0x68}, {96, 0x69}, {97, 0x6A}, {98, 0x6B},
                                                {99, 0x6C}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->put(L::high_resolution_flag, k.high ? 1 : 0);
    this->draw(k.number, k.x, k.y, k.mode);
    EXPECT_EQ(this->changed(), k.bytes);
    // The case without an image comes right after the high-resolution one, so these checks also
    // show that the limits and stride are set when nothing is drawn.
    EXPECT_EQ(this->get(L::part_clip_left), k.high ? 4u : 2u);
    EXPECT_EQ(this->get(L::part_clip_right), k.high ? 94u : 45u);
    EXPECT_EQ(this->get(L::part_clip_top), k.high ? 4u : 2u);
    EXPECT_EQ(this->get(L::part_clip_bottom), k.high ? 78u : 39u);
    EXPECT_EQ(this->get(L::part_stride), k.high ? 96u : 48u);
  }
}

TYPED_TEST(MonitorParts, ChannelZeroTakesTheLowResolutionBanks) {
  using L = TypeParam;
  this->put(L::monitor_channel, 0);
  this->put(L::monitor_part_bank_1, 0x3700000);  // empty: no images
  this->draw(0x320001, 0, 0, 0);
  EXPECT_EQ(this->byte(this->picture), 0x61);
  // This is the first pixel of image 1 in the low-resolution bank only. The draw above could have
  // come from either background bank; the next one cannot.
  this->set_byte(this->low_background_bank + 0x100 + 0x40, 0x71);
  this->draw(0x320001, 0, 0, 0);
  EXPECT_EQ(this->byte(this->picture), 0x71);
  // Bank 1 was pointed at empty memory, so the pixel 1 can only come from monitor_part_bank_0.
  this->draw(0, 5, 6, 0);
  EXPECT_EQ(this->byte(this->picture + 6 * 48 + 5), 1);
}

}  // namespace
}  // namespace kolv
