// The list cursor's moves: skipping slots without a game, the scroll by one
// line, the restore when no usable entry lies ahead, and the DOS level list
// whose moves scroll after every step.
#include <initializer_list>
#include <string>

#include "../core_services/release_harness.h"
#include "front_end_handlers/slot_list_drawing.h"

namespace kolv::testing {
namespace {

struct Move {
  std::initializer_list<u8> used;  // slots that hold a game
  u8 cursor, top;
  u8 hide;
  u8 cursor_after, top_after;
};

template <class L>
class ListCursor : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  void set_used(std::initializer_list<u8> used) {
    for (u32 n = 0; n < 10; ++n) this->set_byte(L::slot_format_bytes + n, 255);
    for (const u8 n : used) this->set_byte(L::slot_format_bytes + n, 0x21);
  }
  // Runs a move; the low bytes of EAX and EBX come back as the top and the
  // cursor it found, every other register as it was.
  void move(recomp::Routine r, u8 cursor, u8 top, u8 hide = 0) {
    this->put(L::selected_slot, cursor);
    this->put(L::first_shown_slot, top);
    this->put(L::hide_slot_cursor, hide);
    this->t.poison_registers();
    this->t.c.eax = 0x11223344;
    this->t.c.ebx = 0x55667788;
    const CpuState before = this->t.c;
    this->run(r);
    EXPECT_EQ(this->t.c.eax, 0x11223300u | top);
    EXPECT_EQ(this->t.c.ebx, 0x55667700u | cursor);
    this->expect_registers_kept(before, kept_registers::eax | kept_registers::ebx);
  }
  void check(recomp::Routine r, const Move& m) {
    SCOPED_TRACE(::testing::Message() << "cursor " << int{m.cursor} << " top " << int{m.top});
    set_used(m.used);
    move(r, m.cursor, m.top, m.hide);
    EXPECT_EQ(this->get(L::selected_slot), m.cursor_after);
    EXPECT_EQ(this->get(L::first_shown_slot), m.top_after);
  }
};
TYPED_TEST_SUITE(ListCursor, Releases);

TYPED_TEST(ListCursor, Up) {
  using L = TypeParam;
  const Move moves[] = {
      {{3, 4, 5, 6, 7, 8, 9}, 3, 3, 0, 3, 3},  // nothing above: restored
      {{2, 5}, 5, 5, 0, 2, 4},                 // one line up however far it went
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, 4, 0, 3, 3},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, 2, 0, 3, 2},  // still below the top: no scroll
      {{0, 1, 2}, 0, 0, 0, 0, 0},
      {{0, 1, 2}, 2, 2, 1, 2, 2},  // the cursor hidden
      {{}, 9, 6, 0, 9, 6},         // no used slot at all
  };
  for (const Move& m : moves) this->check(L::slot_cursor_up, m);
}

TYPED_TEST(ListCursor, Down) {
  using L = TypeParam;
  const Move moves[] = {
      {{0, 1}, 0, 0, 0, 1, 1},  // scrolls although slot 1 was shown
      {{8, 9}, 8, 6, 0, 9, 6},  // the top at its limit
      {{9}, 9, 6, 0, 9, 6},
      {{2, 5}, 2, 0, 0, 5, 1},
      {{2}, 2, 1, 0, 2, 1},  // nothing below: restored
      {{}, 0, 0, 0, 0, 0},
      {{1}, 0, 0, 1, 0, 0},  // the cursor hidden
      {{3, 4}, 3, 200, 0, 4, 201},  // a top of 200 is negative as a signed byte
  };
  for (const Move& m : moves) this->check(L::slot_cursor_down, m);
}

using DosListCursor = ListCursor<Dos>;

// The DOS load screen's moves call the scroll routine after every step, so
// a run over empty slots scrolls once per slot, and a restore undoes it.
TEST(ListCursorDos, SlotListScrollsAtEveryStep) {
  DosListCursor h;
  const Move up[] = {
      {{2, 5}, 5, 5, 0, 2, 2},
      {{5}, 5, 5, 0, 5, 5},
      {{0, 1}, 0, 0, 0, 0, 0},
      {{0, 1}, 1, 1, 1, 1, 1},
  };
  for (const Move& m : up) h.check(Dos::list_cursor_up, m);
  const Move down[] = {
      {{2, 5}, 2, 0, 0, 5, 3},
      {{8, 9}, 8, 6, 0, 9, 6},
      {{2}, 2, 0, 0, 2, 0},
      {{9}, 9, 5, 0, 9, 5},
      {{3}, 2, 2, 1, 2, 2},
  };
  for (const Move& m : down) h.check(Dos::list_cursor_down, m);
}

TEST(ListCursorDos, LevelRows) {
  DosListCursor h;
  h.put(Dos::level_list_mode, u8{1});
  const auto lock = [&h](std::initializer_list<u8> locked) {
    for (u32 row = 0; row <= 21; ++row) h.set_byte(Dos::level_lock_flags + row, 0);
    for (const u8 row : locked) h.set_byte(Dos::level_lock_flags + row, 1);
  };
  struct Case {
    bool down;
    std::initializer_list<u8> locked;
    u8 cursor, top, hide;
    u8 cursor_after, top_after;
  } cases[] = {
      {true, {20}, 19, 16, 0, 19, 16},     // the last row locked: restored
      {true, {}, 19, 16, 0, 20, 17},
      {true, {}, 18, 17, 0, 19, 17},       // the top at its limit of 17
      {true, {}, 20, 17, 0, 20, 17},
      {true, {4, 5}, 3, 1, 1, 6, 4},       // the slot cursor's hiding does not count
      {false, {1, 2, 3, 4}, 5, 3, 0, 5, 3},  // rows 1-4 locked: restored
      {false, {3, 4}, 5, 5, 0, 2, 2},
      {false, {}, 1, 1, 0, 1, 1},
      {false, {}, 5, 1, 1, 4, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << (k.down ? "down" : "up") << " cursor " << int{k.cursor});
    lock(k.locked);
    // The slots' bytes must not matter.
    h.set_used({});
    h.move(k.down ? Dos::list_cursor_down : Dos::list_cursor_up, k.cursor, k.top, k.hide);
    EXPECT_EQ(h.get(Dos::selected_slot), k.cursor_after);
    EXPECT_EQ(h.get(Dos::first_shown_slot), k.top_after);
  }
}

TEST(ListCursorDos, ScrollRoutines) {
  DosListCursor h;
  struct Case {
    recomp::Routine r;
    u8 cursor, top, top_after;
  } cases[] = {
      {Dos::scroll_slot_list_up, 2, 3, 2},   {Dos::scroll_slot_list_up, 3, 3, 3},
      {Dos::scroll_slot_list_up, 0xFF, 0, 0},  // top 0 stays
      {Dos::scroll_slot_list_down, 3, 3, 4}, {Dos::scroll_slot_list_down, 2, 3, 3},
      {Dos::scroll_slot_list_down, 9, 6, 6}, {Dos::scroll_level_list_down, 17, 16, 17},
      {Dos::scroll_level_list_down, 18, 17, 17},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.r.address << " " << int{k.cursor});
    h.put(Dos::selected_slot, k.cursor);
    h.put(Dos::first_shown_slot, k.top);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(k.r);
    EXPECT_EQ(h.t.c.eax & 0xFF, k.cursor);
    EXPECT_EQ(h.t.c.eax >> 8, before.eax >> 8);
    h.expect_registers_kept(before, kept_registers::eax);
    EXPECT_EQ(h.get(Dos::first_shown_slot), k.top_after);
    EXPECT_EQ(h.get(Dos::selected_slot), k.cursor);
  }
}

// The restore sequence's own entries take the two saved dwords from the
// stack and remove them with the return.
TEST(ListCursorDos, RestoreEntries) {
  for (const recomp::Routine r : {Dos::restore_list_cursor_after_up, Dos::restore_list_cursor_after_slot_bar,
                                  Dos::restore_list_cursor_after_level_bar}) {
    DosListCursor h;
    h.put(Dos::selected_slot, u8{7});
    h.put(Dos::first_shown_slot, u8{6});
    recomp::push32(h.t.c, 0xAAAA0002u);  // EAX: the top
    recomp::push32(h.t.c, 0xBBBB0004u);  // EBX: the cursor
    h.run(r);
    EXPECT_EQ(h.get(Dos::first_shown_slot), 2);
    EXPECT_EQ(h.get(Dos::selected_slot), 4);
    EXPECT_EQ(h.t.c.eax, 0xAAAA0002u);
    EXPECT_EQ(h.t.c.ebx, 0xBBBB0004u);
  }
}

}  // namespace
}  // namespace kolv::testing
