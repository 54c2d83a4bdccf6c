// Damage mark tables: creation from templates, the bases' set-up, lighting,
// explosions, drawing and animation, and putting marks out. Over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"
#include "impacts/damage_marks.h"

namespace kolv {
namespace {

// Runs the damage mark routines of each release on an emulated CPU and checks the records, globals
// and registers they leave behind. The fixture empties one table in SetUp; tests then fill it
// directly, through the add routine, or from templates, and pass it in EDI with a damage level in
// AX. An update lights the marks that the level reaches, sets off some of them, draws and animates
// lit ones, while a deactivation puts them out again. Impacts, map sprites and random numbers are
// stubbed, so a test sees the requests for them and chooses the random value. Draw list, camera
// and flags are shared globals, so loops must reset what they check.
constexpr u32 table = 0x00300000;
constexpr u32 templates = 0x00310000;

template <class L>
class DamageMarks : public testing::ReleaseHarness<L> {
 protected:
  // Any value whose low five bits are not all zero keeps a smoking mark from puffing, so 1 means
  // no puff by default.
  u32 random_value = 1;
  // The flag's value at each impact call. It has to be sampled inside the stub because the routine
  // has cleared it again by the time it returns.
  std::vector<u32> without_attacker_during_impact;

  void SetUp() override {
    this->stub(L::apply_impact_at_point, {.body = [this](CpuState& c) {
                 without_attacker_during_impact.push_back(recomp::get(c, L::impact_without_attacker));
               }});
    this->stub(L::spawn_random_map_sprite);
    // EAX carries the result, so it is the one register this stub may change; the caller can rely
    // on the others.
    this->stub(L::random_second_stream, {.body = [this](CpuState& c) { c.eax = random_value; },
                                         .kept = testing::kept_registers::all & ~testing::kept_registers::eax});
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::view_width, 320);
    this->put(L::view_height, 200);
    // An end pointer equal to the start means an empty list. Without this, drawn() would count
    // from a meaningless end.
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->put(L::sprite_part_area_end, L::sprite_part_area);
    this->run_with_edi(L::clear_damage_marks, table);
  }
  // Only the low half of EAX is replaced, so a test can plant a value in the upper half beforehand
  // and check that it survives.
  void run_with_edi(recomp::Routine r, u32 edi, u16 ax = 0) {
    this->t.c.edi = edi;
    recomp::set_ax(this->t.c, ax);
    this->run(r);
  }
  static constexpr u32 mark(u32 i, u32 base = table) { return base + i * DAMAGE_MARK_SIZE; }
  // A used mark with the given threshold and flags.
  void place_mark(u32 i, i16 threshold, u8 flags = 0, u16 x = 1100, u16 y = 2100) {
    // The default position lies at 100,100 in the view, since the camera stands at 1000,2000. With
    // a delay of 1 each update moves a lit mark on by one frame.
    this->set_word(mark(i) + DamageMark::x, x);
    this->set_word(mark(i) + DamageMark::y, y);
    this->set_word(mark(i) + DamageMark::threshold, static_cast<u16>(threshold));
    this->set_word(mark(i) + DamageMark::image, 500);
    this->set_byte(mark(i) + DamageMark::flags, flags);
    this->set_byte(mark(i) + DamageMark::frame, 0);
    this->set_byte(mark(i) + DamageMark::frames, 4);
    this->set_byte(mark(i) + DamageMark::delay, 1);
    this->set_byte(mark(i) + DamageMark::delay_reload, 1);
  }
  // Poisoned registers stand in for a caller's live values. EDI and AX are set before the
  // snapshot, so the routine must restore its own inputs as well.
  void update(u16 level) {
    this->t.poison_registers();
    this->t.c.edi = table;
    recomp::set_ax(this->t.c, level);
    const CpuState before = this->t.c;
    this->run(L::update_damage_marks);
    this->expect_registers_kept(before);
  }
  void deactivate(u16 level) {
    this->t.poison_registers();
    this->t.c.edi = table;
    recomp::set_ax(this->t.c, level);
    const CpuState before = this->t.c;
    this->run(L::deactivate_damage_marks);
    this->expect_registers_kept(before);
  }
  u8 flags(u32 i) { return this->byte(mark(i) + DamageMark::flags); }
  // Each draw list entry takes 8 bytes, so the distance from the start to the end pointer gives
  // the count.
  u32 drawn() { return (this->get(L::sprite_draw_list_end) - L::sprite_draw_list) / 8; }
  // A template entry at index i of the list at `list`.
  void template_entry(u32 list, u32 i, i16 dx, i16 dy, i16 image, i16 factor, u16 frames, u16 passes) {
    // Entries must be written in ascending order of index: each call puts an end word behind its
    // own entry, and the next entry overwrites it. Writing an earlier entry last would cut the
    // list short there.
    const u32 e = list + i * DAMAGE_MARK_TEMPLATE_SIZE;
    const u16 words[] = {static_cast<u16>(dx),     static_cast<u16>(dy), static_cast<u16>(image),
                         static_cast<u16>(factor), frames,               passes};
    for (u32 i = 0; i < std::size(words); ++i) this->set_word(e + 2 * i, words[i]);
    this->set_word(e + DAMAGE_MARK_TEMPLATE_SIZE, 0xFFFF);
  }
};
TYPED_TEST_SUITE(DamageMarks, testing::Releases);

TYPED_TEST(DamageMarks, ClearAndFindFree) {
  using L = TypeParam;
  // The clear fills words from AX, so the upper half of EAX must come through unchanged while the
  // lower half ends as 0xFFFF.
  this->t.c.eax = 0x12340000;
  this->run_with_edi(L::clear_damage_marks, table);
  EXPECT_EQ(this->t.c.edi, table + DAMAGE_MARK_TABLE_SIZE);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.eax, 0x1234FFFFu);
  for (u32 i = 0; i < DAMAGE_MARKS_PER_TABLE; ++i) EXPECT_EQ(this->word(TestFixture::mark(i)), 0xFFFFu);

  struct Case {
    u32 used;  // the first `used` records are taken
    bool full;
  };
  // A record is free when its first word is 0xFFFF. With 7 used the search ends at record 7 with
  // CF clear; with all 50 used it sets CF and leaves EDI one past the table.
  for (const Case& k : {Case{0, false}, Case{7, false}, Case{49, false}, Case{50, true}}) {
    this->run_with_edi(L::clear_damage_marks, table);
    for (u32 i = 0; i < k.used; ++i) this->set_word(TestFixture::mark(i), 10);
    this->run_with_edi(L::find_free_damage_mark, table);
    EXPECT_EQ(this->t.c.cf, k.full);
    EXPECT_EQ(this->t.c.edi, TestFixture::mark(k.used));
  }
}

TYPED_TEST(DamageMarks, AddMarkStoresItsAnimationAndKeepsRegisters) {
  using L = TypeParam;
  struct Case {
    i16 image;
    u16 stored;
    u8 flags;
  };
  // The sign of the image number is the loop switch: -1234 is stored as 1234 with the loops flag,
  // while 1234 is stored unchanged without it.
  for (const Case& k : {Case{-1234, 1234, DamageMark::loops}, Case{1234, 1234, 0}}) {
    this->run_with_edi(L::clear_damage_marks, table);
    this->set_word(TestFixture::mark(0), 5);
    // The frame count and the delay come from the low bytes of these globals: 0x1106 gives 6
    // frames and 0x2203 a delay of 3. The non-zero high bytes would show up if a whole word were
    // written over neighbouring fields.
    this->put(L::working_point_x, 0x1106);
    this->put(L::working_point_y, 0x2203);
    this->t.poison_registers();
    this->t.c.eax = 0xAAAA0000 | 300;
    this->t.c.ebx = 0xBBBB0000 | 400;
    this->t.c.ecx = 0xCCCC0000 | static_cast<u16>(k.image);
    // 0xFED4 is -300 as a signed word. The threshold is stored with its sign, which later decides
    // whether the mark explodes.
    this->t.c.edx = 0xDDDD0000 | 0xFED4;
    this->t.c.edi = table;
    const CpuState before = this->t.c;
    this->run(L::add_damage_mark);
    EXPECT_FALSE(this->t.c.cf);
    const u32 m = TestFixture::mark(1);
    EXPECT_EQ(this->t.c.edi, m);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebx, before.ebx);
    EXPECT_EQ(this->t.c.edx, before.edx);
    EXPECT_EQ(this->t.c.ecx & 0xFFFF, k.stored);
    EXPECT_EQ(this->word(m + DamageMark::x), 300u);
    EXPECT_EQ(this->word(m + DamageMark::y), 400u);
    EXPECT_EQ(this->word(m + DamageMark::image), k.stored);
    EXPECT_EQ(this->word(m + DamageMark::threshold), 0xFED4u);
    EXPECT_EQ(this->byte(m + DamageMark::flags), k.flags);
    EXPECT_EQ(this->byte(m + DamageMark::frames), 6u);
    EXPECT_EQ(this->byte(m + DamageMark::delay), 3u);
    EXPECT_EQ(this->byte(m + DamageMark::delay_reload), 3u);
    EXPECT_EQ(this->byte(m + DamageMark::frame), 0u);
  }
  // A full table: nothing written, CF set.
  for (u32 i = 0; i < DAMAGE_MARKS_PER_TABLE; ++i) this->set_word(TestFixture::mark(i), 7);
  // Makes the record just past the table look free, so the search has to stop by its count and not
  // by finding a used word there.
  this->set_word(table + DAMAGE_MARK_TABLE_SIZE, 0xFFFF);
  this->t.c.edi = table;
  this->run(L::add_damage_mark);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->word(table + DAMAGE_MARK_TABLE_SIZE + 2), 0u);
}

TYPED_TEST(DamageMarks, TemplateScalesThresholdsAndKeepsMinusTwo) {
  using L = TypeParam;
  this->template_entry(templates, 0, 10, 20, -1234, 3, 4, 2);
  this->template_entry(templates, 1, -5, 0, 77, -3, 5, 6);
  this->template_entry(templates, 2, 0, 0, 78, -2, 7, 8);
  this->t.poison_registers();
  // AX and BX hold the origin and CX the scale for the factors. The upper halves are junk that
  // must neither affect the sums nor be lost.
  this->t.c.eax = 0x11110000 | 500;
  this->t.c.ebx = 0x22220000 | 600;
  this->t.c.ecx = 0x33330000 | 100;
  this->t.c.esi = templates;
  this->t.c.edi = table;
  const CpuState before = this->t.c;
  this->run(L::add_damage_marks_from_template);
  this->expect_registers_kept(before);
  struct Expected {
    u16 x, y, image, threshold;
    u8 flags, frames;
  };
  // A mark's y is origin plus offset minus 32, so 600 + 20 - 32 = 588, while x is a plain sum.
  // Thresholds are factor times scale: 3 * 100 = 300 and -3 * 100 = -300. A factor of -2 is
  // special and is stored as it is, 0xFFFE, not as -200.
  const Expected expected[] = {{510, 588, 1234, 300, DamageMark::loops, 4},
                               {495, 568, 77, static_cast<u16>(-300), 0, 5},
                               {500, 568, 78, 0xFFFE, 0, 7}};
  for (u32 i = 0; i < 3; ++i) {
    const u32 m = TestFixture::mark(i);
    EXPECT_EQ(this->word(m + DamageMark::x), expected[i].x) << i;
    EXPECT_EQ(this->word(m + DamageMark::y), expected[i].y) << i;
    EXPECT_EQ(this->word(m + DamageMark::image), expected[i].image) << i;
    EXPECT_EQ(this->word(m + DamageMark::threshold), expected[i].threshold) << i;
    EXPECT_EQ(this->byte(m + DamageMark::flags), expected[i].flags) << i;
    EXPECT_EQ(this->byte(m + DamageMark::frames), expected[i].frames) << i;
  }
  EXPECT_EQ(this->word(TestFixture::mark(3)), 0xFFFFu);
  // The working point passes frames and passes to the add routine, so after the walk it still
  // holds the last entry's 7 and 8.
  EXPECT_EQ(this->get(L::working_point_x), 7);
  EXPECT_EQ(this->get(L::working_point_y), 8);

  // An empty list adds nothing and leaves the working point alone; a full
  // table takes nothing more and the walk still ends.
  this->set_word(templates + 0x100, 0xFFFF);
  for (const u32 list : {templates + 0x100, templates}) {
    // Only the first word is overwritten, which marks the records as used but leaves the images
    // from the first part in place. Record 0 still showing 1234 below proves that it was not
    // filled again.
    for (u32 i = 0; i < DAMAGE_MARKS_PER_TABLE; ++i) this->set_word(TestFixture::mark(i), 1);
    this->put(L::working_point_x, 99);
    this->t.c.esi = list;
    this->t.c.edi = table;
    this->run(L::add_damage_marks_from_template);
    // Getting 7 with the full table shows that the walk went on to the last entry even though
    // every add failed.
    EXPECT_EQ(this->get(L::working_point_x), list == templates ? 7 : 99);
    EXPECT_EQ(this->word(TestFixture::mark(0) + DamageMark::image), 1234u);
  }
}

TYPED_TEST(DamageMarks, BasesTakeANinthOfTheirHitValueAsScale) {
  using L = TypeParam;
  this->template_entry(L::base_damage_mark_template, 0, 4, 40, 600, 3, 2, 2);
  this->template_entry(L::base_damage_mark_template, 1, 0, 0, -601, -2, 2, 2);
  for (u32 i = 0; i < BASE_COUNT; ++i) {
    // For base 1 this is 900 + 9 + 8 = 917, and 917 / 9 gives 101 with 8 left over. The largest
    // possible remainder would expose rounding up.
    this->set_word(L::base_hit_values + 4 * i, 900 + 9 * i + 8);  // current (the remainder is dropped)
    this->set_word(L::base_hit_values + 4 * i + 2, 5000);         // maximum, not used
    this->set_word(L::base_positions + 4 * i, 100 * i);
    this->set_word(L::base_positions + 4 * i + 2, 1000 + i);
    // The set-up adds to the first free record, so each base's table must be empty for its two
    // marks to land in records 0 and 1.
    this->run_with_edi(L::clear_damage_marks, L::base_damage_marks + i * DAMAGE_MARK_TABLE_SIZE);
  }
  this->run(L::set_up_base_damage_marks);
  for (u32 i = 0; i < BASE_COUNT; ++i) {
    const u16 scale = static_cast<u16>(100 + i);
    EXPECT_EQ(this->word(L::base_damage_mark_scales + 2 * i), scale);
    const u32 base = L::base_damage_marks + i * DAMAGE_MARK_TABLE_SIZE;
    EXPECT_EQ(this->word(TestFixture::mark(0, base) + DamageMark::x), 100 * i + 4);
    EXPECT_EQ(this->word(TestFixture::mark(0, base) + DamageMark::y), 1000 + i + 8);
    EXPECT_EQ(this->word(TestFixture::mark(0, base) + DamageMark::threshold), 3u * scale);
    // With base 0's scale of 100 the factor -2 gives -200. The template routine would have kept
    // -2, so the two ways of scaling cannot be swapped.
    EXPECT_EQ(this->word(TestFixture::mark(1, base) + DamageMark::threshold), static_cast<u16>(-2 * scale))
        << "no exception for -2 here";
    EXPECT_EQ(this->byte(TestFixture::mark(1, base) + DamageMark::flags), DamageMark::loops);
    EXPECT_EQ(this->word(TestFixture::mark(2, base)), 0xFFFFu);
  }
}

TYPED_TEST(DamageMarks, LevelLightsReachedMarksAndNegativeOnesExplode) {
  using L = TypeParam;
  struct Case {
    i16 threshold;
    u16 level;
    bool lit, explodes, sprite;
  };
  // A threshold is reached when the level is at least its magnitude, so -300 lights at 300 and not
  // at 299. The exception is -2, compared as the unsigned word 0xFFFE: level 0x1000 leaves it
  // dark, and at 0xFFFE it explodes without the map sprite. Levels are unsigned too, or 0xFFFE
  // would count as -2 and fail to reach 500.
  const Case cases[] = {
      {0, 0, true, false, false},        {1, 0, false, false, false},        {300, 300, true, false, false},
      {300, 299, false, false, false},   {-300, 300, true, true, true},      {-300, 299, false, false, false},
      {-2, 0x1000, false, false, false}, {-2, 0xFFFE, true, true, false},    {-30000, 0xFFFE, true, true, true},
      {500, 0xFFFE, true, false, false},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    // The stub appends on each impact, so entries from an earlier case would break the comparison
    // with a single 1.
    this->without_attacker_during_impact.clear();
    this->run_with_edi(L::clear_damage_marks, table);
    this->place_mark(0, k.threshold, 0, 1234, 2345);
    this->update(k.level);
    EXPECT_EQ(this->flags(0), k.lit ? DamageMark::active : 0) << k.threshold << "@" << k.level;
    EXPECT_EQ(this->get(L::damage_mark_level), k.level);
    EXPECT_EQ(this->drawn(), 0u) << "a mark just lit is drawn from the next call";
    const auto impacts = this->calls_of(L::apply_impact_at_point);
    ASSERT_EQ(impacts.size(), k.explodes ? 1u : 0u) << k.threshold;
    const auto sprites = this->calls_of(L::spawn_random_map_sprite);
    ASSERT_EQ(sprites.size(), k.sprite ? 1u : 0u) << k.threshold;
    if (k.explodes) {
      EXPECT_EQ(impacts[0].eax & 0xFFFF, 1234u);
      EXPECT_EQ(impacts[0].ebx & 0xFFFF, 2345u);
      EXPECT_EQ(impacts[0].edx & 0xFF, 0u);
      EXPECT_EQ(this->without_attacker_during_impact, std::vector<u32>{1});
      EXPECT_EQ(this->get(L::impact_without_attacker), 0);
    }
    if (k.sprite) {
      EXPECT_EQ(sprites[0].eax & 0xFFFF, 1234u);
      EXPECT_EQ(sprites[0].ebx & 0xFFFF, 2345u);
    }
  }
}

TYPED_TEST(DamageMarks, LitMarksAnimateThenFinishOrLoop) {
  using L = TypeParam;
  for (const bool loops : {false, true}) {
    this->run_with_edi(L::clear_damage_marks, table);
    this->place_mark(0, 0, DamageMark::active | (loops ? DamageMark::loops : 0));
    this->set_byte(TestFixture::mark(0) + DamageMark::delay, 3);
    this->set_byte(TestFixture::mark(0) + DamageMark::delay_reload, 3);
    std::vector<u32> images;
    for (int call = 0; call < 13; ++call) {
      // Emptying the list before each call makes drawn() and the first entry speak for this call
      // alone.
      this->put(L::sprite_draw_list_end, L::sprite_draw_list);
      this->update(0);
      images.push_back(this->drawn() ? this->word(L::sprite_draw_list + 4) : 0);
    }
    // A mark is drawn before its delay counts down, so frame 0 shows for three calls and 501 first
    // appears on the fourth. Four frames of three calls fill twelve; the thirteenth tells looping
    // from finishing.
    const std::vector<u32> shown = {500, 500, 500, 501, 501, 501, 502, 502, 502, 503, 503, 503};
    EXPECT_EQ(std::vector<u32>(images.begin(), images.begin() + 12), shown) << loops;
    EXPECT_EQ(images[12], loops ? 500u : 0u) << "finished marks are no longer drawn";
    EXPECT_EQ(this->flags(0) & DamageMark::finished, loops ? 0 : DamageMark::finished);
  }
}

TYPED_TEST(DamageMarks, ZeroDelayAndZeroFramesCountAs256) {
  this->place_mark(0, 0, DamageMark::active);
  this->set_byte(TestFixture::mark(0) + DamageMark::delay, 0);
  this->set_byte(TestFixture::mark(0) + DamageMark::delay_reload, 0);
  this->set_byte(TestFixture::mark(0) + DamageMark::frames, 0);
  // The delay byte is decremented before it is tested, so 0 wraps to 255 and needs 256 updates to
  // come back to 0 and move the frame on once.
  for (int i = 0; i < 256; ++i) this->update(0);
  EXPECT_EQ(this->byte(TestFixture::mark(0) + DamageMark::frame), 1u);
  // The frame is a byte as well: stepping from 255 wraps to 0, which equals the frame count of 0
  // and ends the animation.
  this->set_byte(TestFixture::mark(0) + DamageMark::frame, 255);
  this->set_byte(TestFixture::mark(0) + DamageMark::delay, 1);
  this->update(0);
  EXPECT_EQ(this->flags(0), DamageMark::active | DamageMark::finished);
}

TYPED_TEST(DamageMarks, DrawnOnlyInViewAndWhileTheListsHaveRoom) {
  using L = TypeParam;
  struct Case {
    i16 vx, vy;
    bool drawn;
  };
  // The margins differ by one: x is drawn from -32 but y only from -31. On the far side both stop
  // at the view size, so 319,199 is the last point drawn.
  const Case cases[] = {{-32, 0, true}, {-33, 0, false}, {0, -31, true}, {0, -32, false},
                        {319, 199, true}, {320, 0, false}, {0, 200, false}};
  for (const Case& k : cases) {
    this->run_with_edi(L::clear_damage_marks, table);
    this->place_mark(0, 0, DamageMark::active, static_cast<u16>(1000 + k.vx), static_cast<u16>(2000 + k.vy));
    this->set_byte(TestFixture::mark(0) + DamageMark::frame, 2);
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->update(0);
    ASSERT_EQ(this->drawn(), k.drawn ? 1u : 0u) << k.vx << "," << k.vy;
    // The pointer to the mark is stored whether or not the mark is drawn.
    EXPECT_EQ(this->get(L::scratch_pointer_2), TestFixture::mark(0));
    if (!k.drawn) continue;
    EXPECT_EQ(this->word(L::sprite_draw_list), static_cast<u16>(k.vx));
    EXPECT_EQ(this->word(L::sprite_draw_list + 2), static_cast<u16>(k.vy));
    EXPECT_EQ(this->word(L::sprite_draw_list + 4), 502u);
    EXPECT_EQ(this->word(L::sprite_draw_list + 6), 0u);
  }
  // Each full condition sets the flag and draws nothing; the mark animates on.
  enum Full { flag, list, parts };
  for (const Full full : {flag, list, parts}) {
    this->run_with_edi(L::clear_damage_marks, table);
    this->place_mark(0, 0, DamageMark::active);
    // The flag is set in advance only for its own case. In the other two it starts at 0, so the 1
    // found afterwards must come from the routine noticing the lack of room.
    this->put(L::draw_list_full_flag, full == flag);
    this->put(L::sprite_draw_list_end, full == list ? L::sprite_draw_list_limit : L::sprite_draw_list);
    this->put(L::sprite_part_area_end, full == parts ? L::sprite_part_area_limit : L::sprite_part_area);
    const u32 end = this->get(L::sprite_draw_list_end);
    this->update(0);
    EXPECT_EQ(this->get(L::sprite_draw_list_end), end) << full;
    EXPECT_EQ(this->get(L::draw_list_full_flag), 1) << full;
    EXPECT_EQ(this->byte(TestFixture::mark(0) + DamageMark::frame), 1u) << full;
  }
}

TYPED_TEST(DamageMarks, SmokingImagePuffsOnceIn32EvenUndrawn) {
  using L = TypeParam;
  const u16 smoking = L::smoking_damage_mark_image;
  struct Case {
    u32 random;
    bool puff;
  };
  // A puff needs the low five bits of the random number to be zero: 0x40 has them clear, 0x21
  // leaves 1 and 0x1F leaves 31.
  for (const Case& k : {Case{0x40, true}, Case{0x21, false}, Case{0x1F, false}}) {
    this->t.forget_calls();
    this->run_with_edi(L::clear_damage_marks, table);
    this->place_mark(0, 0, DamageMark::active, 9000, 9000);  // out of view
    // The check is on the image shown, base plus frame. Starting one below with frame 1 gives the
    // smoking image, so a test of the stored image alone would miss it.
    this->set_word(TestFixture::mark(0) + DamageMark::image, smoking - 1);
    this->set_byte(TestFixture::mark(0) + DamageMark::frame, 1);
    this->random_value = k.random;
    this->update(0);
    EXPECT_EQ(this->calls_of(L::random_second_stream).size(), 1u);
    const auto puffs = this->calls_of(L::spawn_random_map_sprite);
    ASSERT_EQ(puffs.size(), k.puff ? 1u : 0u);
    if (k.puff) {
      EXPECT_EQ(puffs[0].eax & 0xFFFF, 9005u);
      EXPECT_EQ(puffs[0].ebx & 0xFFFF, 9000u);
    }
  }
  // Other images draw nothing at random.
  this->t.forget_calls();
  // With frame 0 the image shown is one below the smoking one. No random number may then be drawn,
  // as an extra draw would shift the later values of that stream.
  this->set_byte(TestFixture::mark(0) + DamageMark::frame, 0);
  this->update(0);
  EXPECT_TRUE(this->calls_of(L::random_second_stream).empty());
}

TYPED_TEST(DamageMarks, WalkStopsAtTheFirstFreeRecordOrAfterFifty) {
  this->place_mark(0, 0);
  this->place_mark(2, 0);  // behind the free record 1
  this->update(0);
  EXPECT_EQ(this->flags(0), DamageMark::active);
  EXPECT_EQ(this->flags(2), 0u);
  for (u32 i = 0; i < DAMAGE_MARKS_PER_TABLE; ++i) this->place_mark(i, 5);
  // A walk that counted one record too many would take this one for a mark.
  this->set_word(table + DAMAGE_MARK_TABLE_SIZE, 1);  // past the table, looks used
  this->update(10);
  EXPECT_EQ(this->flags(49), DamageMark::active);
  EXPECT_EQ(this->byte(table + DAMAGE_MARK_TABLE_SIZE + DamageMark::flags), 0u);
}

TYPED_TEST(DamageMarks, RepairPutsOutMarksAtOrAboveTheLevel) {
  using L = TypeParam;
  struct Case {
    i16 threshold;
    u8 flags;
    u8 after;
  };
  constexpr u8 lit = DamageMark::active;
  // Marks whose magnitude is at or above the level go out, so 300 and -500 do and 200 stays. -2
  // stays lit although 0xFFFE is above 300 as an unsigned word. A finished mark keeps both flags,
  // so repair does not make it ready to play again.
  const Case cases[] = {{300, lit, 0},
                        {-500, lit, 0},
                        {200, lit, lit},
                        {-2, lit, lit},
                        {300, lit | DamageMark::finished, lit | DamageMark::finished},
                        {300, 0, 0}};
  for (u32 i = 0; i < std::size(cases); ++i) this->place_mark(i, cases[i].threshold, cases[i].flags);
  this->deactivate(300);
  EXPECT_EQ(this->get(L::damage_mark_level), 300);
  for (u32 i = 0; i < std::size(cases); ++i) EXPECT_EQ(this->flags(i), cases[i].after) << cases[i].threshold;
  // The next update at the same level lights the mark put out again.
  this->t.forget_calls();
  // Both routines include the boundary: a threshold of 300 is put out at level 300 and also
  // reached by it. The -2 mark is still lit, so it is not set off a second time.
  this->update(300);
  EXPECT_EQ(this->flags(0), lit);
  EXPECT_EQ(this->flags(1), 0u) << "500 not reached";
  EXPECT_TRUE(this->calls_of(L::apply_impact_at_point).empty());
}

}  // namespace
}  // namespace kolv
