// The local side from this machine's link slot, and where the first view
// opens: the start point of the local side (or, without a link game of more
// than two players, the other side's), shifted by the view's margins.
#include "../core_services/release_harness.h"
#include "front_end_screens/local_side.h"

namespace kolv::testing {
namespace {

// Googletest leaves `TestBody` pure virtual; the empty override lets a test create the harness as
// a local object, with a fresh one for each case.
template <class L>
class Side : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
};

template <class L>
class LocalSideTest : public ::testing::Test {};
TYPED_TEST_SUITE(LocalSideTest, Releases);

TYPED_TEST(LocalSideTest, SlotSideGivesTheLocalSideAndItsFirstObjectSlot) {
  using L = TypeParam;
  struct Case {
    u32 slot;
    u8 side;
    u32 eax, edx, base;
    u8 carry;
  };
  // The side byte replaces the low byte of the slot index, and the whole is multiplied by 60: side
  // 3 in slot 2 gives 180, and index 0x100 with side 1 gives 0x101 * 60 = 15420. The last case
  // overflows 32 bits: 0x05000002 * 60 = 5033164920, which leaves 738197624 in EAX and 1 in EDX.
  const Case cases[] = {
      {2, 3, 180, 0, 180, 0},
      {0, 0, 0, 0, 0, 0},
      {1, 255, 255 * 60, 0, 255 * 60, 0},
      // The index's upper bits stay in EAX with the side byte below them.
      {0x100, 1, 0x101 * 60, 0, 0x101 * 60, 0},
      {0x05000000, 2, static_cast<u32>(0x05000002ull * 60), static_cast<u32>((0x05000002ull * 60) >> 32),
       static_cast<u32>(0x05000002ull * 60), 1},
  };
  for (const Case& k : cases) {
    Side<L> h;
    // Filled with a pattern so that the check below proves all four bytes were written; read as a
    // little-endian dword, the bytes 0, 1, 2, 3 give 0x03020100.
    h.set_dword(L::local_player_type.address, 0xAAAAAAAA);
    h.put(link_slot_index<L>, k.slot);
    h.set_byte(link_slot_sides<L> + k.slot, k.side);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(L::set_local_side_from_link_slot);
    EXPECT_EQ(h.dword(L::local_player_type.address), 0x03020100u);
    EXPECT_EQ(h.get(L::local_player_side), k.side);
    EXPECT_EQ(h.get(L::local_side_slot_base), k.base);
    EXPECT_EQ(h.t.c.eax, k.eax);
    EXPECT_EQ(h.t.c.edx, k.edx);
    EXPECT_EQ(h.t.c.ebx, 60u);
    // Carry and overflow follow the x86 multiply: both are set when the upper half in EDX is in
    // use, and clear otherwise.
    EXPECT_EQ(h.t.c.cf, k.carry);
    EXPECT_EQ(h.t.c.of, k.carry);
    h.expect_registers_kept(before, kept_registers::eax | kept_registers::ebx | kept_registers::edx);
  }
}

TYPED_TEST(LocalSideTest, CameraOpensNearTheStartPointOfTheLocalSide) {
  using L = TypeParam;
  struct Point {
    u16 x, y;
  };
  // The points lie 100 apart, more than the raise of 60, so a result shows which point was taken.
  const Point points[] = {{1000, 2000}, {1100, 2100}, {1200, 2200}, {1300, 2300}};
  struct Case {
    const char* what;
    u8 connected;
    u16 players;
    u8 side, high_resolution;
    u16 x, y;
  };
  // The margin is 64 both ways, or 224 and 164 in high resolution: point 1 gives 1100 - 64 = 1036,
  // or 1100 - 224 = 876. A raised point adds 60 to y, as in 2000 - 64 + 60 = 1996. When a side
  // does not use its own point, side 0 takes point 1 unraised and the other sides tested take
  // point 0 raised.
  const Case cases[] = {
      {"alone, side 0: the other side's point", 0, 4, 0, 0, 1036, 2036},
      {"alone, side 0, 640 x 480", 0, 4, 0, 1, 876, 1936},
      {"alone, side 1: point 0 raised by 60", 0, 4, 1, 0, 936, 1996},
      {"alone, side 3: point 0 raised", 0, 3, 3, 0, 936, 1996},
      {"two players linked, side 3", 1, 2, 3, 0, 936, 1996},
      {"three players linked, side 2: its own point", 1, 3, 2, 0, 1136, 2136},
      {"four players linked, side 3: its own point raised", 1, 4, 3, 0, 1236, 2296},
      {"four players linked, side 1", 1, 4, 1, 0, 1036, 2096},
      {"four players linked, side 0", 1, 4, 0, 1, 776, 1836},
      {"a count byte of 0x80 is negative", 1, 0x0180, 2, 0, 936, 1996},
      {"only the low byte counts", 1, 0x0203, 2, 0, 1136, 2136},
  };
  for (const Case& k : cases) {
    Side<L> h;
    // Each point takes four bytes, the x word first and the y word after it.
    for (u32 i = 0; i < 4; ++i) {
      h.set_word(L::side_start_points + 4 * i, points[i].x);
      h.set_word(L::side_start_points + 4 * i + 2, points[i].y);
    }
    h.put(L::link_play_active, k.connected);
    h.put(L::player_count, k.players);
    h.put(L::local_player_side, k.side);
    h.put(L::high_resolution_flag, k.high_resolution);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(L::place_camera_at_start_point);
    EXPECT_EQ(h.get(L::camera_x), k.x) << k.what;
    EXPECT_EQ(h.get(L::camera_y), k.y) << k.what;
    EXPECT_EQ(recomp::ax(h.t.c), k.x) << k.what;
    EXPECT_EQ(static_cast<u16>(h.t.c.ebx), k.y) << k.what;
    // Its own point is found through EAX = the side.
    const bool own_point = k.connected != 0 && static_cast<i8>(static_cast<u8>(k.players)) > 2;
    // Loading the side clears the upper half of EAX; on the other path only AX is written and the
    // upper half stays.
    EXPECT_EQ(h.t.c.eax >> 16, own_point ? 0u : before.eax >> 16) << k.what;
    EXPECT_EQ(h.t.c.ebx >> 16, before.ebx >> 16) << k.what;
    h.expect_registers_kept(before, kept_registers::eax | kept_registers::ebx);
  }
}

TYPED_TEST(LocalSideTest, CameraWordsWrapWithoutClamping) {
  using L = TypeParam;
  Side<L> h;
  // Offsets 4 and 6 are point 1, the one used by side 0 outside a link game; the player count has
  // no say there.
  h.set_word(L::side_start_points + 4, 10);
  h.set_word(L::side_start_points + 6, 20);
  h.put(L::link_play_active, 0);
  h.put(L::local_player_side, 0);
  h.put(L::high_resolution_flag, 1);
  h.run(L::place_camera_at_start_point);
  // 10 - 224 = -214 is stored as 65322, and 20 - 164 = -144 as 65392.
  EXPECT_EQ(h.get(L::camera_x), static_cast<u16>(10 - 224));
  EXPECT_EQ(h.get(L::camera_y), static_cast<u16>(20 - 164));
}

}  // namespace
}  // namespace kolv::testing
