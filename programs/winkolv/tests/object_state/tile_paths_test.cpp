// The speed terms of the tile update that the common cases leave out (mode
// 1 with the group's terms, signed terms, a move mode that wraps), the cell
// of a position at the right edge, and where each release looks for the
// region marker.
#include <vector>

#include "tile_fixture.h"

namespace kolv {
namespace {

using recomp::testing::kept_registers::all;
using recomp::testing::kept_registers::eax;

inline constexpr u32 queued = 0x30001000;

using testing::layer_two;

// Object 33 at (100, 200), group 12 current; its rounded cell is row 13,
// column 6. The speed-record refresh answers 0x66.
template <class L>
struct Tile : testing::TileScene<L> {
  Tile() : testing::TileScene<L>(0x66) {}
};

template <class L>
class StatePathsTile : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(StatePathsTile, Releases);

TYPED_TEST(StatePathsTile, SpeedTermsAreTruncatedSignedTenthsCappedAfterTheMoveMode) {
  using L = TypeParam;
  const u32 o = Tile<L>::o;
  struct Case {
    const char* what;
    u8 value, base, queued_base, mode, side_flags, flags111, link, group_flags, engage, move_mode;
    u32 speed;
  };
  const Case cases[] = {
      {"mode 1 ignores the group's fixed flag", 50, 99, 30, 1, 0, 0, 5, 0x08, 0, 0, 8},
      {"mode 1 fixed by flags111", 50, 99, 30, 1, 0, 0x20, 0, 0, 0, 0, 4},
      {"mode 1 with the group's engage bonus", 50, 99, 30, 1, 0, 0, 5, 0, 1, 0, 11},
      {"mode 1 fixed, the base stays", 50, 99, 75, 1, 0x10, 0x20, 0, 0, 0, 0, 8},
      {"no bonus without a group link", 50, 20, 0, 0, 0, 0, 0, 0, 1, 0, 7},
      {"side flag bit 4 fixes only mode 1", 50, 20, 0, 0, 0x10, 0, 0, 0, 0, 0, 7},
      {"negative terrain value", 0xF6, 40, 0, 0, 0, 0, 0, 0, 0, 0, 3},
      {"-9 truncates to 0", 20, 0xF7, 0, 0, 0, 0, 0, 0, 0, 0, 2},
      {"15 and -5", 15, 0xFB, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {"-128 and 99", 0x80, 99, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"13 is capped", 70, 60, 0, 0, 0, 0, 0, 0, 0, 0, 12},
      {"negative move mode", 20, 20, 0, 0, 0, 0, 0, 0, 0, 0xFB, 0},
      {"move mode to exactly 0", 20, 20, 0, 0, 0, 0, 0, 0, 0, 0xFC, 0},
      {"a sum past 127 wraps to 0", 20, 20, 0, 0, 0, 0, 0, 0, 0, 0x7D, 0},
      {"a sum of 127 is capped", 20, 20, 0, 0, 0, 0, 0, 0, 0, 0x7B, 12},
  };
  for (const Case& k : cases) {
    Tile<L> h;
    h.set_byte(Tile<L>::cell(), 5);
    h.set_byte(L::terrain_value_table + 5, k.value);
    h.set_byte(o + 6, k.base);
    h.set_dword(o + ObjectRecord::queued_record, queued);
    h.set_byte(queued + 7, k.queued_base);
    h.set_byte(o + ObjectRecord::mode, k.mode);
    h.set_byte(o + ObjectRecord::side_flags, k.side_flags);
    h.set_byte(o + 111, k.flags111);
    h.set_byte(o + ObjectRecord::group_link, k.link);
    h.set_byte(h.group(12) + 9, k.group_flags);
    h.set_byte(h.group(12) + 61, k.engage);
    h.set_byte(o + 137, k.move_mode);
    h.run(L::update_object_for_tile);
    const auto calls = h.calls_of(L::set_object_step_class);
    ASSERT_EQ(calls.size(), 1u) << k.what;
    EXPECT_EQ(calls[0].eax & 0xFF, k.speed) << k.what;
    EXPECT_EQ(h.byte(o + 96), 0x66) << k.what;
  }
}

// The Windows release reads the base term of a mode-1 object without a
// queued record from its default record.
TEST(StatePathsTileWin, AMissingQueuedRecordGivesTheDefaultRecordsBaseTerm) {
  using L = Win;
  const u32 o = Tile<L>::o;
  for (const u32 missing : {0u, 0xFFFFFFFFu}) {
    Tile<L> h;
    h.set_byte(Tile<L>::cell(), 5);
    h.set_byte(L::terrain_value_table + 5, 20);
    h.set_byte(o + ObjectRecord::mode, 1);
    h.set_dword(o + ObjectRecord::queued_record, missing);
    h.set_byte(L::default_queued_record + 7, 50);
    h.set_byte(o + 6, 90);
    h.run(L::update_object_for_tile);
    const auto calls = h.calls_of(L::set_object_step_class);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].eax & 0xFF, 7u) << std::hex << missing;
  }
}

// The cell takes the rounded column as it is: a column of 128 is the first
// cell of the next row.
TYPED_TEST(StatePathsTile, TheRoundedColumnAtTheRightEdgeRunsIntoTheNextRow) {
  using L = TypeParam;
  const u32 o = Tile<L>::o;
  struct Case {
    u16 x, y;
    u32 cell;
  };
  for (const Case& k : {Case{2040, 100, 7 * 128}, Case{2039, 100, 6 * 128 + 127}, Case{0, 0, 0},
                        Case{7, 7, 0}, Case{8, 8, 128 + 1}, Case{2039, 2039, 127 * 128 + 127}}) {
    Tile<L> h;
    h.set_word(o + ObjectRecord::x, k.x);
    h.set_word(o + ObjectRecord::y, k.y);
    h.set_byte(layer_two<L>() + k.cell, 0x80 | 23);
    h.set_byte(o + ObjectRecord::group_link, 2);
    h.run(L::update_object_for_tile);
    EXPECT_EQ(h.dword(o + 16), layer_two<L>() + k.cell) << k.x << "," << k.y;
    EXPECT_EQ(h.byte(h.group(12) + 8), 0xFF) << k.x << "," << k.y;  // its code was read
    EXPECT_EQ(h.byte(o + ObjectRecord::flags103), 4);
  }
}

// The DOS release looks for the marker in the block of the rounded cell it
// passes; the Windows release in the block of the unrounded cell.
TYPED_TEST(StatePathsTile, TheRegionMarkerBlockIsTheRoundedCellsOnDosAndTheUnroundedOnWindows) {
  using L = TypeParam;
  const u32 o = Tile<L>::o;
  struct Case {
    u32 row, column;
    bool dos, win;
  };
  // (100, 200): rounded cell 13/6, unrounded 12/6.
  const Case cases[] = {
      {12, 6, false, true}, {12, 7, false, true}, {13, 6, true, true}, {13, 7, true, true},
      {14, 6, true, false}, {14, 7, true, false}, {13, 8, false, false}, {12, 5, false, false},
  };
  for (const Case& k : cases) {
    Tile<L> h;
    h.set_byte(o + ObjectRecord::mode, 1);
    h.set_byte(layer_two<L>() + k.row * 128 + k.column, 0x80 | 35);
    h.run(L::update_object_for_tile);
    EXPECT_EQ(h.calls_of(L::capture_region_under_object).size(), (L::is_dos ? k.dos : k.win) ? 1u : 0u)
        << k.row << "/" << k.column;
  }
}

}  // namespace
}  // namespace kolv
