/*
 * Runs the sprite draw list routines of each release on the harness's registers and memory, then
 * checks registers, carry, stored words and recorded draw calls. Entries enter through the add
 * routine or the harness's append. The draw routine sorts them by signed y and sends each to a
 * drawing slot, directly or as a chain of parts. The sort is also run alone and compared word for
 * word with a host model, scratch slot included. Tests that draw several cases clear the list and
 * the recorded draws before each one, since both carry over within a test.
 */
#include <array>
#include <cstdlib>
#include <random>

#include "effects_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class DrawList : public EffectsHarness<L> {
 protected:
  using H = EffectsHarness<L>;

  // Each upper register half gets its own pattern, so a routine that used all 32 bits, or changed
  // a register it must keep, would give a visibly wrong value.
  void add(u16 x, u16 y, u16 image, u16 attributes) {
    this->t.c.eax = 0xAAAA0000u | x;
    this->t.c.ebx = 0xBBBB0000u | y;
    this->t.c.ecx = 0xCCCC0000u | image;
    this->t.c.edx = 0xDDDD0000u | attributes;
    this->run(L::add_sprite_to_draw_list);
  }
};
TYPED_TEST_SUITE(DrawList, Releases);

// ---------------------------------------------------------------------------
// Adding entries.

TYPED_TEST(DrawList, AddsFourHundredEntriesAndRefusesTheNext) {
  using L = TypeParam;
  // Every add uses different coordinates and a different image, so the checks on entry 399 cannot
  // pass on words left by another entry.
  for (u32 n = 0; n < sprite_draw_list_entries; ++n) {
    this->add(static_cast<u16>(n), static_cast<u16>(n * 3), static_cast<u16>(n + 1), 0x0102);
    ASSERT_EQ(this->t.c.cf, 0) << n;
    ASSERT_EQ(this->t.c.eax, 0xAAAA0000u | n) << "registers are kept";
  }
  // The end pointer equals the limit after the last add; that equality is the full state which the
  // next add meets.
  EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list_limit);
  EXPECT_EQ(this->word(this->entry(399) + SpriteDrawEntry::y), 399 * 3);
  EXPECT_EQ(this->word(this->entry(399) + SpriteDrawEntry::image), 400);
  EXPECT_EQ(this->word(this->entry(399) + SpriteDrawEntry::attributes), 0x0102);

  // Marks the dword just past the last entry, so that a refused add which still wrote its entry
  // would be noticed.
  this->set_dword(L::sprite_draw_list_limit, 0x5A5A5A5A);
  this->t.poison_registers();
  // Image 100 is far below either release's highest image, so the refusal can come only from the
  // full list and not from the image check.
  this->t.c.ecx = 100;
  const CpuState before = this->t.c;
  ASSERT_TRUE(this->t.run(L::add_sprite_to_draw_list.address));
  EXPECT_EQ(this->t.c.cf, 1);
  // A refused add reports through carry alone; all eight general registers, the stack pointer
  // included, come back as they were.
  for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi,
                 &CpuState::ebp, &CpuState::esp})
    EXPECT_EQ(this->t.c.*r, before.*r);
  EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list_limit);
  EXPECT_EQ(this->dword(L::sprite_draw_list_limit), 0x5A5A5A5Au);
}

TYPED_TEST(DrawList, ImageAboveTheReleasesLimitRaisesGameError13) {
  using L = TypeParam;
  // The trap is stubbed so that the call is recorded and the test can go on after it.
  this->stub(L::fatal_error_exit_13);
  // The limit is inclusive: the highest image itself is stored without a trap, and only the next
  // number raises the error.
  this->add(1, 2, L::highest_list_image, 0);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_TRUE(this->calls_of(L::fatal_error_exit_13).empty());

  this->t.c.eax = 5;
  this->t.c.ecx = L::highest_list_image + 1;
  this->t.c.edi = 0x12345678;
  EXPECT_FALSE(this->t.run(L::add_sprite_to_draw_list.address)) << "the error trap never returns";
  ASSERT_EQ(this->calls_of(L::fatal_error_exit_13).size(), 1u);
  // The error address is the return address of the add call itself. The harness started that call,
  // so its sentinel address shows up here.
  EXPECT_EQ(this->get(L::fatal_error_address), recomp::testing::sentinel_return_address);
  EXPECT_EQ(this->t.c.ecx & 0xFFFF, L::highest_list_image + 1);
  // The end stands at entry 1 because the first, accepted add filled entry 0; the rejected one did
  // not move it.
  EXPECT_EQ(this->get(L::sprite_draw_list_end), this->entry(1)) << "nothing stored";
  if constexpr (L::is_dos) {
    EXPECT_EQ(L::highest_list_image, 7210u);
  } else {
    EXPECT_EQ(L::highest_list_image, 7305u);
  }
}

// ---------------------------------------------------------------------------
// The sort, against its steps written over a host array whose element 0 is
// the slot before the list.

using Entry = std::array<u16, 4>;

// Quicksort of e[l..r] on the signed y word, with the last element as pivot. It must make the same
// exchanges as the tested routine, because the order of equal keys and the final contents of temp
// are compared too. Example with keys S, 9, 3, where S is the sentinel: the pivot is 3, i stops at
// 1 and j at 0, and the result is S, 3, 9 with the 9 entry left in temp.
void reference_range(std::vector<Entry>& e, Entry& temp, long l, long r) {
  if (r <= l) return;
  const i16 v = static_cast<i16>(e[r][1]);
  long i = l - 1;
  long j = r;
  do {
    // The upward scan needs no bound: e[r] holds the pivot key itself, so i stops at r at the
    // latest.
    do ++i;
    while (static_cast<i16>(e[i][1]) < v);
    do {
      --j;
      // The sentinel's key is the lowest possible, so the downward scan ends at index 0 at the
      // latest. The abort stops the test before a host read below the array if that rule is ever
      // broken.
      if (j < 0) std::abort();
    } while (static_cast<i16>(e[j][1]) > v);
    temp = e[i];
    e[i] = e[j];
    e[j] = temp;
  } while (j > i);
  // The loop exchanges once more after the scans have met or crossed. These three moves undo that
  // exchange and put the pivot at i, with the element from i going to r by way of temp.
  e[j] = e[i];
  e[i] = e[r];
  e[r] = temp;
  reference_range(e, temp, l, i - 1);
  reference_range(e, temp, i + 1, r);
}

struct SortCase {
  const char* name;
  std::vector<i16> keys;
};

std::vector<SortCase> sort_cases() {
  std::vector<SortCase> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"one", {7}});
  cases.push_back({"two reversed", {9, 3}});
  std::vector<i16> sorted, reversed, equal, few, negative, mixed;
  // The fixed seed gives the same keys on every run, so a failure can be repeated.
  std::mt19937 random(25);
  for (int n = 0; n < 400; ++n) {
    sorted.push_back(static_cast<i16>(n * 2 - 300));
    reversed.push_back(static_cast<i16>(500 - n));
    equal.push_back(40);
    few.push_back(static_cast<i16>(random() % 4));
    // The range is -32767 to -32368. It stops short of -32768, the sentinel's key, so the sentinel
    // stays the single lowest element and keeps index 0.
    negative.push_back(static_cast<i16>(-32767 + static_cast<int>(random() % 400)));
    // The cast to int comes before the subtraction; otherwise the unsigned result would wrap
    // instead of giving -600 to 599.
    mixed.push_back(static_cast<i16>(static_cast<int>(random() % 1200) - 600));
  }
  cases.push_back({"400 sorted", sorted});
  cases.push_back({"400 reversed", reversed});
  cases.push_back({"400 equal keys", equal});
  cases.push_back({"400 with four keys", few});
  cases.push_back({"400 negative", negative});
  cases.push_back({"400 mixed signs", mixed});
  return cases;
}

TYPED_TEST(DrawList, SortFollowsItsStepsExactly) {
  using L = TypeParam;
  // The y word 0x8000 is -32768 as a signed word, the lowest key there is. The other words are
  // distinct so that a moved sentinel is noticed.
  const Entry sentinel = {0x1111, 0x8000, 0x2222, 0x3333};
  for (const SortCase& sc : sort_cases()) {
    SCOPED_TRACE(sc.name);
    this->clear_list();
    for (u32 k = 0; k < 4; ++k) this->set_word(L::sprite_draw_sentinel + 2 * k, sentinel[k]);
    std::vector<Entry> expected = {sentinel};
    for (std::size_t n = 0; n < sc.keys.size(); ++n) {
      // The x word holds the insertion index, so entries with equal keys can be told apart and
      // their exact final order is tested.
      const Entry e = {static_cast<u16>(n), static_cast<u16>(sc.keys[n]), static_cast<u16>(n * 7),
                       static_cast<u16>(n ^ 0x5A)};
      this->append(e[0], e[1], e[2], e[3]);
      expected.push_back(e);
    }
    Entry temp = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
    for (u32 k = 0; k < 4; ++k) this->set_word(L::sprite_sort_temp + 2 * k, temp[k]);
    // With no entry or one entry the routine must leave the scratch slot at 0xEEEE. The model
    // would write temp even for a single entry, since its range includes the sentinel, so it is
    // skipped here.
    if (expected.size() > 2) reference_range(expected, temp, 0, static_cast<long>(expected.size()) - 1);

    this->t.c.ecx = 0x0C0C0C0C;
    this->run(L::sort_sprite_draw_list);
    EXPECT_EQ(this->t.c.ecx, 0x0C0C0C0Cu);
    // Index 0 is the sentinel, which has to come through unchanged; the list proper starts at
    // index 1.
    for (std::size_t n = 0; n < expected.size(); ++n)
      for (u32 k = 0; k < 4; ++k)
        ASSERT_EQ(this->word(L::sprite_draw_sentinel + 8 * n + 2 * k), expected[n][k]) << n << " " << k;
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(this->word(L::sprite_sort_temp + 2 * k), temp[k]);
    // Starts at 2 so that only real entries are compared with each other. This also checks the
    // model, which could otherwise share a mistake with the routine.
    for (std::size_t n = 2; n < expected.size(); ++n)
      ASSERT_LE(static_cast<i16>(expected[n - 1][1]), static_cast<i16>(expected[n][1]));
  }
}

// ---------------------------------------------------------------------------
// Drawing simple entries.

TYPED_TEST(DrawList, EmptyListDrawsNothing) {
  using L = TypeParam;
  this->stub_drawing();
  // A nonzero start value shows that the shade level is reset even when there is nothing to draw.
  this->put(L::image_shade_level, 9);
  this->run(L::draw_sprite_draw_list);
  EXPECT_TRUE(this->drawn.empty());
  EXPECT_EQ(this->get(L::image_shade_level), 0);
}

TYPED_TEST(DrawList, SimpleEntriesAreDrawnTopFirstByTheirKind) {
  using L = TypeParam;
  using H = EffectsHarness<L>;
  this->stub_drawing(/*colour_dx=*/7);
  // Set beforehand so that the check at the end proves the draw pass clears it.
  this->put(L::draw_variant_flag, 1);
  this->append(10, 300, 500, 0x80FF);  // plain, drawn 128 rows higher, sorted by 300
  this->append(20, 100, 501, 0x0503);  // colour routine 3; the routine's DX moves it
  this->append(30, 200, 502, 0x0080);  // plain
  this->run(L::draw_sprite_draw_list);

  // Three entries give four calls, because the coloured one calls its colour routine before its
  // drawing slot.
  ASSERT_EQ(this->drawn.size(), 4u);
  EXPECT_EQ(this->drawn[0].address, H::colour_routine(3));
  // Attributes 0x0503 split into two bytes: the low byte 3 selects the routine and arrives in EBX,
  // the high byte 5 arrives in AX.
  EXPECT_EQ(this->drawn[0].ebx, 3u);
  EXPECT_EQ(this->drawn[0].ax, 5);
  EXPECT_EQ(this->drawn[1].address, H::draw_image_alt);
  EXPECT_EQ(this->drawn[1].ax, 20);
  // The stub returned 7 in DX, which is added to y: 100 + 7 = 107.
  EXPECT_EQ(this->drawn[1].bx, 107);
  EXPECT_EQ(this->drawn[1].cx, 501);
  // Only the coloured entry is remembered, with its moved y. The two plain entries drawn after it
  // leave these words alone.
  EXPECT_EQ(this->word(L::last_list_sprite), 20);
  EXPECT_EQ(this->word(L::last_list_sprite + 2), 107);
  EXPECT_EQ(this->word(L::last_list_sprite + 4), 501);
  EXPECT_EQ(this->drawn[2].address, H::draw_image);
  EXPECT_EQ(this->drawn[2].bx, 200);
  EXPECT_EQ(this->drawn[2].cx, 502);
  EXPECT_EQ(this->drawn[3].address, H::draw_image);
  EXPECT_EQ(this->drawn[3].ax, 10);
  EXPECT_EQ(this->drawn[3].bx, 300 - 128);
  EXPECT_EQ(this->get(L::draw_variant_flag), 0);
}

TYPED_TEST(DrawList, OverrideMakesEveryColouredEntryAndPartUseRoutine8) {
  using L = TypeParam;
  using H = EffectsHarness<L>;
  this->stub_drawing();
  this->put(L::colour_routine_override, 1);
  this->append(1, 1, 1, 0x0002);
  this->append(2, 2, 2, 0x0080);
  this->set_byte(this->part(0) + SpriteDrawPart::colour, 5);
  this->set_byte(this->part(0) + SpriteDrawPart::flags, part_flags::last);
  this->set_byte(this->part(1) + SpriteDrawPart::colour, 0x84);
  this->set_byte(this->part(1) + SpriteDrawPart::flags, part_flags::last);
  // For a composite entry the image word is the byte offset of its first part in the part area,
  // here part 0 and then part 1.
  this->append(0, 3, 0, composite_entry);
  this->append(0, 4, SpriteDrawPart::size, composite_entry);
  this->run(L::draw_sprite_draw_list);
  std::vector<u32> order;
  // The override replaces routine numbers 2 and 5 by 8 but colours nothing new: the plain entry
  // and the shaded part 0x84 get no colour call. Coloured simple entries use the alternative slot,
  // coloured parts the normal one.
  for (const SlotCall& s : this->drawn) order.push_back(s.address);
  EXPECT_EQ(order, (std::vector<u32>{H::colour_routine(8), H::draw_image_alt, H::draw_image, H::colour_routine(8),
                                     H::draw_image, H::draw_image_shaded}));
  EXPECT_EQ(this->drawn[0].ebx, 8u);
}

// ---------------------------------------------------------------------------
// Composite entries: one table of parts, with the clip words each slot call
// saw. The view: top 10, bottom 200, camera y 100.

struct PartSpec {
  u16 y;
  u8 colour, flags, height = 0, blend = 0;
  i16 top_line = 0, bottom_line = 0;
  i8 y_offset = 0;
};
struct Seen {
  bool shaded_slot;
  u16 bx, top, bottom;
};
struct CompositeCase {
  const char* name;
  std::vector<PartSpec> parts;
  std::vector<Seen> draws;
};

using namespace part_flags;
// A height clips at y plus height: 100 + 50 gives 150, while 180 + 30 = 210 exceeds 200 and
// changes nothing. In the skipped case the second part first raises the top to 130 - 100 = 30,
// then ends at 20 + 5 = 25, above that top. It is not drawn and its restore is passed over, so the
// third part still sees 30 and 150.
const std::vector<CompositeCase> composite_cases = {
    {"plain part", {{50, 2, last}}, {{false, 50, 10, 200}}},
    {"top line below the top", {{50, 2, last | top_line, 0, 0, 150}}, {{false, 50, 50, 200}}},
    {"top line above the top gives 0", {{50, 2, last | top_line, 0, 0, 105}}, {{false, 50, 0, 200}}},
    {"bottom line inside", {{50, 2, last | bottom_line, 0, 0, 0, 250}}, {{false, 50, 10, 150}}},
    {"bottom line below the view", {{50, 2, last | bottom_line, 0, 0, 0, 400}}, {{false, 50, 10, 199}}},
    {"height within the view", {{100, 2, last | bottom_from_height, 50}}, {{false, 100, 10, 150}}},
    {"height past the bottom changes nothing", {{180, 2, last | bottom_from_height, 30}}, {{false, 180, 10, 200}}},
    {"height above the top: not drawn", {{0, 2, last | bottom_from_height, 5}}, {}},
    {"skipped part keeps its line changes, not its restore",
     {{50, 1, bottom_line, 0, 0, 0, 250},
      {20, 1, top_line | bottom_from_height | restore_bottom, 5, 0, 130},
      {60, 1, last}},
     {{false, 50, 10, 150}, {false, 60, 30, 150}}},
    {"restore brings back the entry's bottom",
     {{50, 1, bottom_line, 0, 0, 0, 250}, {60, 1, last | restore_bottom}},
     {{false, 50, 10, 150}, {false, 60, 10, 200}}},
    {"y offset", {{50, 2, last | y_offset, 0, 0, 0, 0, -3}}, {{false, 47, 10, 200}}},
    {"blended part", {{50, 2, last | blended, 0, 55}}, {{true, 50, 10, 200}}},
    {"shaded part ignores clip flags", {{50, 0x83, last | top_line | y_offset, 0, 0, 150, 0, 4}}, {{true, 54, 10, 200}}},
};

TYPED_TEST(DrawList, CompositePartsApplyTheirFlagsInOrder) {
  using L = TypeParam;
  using H = EffectsHarness<L>;
  for (const CompositeCase& cc : composite_cases) {
    SCOPED_TRACE(cc.name);
    this->clear_list();
    this->drawn.clear();
    this->t.forget_calls();
    this->stub_drawing();
    this->put(L::effects_detail_level, 3);
    this->put(L::camera_y, 100);
    // Only the low words, 10 and 200, are clip values. The upper halves are filled to show that
    // the routine works on words.
    this->set_dword(L::clip_top.address, 0xABCD000A);
    this->set_dword(L::view_height.address, 0x123400C8);
    for (std::size_t n = 0; n < cc.parts.size(); ++n) {
      const PartSpec& p = cc.parts[n];
      // The chain starts at part 3, so a routine that ignored the entry's offset would read the
      // wrong parts.
      const u32 at = this->part(3 + static_cast<u32>(n));
      this->set_word(at + SpriteDrawPart::x, 40 + n);
      this->set_word(at + SpriteDrawPart::y, p.y);
      this->set_word(at + SpriteDrawPart::image, 900 + n);
      this->set_byte(at + SpriteDrawPart::colour, p.colour);
      this->set_byte(at + SpriteDrawPart::flags, p.flags);
      this->set_byte(at + SpriteDrawPart::height, p.height);
      this->set_byte(at + SpriteDrawPart::blend, p.blend);
      this->set_word(at + SpriteDrawPart::top_line, static_cast<u16>(p.top_line));
      this->set_word(at + SpriteDrawPart::bottom_line, static_cast<u16>(p.bottom_line));
      this->set_byte(at + SpriteDrawPart::y_offset, static_cast<u8>(p.y_offset));
    }
    this->append(0, 0, 3 * SpriteDrawPart::size, composite_entry);
    this->run(L::draw_sprite_draw_list);

    std::vector<SlotCall> draws;
    u32 colour_calls = 0;
    for (const SlotCall& s : this->drawn) {
      // The colour routines' addresses lie above those of the drawing slots, so one comparison
      // separates the two kinds of call.
      if (s.address >= H::colour_routine(0)) {
        ++colour_calls;
        continue;
      }
      draws.push_back(s);
    }
    ASSERT_EQ(draws.size(), cc.draws.size());
    for (std::size_t n = 0; n < draws.size(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(draws[n].address, cc.draws[n].shaded_slot ? H::draw_image_shaded : H::draw_image);
      EXPECT_EQ(draws[n].bx, cc.draws[n].bx);
      EXPECT_EQ(draws[n].clip_top, cc.draws[n].top);
      EXPECT_EQ(draws[n].clip_bottom, cc.draws[n].bottom);
    }
    u32 coloured = 0;
    // Counts every part without the shaded bit, drawn or not: the colour routine is called even
    // for a part that clipping then drops.
    for (const PartSpec& p : cc.parts) coloured += (p.colour & shaded_part) == 0;
    EXPECT_EQ(colour_calls, coloured);
    // The clip changes last only for the entry. Afterwards both dwords must be back at their
    // starting values, upper halves included.
    EXPECT_EQ(this->dword(L::clip_top.address), 0xABCD000Au);
    EXPECT_EQ(this->dword(L::view_height.address), 0x123400C8u);
    EXPECT_EQ(this->get(L::view_clip_bottom_saved), 200);
  }
}

TYPED_TEST(DrawList, ShadeAndBlendLevels) {
  using L = TypeParam;
  using H = EffectsHarness<L>;
  struct Case {
    u8 detail, colour, flags, blend;
    u16 shade;
    u32 blend_level;
  };
  // At detail 2 and 3 a shaded part's level is 0x80 less the low seven bits of its colour: 0x83
  // gives 0x7D and 0xFF gives 1. At detail 0 and 1 it is 0. The blend level is 255 minus the blend
  // byte, so 55 gives 200, and it stays 0 without the blended flag.
  for (const Case& k : {Case{3, 0x83, last, 0, 0x7D, 0}, Case{2, 0x80, last, 0, 0x80, 0},
                        Case{2, 0xFF, last | blended, 55, 0x01, 200}, Case{1, 0x83, last, 0, 0, 0},
                        Case{0, 0xC0, last, 0, 0, 0}, Case{3, 0x02, last | blended, 255, 0, 0}}) {
    SCOPED_TRACE(static_cast<int>(k.colour));
    this->clear_list();
    this->drawn.clear();
    this->stub_drawing();
    this->put(L::effects_detail_level, k.detail);
    this->set_byte(this->part(0) + SpriteDrawPart::colour, k.colour);
    this->set_byte(this->part(0) + SpriteDrawPart::flags, k.flags);
    this->set_byte(this->part(0) + SpriteDrawPart::blend, k.blend);
    this->append(0, 0, 0, composite_entry);
    this->run(L::draw_sprite_draw_list);
    ASSERT_FALSE(this->drawn.empty());
    // Looks at the last call because the coloured case, 0x02, records its colour routine first.
    EXPECT_EQ(this->drawn.back().address, H::draw_image_shaded);
    EXPECT_EQ(this->drawn.back().shade, k.shade);
    EXPECT_EQ(this->drawn.back().blend, k.blend_level);
  }
}

TYPED_TEST(DrawList, PartChainWithoutALastPartStopsAtTheAreasEnd) {
  using L = TypeParam;
  this->stub_drawing();
  const u32 final_part = (L::sprite_part_area_limit - L::sprite_part_area) / SpriteDrawPart::size - 1;
  EXPECT_EQ(final_part, 299u);
  this->set_byte(this->part(final_part) + SpriteDrawPart::colour, 0x80);
  // Without the last flag the chain would go on to a part beyond the area; the area's end has to
  // stop it.
  this->set_byte(this->part(final_part) + SpriteDrawPart::flags, 0);
  this->append(0, 0, static_cast<u16>(final_part * SpriteDrawPart::size), composite_entry);
  // Its y of 9 sorts it after the composite entry, so its draw proves that the list goes on once
  // the chain has been cut off.
  this->append(5, 9, 77, 0x0080);
  this->run(L::draw_sprite_draw_list);
  ASSERT_EQ(this->drawn.size(), 2u);
  EXPECT_EQ(this->drawn[1].cx, 77);
}

}  // namespace
}  // namespace kolv::testing
