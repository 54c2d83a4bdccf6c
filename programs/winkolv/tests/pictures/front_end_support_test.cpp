// The Windows front end's support routines: the CD drive look-up on demand
// and the copies of the front end's hot-spot lists for both screen sizes.
#include <cstdint>

#include "../core_services/release_harness.h"

namespace kolv::testing {
namespace {

using L = Win;

class FrontEndSupport : public ReleaseHarness<Win> {
 public:
  static constexpr u32 source = L::front_end_hotspot_source;
  static constexpr u32 low = L::front_end_hotspots_low;
  static constexpr u32 high = L::front_end_hotspots_high;
  static constexpr u32 size = L::front_end_hotspot_bytes;

  struct Record {
    u16 x1, y1, x2, y2;
    u32 handlers[5];
  };
  void write_record(u32 at, const Record& r) {
    set_word(at, r.x1);
    set_word(at + 2, r.y1);
    set_word(at + 4, r.x2);
    set_word(at + 6, r.y2);
    for (u32 i = 0; i < 5; ++i) set_dword(at + 8 + 4 * i, r.handlers[i]);
  }
  void expect_record(u32 at, const Record& r, u16 dx, u16 dy) {
    EXPECT_EQ(word(at), static_cast<u16>(r.x1 + dx)) << std::hex << at;
    EXPECT_EQ(word(at + 2), static_cast<u16>(r.y1 + dy)) << std::hex << at;
    EXPECT_EQ(word(at + 4), static_cast<u16>(r.x2 + dx)) << std::hex << at;
    EXPECT_EQ(word(at + 6), static_cast<u16>(r.y2 + dy)) << std::hex << at;
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(dword(at + 8 + 4 * i), r.handlers[i]) << std::hex << at << " " << i;
  }
  // Fills the source with end markers from `from` on, and both copies (and
  // the dword after them) with a pattern the routine must overwrite.
  void fill_markers(u32 from) {
    for (u32 a = from; a < source + size; a += 4) set_dword(a, 0xFFFFFFFFu);
    recomp::fill_guest(t.c, low, 0x5A, 2 * size + 16);
  }
  void expect_registers_after_walk(u32 overrun = 0) {
    EXPECT_EQ(t.c.esi, low + overrun);
    EXPECT_EQ(t.c.edi, high + overrun);
    EXPECT_EQ(t.c.ebp, high + size + overrun);
  }
};

TEST_F(FrontEndSupport, CdDriveIsLookedUpOnlyWhileUnknown) {
  struct Case {
    u8 letter, expected;
    size_t calls;
  };
  const Case cases[] = {{0, 'F', 1}, {'D', 'D', 0}, {0xFF, 0xFF, 0}};
  stub(L::find_cd_drive, {.body = [](CpuState& c) { recomp::put(c, L::cd_drive_letter, 'F'); },
                          .kept = kept_registers::none});
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.letter));
    t.forget_calls();
    put(L::cd_drive_letter, k.letter);
    t.poison_registers();
    const CpuState before = t.c;
    run(L::ensure_cd_drive_known);
    expect_registers_kept(before);
    EXPECT_EQ(get(L::cd_drive_letter), k.expected);
    EXPECT_EQ(calls().size(), k.calls);
  }
}

TEST_F(FrontEndSupport, ListsOfEndMarkersOnlyGiveCopiesOfEndMarkers) {
  fill_markers(source);
  run(L::build_shifted_hotspot_tables);
  for (u32 a = 0; a < size; a += 4) {
    ASSERT_EQ(dword(low + a), 0xFFFFFFFFu) << a;
    ASSERT_EQ(dword(high + a), 0xFFFFFFFFu) << a;
  }
  EXPECT_EQ(dword(high + size), 0x5A5A5A5Au);
  expect_registers_after_walk();
}

TEST_F(FrontEndSupport, RecordsAreCopiedAndMovedForTheHighResolution) {
  const Record records[] = {
      {10, 20, 110, 120, {0x474A00, 0x474A10, 0, 7, 0x12345678}},
      // Corner points near the top of the 16-bit range wrap in the moved copy.
      {65500, 65436, 65535, 0, {1, 2, 3, 4, 0xFFFFFFFFu}},
      {0, 0, 319, 199, {0xFFFFFFFFu, 0, 0, 0, 0}},
  };
  // Two lists: two records and a marker, one record and a marker.
  const u32 at[] = {source, source + 28, source + 60};
  fill_markers(source);
  for (int i = 0; i < 3; ++i) write_record(at[i], records[i]);
  run(L::build_shifted_hotspot_tables);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    expect_record(low + (at[i] - source), records[i], 0, 0);
    expect_record(high + (at[i] - source), records[i], 160, 100);
  }
  EXPECT_EQ(word(high + (at[1] - source)), 124);
  EXPECT_EQ(word(high + (at[1] - source) + 2), 0);
  EXPECT_EQ(dword(low + 56), 0xFFFFFFFFu);
  EXPECT_EQ(dword(high + 56), 0xFFFFFFFFu);
  EXPECT_EQ(dword(high + 88), 0xFFFFFFFFu);
  EXPECT_EQ(dword(high + size - 4), 0xFFFFFFFFu);
  expect_registers_after_walk();
}

TEST_F(FrontEndSupport, ARecordOverTheSourcesEndEndsTheWalk) {
  const Record last{1, 2, 3, 4, {5, 6, 7, 8, 9}};
  fill_markers(source);
  write_record(source + size - 16, last);
  run(L::build_shifted_hotspot_tables);
  expect_registers_after_walk(12);
  EXPECT_EQ(word(high + size - 16), 161);
  EXPECT_EQ(word(high + size - 14), 102);
}

}  // namespace
}  // namespace kolv::testing
