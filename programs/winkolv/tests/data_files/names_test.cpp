/*
 * Checks how the guest routines replace level names, object type names and object text pointers
 * with those of the chosen language. The tests write records, name lists and pointer tables into
 * the guest memory of a GuestHarness, run a routine at its address and read the text back. The
 * typed fixture runs the shared cases for Dos and Win. World-level renaming has plain tests
 * because it differs: Dos goes through a fixed range of levels, Win through a list ended by -1.
 * Old text is put in place first, since much of the result shows in which old bytes survive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_files/language.h"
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
using testing::put_bytes;
using testing::put_text;

constexpr u32 texts_at = 0x00680000;

// L supplies the release's addresses, so one test body serves both releases. The base class
// depends on L, which is why the tests reach its members through this->.
template <class L>
class Names : public ::testing::Test {
 protected:
  Names() {
    testing::install_release(t, L::is_dos);
    for (u32 n = 0; n <= 50; ++n) put_text(t.c, record(n), "File" + std::to_string(n));
    world_names({"Sand", "Fire", "Ice", "Green", "Town"});
  }
  u32 record(u32 n) { return L::level_records + n * 240; }
  // Hands out 64-byte slots one after another and never reuses one, so pointers already stored in
  // guest tables stay valid. A longer string would run into the next slot.
  u32 text(const std::string& s) {
    put_text(t.c, next_text, s);
    const u32 at = next_text;
    next_text += 64;
    return at;
  }
  void world_names(const std::vector<std::string>& names) {
    for (u32 w = 0; w < 5; ++w) wr32(t.c, L::language_text_table + (251 + w) * 4, text(names[w]));
  }
  // A level-name list of twenty names "<prefix><n>".
  void level_list(u32 list, const std::string& prefix) {
    // Entry 0 belongs to level 1, so level 0 has no entry in the list.
    for (u32 n = 1; n <= 20; ++n) wr32(t.c, list + 4 * (n - 1), text(prefix + std::to_string(n)));
  }
  // The registers are poisoned before the snapshot, so ebx is compared with its poisoned value and
  // esp must come back balanced. A failed ASSERT leaves only this helper; the calling test goes on
  // to its own checks.
  void localise(u8 language) {
    put(t.c, L::game_language, language);
    t.poison_registers();
    const recomp::CpuState before = t.c;
    ASSERT_TRUE(t.run(L::localise_level_names.address));
    EXPECT_EQ(t.c.ebx, before.ebx);
    EXPECT_EQ(t.c.esp, before.esp);
  }
  std::string name(u32 n) { return guest_text(t.c, record(n)); }

  GuestHarness t;
  u32 next_text = texts_at;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(Names, Releases);

TYPED_TEST(Names, LanguageOneKeepsEveryName) {
  using L = TypeParam;
  // "Desert" is a word the world renaming would turn into "Sand" in another language. Win renames
  // only listed levels, so level 25 has to be listed there for the unchanged name to prove
  // anything.
  put_text(this->t.c, this->record(25), "Desert");
  if constexpr (!L::is_dos) {
    wr32(this->t.c, Win::world_level_numbers, 25);
    wr32(this->t.c, Win::world_level_numbers + 4, 0xFFFFFFFFu);
  }
  this->localise(1);
  EXPECT_EQ(this->name(1), "File1");
  EXPECT_EQ(this->name(25), "Desert");
}

TYPED_TEST(Names, TheLanguagesListNamesTheFirstTwentyLevels) {
  using L = TypeParam;
  this->level_list(L::level_names_4, "Vier ");
  // Names are cut at 20 bytes without a terminator.
  wr32(this->t.c, L::level_names_4 + 4 * 6, this->text("a name of twenty-five chars"));
  // The list text's first 20 bytes, "a name of twenty-fiv", fill bytes 0 to 19. The Q at byte 20
  // shows that the copy neither ends the name nor writes past it.
  wr8(this->t.c, this->record(7) + 20, 'Q');
  this->localise(4);
  EXPECT_EQ(this->name(0), "File0");
  EXPECT_EQ(this->name(1), "Vier 1");
  EXPECT_EQ(this->name(20), "Vier 20");
  EXPECT_EQ(this->name(21), "File21");
  EXPECT_EQ(this->name(7), "a name of twenty-fivQ") << "byte 20 is the next field";
}

TEST(NamesDos, WorldLevelsTwentyOneToFortyTakeTheWorldNames) {
  GuestHarness t;
  testing::install_release(t, true);
  auto record = [](u32 n) { return Dos::level_records + n * 240; };
  const char* worlds[] = {"Sand", "Fire", "Ice", "Green", "Town"};
  for (u32 w = 0; w < 5; ++w) {
    put_text(t.c, 0x00680000 + 64 * w, worlds[w]);
    wr32(t.c, Dos::language_text_table + (251 + w) * 4, 0x00680000 + 64 * w);
  }
  // The old name's first word picks the world: Desert, Volcano, Arctic, Jungle and City give
  // entries 0 to 4. The match is case-sensitive, and records 20 and 41 lie just outside the range.
  put_text(t.c, record(20), "Desert 20");
  put_text(t.c, record(21), "Desert 1");
  put_text(t.c, record(22), "Volcano");
  put_text(t.c, record(23), "desert lower");
  put_text(t.c, record(24), "Arctic");
  put_text(t.c, record(30), "Desert 10");
  put_text(t.c, record(31), "Desert 11");
  put_text(t.c, record(32), "City 12");
  put_text(t.c, record(40), "Jungle");
  put_text(t.c, record(41), "Jungle");
  put(t.c, Dos::game_language, 7);  // outside 1-5: no list, the worlds renamed all the same
  ASSERT_TRUE(t.run(Dos::localise_level_names.address));
  EXPECT_EQ(guest_text(t.c, record(20)), "Desert 20");
  EXPECT_EQ(guest_text(t.c, record(21)), "Sand");
  EXPECT_EQ(guest_text(t.c, record(22)), "Fire");
  EXPECT_EQ(guest_text(t.c, record(23)), "desert lower");
  EXPECT_EQ(guest_text(t.c, record(24)), "Ice");
  EXPECT_EQ(guest_text(t.c, record(30)), "Sand");
  // Only records 31 and 32 get a number here, 1 and 2. It comes from the record and not from the
  // old name's digits: further down, a plain "Desert" in record 31 still gets its 1.
  EXPECT_EQ(guest_text(t.c, record(31)), "Sand 1");
  EXPECT_EQ(guest_text(t.c, record(32)), "Town 2");
  EXPECT_EQ(guest_text(t.c, record(40)), "Green");
  EXPECT_EQ(guest_text(t.c, record(41)), "Jungle");
  EXPECT_EQ(get(t.c, Dos::working_point_x), 40);

  // A world name of 16 or more characters: cut to 16 bytes, the old name's
  // bytes from byte 16 on follow; on records 31 and 32 the 16th byte
  // becomes the number's blank.
  put_text(t.c, 0x00680000, "Sixteen and more letters");
  // The old names have to be written again, because the first run left "Sand" and "Sand 1", which
  // no longer start with a word that is matched.
  put_text(t.c, record(21), "Desert with a long old name");
  put_text(t.c, record(31), "Desert");
  ASSERT_TRUE(t.run(Dos::rename_world_levels.address));
  EXPECT_EQ(guest_text(t.c, record(21)), "Sixteen and moreng old name");
  EXPECT_EQ(guest_text(t.c, record(31)), "Sixteen and mor 1");
}

TEST(NamesWin, TheWorldLevelListAddsNumbersAndMarkerWords) {
  GuestHarness t;
  testing::install_release(t, false);
  auto record = [](u32 n) { return Win::level_records + n * 240; };
  auto world = [&](u32 w, const std::string& name) {
    put_text(t.c, 0x00680000 + 64 * w, name);
    wr32(t.c, Win::language_text_table + (251 + w) * 4, 0x00680000 + 64 * w);
  };
  world(0, "Sand"), world(1, "Fire"), world(2, "Twelve chars"), world(3, "Fifteen letters"), world(4, "Town");
  struct Case {
    u32 level;
    const char* old_name;
    u32 flags;
    const char* renamed;
  };
  // The low bits of the flags give the number, 0x80 adds EXP and 0x40 adds TAVIR, in that order.
  // 0xC2 on a Volcano level thus gives "Fire 2 EXP TAVIR". With 0xC0, "Fifteen letters" plus "
  // EXP" already takes all 19 characters, so TAVIR has no room.
  const Case cases[] = {
      {3, "Arctic", 0x81, "Twelve chars 1 EXP"},
      {4, "Jungle", 0xC0, "Fifteen letters EXP"},
      {5, "Desert", 0x40, "Sand TAVIR"},
      {6, "Desert", 0x03, "Sand 3"},
      {7, "Volcano", 0xC2, "Fire 2 EXP TAVIR"},
      {9, "Forest", 0x81, "Forest"},
  };
  u32 k = 0;
  for (const Case& c : cases) {
    put_text(t.c, record(c.level), c.old_name);
    // The Z must become zero even for level 9, whose name "Forest" matches no world and stays as
    // it is.
    wr8(t.c, record(c.level) + 19, 'Z');
    wr32(t.c, Win::world_level_numbers + 4 * k, c.level);
    // Flags are found by position in the number list, not by level number, so both tables must be
    // filled in step.
    wr32(t.c, Win::world_level_suffixes + 4 * k, c.flags);
    ++k;
  }
  wr32(t.c, Win::world_level_numbers + 4 * k, 0xFFFFFFFFu);
  put_text(t.c, record(8), "Desert");
  put(t.c, Win::game_language, 2);
  ASSERT_TRUE(t.run(Win::rename_world_levels.address));
  for (const Case& c : cases) {
    EXPECT_EQ(guest_text(t.c, record(c.level)), c.renamed) << c.level;
    EXPECT_EQ(rd8(t.c, record(c.level) + 19), 0) << c.level;
  }
  EXPECT_EQ(guest_text(t.c, record(8)), "Desert") << "not in the list";
  EXPECT_EQ(get(t.c, Win::working_point_x), 20);

  // A list that begins with -1 renames nothing.
  put_text(t.c, record(3), "Arctic");
  wr32(t.c, Win::world_level_numbers, 0xFFFFFFFFu);
  ASSERT_TRUE(t.run(Win::rename_world_levels.address));
  EXPECT_EQ(guest_text(t.c, record(3)), "Arctic");
}

TEST(NamesWin, LanguageThreeAppliesItsNumberedNamesAfterTheList) {
  GuestHarness t;
  testing::install_release(t, false);
  u32 text = 0x00680000;
  for (u32 n = 1; n <= 20; ++n) {
    put_text(t.c, text, "Tre " + std::to_string(n));
    wr32(t.c, Win::level_names_3 + 4 * (n - 1), text);
    text += 32;
  }
  // The numbered entries follow the list: a level number, then the name.
  const u32 numbered = Win::level_names_3 + 80;
  const u32 levels[15] = {2, 45, 46, 47, 48, 49, 50, 33, 34, 35, 36, 37, 38, 39, 44};
  // Each entry points to a byte holding the level number, with the name right behind it. Level 2
  // is also in the plain list, so its final "Numbered 2" shows that this pass runs second.
  for (u32 k = 0; k < 15; ++k) {
    wr8(t.c, text, levels[k]);
    put_text(t.c, text + 1, "Numbered " + std::to_string(levels[k]));
    wr32(t.c, numbered + 4 * k, text);
    text += 32;
  }
  // An empty world list keeps the world renaming out of the result.
  wr32(t.c, Win::world_level_numbers, 0xFFFFFFFFu);
  put(t.c, Win::game_language, 3);
  ASSERT_TRUE(t.run(Win::localise_level_names.address));
  auto name = [&](u32 n) { return guest_text(t.c, Win::level_records + n * 240); };
  EXPECT_EQ(name(1), "Tre 1");
  EXPECT_EQ(name(2), "Numbered 2");
  EXPECT_EQ(name(45), "Numbered 45");
  EXPECT_EQ(name(44), "Numbered 44");
}

TYPED_TEST(Names, ObjectTypeNamesAndTextsOfTheLanguage) {
  using L = TypeParam;
  constexpr u32 block = 0x00900000;
  put(this->t.c, L::object_type_block_pointer, block);
  // Type records are 82 bytes long and hold the name from offset 2.
  auto type_name = [&](u32 type) { return block + 18000 + type * 82 + 2; };
  for (u32 type = 0; type < 21; ++type) put_text(this->t.c, type_name(type), "file type name " + std::to_string(type));
  // The values mark where an entry came from: 0xDD for the old table, 0xAA for the language's,
  // with the index in the low bits.
  for (u32 i = 0; i < 100; ++i) wr32(this->t.c, L::object_text_table + 4 * i, 0xDD000000u + i);
  for (u32 type = 0; type < 21; ++type)
    wr32(this->t.c, L::object_type_names_2 + 4 * type, this->text("Typ " + std::to_string(type)));
  wr32(this->t.c, L::object_type_names_2 + 4 * 1, this->text("twenty-six characters long"));
  put_text(this->t.c, type_name(1), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  const u32 two_and_255 = this->text("ab");
  // 0xFF ends the copy without being stored, whereas a zero is copied and ends the name. So "ab"
  // replaces only the first two letters of "file type name 2", and a text of 0xFF alone changes
  // nothing.
  wr8(this->t.c, two_and_255 + 2, 0xFF);
  wr32(this->t.c, L::object_type_names_2 + 4 * 2, two_and_255);
  wr32(this->t.c, L::object_type_names_2 + 4 * 3, this->text("\xFF"));
  for (u32 i = 0; i < 77; ++i) wr32(this->t.c, L::object_texts_2 + 4 * i, 0xAA000000u + i);
  wr32(this->t.c, L::object_texts_2 + 4 * 77, 0xFFFFFFFFu);

  // Language 1 changes nothing.
  put(this->t.c, L::game_language, 1);
  ASSERT_TRUE(this->t.run(L::localise_object_names.address));
  EXPECT_EQ(guest_text(this->t.c, type_name(0)), "file type name 0");

  put(this->t.c, L::game_language, 2);
  ASSERT_TRUE(this->t.run(L::localise_object_names.address));
  EXPECT_EQ(guest_text(this->t.c, type_name(0)), "Typ 0");
  EXPECT_EQ(guest_text(this->t.c, type_name(17)), "Typ 17");
  // Dos renames types 0 to 17 and Win 0 to 18, so type 19 keeps its old name in both.
  EXPECT_EQ(guest_text(this->t.c, type_name(18)), L::is_dos ? "file type name 18" : "Typ 18");
  EXPECT_EQ(guest_text(this->t.c, type_name(19)), "file type name 19");
  // 26 characters fill +2 to +27 with no terminator: the old name's 27th
  // byte follows.
  EXPECT_EQ(guest_text(this->t.c, type_name(1)), "twenty-six characters long0123");
  EXPECT_EQ(guest_text(this->t.c, type_name(2)), "able type name 2");
  EXPECT_EQ(guest_text(this->t.c, type_name(3)), "file type name 3");
  EXPECT_EQ(rd32(this->t.c, L::object_text_table), 0xAA000000u);
  EXPECT_EQ(rd32(this->t.c, L::object_text_table + 4 * 76), 0xAA00004Cu);
  // Entry 77 keeps its old value, so the -1 ends the copy and is not itself written.
  EXPECT_EQ(rd32(this->t.c, L::object_text_table + 4 * 77), 0xDD00004Du);
  EXPECT_EQ(rd32(this->t.c, L::object_text_table + 4 * 99), 0xDD000063u);

  // Languages above the release's last change nothing.
  put_text(this->t.c, type_name(0), "kept");
  put(this->t.c, L::game_language, L::supported_languages + 1);
  ASSERT_TRUE(this->t.run(L::localise_object_names.address));
  EXPECT_EQ(guest_text(this->t.c, type_name(0)), "kept");
}

}  // namespace
}  // namespace kolv
