// The palette uploads: the conversion of the game's levels to PALETTEENTRY
// values and the SetEntries calls on the display's palette.
#include "sound_win/palette_uploads.h"

#include "guest_com_stub.h"
#include "sound_win_fixture.h"

namespace kolv::testing {
namespace {

using recomp::testing::ComCall;
using recomp::testing::GuestComInterface;

class WinPaletteUpload : public SoundWinMachine {
 protected:
  static constexpr u32 source = 0x00300000;

  WinPaletteUpload() {
    // The count is in entries of four bytes. Clearing first means that sent holds the last call
    // only.
    palette.method(palette_set_entries_method, 5, [this](CpuState& c, const ComCall& call) {
      const u32 count = call.argument(3), from = call.argument(4);
      sent.clear();
      for (u32 i = 0; i < count * palette_entry_size; ++i) sent.push_back(recomp::rd8(c, from + i));
      return 0u;
    });
    put(Win::display_palette, palette.object(0x33000000));
  }
  // Entry i of the last SetEntries as (red, green, blue, flags).
  std::vector<u32> entry(u32 i) const {
    // The checked at() throws if the upload sent fewer entries than the test asks for.
    return {sent.at(4 * i), sent.at(4 * i + 1), sent.at(4 * i + 2), sent.at(4 * i + 3)};
  }

  GuestComInterface palette{t, {0x33100000, 0x33200000}};
  std::vector<u8> sent;
};

// Each product keeps only its low byte: 63 gives 252, 64 gives 256 and so 0, 65 gives 4, and 255
// gives 1020 and so 252.
TEST_F(WinPaletteUpload, SixBitLevelsAreMultipliedByFourAndWrapAtSixtyFour) {
  for (u32 i = 0; i < 768; ++i) set_byte(source + i, i % 64);
  const u8 first[] = {63, 0, 32}, last[] = {64, 65, 255};
  // Offset 765 is 3 * 255, the first byte of the last entry.
  for (u32 k = 0; k < 3; ++k) set_byte(source + k, first[k]), set_byte(source + 765 + k, last[k]);
  call(Win::upload_vga_palette, {source});
  ASSERT_EQ(palette.calls().size(), 1u);
  const ComCall& call = palette.calls()[0];
  EXPECT_EQ(call.argument(1), 0u);    // flags
  EXPECT_EQ(call.argument(2), 0u);    // first entry
  EXPECT_EQ(call.argument(3), 256u);  // count
  ASSERT_EQ(sent.size(), 1024u);
  EXPECT_EQ(entry(0), (std::vector<u32>{252, 0, 128, 0}));
  EXPECT_EQ(entry(255), (std::vector<u32>{0, 4, 252, 0}));
  EXPECT_EQ(entry(1), (std::vector<u32>{4 * 3, 4 * 4, 4 * 5, 0}));
}

// A source entry takes 12 bytes: three words for red, green and blue, then six bytes set to 0xEE
// that must not show up in the result. Entry 5 has red 128 * 5 = 640, which shifts down to 20.
TEST_F(WinPaletteUpload, FadeWordsAreShiftedRightByFiveAndTheirLastSixBytesAreNotRead) {
  for (u32 i = 0; i < 256; ++i) {
    set_word(source + 12 * i, 128 * (i % 64));
    set_word(source + 12 * i + 2, 0);
    set_word(source + 12 * i + 4, 0x2000);  // 256 after the shift: kept to 0
    for (u32 k = 6; k < 12; ++k) set_byte(source + 12 * i + k, 0xEE);
  }
  // The edges of the shift: 0x1f80 gives 252, 0x0020 is the smallest word that gives 1, and 0x001f
  // still gives 0.
  set_word(source, 0x1f80), set_word(source + 2, 0x0020), set_word(source + 4, 0x001f);
  call(Win::upload_faded_palette, {source});
  ASSERT_EQ(palette.calls().size(), 1u);
  EXPECT_EQ(palette.calls()[0].argument(3), 256u);
  EXPECT_EQ(entry(0), (std::vector<u32>{252, 1, 0, 0}));
  EXPECT_EQ(entry(5), (std::vector<u32>{20, 0, 0, 0}));
}

// Blue comes first in the arguments and red third, each multiplied by four: 30 becomes red 120, 20
// green 80 and 10 blue 40.
TEST_F(WinPaletteUpload, OneEntryGoesToItsIndexWithRedGreenBlueFromTheLastArgumentsBack) {
  call(Win::set_palette_entry_win, {10, 20, 30, 0xFFFFFF00u | 200});
  ASSERT_EQ(palette.calls().size(), 1u);
  const ComCall& call = palette.calls()[0];
  EXPECT_EQ(call.argument(1), 0u);
  EXPECT_EQ(call.argument(2), 200u);  // only the index's low byte
  EXPECT_EQ(call.argument(3), 1u);
  EXPECT_EQ(entry(0), (std::vector<u32>{120, 80, 40, 0}));
}

TEST_F(WinPaletteUpload, WithoutAPaletteNothingIsSent) {
  // A null palette pointer must make all three uploads return without a call to the palette or to
  // any stub.
  put(Win::display_palette, 0);
  for (u32 i = 0; i < 768; ++i) set_byte(source + i, 1);
  call(Win::upload_vga_palette, {source});
  call(Win::upload_faded_palette, {source});
  call(Win::set_palette_entry_win, {1, 2, 3, 4});
  EXPECT_TRUE(palette.calls().empty());
  EXPECT_TRUE(t.calls().empty());
}

}  // namespace
}  // namespace kolv::testing
