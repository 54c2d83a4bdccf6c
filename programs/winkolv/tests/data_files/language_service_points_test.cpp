// The service points of the language set-up's copies and walks: file names,
// text tables, text lists, level names and object-type names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_files/language.h"
#include "fake_files.h"
#include "guest_harness.h"
#include "release_table.h"

namespace kolv {
namespace {

using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::put_text;

constexpr u32 texts_at = 0x00680000;
constexpr u32 copies_at = 0x00700000;

// A count and the range it must lie in.
struct Range {
  std::size_t low, high;
  Range& operator+=(const Range& o) {
    low += o.low, high += o.high;
    return *this;
  }
};
// A loop of n passes passes n - 1 or n service points.
Range passes(std::size_t n) { return {n ? n - 1 : 0, n}; }
// A byte copy of a text of `length` characters that stops after its zero
// or after `limit` bytes: n characters jump back n times before the zero
// ends it; a cut text is a loop of `limit` passes.
Range text_copy(std::size_t length, std::size_t limit) {
  return length < limit ? Range{length, length + 1} : passes(limit);
}

template <class L>
class LanguageServicePoints : public ::testing::Test {
 protected:
  LanguageServicePoints() { testing::install_release(t, L::is_dos); }

  u32 text(const std::string& s) {
    put_text(t.c, next_text, s);
    const u32 at = next_text;
    next_text += 64;
    return at;
  }
  void expect_count(recomp::Routine r, Range expected, const std::string& what) {
    t.count_service_points();
    ASSERT_TRUE(t.run(r.address)) << what;
    t.stop_counting_service_points();
    EXPECT_GE(t.service_points(), expected.low) << what;
    EXPECT_LE(t.service_points(), expected.high) << what;
    t.forget_service_points();
  }

  GuestHarness t;
  u32 next_text = texts_at;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(LanguageServicePoints, Releases);

TYPED_TEST(LanguageServicePoints, ANameCopyPassesAPointPerByteBeforeItsEnd) {
  using L = TypeParam;
  struct Case {
    std::size_t length;
    u32 count;  // ECX
    Range points;
  };
  // Ended by its zero: one jump back per character; ended by the count c:
  // c passes.
  for (const Case& k : {Case{0, 50, {0, 0}}, Case{1, 50, {1, 1}}, Case{3, 50, {3, 3}}, Case{10, 50, {10, 10}},
                        Case{10, 1, passes(1)}, Case{10, 4, passes(4)}, Case{10, 10, passes(10)}}) {
    this->t.c.esi = this->text(std::string(k.length, 'n'));
    this->t.c.edi = copies_at;
    this->t.c.ecx = k.count;
    this->expect_count(L::copy_name_string, k.points, std::to_string(k.length) + " / " + std::to_string(k.count));
  }
}

TYPED_TEST(LanguageServicePoints, TableLoadsPassAPointPerEntryCopied) {
  using L = TypeParam;
  // k entries before the end marker: k jumps back; a list without a marker
  // stops at the limit (300 text addresses, 128 object texts).
  struct Case {
    bool objects;
    std::size_t entries;  // before the -1; 0xFFFF: no end marker
    Range points;
  };
  for (const Case& k : {Case{false, 0, {0, 1}}, Case{false, 1, {1, 2}}, Case{false, 3, {3, 4}},
                        Case{false, 260, {260, 261}}, Case{false, 0xFFFF, passes(300)}, Case{true, 0, {0, 1}},
                        Case{true, 3, {3, 4}}, Case{true, 77, {77, 78}}, Case{true, 0xFFFF, passes(128)}}) {
    constexpr u32 list = 0x00800000;
    for (u32 i = 0; i < 320; ++i) wr32(this->t.c, list + 4 * i, i == k.entries ? 0xFFFFFFFFu : 0xAA000000u + i);
    this->t.c.esi = list;
    this->expect_count(k.objects ? L::load_object_text_table : L::load_text_table, k.points,
                       std::to_string(k.entries) + (k.objects ? " object texts" : " texts"));
  }
}

TYPED_TEST(LanguageServicePoints, TheTextListWalksItsEntriesAndCopiesEachText) {
  using L = TypeParam;
  struct Case {
    std::vector<std::size_t> lengths;  // the texts before the end of the destination list
  };
  for (const Case& k : {Case{{}}, Case{{0}}, Case{{3}}, Case{{0, 3, 20}}, Case{{15, 16, 2, 7}},
                        Case{std::vector<std::size_t>(16, 5)}}) {
    constexpr u32 sources = 0x00800000;
    Range expected{0, 0};
    for (std::size_t i = 0; i < k.lengths.size(); ++i) {
      wr32(this->t.c, L::text_list_destinations + 4 * static_cast<u32>(i), copies_at + 0x40 * static_cast<u32>(i));
      wr32(this->t.c, sources + 4 * static_cast<u32>(i), this->text(std::string(k.lengths[i], 't')));
      expected += text_copy(k.lengths[i], 16);
    }
    // The walk: one jump back per entry done, the end marker ending the
    // next one (sixteen entries end without one).
    if (k.lengths.size() < 16) {
      wr32(this->t.c, L::text_list_destinations + 4 * static_cast<u32>(k.lengths.size()), 0xFFFFFFFFu);
      expected += Range{k.lengths.size(), k.lengths.size() + 1};
    } else {
      expected += passes(16);
    }
    this->t.c.esi = sources;
    this->expect_count(L::copy_text_list, expected, std::to_string(k.lengths.size()) + " entries");
    this->next_text = texts_at;
  }
}

TYPED_TEST(LanguageServicePoints, TheKeyboardLayoutCopyPassesNone) {
  using L = TypeParam;
  for (u8 language : {1, 2, 5}) {
    put(this->t.c, L::keyboard_language, language);
    this->expect_count(L::install_keyboard_layout, {0, 0}, "keyboard language " + std::to_string(language));
  }
}

TYPED_TEST(LanguageServicePoints, LevelNameListsPassAPointPerNameAndPerByte) {
  using L = TypeParam;
  // Twenty names of one length: the walk over the list and each name's copy
  // (at most 20 bytes).
  for (std::size_t length : {0u, 1u, 5u, 19u, 20u, 25u}) {
    constexpr u32 list = 0x00800000;
    this->next_text = texts_at;
    Range expected = passes(20);
    for (u32 n = 0; n < 20; ++n) {
      wr32(this->t.c, list + 4 * n, this->text(std::string(length, 'l')));
      expected += text_copy(length, 20);
    }
    this->t.c.esi = list;
    this->expect_count(L::copy_level_name_list, expected, "names of " + std::to_string(length));
  }
}

TYPED_TEST(LanguageServicePoints, ObjectTypeNamesPassAPointPerTypeAndPerByte) {
  using L = TypeParam;
  constexpr u32 block = 0x00900000;
  put(this->t.c, L::object_type_block_pointer, block);
  const std::size_t types = L::localised_object_types;
  struct Case {
    std::size_t length;
    bool ends_with_255;
  };
  // A name ended by its zero or by a byte 255 jumps back once per stored
  // character; 26 characters or more fill the field in 26 passes.
  for (const Case& k : {Case{0, false}, Case{3, false}, Case{3, true}, Case{0, true}, Case{25, false},
                        Case{26, false}, Case{40, false}}) {
    constexpr u32 list = 0x00800000;
    this->next_text = texts_at;
    Range expected = passes(types);
    for (u32 type = 0; type < types; ++type) {
      const u32 at = this->text(std::string(k.length, 'o'));
      if (k.ends_with_255) wr8(this->t.c, at + static_cast<u32>(k.length), 0xFF);
      wr32(this->t.c, list + 4 * type, at);
      expected += k.length < 26 ? Range{k.length, k.length + 1} : passes(26);
    }
    this->t.c.esi = list;
    this->expect_count(L::copy_object_type_names, expected,
                       std::to_string(k.length) + (k.ends_with_255 ? " ended by 255" : ""));
  }
}

TEST(LanguageServicePointsDos, TheWorldRenamingWalksRecordsTwentyOneToForty) {
  // Records 21-40 walked; each world level's name copied (4 letters and the
  // zero); the comparison with the five world words passes at most a point
  // per word.
  for (u32 worlds : {0u, 1u, 5u, 20u}) {
    GuestHarness t;
    testing::install_release(t, true);
    for (u32 w = 0; w < 5; ++w) {
      put_text(t.c, texts_at + 64 * w, "Sand");
      wr32(t.c, Dos::language_text_table + (251 + w) * 4, texts_at + 64 * w);
    }
    for (u32 n = 21; n <= 40; ++n) put_text(t.c, Dos::level_records + n * 240, n - 21 < worlds ? "Desert" : "Plain");
    put(t.c, Dos::game_language, 2);
    t.count_service_points();
    ASSERT_TRUE(t.run(Dos::rename_world_levels.address));
    EXPECT_GE(t.service_points(), 19u + 4 * worlds) << worlds << " world levels";
    EXPECT_LE(t.service_points(), 20u + 5 * 20 + 5 * worlds) << worlds << " world levels";
  }
}

TEST(LanguageServicePointsWin, TheWorldLevelListAndTheNumberedNames) {
  // The list of m world levels (no suffix) up to its -1: a point per entry
  // walked and per letter of each copied name, besides the comparisons.
  for (u32 listed : {0u, 1u, 4u, 12u}) {
    GuestHarness t;
    testing::install_release(t, false);
    for (u32 w = 0; w < 5; ++w) {
      put_text(t.c, texts_at + 64 * w, "Sand");
      wr32(t.c, Win::language_text_table + (251 + w) * 4, texts_at + 64 * w);
    }
    for (u32 k = 0; k < listed; ++k) {
      put_text(t.c, Win::level_records + (3 + k) * 240, "Desert");
      wr32(t.c, Win::world_level_numbers + 4 * k, 3 + k);
      wr32(t.c, Win::world_level_suffixes + 4 * k, 0);
    }
    wr32(t.c, Win::world_level_numbers + 4 * listed, 0xFFFFFFFFu);
    put(t.c, Win::game_language, 2);
    t.count_service_points();
    ASSERT_TRUE(t.run(Win::rename_world_levels.address));
    EXPECT_GE(t.service_points(), listed + 4 * listed) << listed << " listed";
    EXPECT_LE(t.service_points(), listed + 1 + 5 * listed + 5 * listed) << listed << " listed";
  }
  // Fifteen numbered names of one length, each copied after its number.
  for (std::size_t length : {0u, 3u, 19u, 24u}) {
    GuestHarness t;
    testing::install_release(t, false);
    constexpr u32 entries = 0x00800000;
    Range expected = passes(15);
    for (u32 k = 0; k < 15; ++k) {
      const u32 at = texts_at + 64 * k;
      wr8(t.c, at, static_cast<u8>(30 + k));
      put_text(t.c, at + 1, std::string(length, 'n'));
      wr32(t.c, entries + 4 * k, at);
      expected += text_copy(length, 20);
    }
    t.c.esi = entries;
    t.count_service_points();
    ASSERT_TRUE(t.run(Win::copy_numbered_level_names.address));
    EXPECT_GE(t.service_points(), expected.low) << "numbered names of " << length;
    EXPECT_LE(t.service_points(), expected.high) << "numbered names of " << length;
  }
}

}  // namespace
}  // namespace kolv
