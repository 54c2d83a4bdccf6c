// The front end's hot-spot lists fitted to the display mode: the DOS
// release's 58 rectangles of either mode copied into the seven lists (at high
// resolution with the last records reaching the bottom of the screen), the
// Windows release's list image of either mode copied over its live area, and
// the wrappers the display mode switches call.
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

constexpr u32 list_end = 0xFFFFFFFFu;

template <class L>
class Layout : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
};

template <class L>
class HotspotLayoutTest : public ::testing::Test {};
TYPED_TEST_SUITE(HotspotLayoutTest, Releases);

// Which copy the layout runs, with every register of its caller kept.
TYPED_TEST(HotspotLayoutTest, TheDisplayModeChoosesTheCopy) {
  using L = TypeParam;
  struct Case {
    u8 high;
    recomp::Routine copy;
  };
  const Case cases[] = {
      {0, L::copy_low_resolution_hotspot_rects},
      {1, L::copy_high_resolution_hotspot_rects},
      {0x80, L::copy_high_resolution_hotspot_rects},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "high resolution flag " << int(k.high));
    Layout<L> h;
    h.put(L::high_resolution_flag, k.high);
    // The copies change what theirs change; the layout gives it all back.
    h.stub(L::copy_low_resolution_hotspot_rects, keeping(kept::all & ~(kept::esi | kept::eax | kept::edi)));
    h.stub(L::copy_high_resolution_hotspot_rects, keeping(kept::all & ~(kept::esi | kept::eax | kept::edi)));
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(L::load_menu_hotspot_layout);
    EXPECT_EQ(h.calls(), std::vector<u32>{k.copy.address});
    h.expect_registers_kept(before);
    const std::vector<StubCall> calls = h.calls_of(k.copy);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GT(calls[0].return_address, L::load_menu_hotspot_layout.address);
    EXPECT_LT(calls[0].return_address, L::copy_low_resolution_hotspot_rects.address);
    // All eight registers lie saved on the stack above the return address.
    EXPECT_EQ(calls[0].esp, recomp::testing::initial_stack_pointer - 4 - 32 - 4);
  }
}

TYPED_TEST(HotspotLayoutTest, TheWrappersRunTheLayoutOnce) {
  using L = TypeParam;
  for (const recomp::Routine wrapper :
       {L::refresh_menu_hotspots_on_high_resolution, L::refresh_menu_hotspots_on_low_resolution}) {
    SCOPED_TRACE(::testing::Message() << std::hex << wrapper.address);
    Layout<L> h;
    h.stub(L::load_menu_hotspot_layout);
    h.t.poison_registers();
    h.t.c.eax = 160;
    h.t.c.ebx = 100;
    const CpuState before = h.t.c;
    h.run(wrapper);
    const std::vector<StubCall> calls = h.calls_of(L::load_menu_hotspot_layout);
    ASSERT_EQ(h.calls().size(), 1u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GT(calls[0].return_address, wrapper.address);
    EXPECT_LT(calls[0].return_address, wrapper.address + 6);
    h.expect_registers_kept(before);
  }
}

// The DOS lists: each record with the rectangle of the source tables that
// the copy puts there.
constexpr u32 record_bytes = 20;
constexpr u32 rectangle_count = 58;
struct List {
  u32 first;
  std::vector<u32> rectangles;
};
const List dos_lists[] = {
    {Dos::main_menu_hotspots, {0, 1, 2, 3, 4, 5, 51, 52}},
    {Dos::options_hotspots, {34, 35, 36, 37, 39, 40, 41, 42, 38, 43, 44, 45, 53}},
    {Dos::sound_menu_hotspots, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 54}},
    {Dos::load_menu_hotspots, {6, 7, 8, 9, 10, 11, 12, 55}},
    {Dos::save_menu_hotspots, {13, 14, 15, 16, 17, 18, 19, 20, 56}},
    {Dos::confirm_box_hotspots, {46, 47, 48, 57}},
    {Dos::notice_box_hotspots, {49, 50}},
};
constexpr u32 notice_box = 6;

u16 low_word(u32 n, u32 field) { return static_cast<u16>(0x1000 + 4 * n + field); }
u16 high_word(u32 n, u32 field) { return static_cast<u16>(0x6000 + 4 * n + field); }
u16 stale_word(u32 list, u32 record, u32 field) { return static_cast<u16>(0xA000 + 0x100 * list + 4 * record + field); }
u8 handler_byte(u32 list, u32 record, u32 i) { return static_cast<u8>(0x40 + 16 * list + record + 3 * i); }

class DosLayout : public ReleaseHarness<Dos> {
 public:
  void TestBody() override {}

  u32 record(u32 list, u32 r) const { return dos_lists[list].first + record_bytes * r; }
  u16 field(u32 list, u32 r, u32 f) { return word(record(list, r) + 2 * f); }

  // Both source tables, and lists whose rectangles are neither.
  DosLayout() {
    for (u32 n = 0; n < rectangle_count; ++n) {
      for (u32 f = 0; f < 4; ++f) {
        set_word(Dos::low_resolution_hotspot_rects + 8 * n + 2 * f, low_word(n, f));
        set_word(Dos::high_resolution_hotspot_rects + 8 * n + 2 * f, high_word(n, f));
      }
    }
    for (u32 l = 0; l < std::size(dos_lists); ++l) {
      const u32 records = static_cast<u32>(dos_lists[l].rectangles.size());
      for (u32 r = 0; r < records; ++r) {
        for (u32 f = 0; f < 4; ++f) set_word(record(l, r) + 2 * f, stale_word(l, r, f));
        for (u32 i = 0; i < 12; ++i) set_byte(record(l, r) + 8 + i, handler_byte(l, r, i));
      }
      set_dword(record(l, records), list_end);
    }
  }

  // Every record holds its rectangle of the chosen table; at high resolution
  // the last record of every list but the notice box's ends at `bottom`.
  void expect_layout(bool high, u16 bottom = 0) {
    for (u32 l = 0; l < std::size(dos_lists); ++l) {
      const u32 records = static_cast<u32>(dos_lists[l].rectangles.size());
      for (u32 r = 0; r < records; ++r) {
        const u32 n = dos_lists[l].rectangles[r];
        for (u32 f = 0; f < 4; ++f) {
          u16 expected = high ? high_word(n, f) : low_word(n, f);
          if (high && f == 3 && r + 1 == records && l != notice_box) expected = bottom;
          EXPECT_EQ(field(l, r, f), expected) << "list " << l << " record " << r << " field " << f;
        }
        for (u32 i = 0; i < 12; ++i) EXPECT_EQ(byte(record(l, r) + 8 + i), handler_byte(l, r, i));
      }
      EXPECT_EQ(dword(record(l, records)), list_end) << "list " << l;
    }
  }
};

TEST(HotspotLayoutDos, LowResolutionTakesEveryRectangleFromTheLowTable) {
  DosLayout h;
  h.put(Dos::high_resolution_flag, 0);
  h.put(Dos::screen_height, 480);
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(Dos::load_menu_hotspot_layout);
  h.expect_layout(false);
  h.expect_registers_kept(before);
}

TEST(HotspotLayoutDos, HighResolutionEndsTheLastRecordsAtTheScreensBottom) {
  struct Case {
    u32 screen_height;
    u16 bottom;
  };
  // Only the height's low word counts.
  for (const Case k : {Case{480, 480}, Case{400, 400}, Case{0x5A5A01E0u, 480}}) {
    SCOPED_TRACE(::testing::Message() << "screen height " << std::hex << k.screen_height);
    DosLayout h;
    h.put(Dos::high_resolution_flag, 1);
    h.put(Dos::screen_height, k.screen_height);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(Dos::load_menu_hotspot_layout);
    h.expect_layout(true, k.bottom);
    h.expect_registers_kept(before);
  }
}

TEST(HotspotLayoutDos, TheHighCopyLeavesEsiPastItsTableAndTheHeightInEax) {
  DosLayout h;
  h.put(Dos::screen_height, 400);
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(Dos::copy_high_resolution_hotspot_rects);
  h.expect_layout(true, 400);
  EXPECT_EQ(h.t.c.esi, Dos::high_resolution_hotspot_rects + 8 * rectangle_count);
  EXPECT_EQ(h.t.c.eax, 400u);
  h.expect_registers_kept(before, kept::eax | kept::esi);
}

TEST(HotspotLayoutDos, EachModeCopiedTwiceOrAfterTheOtherGivesTheSameLists) {
  DosLayout h;
  h.put(Dos::screen_height, 480);
  for (const u8 high : {1, 1, 0, 0, 1}) {
    h.put(Dos::high_resolution_flag, high);
    h.run(Dos::load_menu_hotspot_layout);
    h.expect_layout(high != 0, 480);
  }
}

TEST(HotspotLayoutDos, TheDisplayModeSwitchesWrappersRewriteTheLists) {
  DosLayout h;
  h.put(Dos::screen_height, 400);
  h.put(Dos::high_resolution_flag, 1);
  h.run(Dos::refresh_menu_hotspots_on_high_resolution);
  h.expect_layout(true, 400);
  h.put(Dos::high_resolution_flag, 0);
  h.run(Dos::refresh_menu_hotspots_on_low_resolution);
  h.expect_layout(false);
}

// The Windows release's live area and its two images: 2592 bytes of 28-byte
// records and -1 list ends.
class WinLayout : public ReleaseHarness<Win> {
 public:
  void TestBody() override {}
  static constexpr u32 live = Win::menu_hotspot_lists;
  static constexpr u32 low = Win::low_resolution_menu_hotspot_lists;
  static constexpr u32 high = Win::high_resolution_menu_hotspot_lists;
  static constexpr u32 area_bytes = 2592;

  // An image of lists of these many records, each closed by -1; records
  // numbered from `first_value` on. Returns where its list ends lie.
  std::vector<u32> write_image(u32 image, const std::vector<u32>& lists, u32 first_value) {
    std::vector<u32> ends;
    u32 at = 0;
    u32 value = first_value;
    for (const u32 records : lists) {
      for (u32 r = 0; r < records; ++r)
        for (u32 i = 0; i < 7; ++i) set_dword(image + at + 28 * r + 4 * i, value++);
      at += 28 * records;
      set_dword(image + at, list_end);
      ends.push_back(at);
      at += 4;
    }
    return ends;
  }
  void expect_live_is(u32 image) {
    for (u32 i = 0; i < area_bytes; i += 4) EXPECT_EQ(dword(live + i), dword(image + i)) << "byte " << i;
  }
};

TEST(HotspotLayoutWin, EachModeCopiesItsWholeImageListEndsIncluded) {
  WinLayout h;
  // The two images differ in their list boundaries, not only in the records:
  // 91 records and 11 ends each.
  const std::vector<u32> low_ends = h.write_image(WinLayout::low, {8, 13, 14, 8, 9, 4, 2, 33, 0, 0, 0}, 0x01000000);
  const std::vector<u32> high_ends = h.write_image(WinLayout::high, {8, 14, 13, 8, 9, 4, 2, 33, 0, 0, 0}, 0x02000000);
  ASSERT_EQ(low_ends.back() + 4, WinLayout::area_bytes);
  ASSERT_EQ(high_ends.back() + 4, WinLayout::area_bytes);
  h.set_dword(WinLayout::high + WinLayout::area_bytes, 0x12345678);
  for (const u8 mode : {1, 0, 1}) {
    SCOPED_TRACE(::testing::Message() << "high resolution flag " << int(mode));
    h.put(Win::high_resolution_flag, mode);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(Win::load_menu_hotspot_layout);
    h.expect_live_is(mode != 0 ? WinLayout::high : WinLayout::low);
    EXPECT_EQ(h.dword(WinLayout::live + (mode != 0 ? high_ends : low_ends)[1]), list_end);
    h.expect_registers_kept(before);
  }
  // Nothing past the live area is written: the low image stays as it was.
  EXPECT_EQ(h.dword(WinLayout::low), 0x01000000u);
  EXPECT_EQ(h.dword(WinLayout::high + WinLayout::area_bytes), 0x12345678u);
}

TEST(HotspotLayoutWin, TheHighCopyEndsAtTheEndOfTheLiveArea) {
  WinLayout h;
  h.write_image(WinLayout::high, {8, 13, 14, 8, 9, 4, 2, 33, 0, 0, 0}, 0x02000000);
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(Win::copy_high_resolution_hotspot_lists);
  h.expect_live_is(WinLayout::high);
  EXPECT_EQ(h.t.c.edi, WinLayout::live + WinLayout::area_bytes);
  EXPECT_EQ(h.t.c.edi, WinLayout::low);
  EXPECT_EQ(h.t.c.esi, WinLayout::high + WinLayout::area_bytes);
  h.expect_registers_kept(before, kept::esi | kept::edi);
}

TEST(HotspotLayoutWin, AnImageThatOverrunsTheAreaStopsTheCopy) {
  // Records only: the 93rd starts 16 bytes before the end of the area and
  // carries EDI past it, where the copy stops instead of running on through
  // the images.
  for (const u8 mode : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "high resolution flag " << int(mode));
    WinLayout h;
    const u32 image = mode != 0 ? WinLayout::high : WinLayout::low;
    h.write_image(image, {93}, 0x03000000);
    h.put(Win::high_resolution_flag, mode);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(Win::load_menu_hotspot_layout);
    h.expect_registers_kept(before);
    EXPECT_EQ(h.dword(WinLayout::live + 92 * 28), 0x03000000u + 92 * 7);
    // The high image lies right behind the low one; only the 12 bytes of the
    // last record past the live area's end land in the low image.
    if (mode != 0) {
      EXPECT_EQ(h.dword(WinLayout::low + 12), 0u);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
