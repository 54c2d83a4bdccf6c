/*
 * Runs the guest language routines of both releases against made-up data and compares guest memory
 * and registers afterwards. The fixture gives every language its own recognisable names, table
 * entries and texts, so a value found in a buffer tells which language's data was copied. The
 * typed tests go through set_up or call a single copy routine directly to reach its limits. The
 * plain tests at the end cover behaviour that differs between the releases: the keyboard layout
 * and the menu key handler.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_files/language.h"
#include "pictures/slot_store.h"
#include "fake_files.h"
#include "release_table.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::guest_bytes;
using testing::guest_text;
using testing::put_text;

constexpr u32 texts_at = 0x00680000;  // the texts the lists point to

// One name buffer and the row of slots that feeds it. `width` is both a slot's size and the
// distance to the next language's slot.
struct Names {
  u32 buffer, first_slot, width;
  char letter;
};

template <class L>
std::vector<Names> names() {
  return {{L::archive_name_a, L::archive_name_a_slots, 11, 'A'},
          {L::archive_name_b, L::archive_name_b_slots, 12, 'B'},
          {L::entry_name_c, L::entry_name_c_slots, 13, 'C'},
          {L::entry_name_d, L::entry_name_d_slots, 13, 'D'},
          {L::entry_name_e, L::entry_name_e_slots, 12, 'E'}};
}

template <class L>
class Language : public ::testing::Test {
 protected:
  Language() {
    testing::install_release(t, L::is_dos);
    if constexpr (!L::is_dos) t.stub(Win::empty_hook.address);
    u32 text = texts_at;
    // Texts lie 32 bytes apart, so each may have at most 31 characters before its zero.
    auto new_text = [&](const std::string& s) {
      put_text(t.c, text, s);
      const u32 at = text;
      text += 32;
      return at;
    };
    for (u32 k = 1; k <= L::supported_languages; ++k) {
      // Each name's slot holds "<letter><language>".
      for (const Names& n : names<L>()) put_text(t.c, n.first_slot + (k - 1) * n.width, std::string{n.letter} + std::to_string(k));
      // Text table source list k: three texts, then -1.
      const u32 list = L::language_text_sources + (k - 1) * L::language_text_source_stride;
      // The value shows its origin: language 2 gives 0x2000, 0x2001 and 0x2002.
      for (u32 i = 0; i < 3; ++i) wr32(t.c, list + 4 * i, 0x1000 * k + i);
      wr32(t.c, list + 12, 0xFFFFFFFFu);
      // Text list k (from 2): sources of two texts.
      if (k >= 2) {
        // Language 1 has no source list, so language 2 is at offset 0 and each further one 56
        // bytes on. Two sources are enough because the destination list ends after two entries.
        const u32 sources = L::text_list_sources_2 + (k - 2) * 56;
        wr32(t.c, sources, new_text("first " + std::to_string(k)));
        wr32(t.c, sources + 4, new_text("second " + std::to_string(k)));
      }
    }
    // The two destinations of the text list, then its end.
    wr32(t.c, L::text_list_destinations, first_destination);
    wr32(t.c, L::text_list_destinations + 4, first_destination + 0x40);
    wr32(t.c, L::text_list_destinations + 8, 0xFFFFFFFFu);
    put_text(t.c, first_destination, "data one");
    put_text(t.c, first_destination + 0x40, "data two");
    put_text(t.c, L::slot_question_a_text, "?12 SAVE");
    put_text(t.c, L::slot_question_b_text, "?34 LOAD");
    for (const Names& n : names<L>()) put_text(t.c, n.buffer, "old");
    // Every entry gets a distinct filler value, so one that the load didn't touch can be
    // recognised.
    for (u32 i = 0; i < L::language_text_entries; ++i) wr32(t.c, L::language_text_table + 4 * i, 0xEEEE0000u + i);
    if constexpr (L::is_dos) put(t.c, Dos::keyboard_block_offset, 0x100);
  }

  // Registers are poisoned before the snapshot, so a register that the routine fails to restore
  // shows up. EAX, ECX, ESI and EDI aren't compared. A failed ASSERT_TRUE leaves only this helper,
  // and the calling test goes on.
  void set_up(u8 language, u8 keyboard = 1) {
    put(t.c, L::game_language, language);
    put(t.c, L::keyboard_language, keyboard);
    t.poison_registers();
    before = t.c;
    ASSERT_TRUE(t.run(L::set_up_language.address));
    EXPECT_EQ(t.c.ebx, before.ebx);
    EXPECT_EQ(t.c.edx, before.edx);
    EXPECT_EQ(t.c.ebp, before.ebp);
    EXPECT_EQ(t.c.esp, before.esp);
  }
  std::vector<std::string> name_buffers() {
    std::vector<std::string> out;
    for (const Names& n : names<L>()) out.push_back(guest_text(t.c, n.buffer));
    return out;
  }

  static constexpr u32 first_destination = 0x00690000;
  GuestHarness t;
  recomp::CpuState before;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(Language, Releases);

TYPED_TEST(Language, LanguageOneTakesTheFirstSlotsAndListOnly) {
  using L = TypeParam;
  this->set_up(1);
  EXPECT_EQ(this->name_buffers(), (std::vector<std::string>{"A1", "B1", "C1", "D1", "E1"}));
  EXPECT_EQ(rd32(this->t.c, L::language_text_table), 0x1000u);
  EXPECT_EQ(rd32(this->t.c, L::language_text_table + 8), 0x1002u);
  // Entry 3 still holds its filler: the -1 ends the load and isn't stored.
  EXPECT_EQ(rd32(this->t.c, L::language_text_table + 12), 0xEEEE0003u) << "the list ended early";
  // Language 1 has no text list, so the destinations keep the fixture's texts.
  EXPECT_EQ(guest_text(this->t.c, this->first_destination), "data one");
  EXPECT_EQ(guest_text(this->t.c, L::slot_question_a_text), "?12 SAVE");
}

TYPED_TEST(Language, EachLanguageTakesItsOwnDataAndSomeAnN) {
  using L = TypeParam;
  for (u8 language = 2; language <= L::supported_languages; ++language) {
    this->set_up(language);
    const std::string k = std::to_string(language);
    EXPECT_EQ(this->name_buffers(), (std::vector<std::string>{"A" + k, "B" + k, "C" + k, "D" + k, "E" + k}));
    EXPECT_EQ(rd32(this->t.c, L::language_text_table + 4), 0x1000u * language + 1);
    EXPECT_EQ(guest_text(this->t.c, this->first_destination), "first " + k);
    EXPECT_EQ(guest_text(this->t.c, this->first_destination + 0x40), "second " + k);
    // Languages 2 and 4 get the N in both releases, and 6 upwards in Windows only; 3 and 5 keep
    // the question mark.
    const bool n = language == 2 || language == 4 || (!L::is_dos && language >= 6);
    EXPECT_EQ(rd8(this->t.c, L::slot_question_a_text), n ? 'N' : '?') << int{language};
    EXPECT_EQ(rd8(this->t.c, L::slot_question_b_text), n ? 'N' : '?') << int{language};
    // The N is written over the text in place, so the question mark must be put back or it would
    // carry over into the next language's check.
    put_text(this->t.c, L::slot_question_a_text, "?12 SAVE");
    put_text(this->t.c, L::slot_question_b_text, "?34 LOAD");
  }
}

TYPED_TEST(Language, UnknownLanguagesInstallOnlyTheKeyboardLayout) {
  using L = TypeParam;
  // Tries the values just below and just above the supported range, then 8.
  for (u8 language : {u8{0}, u8{L::supported_languages + 1}, u8{8}}) {
    this->set_up(language);
    EXPECT_EQ(this->name_buffers(), (std::vector<std::string>{"old", "old", "old", "old", "old"}));
    EXPECT_EQ(rd32(this->t.c, L::language_text_table), 0xEEEE0000u);
  }
}

TYPED_TEST(Language, TheNameCopiesCountDownTheCallersEcx) {
  using L = TypeParam;
  // ECX = 3: "A1" and its zero leave 1; "B" takes the last count and ends
  // the copy without its zero; from 0 the count wraps and the others copy
  // whole.
  put(this->t.c, L::game_language, 1);
  put(this->t.c, L::keyboard_language, 1);
  // The routine is run directly because set_up would poison ECX and lose this count.
  this->t.c.ecx = 3;
  ASSERT_TRUE(this->t.run(L::set_up_language.address));
  EXPECT_EQ(this->name_buffers(), (std::vector<std::string>{"A1", "Bld", "C1", "D1", "E1"}));
  // The zero that ends a name isn't counted, so C, D and E take two each: 0, -2, -4, -6.
  EXPECT_EQ(this->t.c.ecx, 0u - 6) << "three names of two characters counted down from 0";
}

TYPED_TEST(Language, TheTextListStopsAtItsEndAndCutsAtSixteenBytes) {
  using L = TypeParam;
  const u32 source = L::text_list_sources_2;
  // Twenty characters and a zero still fit in the text's 32 bytes, so the second text isn't
  // disturbed.
  put_text(this->t.c, rd32(this->t.c, source), "exactly sixteen!more");
  put_text(this->t.c, this->first_destination, "0123456789abcdefZZ");
  this->set_up(2);
  // The ZZ after the sixteenth byte shows that a cut text gets no zero of its own.
  EXPECT_EQ(guest_text(this->t.c, this->first_destination), "exactly sixteen!ZZ");
  // A destination list that begins with -1 copies nothing and leaves ESI,
  // EDI and ECX as they were.
  wr32(this->t.c, L::text_list_destinations, 0xFFFFFFFFu);
  // ECX goes in as 99 and comes out as 16, so the routine sets its own entry count before it meets
  // the -1.
  this->t.c.esi = source, this->t.c.ecx = 99;
  ASSERT_TRUE(this->t.run(L::copy_text_list.address));
  EXPECT_EQ(this->t.c.esi, source);
  EXPECT_EQ(this->t.c.edi, L::text_list_destinations);
  EXPECT_EQ(this->t.c.ecx, 16u);
  // Sixteen entries without an end: ESI and EDI 64 bytes on, ECX 0.
  for (u32 i = 0; i < 16; ++i) wr32(this->t.c, L::text_list_destinations + 4 * i, this->first_destination + 0x40 * i);
  // All sixteen sources may share one text, since this part checks only the registers. The loop
  // above has already overwritten the -1 at the head of the destinations.
  for (u32 i = 0; i < 16; ++i) wr32(this->t.c, 0x006A0000 + 4 * i, texts_at);
  this->t.c.esi = 0x006A0000;
  ASSERT_TRUE(this->t.run(L::copy_text_list.address));
  EXPECT_EQ(this->t.c.esi, 0x006A0000u + 64);
  EXPECT_EQ(this->t.c.edi, L::text_list_destinations + 64);
  EXPECT_EQ(this->t.c.ecx, 0u);
}

TYPED_TEST(Language, TheTextTableTakesAtMostThreeHundredEntries) {
  using L = TypeParam;
  constexpr u32 list = 0x006B0000;
  // 310 entries without a -1, so only the routine's own limit can end the load: 300 entries of 4
  // bytes move ESI and EDI by 1200.
  for (u32 i = 0; i < 310; ++i) wr32(this->t.c, list + 4 * i, i + 1);
  this->t.c.esi = list;
  ASSERT_TRUE(this->t.run(L::load_text_table.address));
  EXPECT_EQ(this->t.c.esi, list + 1200);
  EXPECT_EQ(this->t.c.edi, L::language_text_table + 1200);
  EXPECT_EQ(rd32(this->t.c, L::language_text_table + 4 * 299), 300u);
}

TYPED_TEST(Language, CopyNameStringCountsDownEcxOrStopsAfterTheZero) {
  using L = TypeParam;
  constexpr u32 from = 0x006C0000, to = 0x006C1000;
  struct Case {
    std::string text;
    u32 count;
    u32 copied;  // bytes stored
    u32 ecx;
  };
  // The zero is stored but not counted. "abc" with count 10 stores four bytes and leaves 7;
  // "abcdef" with 3 stores three bytes, no zero, and leaves 0; the empty text stores its zero and
  // leaves 5.
  const Case cases[] = {{"abc", 10, 4, 7}, {"abcdef", 3, 3, 0}, {"", 5, 1, 5}};
  for (const Case& k : cases) {
    put_text(this->t.c, from, k.text);
    this->t.c.esi = from, this->t.c.edi = to, this->t.c.ecx = k.count;
    ASSERT_TRUE(this->t.run(L::copy_name_string.address));
    EXPECT_EQ(this->t.c.esi, from + k.copied) << k.text;
    EXPECT_EQ(this->t.c.edi, to + k.copied) << k.text;
    EXPECT_EQ(this->t.c.ecx, k.ecx) << k.text;
  }
}

TEST(LanguageDos, TheKeyboardLayoutFollowsTheKeyboardLanguage) {
  GuestHarness t;
  testing::install_release(t, true);
  const u32 layouts[] = {Dos::keyboard_layout_1, Dos::keyboard_layout_2, Dos::keyboard_layout_3,
                         Dos::keyboard_layout_4, Dos::keyboard_layout_5};
  // The fills differ by 40 from one layout to the next, so at any offset no two layouts hold the
  // same byte, even after the values wrap at 256.
  for (u32 k = 0; k < 5; ++k)
    for (u32 b = 0; b < 178; ++b) wr8(t.c, layouts[k] + b, static_cast<u8>(k * 40 + b));
  put(t.c, Dos::keyboard_block_offset, 0x200);
  const u32 table = Dos::keyboard_scan_code_table + 0x200;
  struct Case {
    u8 keyboard;
    u32 layout;
  };
  // Keyboard languages count from 1 and the array from 0, so 2 expects index 1. The values 0 and 6
  // lie outside 1 to 5 and fall back to the first layout.
  for (const Case& k : {Case{0, 0}, Case{2, 1}, Case{4, 3}, Case{5, 4}, Case{6, 0}}) {
    put(t.c, Dos::keyboard_language, k.keyboard);
    // A guard byte just past the 178 copied ones, to catch a copy that runs too far.
    wr8(t.c, table + 178, 0x77);
    t.poison_registers();
    const recomp::CpuState before = t.c;
    ASSERT_TRUE(t.run(Dos::install_keyboard_layout.address));
    EXPECT_EQ(guest_bytes(t.c, table, 178), guest_bytes(t.c, layouts[k.layout], 178)) << int{k.keyboard};
    EXPECT_EQ(rd8(t.c, table + 178), 0x77);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.edi, before.edi);
    EXPECT_EQ(t.c.ecx, before.ecx);
  }
  // The set-up installs the keyboard's layout whatever the game's language.
  put(t.c, Dos::keyboard_language, 0);
  put(t.c, Dos::game_language, 2);
  ASSERT_TRUE(t.run(Dos::set_up_language.address));
  EXPECT_EQ(guest_bytes(t.c, table, 178), guest_bytes(t.c, layouts[0], 178));
}

TEST(LanguageWin, NoKeyboardLayoutIsInstalled) {
  GuestHarness t;
  testing::install_release(t, false);
  // The stub keeps no registers, so the EAX and EDI checks below depend on the routine saving them
  // itself.
  t.stub(Win::empty_hook.address, {.body = nullptr, .kept = recomp::testing::kept_registers::none});
  put(t.c, Win::keyboard_language, 2);
  t.poison_registers();
  const recomp::CpuState before = t.c;
  ASSERT_TRUE(t.run(Win::install_keyboard_layout.address));
  ASSERT_EQ(t.called_addresses(), std::vector<u32>{Win::empty_hook.address});
  // Going down from the caller's ESP: the routine's return address, 32 bytes for eight saved
  // registers, the argument, and the hook's return address, 44 bytes in all.
  EXPECT_EQ(t.calls()[0].esp, before.esp - 4 - 32 - 4 - 4) << "one argument above the return address";
  EXPECT_EQ(t.c.eax, before.eax);
  EXPECT_EQ(t.c.edi, before.edi);
  EXPECT_EQ(t.c.esp, before.esp);
}

// The DOS copy of the front end's key-taken handler stores its two bytes
// without the Windows copy's tests.
TEST(LanguageDos, EndMenuPressStoresItsTwoBytes) {
  GuestHarness t;
  t.install(Dos::end_menu_press.address, &arm_menu_key_flag<Dos>);
  // Both bytes start at the opposite of their expected values, so the test fails if either store
  // is left out.
  put(t.c, Dos::pointer_press_latch, 1);
  put(t.c, Dos::menu_pass_flag, 0);
  ASSERT_TRUE(t.run(Dos::end_menu_press.address));
  EXPECT_EQ(get(t.c, Dos::pointer_press_latch), 0);
  EXPECT_EQ(get(t.c, Dos::menu_pass_flag), 1);
}

}  // namespace
}  // namespace kolv
