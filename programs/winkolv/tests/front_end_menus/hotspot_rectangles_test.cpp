// The DOS front end's hot-spot rectangles: the 320 x 200 set copied into the
// seven lists, the entries on its stores, and the sound dialog's list made
// relative to the panel origin (0, 0 at low resolution, 160, 100 at high).
#include <initializer_list>
#include <vector>

#include "../core_services/release_harness.h"
#include "front_end_menus/hotspot_rectangles.h"

namespace kolv::testing {
namespace {

using L = Dos;
using namespace recomp::testing::kept_registers;

constexpr u32 record_bytes = 20;
constexpr u32 rectangle_count = 58;
constexpr u32 list_end = 0xFFFFFFFFu;

// Each list with, record by record, the rectangle of the source tables that
// the copy puts there.
struct List {
  u32 first;
  std::vector<u32> rectangles;
};
const List lists[] = {
    {L::main_menu_hotspots, {0, 1, 2, 3, 4, 5, 51, 52}},
    {L::options_hotspots, {34, 35, 36, 37, 39, 40, 41, 42, 38, 43, 44, 45, 53}},
    {L::sound_menu_hotspots, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 54}},
    {L::load_menu_hotspots, {6, 7, 8, 9, 10, 11, 12, 55}},
    {L::save_menu_hotspots, {13, 14, 15, 16, 17, 18, 19, 20, 56}},
    {L::confirm_box_hotspots, {46, 47, 48, 57}},
    {L::notice_box_hotspots, {49, 50}},
};

// A word of a rectangle of the source tables.
u16 low_word(u32 n, u32 field) { return static_cast<u16>(0x1000 + 4 * n + field); }
u16 high_word(u32 n, u32 field) { return static_cast<u16>(0x6000 + 4 * n + field); }
// The handler data of a record: bytes 8-19.
u8 handler_byte(u32 list, u32 record, u32 i) { return static_cast<u8>(0x40 + 16 * list + record + 3 * i); }

class HotspotRectangles : public ReleaseHarness<Dos> {
 public:
  void TestBody() override {}

  u32 record(u32 list, u32 r) const { return lists[list].first + record_bytes * r; }
  u16 field(u32 list, u32 r, u32 f) { return word(record(list, r) + 2 * f); }

  // The source tables, and the lists as a high-resolution copy left them:
  // the high rectangles, with the last records of lists 1-6 reaching down to
  // a 480-line screen.
  void set_up_tables() {
    for (u32 n = 0; n < rectangle_count; ++n) {
      for (u32 f = 0; f < 4; ++f) {
        set_word(L::low_resolution_hotspot_rectangles + 8 * n + 2 * f, low_word(n, f));
        set_word(L::high_resolution_hotspot_rectangles + 8 * n + 2 * f, high_word(n, f));
      }
    }
    for (u32 l = 0; l < std::size(lists); ++l) {
      const u32 records = static_cast<u32>(lists[l].rectangles.size());
      for (u32 r = 0; r < records; ++r) {
        for (u32 f = 0; f < 4; ++f) set_word(record(l, r) + 2 * f, high_word(lists[l].rectangles[r], f));
        for (u32 i = 0; i < 12; ++i) set_byte(record(l, r) + 8 + i, handler_byte(l, r, i));
      }
      if (l != 6) set_word(record(l, records - 1) + 6, 480);
      set_dword(record(l, records), list_end);
    }
  }
  void expect_handlers_and_ends_kept() {
    for (u32 l = 0; l < std::size(lists); ++l) {
      const u32 records = static_cast<u32>(lists[l].rectangles.size());
      for (u32 r = 0; r < records; ++r)
        for (u32 i = 0; i < 12; ++i) EXPECT_EQ(recomp::rd8(t.c, record(l, r) + 8 + i), handler_byte(l, r, i));
      EXPECT_EQ(dword(record(l, records)), list_end) << "list " << l + 1;
    }
  }
};

TEST(HotspotRectanglesDos, TheListsLieEndToEnd) {
  // Lists 1-6 follow one another with the -1 of each between them.
  for (u32 l = 0; l + 1 < 6; ++l)
    EXPECT_EQ(lists[l].first + record_bytes * lists[l].rectangles.size() + 4, lists[l + 1].first) << l + 1;
  EXPECT_EQ(L::high_resolution_hotspot_rectangles, L::low_resolution_hotspot_rectangles + 58 * 8);
}

TEST(HotspotRectanglesDos, BackTo320x200EveryRecordTakesItsLowRectangle) {
  HotspotRectangles h;
  h.set_up_tables();
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(L::set_low_resolution_hotspot_rectangles);
  for (u32 l = 0; l < std::size(lists); ++l)
    for (u32 r = 0; r < lists[l].rectangles.size(); ++r)
      for (u32 f = 0; f < 4; ++f)
        EXPECT_EQ(h.field(l, r, f), low_word(lists[l].rectangles[r], f)) << "list " << l + 1 << " record " << r;
  h.expect_handlers_and_ends_kept();
  // ESI has run on to the high-resolution table; AX holds the last word.
  EXPECT_EQ(h.t.c.esi, L::high_resolution_hotspot_rectangles);
  EXPECT_EQ(h.t.c.eax, (before.eax & 0xFFFF0000u) | low_word(57, 3));
  h.expect_registers_kept(before, eax | esi);
}

TEST(HotspotRectanglesDos, EntriesOnTheStoresFinishTheCopyFromTheCallersEsi) {
  struct Case {
    recomp::Routine entry;
    u32 rectangle, field;  // the store the entry lies on
  };
  const Case cases[] = {
      {L::low_resolution_rectangles_store_y2_18, 18, 3},
      {L::low_resolution_rectangles_store_x2_49, 49, 2},
  };
  constexpr u32 source = 0x00700000;
  constexpr u16 untouched = 0x5555;
  for (const Case& k : cases) {
    HotspotRectangles h;
    for (u32 l = 0; l < std::size(lists); ++l)
      for (u32 r = 0; r < lists[l].rectangles.size(); ++r)
        for (u32 f = 0; f < 4; ++f) h.set_word(h.record(l, r) + 2 * f, untouched);
    // Rectangle n of the rest of the copy at source + 8 (n - entry's rectangle).
    for (u32 n = k.rectangle; n < 58; ++n)
      for (u32 f = 0; f < 4; ++f) h.set_word(source + 8 * (n - k.rectangle) + 2 * f, low_word(n, f));
    h.t.poison_registers();
    h.t.c.esi = source;
    recomp::set_ax(h.t.c, 0xBEEF);
    h.run(k.entry);
    for (u32 l = 0; l < std::size(lists); ++l) {
      for (u32 r = 0; r < lists[l].rectangles.size(); ++r) {
        const u32 n = lists[l].rectangles[r];
        for (u32 f = 0; f < 4; ++f) {
          const u16 expected = n < k.rectangle || (n == k.rectangle && f < k.field) ? untouched
                               : n == k.rectangle && f == k.field                  ? 0xBEEF
                                                                                   : low_word(n, f);
          EXPECT_EQ(h.field(l, r, f), expected) << "rectangle " << n << " field " << f;
        }
      }
    }
    EXPECT_EQ(h.t.c.esi, source + 8 * (58 - k.rectangle));
  }
}

// Two entries lie inside the loads of a rectangle's word: the game's own
// bytes from there run as the instructions they decode to, up to the load of
// that rectangle's y2, where the copy goes on with ESI as they left it.
class HotspotRectanglesInsideLoads : public HotspotRectangles {
 public:
  static constexpr u32 source = 0x00700000;
  static constexpr u32 rectangle_base = 0x107fde7;  // the first group of moves
  static constexpr u32 group_bytes = 42;
  static constexpr u16 untouched = 0x5555;

  // The group of moves of rectangle `n` as the game's code has it: each word
  // loaded through AX from ESI and stored at its field, then ESI += 8.
  void write_group(u32 n) {
    u32 at = rectangle_base + group_bytes * n;
    const u32 target = hotspot_rectangle_targets[n];
    for (u32 f = 0; f < 4; ++f) {
      if (f == 0)
        bytes(at, {0x66, 0x8B, 0x06});
      else
        bytes(at, {0x66, 0x8B, 0x46, static_cast<u8>(2 * f)});
      const u32 field = target + 2 * f;
      bytes(at, {0x66, 0xA3, u8(field), u8(field >> 8), u8(field >> 16), u8(field >> 24)});
    }
    bytes(at, {0x83, 0xC6, 0x08});
  }
  void bytes(u32& at, std::initializer_list<u8> list) {
    for (const u8 b : list) set_byte(at++, b);
  }
  // The records untouched, and the source of rectangles `n` on from `from`.
  void set_up(u32 n, u32 from) {
    for (u32 l = 0; l < std::size(lists); ++l)
      for (u32 r = 0; r < lists[l].rectangles.size(); ++r)
        for (u32 f = 0; f < 4; ++f) set_word(record(l, r) + 2 * f, untouched);
    for (u32 k = n; k < rectangle_count; ++k)
      for (u32 f = 0; f < 4; ++f) set_word(from + 8 * (k - n) + 2 * f, low_word(k, f));
    write_group(n);
  }
  u16 target_word(u32 n, u32 f) { return word(hotspot_rectangle_targets[n] + 2 * f); }
  // Rectangles after `n` copied from `from` on, and ESI past the last.
  void expect_rest_copied(u32 n, u32 from) {
    for (u32 k = n + 1; k < rectangle_count; ++k)
      for (u32 f = 0; f < 4; ++f) EXPECT_EQ(target_word(k, f), low_word(k, f)) << "rectangle " << k << " field " << f;
    for (u32 k = 0; k < n; ++k)
      for (u32 f = 0; f < 4; ++f) EXPECT_EQ(target_word(k, f), untouched) << "rectangle " << k;
    EXPECT_EQ(t.c.esi, from + 8 * (rectangle_count - n));
  }
};

TEST(HotspotRectanglesDos, InsideRectangle18sX2TheBytesStoreEaxOverX2AndY2AndTheCopyGoesOnOneByteFurther) {
  using H = HotspotRectanglesInsideLoads;
  H h;
  ASSERT_EQ(H::rectangle_base + H::group_bytes * 18 + 21, L::low_resolution_rectangles_inside_x2_18.start);
  // INC ESI; ADD AL, 0x66; MOV [x2 of rectangle 18], EAX: then the y2 and
  // every rectangle after it come from one byte further on.
  h.set_up(18, H::source + 1);
  h.set_word(H::source + 1 + 6, 0x4321);
  h.t.poison_registers();
  h.t.c.esi = H::source;
  h.t.c.eax = 0xA1B2C3F0u;
  const CpuState before = h.t.c;
  h.run(recomp::Routine{L::low_resolution_rectangles_inside_x2_18.start});
  EXPECT_EQ(h.target_word(18, 0), H::untouched);
  EXPECT_EQ(h.target_word(18, 1), H::untouched);
  EXPECT_EQ(h.target_word(18, 2), 0xC356) << "AL = 0xF0 + 0x66";
  EXPECT_EQ(h.target_word(18, 3), 0x4321) << "the y2 load took over the dword's high word";
  h.expect_rest_copied(18, H::source + 1);
  EXPECT_EQ(h.t.c.eax, 0xA1B20000u | low_word(57, 3));
  h.expect_registers_kept(before, kept_registers::eax | kept_registers::esi);
}

TEST(HotspotRectanglesDos, InsideRectangle25sY1TheBytesRunUpToItsY2AndTheCopyGoesOnOneByteFurther) {
  using H = HotspotRectanglesInsideLoads;
  H h;
  ASSERT_EQ(H::rectangle_base + H::group_bytes * 25 + 11, L::low_resolution_rectangles_inside_y1_25.start);
  // INC ESI; ADD AH, [ESI - 0x5D]; the store's address read as DEC ESI,
  // OR DL, [EBX] and (with the x2 load) ADD [ESI - 0x75], ESP; then INC ESI;
  // ADD AL, 0x66; MOV [x2 of rectangle 25], EAX.
  h.set_up(25, H::source + 1);
  h.set_word(H::source + 1 + 6, 0x2468);
  constexpr u32 bits = 0x00720000;
  h.set_byte(H::source + 1 - 0x5D, 0x10);
  h.set_byte(bits, 0x0C);
  h.set_dword(H::source - 0x75, 0x100);
  h.t.poison_registers();
  h.t.c.esi = H::source;
  h.t.c.eax = 0x11223344u;
  h.t.c.ebx = bits;
  h.t.c.edx = 0x55667781u;
  const CpuState before = h.t.c;
  h.run(recomp::Routine{L::low_resolution_rectangles_inside_y1_25.start});
  const u32 esp_at_entry = recomp::testing::initial_stack_pointer - 4;
  EXPECT_EQ(h.dword(H::source - 0x75), 0x100 + esp_at_entry);
  EXPECT_EQ(h.t.c.edx, 0x5566778Du) << "DL | 0x0C";
  EXPECT_EQ(h.target_word(25, 1), H::untouched) << "the y1 store is part of the bytes that ran";
  EXPECT_EQ(h.target_word(25, 2), 0x43AA) << "AH = 0x33 + 0x10, AL = 0x44 + 0x66";
  EXPECT_EQ(h.target_word(25, 3), 0x2468);
  h.expect_rest_copied(25, H::source + 1);
  EXPECT_EQ(h.t.c.eax, 0x11220000u | low_word(57, 3));
  h.expect_registers_kept(before, kept_registers::eax | kept_registers::esi | kept_registers::edx);
}

// The sound dialog's list, made relative to the panel origin.
class SoundDialogRelative : public HotspotRectangles {
 public:
  static constexpr u32 sound = 2;
  // Words that wrap below 0 at the high-resolution origin: x1 of record 0
  // and y1 of record 3.
  static u16 start_word(u32 r, u32 f) {
    if (r == 0 && f == 0) return 100;
    if (r == 3 && f == 1) return 40;
    return static_cast<u16>(200 + 10 * r + f);
  }
  void set_up(u32 origin_x, u32 origin_y) {
    set_up_tables();
    for (u32 r = 0; r < 14; ++r)
      for (u32 f = 0; f < 4; ++f) set_word(record(sound, r) + 2 * f, start_word(r, f));
    put(L::menu_origin_x, origin_x);
    put(L::menu_origin_y, origin_y);
  }
  // Records `from` to 12 moved by the origin's low words, the others not.
  void expect_moved(u32 from, u16 dx, u16 dy, u32 times = 1) {
    for (u32 r = 0; r < 14; ++r) {
      for (u32 f = 0; f < 4; ++f) {
        const u16 d = static_cast<u16>(times * (f % 2 == 0 ? dx : dy));
        const u16 expected = r >= from && r <= 12 ? static_cast<u16>(start_word(r, f) - d) : start_word(r, f);
        EXPECT_EQ(field(sound, r, f), expected) << "record " << r << " field " << f;
      }
    }
    // The neighbours: the options list's last record and the load list.
    EXPECT_EQ(field(1, 12, 3), 480);
    EXPECT_EQ(field(3, 0, 0), high_word(6, 0));
    expect_handlers_and_ends_kept();
  }
};

TEST(HotspotRectanglesDos, TheSoundDialogMovesBackByTheOriginsLowWords) {
  struct Case {
    u32 x, y;
    u16 dx, dy;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {160, 100, 160, 100},
      {0xABCD00A0u, 0x12340064u, 160, 100},  // the high halves don't count
  };
  for (const Case& k : cases) {
    SoundDialogRelative h;
    h.set_up(k.x, k.y);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(L::make_sound_dialog_hotspots_relative);
    h.expect_moved(0, k.dx, k.dy);
    EXPECT_EQ(recomp::ax(h.t.c), h.field(SoundDialogRelative::sound, 12, 3));
    EXPECT_EQ(get(h.t.c, L::menu_origin_x), k.x);
    EXPECT_EQ(get(h.t.c, L::menu_origin_y), k.y);
    h.expect_registers_kept(before, eax);
  }
  // 100 - 160 and 40 - 100 wrap to 65476.
  SoundDialogRelative h;
  h.set_up(160, 100);
  h.run(L::make_sound_dialog_hotspots_relative);
  EXPECT_EQ(h.field(SoundDialogRelative::sound, 0, 0), 65476);
  EXPECT_EQ(h.field(SoundDialogRelative::sound, 3, 1), 65476);
}

TEST(HotspotRectanglesDos, TheSoundDialogHasNoGuard) {
  SoundDialogRelative h;
  h.set_up(160, 100);
  h.run(L::make_sound_dialog_hotspots_relative);
  h.run(L::make_sound_dialog_hotspots_relative);
  h.expect_moved(0, 160, 100, 2);
}

TEST(HotspotRectanglesDos, EaxAndTheFlagsOfTheLastSubtraction) {
  {
    // No word wraps: EAX is the last difference, no borrow.
    SoundDialogRelative h;
    h.set_up(0, 0);
    h.t.poison_registers();
    h.run(L::make_sound_dialog_hotspots_relative);
    EXPECT_EQ(h.t.c.eax, SoundDialogRelative::start_word(12, 3));
    EXPECT_EQ(h.t.c.cf, 0);
  }
  {
    // Only the last word wraps: 50 - 100 borrows through the whole dword.
    SoundDialogRelative h;
    h.set_up(20, 100);
    for (u32 r = 0; r < 13; ++r)
      for (u32 f = 0; f < 4; ++f) h.set_word(h.record(SoundDialogRelative::sound, r) + 2 * f, f % 2 == 0 ? 200 : 150);
    h.set_word(h.record(SoundDialogRelative::sound, 12) + 6, 50);
    h.t.poison_registers();
    h.run(L::make_sound_dialog_hotspots_relative);
    EXPECT_EQ(h.t.c.eax, 0xFFFFFFCEu);
    EXPECT_EQ(h.t.c.cf, 1);
    EXPECT_EQ(h.t.c.sf, 1);
  }
}

TEST(HotspotRectanglesDos, TheEntryInsideRecord7sY1MovesFromThatField) {
  SoundDialogRelative h;
  h.set_up(160, 100);
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(L::sound_dialog_relative_inside_y1_7);
  for (u32 r = 0; r < 14; ++r) {
    for (u32 f = 0; f < 4; ++f) {
      const bool moved = (r == 7 && f >= 1) || (r > 7 && r <= 12);
      const u16 d = moved ? (f % 2 == 0 ? 160 : 100) : 0;
      EXPECT_EQ(h.field(SoundDialogRelative::sound, r, f), static_cast<u16>(SoundDialogRelative::start_word(r, f) - d))
          << "record " << r << " field " << f;
    }
  }
  EXPECT_EQ(recomp::ax(h.t.c), h.field(SoundDialogRelative::sound, 12, 3));
  h.expect_registers_kept(before, eax);
}


// The Windows release copies the whole 320 x 200 image of its lists over the
// live area: records of 28 bytes and -1 list ends where the image has them.
class WindowsHotspotLists : public ReleaseHarness<Win> {
 public:
  void TestBody() override {}
  static constexpr u32 live = Win::menu_hotspot_lists;
  static constexpr u32 image = Win::low_resolution_menu_hotspot_lists;
  static constexpr u32 area_bytes = 2592;

  // An image of `records` records per list, a -1 after each list, until
  // the area is full; returns the offsets of the list ends.
  std::vector<u32> write_image(const std::vector<u32>& lists_of_records) {
    std::vector<u32> ends;
    u32 at = 0;
    u32 value = 0x01000000;
    for (const u32 records : lists_of_records) {
      for (u32 r = 0; r < records; ++r)
        for (u32 i = 0; i < 7; ++i) set_dword(image + at + 4 * i, value++);
      at += 28 * records;
      set_dword(image + at, list_end);
      ends.push_back(at);
      at += 4;
    }
    return ends;
  }
};

TEST(HotspotRectanglesWin, TheLiveListsBecomeTheLowResolutionImage) {
  WindowsHotspotLists h;
  // Eleven lists, three of them empty, fill the 2592 bytes: 91 records of
  // 28 bytes and 11 list ends.
  const std::vector<u32> ends = h.write_image({8, 13, 14, 8, 9, 4, 2, 33, 0, 0, 0});
  ASSERT_EQ(ends.back() + 4, WindowsHotspotLists::area_bytes);
  for (u32 i = 0; i < WindowsHotspotLists::area_bytes; i += 4) h.set_dword(WindowsHotspotLists::live + i, 0x77777777);
  h.set_dword(Win::high_resolution_menu_hotspot_lists, 0x12345678);
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(Win::set_low_resolution_hotspot_rectangles);
  for (u32 i = 0; i < WindowsHotspotLists::area_bytes; i += 4)
    EXPECT_EQ(h.dword(WindowsHotspotLists::live + i), h.dword(WindowsHotspotLists::image + i)) << "byte " << i;
  EXPECT_EQ(h.dword(WindowsHotspotLists::live + ends[2]), list_end);
  EXPECT_EQ(h.t.c.edi, WindowsHotspotLists::image);
  EXPECT_EQ(h.t.c.esi, WindowsHotspotLists::image + WindowsHotspotLists::area_bytes);
  EXPECT_EQ(h.dword(Win::high_resolution_menu_hotspot_lists), 0x12345678u);
  h.expect_registers_kept(before, esi | edi);
}

TEST(HotspotRectanglesWin, AnImageThatOverrunsTheAreaEndsTheCopy) {
  WindowsHotspotLists h;
  // Records only: the 93rd would start 4 bytes before the end of the area
  // (92 x 28 = 2576) and carries EDI past it, where the copy stops.
  h.write_image({93});
  h.t.poison_registers();
  h.run(Win::set_low_resolution_hotspot_rectangles);
  EXPECT_EQ(h.t.c.edi, WindowsHotspotLists::live + 93 * 28);
  EXPECT_EQ(h.t.c.esi, WindowsHotspotLists::image + 93 * 28);
}

}  // namespace
}  // namespace kolv::testing
