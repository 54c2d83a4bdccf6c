// The slot list's handlers: the scroll arrows at both ends of the save list
// and the level list, the cursor steps of the up and down keys, the scroll
// bars by the pointer's height (beyond the bar's ends too), and the clicks
// on the lines of used and empty slots and of the level list.
#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

constexpr u32 descriptions = 0x00610000;      // 32 bytes apart
constexpr u32 alt_descriptions = 0x00611000;  // the second set's
constexpr u8 buffer_fill = 0x2E;

template <class L>
class SlotList : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  SlotList() {
    this->stub(L::play_list_scroll_sound);
    this->stub(L::play_list_select_sound);
    this->stub(L::fetch_list_entry_text, keeping(kept::none));
    this->stub(L::fetch_alt_slot_text, keeping(kept::none));
    for (u32 n = 0; n < 10; ++n) {
      this->set_byte(L::slot_format_bytes + n, 255);
      this->set_dword(L::slot_description_ptrs + 4 * n, descriptions + 32 * n);
      this->set_dword(L::alt_slot_description_ptrs + 4 * n, alt_descriptions + 32 * n);
      for (u32 i = 0; i < 32; ++i) {
        this->set_byte(descriptions + 32 * n + i, 'a' + n);
        this->set_byte(alt_descriptions + 32 * n + i, 'A' + n);
      }
    }
    for (u32 i = 0; i < 64; ++i) this->set_byte(L::description_buffer + i, buffer_fill);
  }
  void use_slots(std::initializer_list<u32> slots) {
    for (u32 n : slots) this->set_byte(L::slot_format_bytes + n, 1);
  }
  void set_list(u8 cursor, u8 first) {
    this->put(L::selected_slot, cursor);
    this->put(L::first_shown_slot, first);
  }
  void point_at(u16 y, u32 origin_y) {
    this->put(L::mouse_y, y);
    this->put(L::menu_origin_y, origin_y);
  }
  // Runs a handler the way the hot-spot poll calls it, with poisoned
  // registers; returns the registers it was entered with.
  CpuState run_handler(recomp::Routine handler) {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(handler);
    return before;
  }
  std::string buffer(u32 length = 17) {
    std::string s(length, '\0');
    for (u32 i = 0; i < length; ++i) s[i] = static_cast<char>(this->byte(L::description_buffer + i));
    return s;
  }
};
TYPED_TEST_SUITE(SlotList, Releases);

TYPED_TEST(SlotList, ScrollArrowsPressAndStopAtBothEnds) {
  using L = TypeParam;
  const u8 last_level_row = L::is_dos ? 17 : 32;
  struct Case {
    recomp::Routine handler;
    u8 level_list;
    u8 first, first_after;
    bool sound;
  };
  const Case cases[] = {
      {L::slot_scroll_up_handler, 0, 3, 2, false},
      {L::slot_scroll_up_handler, 0, 0, 0, false},
      // Any row but 0 moves up, as the test is for equality.
      {L::slot_scroll_up_handler, 0, 0xFF, 0xFE, false},
      {L::slot_scroll_down_handler, 0, 0, 1, false},
      {L::slot_scroll_down_handler, 0, 5, 6, false},
      {L::slot_scroll_down_handler, 0, 6, 6, false},
      // The level list's flag doesn't matter to the first pair.
      {L::slot_scroll_down_handler, 1, 6, 6, false},
      {L::list_scroll_up_handler, 0, 1, 0, true},
      {L::list_scroll_up_handler, 0, 0, 0, true},
      {L::list_scroll_up_handler, 0, 0x80, 0x80, true},
      {L::list_scroll_down_handler, 0, 5, 6, true},
      {L::list_scroll_down_handler, 0, 6, 6, true},
      // The level list starts at row 1 and ends at its own last first row.
      {L::list_scroll_up_handler, 1, 2, 1, true},
      {L::list_scroll_up_handler, 1, 1, 1, true},
      {L::list_scroll_up_handler, 1, last_level_row, static_cast<u8>(last_level_row - 1), true},
      {L::list_scroll_down_handler, 1, 6, 7, true},
      {L::list_scroll_down_handler, 1, static_cast<u8>(last_level_row - 1), last_level_row, true},
      {L::list_scroll_down_handler, 1, last_level_row, last_level_row, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.handler.address << std::dec << " level list "
                                      << int(k.level_list) << " first " << int(k.first));
    SlotList<L> h;
    h.put(L::level_list_mode, k.level_list);
    h.set_list(4, k.first);
    const bool up = k.handler.address == L::slot_scroll_up_handler.address ||
                    k.handler.address == L::list_scroll_up_handler.address;
    const CpuState before = h.run_handler(k.handler);
    EXPECT_EQ(h.get(L::first_shown_slot), k.first_after);
    EXPECT_EQ(h.get(L::selected_slot), 4);
    // The arrow shows pressed even when the list can't move.
    EXPECT_EQ(h.get(L::scroll_up_countdown), up ? 10 : 0);
    EXPECT_EQ(h.get(L::scroll_down_countdown), up ? 0 : 10);
    EXPECT_EQ(h.calls(), k.sound ? std::vector<u32>{L::play_list_scroll_sound.address} : std::vector<u32>{});
    h.expect_registers_kept(before);
  }
}

TYPED_TEST(SlotList, CursorStepsWalkTheListAndScrollWithIt) {
  using L = TypeParam;
  // Down from (0, 0): the list scrolls with every step up to its last first
  // row, then the cursor goes down the lines.
  const u8 down[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 6}, {8, 6}, {9, 6}};
  const u8 up[][2] = {{8, 6}, {7, 6}, {6, 6}, {5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}, {0, 0}};
  this->set_list(0, 0);
  for (const auto& step : down) {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::slot_cursor_down_one);
    EXPECT_EQ(this->get(L::selected_slot), step[0]);
    EXPECT_EQ(this->get(L::first_shown_slot), step[1]);
    EXPECT_EQ(this->t.c.eax, (before.eax & 0xFFFFFF00u) | step[0]);
    this->expect_registers_kept(before, kept::eax);
  }
  // At the last slot nothing moves.
  this->run(L::slot_cursor_down_one);
  EXPECT_EQ(this->get(L::selected_slot), 9);
  EXPECT_EQ(this->get(L::first_shown_slot), 6);
  for (const auto& step : up) {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::slot_cursor_up_one);
    EXPECT_EQ(this->get(L::selected_slot), step[0]);
    EXPECT_EQ(this->get(L::first_shown_slot), step[1]);
    EXPECT_EQ(this->t.c.eax, (before.eax & 0xFFFFFF00u) | step[0]);
    this->expect_registers_kept(before, kept::eax);
  }
  this->run(L::slot_cursor_up_one);
  EXPECT_EQ(this->get(L::selected_slot), 0);
  EXPECT_EQ(this->get(L::first_shown_slot), 0);
  // A cursor left below the shown lines by the arrows comes back one row at
  // a time; one above them scrolls the list down only from the first line.
  this->set_list(3, 6);
  this->run(L::slot_cursor_up_one);
  EXPECT_EQ(this->get(L::selected_slot), 2);
  EXPECT_EQ(this->get(L::first_shown_slot), 5);
  this->set_list(1, 4);
  this->run(L::slot_cursor_down_one);
  EXPECT_EQ(this->get(L::selected_slot), 2);
  EXPECT_EQ(this->get(L::first_shown_slot), 4);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(SlotList, ScrollBarsFollowThePointersHeight) {
  using L = TypeParam;
  struct Case {
    recomp::Routine handler;
    u16 y;
    u32 origin;
    u8 first_after;
  };
  const Case cases[] = {
      // The first family's bar from y 91, four pixels a row, less the origin.
      {L::slot_scrollbar_handler, 91, 0, 0},
      {L::slot_scrollbar_handler, 94, 0, 0},
      {L::slot_scrollbar_handler, 95, 0, 1},
      {L::slot_scrollbar_handler, 98, 0, 1},
      {L::slot_scrollbar_handler, 114, 0, 5},
      {L::slot_scrollbar_handler, 115, 0, 6},
      {L::slot_scrollbar_handler, 200, 0, 6},
      {L::slot_scrollbar_handler, 191, 100, 0},
      {L::slot_scrollbar_handler, 215, 100, 6},
      // Above the bar the offset wraps: 0x3FFF as a signed byte is -1, below
      // the limit, and stands.
      {L::slot_scrollbar_handler, 90, 0, 0xFF},
      // The second family's bar from y 117, the origin added.
      {L::list_scrollbar_handler, 117, 0, 0},
      {L::list_scrollbar_handler, 125, 0, 2},
      {L::list_scrollbar_handler, 141, 0, 6},
      {L::list_scrollbar_handler, 199, 0, 6},
      {L::list_scrollbar_handler, 17, 100, 0},
      {L::list_scrollbar_handler, 47, 100, 6},
      {L::list_scrollbar_handler, 116, 0, 0xFF},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.handler.address << std::dec << " y " << k.y << " origin "
                                      << k.origin);
    SlotList<L> h;
    h.set_list(4, 3);
    h.point_at(k.y, k.origin);
    h.put(L::pointer_hold_flag, 1);
    const CpuState before = h.run_handler(k.handler);
    EXPECT_EQ(h.get(L::first_shown_slot), k.first_after);
    EXPECT_EQ(h.get(L::selected_slot), 4);
    // Cleared, so that a held button keeps calling the handler.
    EXPECT_EQ(h.get(L::pointer_hold_flag), 0);
    h.expect_registers_kept(before, kept::eax);
  }
}

TYPED_TEST(SlotList, LevelListScrollBarTakesTheRowOfEachPixel) {
  using L = TypeParam;
  for (u32 i = 0; i < 64; ++i) this->set_byte(L::level_scrollbar_rows + i, 100 + i);
  this->put(L::level_list_mode, 1);
  struct Case {
    u32 eax;  // on entry
    u16 y;
    u32 origin;
    u8 first_after;
  };
  const Case cases[] = {
      {0, 117, 0, 100},
      {0, 150, 0, 133},
      {0, 50, 100, 133},
      // The upper half of EAX stands in the index as the caller left it.
      {0x00010000, 117, 0, 7},
  };
  this->set_byte(L::level_scrollbar_rows + 0x10000, 7);
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "y " << k.y << " origin " << k.origin << " eax " << std::hex << k.eax);
    this->point_at(k.y, k.origin);
    this->put(L::pointer_hold_flag, 1);
    this->t.poison_registers();
    this->t.c.eax = k.eax;
    this->run(L::list_scrollbar_handler);
    EXPECT_EQ(this->get(L::first_shown_slot), k.first_after);
    EXPECT_EQ(this->get(L::pointer_hold_flag), 0);
  }
}

TEST(SlotListDos, BarSelectSetsCursorAndFirstRowFromThePointer) {
  using L = Dos;
  struct Case {
    u16 y;
    u32 origin;
    u8 cursor, first;
  };
  const Case cases[] = {
      {90, 0, 0, 0},
      {92, 0, 0, 0},
      {93, 0, 1, 1},
      {108, 0, 6, 6},
      {111, 0, 7, 6},
      {117, 0, 9, 6},
      {199, 0, 9, 6},
      {190, 100, 0, 0},
      {208, 100, 6, 6},
      // Above the bar the 8-bit division doesn't fit (65535 / 3) and keeps
      // its low bits, 85: both bytes end at their limits.
      {89, 0, 9, 6},
      {0, 100, 9, 6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "y " << k.y << " origin " << k.origin);
    SlotList<L> h;
    h.set_list(4, 3);
    h.point_at(k.y, k.origin);
    h.put(L::pointer_hold_flag, 1);
    const CpuState before = h.run_handler(L::slot_bar_select_handler);
    EXPECT_EQ(h.get(L::selected_slot), k.cursor);
    EXPECT_EQ(h.get(L::first_shown_slot), k.first);
    EXPECT_EQ(h.get(L::pointer_hold_flag), 0);
    EXPECT_EQ(h.t.c.ebx, (before.ebx & 0xFFFFFF00u) | 3);
    h.expect_registers_kept(before, kept::eax | kept::ebx);
  }
  EXPECT_FALSE(Win::slot_bar_select_handler.exists());
}

TYPED_TEST(SlotList, EditClickTakesAnyLineAndCopiesItsDescription) {
  using L = TypeParam;
  struct Case {
    u16 y;
    u32 origin;
    u8 first;
    u8 alt_set;
    u8 cursor;
    u32 source;
  };
  const Case cases[] = {
      // Third line (y 108-120) with the list from row 4: slot 6, used or not.
      {108, 0, 4, 0, 6, descriptions + 32 * 6},
      {120, 0, 4, 0, 6, descriptions + 32 * 6},
      {82, 0, 0, 0, 0, descriptions},
      // Slot 2 holds a game: taken the same way.
      {95, 0, 1, 0, 2, descriptions + 32 * 2},
      {133, 0, 6, 0, 9, descriptions + 32 * 9},
      {233, 100, 6, 0, 9, descriptions + 32 * 9},
      // The slot screen of the second set copies from its own table.
      {95, 0, 2, 1, 3, alt_descriptions + 32 * 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "y " << k.y << " origin " << k.origin << " first " << int(k.first));
    SlotList<L> h;
    h.use_slots({2});
    h.set_list(1, k.first);
    h.point_at(k.y, k.origin);
    h.put(L::alt_slot_list_active, k.alt_set);
    h.t.c.df = 0;
    const CpuState before = h.run_handler(L::slot_row_edit_handler);
    EXPECT_EQ(h.get(L::selected_slot), k.cursor);
    EXPECT_EQ(h.get(L::first_shown_slot), k.first);
    // 16 bytes as they stand, no terminating 0.
    EXPECT_EQ(h.buffer(), std::string(16, h.byte(k.source)) + static_cast<char>(buffer_fill));
    EXPECT_EQ(h.t.c.eax, k.cursor);
    EXPECT_EQ(h.t.c.esi, k.source + 16);
    EXPECT_EQ(h.t.c.edi, L::description_buffer + 16);
    EXPECT_EQ(h.t.c.ecx, 0u);
    EXPECT_EQ(h.get(L::description_entry_active), 1);
    EXPECT_EQ(h.get(L::description_fetched_flag), 1);
    EXPECT_TRUE(h.calls().empty());
    h.expect_registers_kept(before, kept::eax | kept::ebx | kept::ecx | kept::esi | kept::edi);
  }
}

TYPED_TEST(SlotList, EditClickOutsideTheListDoesNotStop) {
  using L = TypeParam;
  // Above the list the offset wraps and the quotient (65535 / 13) keeps its
  // low bits: the handler still returns and copies one slot's 16 bytes.
  this->set_list(1, 0);
  this->point_at(81, 0);
  this->t.c.df = 0;
  EXPECT_EQ(panic_message([&] { this->run(L::slot_row_edit_handler); }), "");
  EXPECT_EQ(this->get(L::selected_slot), 5041 & 0xFF);
  EXPECT_EQ(this->t.c.eax, 1u);
  // Slot 177 & 15 = 1.
  EXPECT_EQ(this->buffer(16), std::string(16, 'b'));
  EXPECT_EQ(this->byte(L::description_buffer + 16), buffer_fill);
}

TYPED_TEST(SlotList, RowClickPicksOnlyUsedSlots) {
  using L = TypeParam;
  struct Case {
    u16 y;
    u32 origin;
    u8 first;
    u8 alt_set;
    std::vector<u32> fetches;  // the fetch routines called, each with EAX = the slot
    u8 cursor_after;
  };
  const u32 entry = L::fetch_list_entry_text.address, alt = L::fetch_alt_slot_text.address;
  const Case cases[] = {
      // Third line with the list from row 4: slot 6.
      {108, 0, 4, 0, {entry}, 6},
      {120, 0, 4, 0, {entry}, 6},
      {220, 100, 4, 0, {entry}, 6},
      // Slot 5 holds no game.
      {95, 0, 4, 0, {}, 1},
      // Line 3 from row 7 is slot 10: beyond the list.
      {121, 0, 7, 0, {}, 1},
      // The slot screen of the second set fetches that set's text first.
      {108, 0, 4, 1, {alt, entry}, 6},
      {95, 0, 4, 1, {}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "y " << k.y << " origin " << k.origin << " first " << int(k.first)
                                      << " second set " << int(k.alt_set));
    SlotList<L> h;
    h.use_slots({6, 9});
    h.set_byte(L::slot_format_bytes + 10, 1);
    h.set_list(1, k.first);
    h.point_at(k.y, k.origin);
    h.put(L::alt_slot_list_active, k.alt_set);
    h.run_handler(L::slot_row_click_handler);
    EXPECT_EQ(h.get(L::selected_slot), k.cursor_after);
    EXPECT_EQ(h.calls(), k.fetches);
    for (const StubCall& call : h.t.calls()) EXPECT_EQ(call.eax, 6u);
  }
}

TYPED_TEST(SlotList, ListRowClickOnSlotsAndLevels) {
  using L = TypeParam;
  const u32 entry = L::fetch_list_entry_text.address, sound = L::play_list_select_sound.address;
  const u8 last_level_row = L::is_dos ? 17 : 32;
  // The second family's lines start at y 106; the origin is added.
  struct Case {
    u8 level_list;
    u16 y;
    u32 origin;
    u8 first;
    std::vector<u32> calls;
    u8 cursor_after;
  };
  const Case cases[] = {
      // Slots: the sound comes before the text.
      {0, 106, 0, 5, {sound, entry}, 5},
      {0, 6, 100, 5, {sound, entry}, 5},
      {0, 119, 0, 5, {}, 1},  // slot 6 is empty
      {0, 145, 0, 7, {}, 1},  // slot 10 is beyond the list
      // Levels: a free row's text comes before the sound; a locked one does
      // nothing.
      {1, 106, 0, 1, {entry, sound}, 1},
      {1, 119, 0, 1, {}, 1},
      {1, 145, 0, last_level_row, {entry, sound}, static_cast<u8>(last_level_row + 3)},
      {1, 45, 100, last_level_row, {entry, sound}, static_cast<u8>(last_level_row + 3)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "level list " << int(k.level_list) << " y " << k.y << " origin "
                                      << k.origin << " first " << int(k.first));
    SlotList<L> h;
    h.use_slots({5, 9});
    h.set_byte(L::slot_format_bytes + 10, 1);
    h.put(L::level_list_mode, k.level_list);
    // Row 2 is locked, every other row free; in the Windows release a row
    // goes through the order table to its level.
    for (u32 row = 0; row < 64; ++row) {
      const u32 level = L::is_dos ? row : 63 - row;
      if constexpr (!L::is_dos) h.set_byte(L::level_list_order + row, level);
      if constexpr (L::is_dos) h.set_byte(L::level_mark_flags + level, row == 2 ? 1 : 0);
      else h.set_byte(L::level_lock_table + level, row == 2 ? 1 : 0);
    }
    h.set_list(1, k.first);
    h.point_at(k.y, k.origin);
    h.t.poison_registers();
    h.t.c.ebx &= 0xFF;  // the Windows lock byte is read at EBX with its upper bits
    h.run(L::list_row_click_handler);
    EXPECT_EQ(h.get(L::selected_slot), k.cursor_after);
    EXPECT_EQ(h.calls(), k.calls);
    for (const StubCall& call : h.calls_of(L::fetch_list_entry_text)) EXPECT_EQ(call.eax, k.cursor_after);
  }
}

TYPED_TEST(SlotList, LevelRowBeyondSixtyThree) {
  using L = TypeParam;
  // The DOS line keeps six bits; the Windows level branch all eight.
  this->put(L::level_list_mode, 1);
  this->set_list(1, 62);
  this->point_at(145, 0);  // line 3: row 65
  this->t.poison_registers();
  this->t.c.ebx = 0;
  this->run(L::list_row_click_handler);
  EXPECT_EQ(this->get(L::selected_slot), L::is_dos ? 1 : 65);
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::fetch_list_entry_text.address, L::play_list_select_sound.address}));
}

TEST(SlotListWin, LockByteIsReadAtEbxAsTheCallerLeftIt) {
  using L = Win;
  SlotList<L> h;
  h.put(L::level_list_mode, 1);
  h.set_byte(L::level_list_order + 3, 4);
  h.set_byte(L::level_lock_table + 4, 0);
  h.set_byte(L::level_lock_table + 0x100 + 4, 1);
  h.set_list(1, 1);
  h.point_at(132, 0);  // line 2: row 3, level 4
  h.t.poison_registers();
  h.t.c.ebx = 0x155;
  h.run(L::list_row_click_handler);
  // Level 4 at EBX's upper bits 0x100 is locked.
  EXPECT_EQ(h.get(L::selected_slot), 1);
  EXPECT_TRUE(h.calls().empty());
  // EBX is back as it stood after the division by 13 in BL.
  EXPECT_EQ(h.t.c.ebx, 0x10Du);
  h.t.c.ebx = 0x55;
  h.run(L::list_row_click_handler);
  EXPECT_EQ(h.get(L::selected_slot), 3);
}

TYPED_TEST(SlotList, DescriptionBoxClickStartsTheTyping) {
  using L = TypeParam;
  this->put(L::description_edited, 1);
  this->put(L::description_entry_active, 0xFF00);
  const CpuState before = this->run_handler(L::start_description_entry_handler);
  EXPECT_EQ(this->get(L::description_entry_active), 1);
  EXPECT_EQ(this->get(L::front_end_active), 1);
  EXPECT_EQ(this->get(L::description_edited), 0);
  this->expect_registers_kept(before);
}

}  // namespace
}  // namespace kolv::testing
