// The DOS release's moves of the menus' hot-spot lists by the menu origin:
// each pair's shift and unshift, words wrapping modulo 65536, the records
// that never move, the group routines and their state byte; and the session
// slot screen's two buttons chosen by language and put back.
#include <array>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {
namespace {

using L = Dos;
namespace kept = recomp::testing::kept_registers;

// A record is four 16-bit words x1, y1, x2, y2 at offsets 0 to 7, followed by 12 bytes that no
// shift may touch. Record k therefore starts at 20 * k, and its y2 lies at 20 * k + 6.
constexpr u32 record_bytes = 20;

struct List {
  u32 address;
  u32 records;  // records in the list, the unmoved last one included
};
// The lists with all their records, closed by a -1 dword.
const std::vector<List> lists = {
    {L::session_slot_screen_hotspots, 6}, {L::main_menu_hotspots, 8}, {L::options_hotspots, 13},
    {L::sound_menu_hotspots, 14},          {L::load_menu_hotspots, 8}, {L::save_menu_hotspots, 9},
    {L::confirm_box_hotspots, 4},          {L::notice_box_hotspots, 2},
};

// One run of consecutive records in a single list. The member list holds the list's address, not
// its index in lists, so moved_by has to look the index up.
struct Moved {
  u32 list, first, count;
};
// A shift takes the origin in EAX and EBX and stores it; its unshift takes no arguments and
// subtracts the stored origin. The last range in moved must be the one the unshift finishes with,
// because the pair test compares EAX with that range's final word.
struct Pair {
  recomp::Routine shift, unshift;
  std::vector<Moved> moved;
};
// Six of the pairs leave the last record of their list alone, for example 7 of the main menu's 8.
// The session slot pair moves all six of its own records and also record 6 of the load menu, which
// the load menu's pair moves too. The notice box belongs to no pair, so comparing whole snapshots
// also proves that it stays put.
const std::vector<Pair> pairs = {
    {L::shift_main_menu_hotspots, L::unshift_main_menu_hotspots, {{L::main_menu_hotspots, 0, 7}}},
    {L::shift_load_menu_hotspots, L::unshift_load_menu_hotspots, {{L::load_menu_hotspots, 0, 7}}},
    {L::shift_save_menu_hotspots, L::unshift_save_menu_hotspots, {{L::save_menu_hotspots, 0, 8}}},
    {L::shift_sound_menu_hotspots, L::unshift_sound_menu_hotspots, {{L::sound_menu_hotspots, 0, 13}}},
    {L::shift_options_hotspots, L::unshift_options_hotspots, {{L::options_hotspots, 0, 12}}},
    {L::shift_confirm_box_hotspots, L::unshift_confirm_box_hotspots, {{L::confirm_box_hotspots, 0, 3}}},
    {L::shift_session_slot_screen_hotspots,
     L::unshift_session_slot_screen_hotspots,
     {{L::session_slot_screen_hotspots, 0, 6}, {L::load_menu_hotspots, 6, 1}}},
};

// Every byte of every list, in list order.
using Snapshot = std::vector<std::vector<u8>>;

class HotspotShifting : public ReleaseHarness<L> {
 public:
  // Google Test declares this body pure virtual; the empty override lets a test create the harness
  // as a local object, with fresh memory contents for each case.
  void TestBody() override {}
  HotspotShifting() {
    u32 n = 0;
    for (const List& list : lists) {
      for (u32 k = 0; k < list.records; ++k) {
        // n runs on through all lists, so each of the 256 rectangle words is different: 40, 77,
        // 114, 151 for the first record, up to 9475 for the last. A word moved from or to the
        // wrong place cannot pass unnoticed, and none wraps under the small origins used below.
        for (u32 f = 0; f < 4; ++f) set_word(list.address + record_bytes * k + 2 * f, 40 + 37 * n++);
        // By now n has advanced by four, so the first record gets 0x01070040 to 0x01070042 and the
        // next starts at 0x01070080.
        for (u32 d = 0; d < 3; ++d) set_dword(list.address + record_bytes * k + 8 + 4 * d, 0x01070000 + n * 16 + d);
      }
      set_dword(list.address + record_bytes * list.records, 0xFFFFFFFF);
    }
  }
  Snapshot snapshot() {
    Snapshot out;
    for (const List& list : lists) {
      std::vector<u8> bytes;
      // The four extra bytes take in the list end, so a routine that runs one record too far shows
      // up as a difference.
      for (u32 i = 0; i < record_bytes * list.records + 4; ++i) bytes.push_back(byte(list.address + i));
      out.push_back(bytes);
    }
    return out;
  }
  // The snapshot with the moved words of `moved` moved by (dx, dy).
  static Snapshot moved_by(Snapshot s, const std::vector<Moved>& moved, u32 dx, u32 dy) {
    // The snapshot was passed by value, so the caller's original stays unchanged for later
    // comparisons. Every list named in moved must occur in lists, or the search below would run
    // off its end.
    for (const Moved& m : moved) {
      u32 index = 0;
      while (lists[index].address != m.list) ++index;
      for (u32 k = m.first; k < m.first + m.count; ++k) {
        for (u32 f = 0; f < 4; ++f) {
          const u32 at = record_bytes * k + 2 * f;
          const u32 word = s[index][at] | s[index][at + 1] << 8;
          // Even fields are x and odd ones y. A negative distance is passed as its 32-bit two's
          // complement, and the mask brings the sum back to a word: 928 + 0xFFFFFFFD gives 925.
          const u32 v = (word + (f % 2 == 0 ? dx : dy)) & 0xFFFF;
          s[index][at] = static_cast<u8>(v);
          s[index][at + 1] = static_cast<u8>(v >> 8);
        }
      }
    }
    return s;
  }
  void set_origin(u32 x, u32 y) {
    put(L::menu_origin_x, x);
    put(L::menu_origin_y, y);
  }
  void shift_by(recomp::Routine r, u32 x, u32 y) {
    t.poison_registers();
    t.c.eax = x;
    t.c.ebx = y;
    // Taken after EAX and EBX are loaded, so the shift must hand back its two arguments as well as
    // the poisoned registers.
    const CpuState before = t.c;
    run(r);
    expect_registers_kept(before);
  }
};

TEST(HotspotShifting, EachPairMovesItsRecordsAndBringsThemBack) {
  for (const Pair& p : pairs) {
    SCOPED_TRACE(::testing::Message() << std::hex << p.shift.address);
    HotspotShifting h;
    const Snapshot original = h.snapshot();
    h.shift_by(p.shift, 112, 16);
    EXPECT_EQ(h.get(L::menu_origin_x), 112u);
    EXPECT_EQ(h.get(L::menu_origin_y), 16u);
    EXPECT_EQ(h.snapshot(), HotspotShifting::moved_by(original, p.moved, 112, 16));

    // Poisoning wipes the 112 and 16 left in EAX and EBX, so the unshift can only get the distance
    // from the stored origin.
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(p.unshift);
    EXPECT_EQ(h.snapshot(), original);
    // The origin stays; EAX holds the last word's difference.
    EXPECT_EQ(h.get(L::menu_origin_x), 112u);
    EXPECT_EQ(h.get(L::menu_origin_y), 16u);
    const Moved& last = p.moved.back();
    // Offset 6 is y2 of the last record moved. For the session slot pair that is record 6 of the
    // load menu, not a record of its own list.
    EXPECT_EQ(h.t.c.eax & 0xFFFF, h.word(last.list + record_bytes * (last.first + last.count - 1) + 6));
    h.expect_registers_kept(before, kept::eax);
  }
}

TEST(HotspotShifting, WordsWrapModulo65536BothWays) {
  HotspotShifting h;
  const u32 y1 = L::sound_menu_hotspots + 2;
  const u32 x2 = L::sound_menu_hotspots + 4;
  h.set_word(y1, 65530);
  h.set_word(x2, 3);
  // y1 goes from 65530 to 65546, which wraps to 10; x2 goes from 3 to -13, which wraps to 65523.
  // The unshift has to wrap the opposite way to restore both.
  h.shift_by(L::shift_sound_menu_hotspots, 0xFFFFFFF0, 16);  // x by -16
  EXPECT_EQ(h.word(y1), 10);
  EXPECT_EQ(h.word(x2), 65523);
  h.run(L::unshift_sound_menu_hotspots);
  EXPECT_EQ(h.word(y1), 65530);
  EXPECT_EQ(h.word(x2), 3);
}

TEST(HotspotShifting, GroupShiftRunsOnceUntilTheGroupUnshift) {
  HotspotShifting h;
  const std::vector<Moved> six = {{L::main_menu_hotspots, 0, 7}, {L::load_menu_hotspots, 0, 7},
                                  {L::save_menu_hotspots, 0, 8}, {L::sound_menu_hotspots, 0, 13},
                                  {L::options_hotspots, 0, 12},  {L::confirm_box_hotspots, 0, 3}};
  const Snapshot original = h.snapshot();
  // The state byte decides whether a group routine acts: the shift runs from 0 or 1 and leaves 2,
  // the unshift runs from 0 or 2 and leaves 1.
  h.put(L::hotspot_shift_state, 0);
  h.shift_by(L::shift_menu_hotspots, 160, 100);
  EXPECT_EQ(h.get(L::hotspot_shift_state), 2);
  const Snapshot shifted = HotspotShifting::moved_by(original, six, 160, 100);
  EXPECT_EQ(h.snapshot(), shifted);
  // Shifted already: a second shift changes nothing, not even the origin.
  h.shift_by(L::shift_menu_hotspots, 20, 30);
  EXPECT_EQ(h.snapshot(), shifted);
  EXPECT_EQ(h.get(L::menu_origin_x), 160u);
  EXPECT_EQ(h.get(L::hotspot_shift_state), 2);

  h.run(L::unshift_menu_hotspots);
  EXPECT_EQ(h.snapshot(), original);
  EXPECT_EQ(h.get(L::hotspot_shift_state), 1);
  // A new origin makes a wrongly repeated unshift visible, since it would move every word by -5.
  // In state 1 the lists must stay as they are.
  h.set_origin(5, 5);
  h.run(L::unshift_menu_hotspots);
  EXPECT_EQ(h.snapshot(), original);

  // From state 0 the group unshift runs with whatever origin is stored.
  h.put(L::hotspot_shift_state, 0);
  h.set_origin(3, 4);
  h.run(L::unshift_menu_hotspots);
  // The two distances are -3 and -4 as 32-bit values. The main menu's first word, for example,
  // drops from 928 to 925 although no shift came before.
  EXPECT_EQ(h.snapshot(), HotspotShifting::moved_by(original, six, 0xFFFFFFFD, 0xFFFFFFFC));
  EXPECT_EQ(h.get(L::hotspot_shift_state), 1);
}

TEST(HotspotShifting, GroupRoutinesCallTheSixListsInOrder) {
  HotspotShifting h;
  const std::array<recomp::Routine, 6> shifts = {L::shift_main_menu_hotspots, L::shift_load_menu_hotspots,
                                                 L::shift_save_menu_hotspots, L::shift_sound_menu_hotspots,
                                                 L::shift_options_hotspots,   L::shift_confirm_box_hotspots};
  const std::array<recomp::Routine, 6> unshifts = {L::unshift_main_menu_hotspots,  L::unshift_load_menu_hotspots,
                                                   L::unshift_save_menu_hotspots,  L::unshift_sound_menu_hotspots,
                                                   L::unshift_options_hotspots,    L::unshift_confirm_box_hotspots};
  for (const recomp::Routine r : shifts) h.stub(r);
  for (const recomp::Routine r : unshifts) h.stub(r, keeping(kept::all & ~kept::eax));
  h.put(L::hotspot_shift_state, 1);
  h.t.c.eax = 160;
  h.t.c.ebx = 100;
  h.run(L::shift_menu_hotspots);
  // Set by hand so that the unshift half does not depend on the state the shift half left behind.
  h.put(L::hotspot_shift_state, 2);
  h.run(L::unshift_menu_hotspots);
  std::vector<u32> expected;
  for (const recomp::Routine r : shifts) expected.push_back(r.address);
  for (const recomp::Routine r : unshifts) expected.push_back(r.address);
  EXPECT_EQ(h.calls(), expected);
  // Only the first six calls are shifts, and each must receive the origin in EAX and EBX. The
  // unshifts take no arguments, so their registers are not checked.
  for (u32 i = 0; i < 6; ++i) {
    EXPECT_EQ(h.t.calls()[i].eax, 160u);
    EXPECT_EQ(h.t.calls()[i].ebx, 100u);
  }
}

// Records 4 and 5 of the session slot screen's list, and the five entries
// of two rectangles each.
constexpr u32 first_button = L::session_slot_screen_hotspots + 4 * record_bytes;
constexpr u32 second_button = L::session_slot_screen_hotspots + 5 * record_bytes;

class SlotScreenButtons : public HotspotShifting {
 public:
  SlotScreenButtons() {
    // Entry e holds the words 1000 * (e + 1) to 1000 * (e + 1) + 7, so entry 4 is 5000 to 5003 for
    // the first button and 5004 to 5007 for the second.
    for (u32 e = 0; e < 5; ++e)
      for (u32 w = 0; w < 8; ++w) set_word(L::slot_screen_button_rects + 16 * e + 2 * w, 1000 * (e + 1) + w);
    // The filler differs from every rectangle word, so the backup only matches once it has really
    // been written.
    for (u32 i = 0; i < 12; ++i) set_byte(L::slot_screen_button_backup + i, 0xEE);
  }
  std::vector<u16> rectangle(u32 record) {
    std::vector<u16> out;
    for (u32 f = 0; f < 4; ++f) out.push_back(word(record + 2 * f));
    return out;
  }
  std::vector<u16> entry(u32 e, u32 which) {
    std::vector<u16> out;
    for (u32 f = 0; f < 4; ++f) out.push_back(word(L::slot_screen_button_rects + 16 * e + 8 * which + 2 * f));
    return out;
  }
  std::vector<u8> handler_fields() {
    std::vector<u8> out;
    for (const u32 record : {first_button, second_button})
      for (u32 i = 8; i < record_bytes; ++i) out.push_back(byte(record + i));
    return out;
  }
};

TEST(SlotScreenButtons, EachLanguageTakesItsEntryAndTheRestoreKeepsItsY2) {
  struct Case {
    u8 language;
    int entry;  // -1: the records keep their rectangles
  };
  // Languages 4 and 5 take entries 4 and 3, crosswise, while 1 to 3 take the entry one below their
  // code. Codes 0 and 6 have no entry, yet the backup is still written for them.
  for (const Case k : {Case{0, -1}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{4, 4}, Case{5, 3}, Case{6, -1}}) {
    SCOPED_TRACE(::testing::Message() << "language " << int{k.language});
    SlotScreenButtons h;
    h.put(L::language_code, k.language);
    const std::vector<u16> first = h.rectangle(first_button), second = h.rectangle(second_button);
    const std::vector<u8> handlers = h.handler_fields();
    // Index 0 works only because the session slot screen's list comes first in lists.
    const std::vector<u8> rest = h.snapshot()[0];

    h.t.poison_registers();
    CpuState before = h.t.c;
    h.run(L::choose_slot_screen_buttons);
    h.expect_registers_kept(before, kept::eax | kept::ecx | kept::esi | kept::edi);
    // The backup holds x1, y1, x2 of both records.
    for (u32 f = 0; f < 3; ++f) {
      EXPECT_EQ(h.word(L::slot_screen_button_backup + 2 * f), first[f]);
      EXPECT_EQ(h.word(L::slot_screen_button_backup + 6 + 2 * f), second[f]);
    }
    if (k.entry < 0) {
      EXPECT_EQ(h.rectangle(first_button), first);
      EXPECT_EQ(h.rectangle(second_button), second);
    } else {
      EXPECT_EQ(h.rectangle(first_button), h.entry(k.entry, 0));
      EXPECT_EQ(h.rectangle(second_button), h.entry(k.entry, 1));
    }
    EXPECT_EQ(h.handler_fields(), handlers);

    h.t.poison_registers();
    before = h.t.c;
    h.run(L::restore_slot_screen_buttons);
    h.expect_registers_kept(before, kept::eax | kept::esi | kept::edi);
    // The backup has no room for y2, so the restore leaves whatever the choice put there: 5003 for
    // language 4. Without an entry y2 was never replaced, and the record comes back whole.
    const u16 first_y2 = k.entry < 0 ? first[3] : h.entry(k.entry, 0)[3];
    const u16 second_y2 = k.entry < 0 ? second[3] : h.entry(k.entry, 1)[3];
    EXPECT_EQ(h.rectangle(first_button), (std::vector<u16>{first[0], first[1], first[2], first_y2}));
    EXPECT_EQ(h.rectangle(second_button), (std::vector<u16>{second[0], second[1], second[2], second_y2}));
    EXPECT_EQ(h.handler_fields(), handlers);
    // Nothing else of the list changes.
    std::vector<u8> now = h.snapshot()[0];
    for (u32 i = 0; i < now.size(); ++i) {
      // Bytes 80 to 119 are the two button records, checked above; the rest is records 0 to 3 and
      // the list end.
      if (i < 4 * record_bytes || i >= 6 * record_bytes) {
        EXPECT_EQ(now[i], rest[i]) << i;
      }
    }
  }
}

// shift, choose, the screen, restore, unshift: repeated visits leave x1, y1,
// x2 as they were and y2 at the entry's minus 16, never lower.
TEST(SlotScreenButtons, RepeatedVisitsSettleY2AtTheEntryMinusTheShift) {
  SlotScreenButtons h;
  h.put(L::language_code, 4);
  const std::vector<u16> first = h.rectangle(first_button), second = h.rectangle(second_button);
  for (int visit = 0; visit < 3; ++visit) {
    SCOPED_TRACE(::testing::Message() << "visit " << visit);
    // The shift must come before the choice, so that the backup holds shifted words, and the
    // restore before the unshift, so that those same words are moved back.
    h.shift_by(L::shift_session_slot_screen_hotspots, 112, 16);
    h.run(L::choose_slot_screen_buttons);
    h.run(L::restore_slot_screen_buttons);
    h.run(L::unshift_session_slot_screen_hotspots);
    // On the first visit x1 goes 632, 744, 5000, 744, 632, while y2 is set to 5003 and unshifted
    // to 4987. The next visit shifts 4987 back to 5003 and overwrites it with the same value, so
    // y2 does not sink further.
    EXPECT_EQ(h.rectangle(first_button),
              (std::vector<u16>{first[0], first[1], first[2], static_cast<u16>(h.entry(4, 0)[3] - 16)}));
    EXPECT_EQ(h.rectangle(second_button),
              (std::vector<u16>{second[0], second[1], second[2], static_cast<u16>(h.entry(4, 1)[3] - 16)}));
  }
}

}  // namespace
}  // namespace kolv::testing
