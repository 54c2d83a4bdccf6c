// Impact marks after they are made: the short marks and their covering
// test, the burst at a point, and each mark's frame (drawing into the
// sprite lists, ageing, the blast on the third frame), over both releases.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../core_services/release_harness.h"
#include "blast_stubs.h"
#include "effect_spawns.h"
#include "impacts/impact_at_point.h"
#include "impacts/impact_marks.h"

namespace kolv {
namespace {

using testing::kept_registers::all;
using testing::kept_registers::none;
using testing::Spawn;

// Follows impact marks from their creation to their release. The tests write marks straight into
// the slot table or add them through add_impact_mark, then run update_impact_mark one frame at a
// time; it draws the mark at EDI, ages it when scan_variant_flag is clear, and blasts nearby
// objects on the step from frame 2 to 3. Stubs log the spawned effects, the damage and the calls.
// The spawn log is separate from the call records, so a test that compares several runs has to
// clear both.
constexpr u32 source = 0x00300000;
// Screen positions are map positions minus the camera: a mark at (1040, 2030) is drawn from (40,
// 30).
constexpr u16 camera_x = 1000, camera_y = 2000, view_w = 320, view_h = 200;

// The lists of objects in the blast rectangle, objects to be destroyed and damage dealt come from
// the base classes; this class adds the marks, the view and the spawn log.
template <class L>
class ImpactMarkPass : public testing::ReleaseHarness<L>, public testing::BlastStubs<L> {
 protected:
  // Filled in call order by the five spawners logged in SetUp, with their count, point and
  // parameters.
  std::vector<Spawn> spawns;
  std::vector<u8> suppressed;    // suppress_destruction_sound at each destruction

  void SetUp() override {
    this->install(*this);
    // Each entry starts with the spawner's address, so a test can tell which routine threw an
    // effect as well as how much.
    testing::log_spawns<L>(*this, spawns,
                           {L::spawn_small_pieces, L::spawn_low_small_pieces, L::spawn_effects_forced,
                            L::spawn_low_fragments_forced, L::spawn_slant_fragments_forced});
    this->stub(L::hit_movers_near_point);
    for (const recomp::Routine r : {L::update_object_engagement, L::add_unit_to_id_list,
                                    L::scan_units_in_same_region, L::mark_impact_target})
      this->stub(r, {.body = {}, .kept = none});
    this->stub(L::step_object_orders_saving_registers);
    // The flag is read during the call because it is back at 0 once the destruction is done.
    this->stub(L::spawn_destruction_effects, {.body = [this](CpuState& c) {
                 suppressed.push_back(recomp::get(c, L::suppress_destruction_sound));
               }});
    this->put(L::camera_x, camera_x);
    this->put(L::camera_y, camera_y);
    this->put(L::view_width, view_w);
    this->put(L::view_height, view_h);
    // End equal to start means no extension entries are in use.
    this->put(L::sprite_part_area_end, L::sprite_part_area);
    // Every slot starts free, so a test sees only the marks it makes itself.
    for (u32 i = 0; i < IMPACT_MARK_SLOTS; ++i) this->set_word(mark(i), free_impact_mark);
    // Frame f is drawn 3 * f lower, so frame 2 adds 6 and frame 4 adds 12 in the expected
    // positions.
    for (u32 f = 0; f < 16; ++f) this->set_byte(L::impact_mark_y_offsets + f, 3 * f);
    // The two image bases are far apart, so an image number shows both the set and the frame: 7002
    // is large, 6002 small, both frame 2.
    this->put(L::impact_mark_large_image, 7000);
    this->put(L::impact_mark_small_image, 6000);
    // The high byte is filler showing that only the low byte is the frame count.
    this->put(L::impact_mark_large_frames, 0x3309);  // 9 frames (low byte)
    this->put(L::impact_mark_small_frames, 0x4405);  // 5 frames
  }
  static constexpr u32 mark(u32 i) { return L::impact_mark_table + i * IMPACT_MARK_SLOT_SIZE; }
  // 80 bytes below the limit leaves room for ten 8-byte entries, so the list is not full unless a
  // test asks for it.
  static constexpr u32 entry() { return L::sprite_draw_list_limit - 80; }
  // Writing x is what puts the slot in use. Side and shooter default to 255, a mark without a
  // known causer.
  void make_mark(u32 i, u16 x, u16 y, u8 frame, u8 strength, u8 flags, u8 side = 255, u8 shooter = 255) {
    this->set_word(mark(i) + ImpactMark::x, x);
    this->set_word(mark(i) + ImpactMark::y, y);
    this->set_byte(mark(i) + ImpactMark::frame, frame);
    this->set_byte(mark(i) + ImpactMark::strength, strength);
    this->set_byte(mark(i) + ImpactMark::side, side);
    this->set_byte(mark(i) + ImpactMark::shooter, shooter);
    this->set_byte(mark(i) + ImpactMark::flags, flags);
  }
  // One frame of mark i; returns how far EDI moved.
  u32 update(u32 i, u32 edi = entry()) {
    this->t.poison_registers();
    this->t.c.ebp = mark(i);
    this->t.c.edi = edi;
    this->run(L::update_impact_mark);
    // 8 when one entry was written, 0 when nothing was drawn.
    return this->t.c.edi - edi;
  }
  // Frames of mark i on which the half-rate tick is clear, until it is freed
  // or `limit` frames have passed; returns the frames run.
  u32 age_until_free(u32 i, u32 limit) {
    this->put(L::scan_variant_flag, 0);
    // Counts from 1, so the frame that frees the mark is included.
    for (u32 n = 1; n <= limit; ++n) {
      update(i);
      if (this->word(mark(i)) == free_impact_mark) return n;
    }
    // One more than the limit tells a mark still alive from one freed on the last frame.
    return limit + 1;
  }
  // A blast calls the mover hit once, so the number of those calls is the number of blasts.
  u32 blasts() { return static_cast<u32>(this->calls_of(L::hit_movers_near_point).size()); }
  // A targetable object of index `index` (id index + 1) for the blasts.
  u32 object(u8 index, u8 side, u8 mode, u8 state = 0, u16 x = 3000, u16 y = 4000) {
    // Objects are placed by id, one more than the index the rectangle list and the marks use.
    this->place_object(index + 1, side, x, y);
    const u32 o = this->record(index + 1);
    this->set_byte(o + ObjectRecord::mode, mode);
    this->set_byte(o + ObjectRecord::state, state);
    return o;
  }
  // Runs the blast of a strength-`strength` mark of `side` and `shooter` at (500, 600).
  void blast(u8 strength, u8 side, u8 shooter) {
    // Made at frame 2, so a single update steps it to 3 and sets off the blast. The point is left
    // of and above the camera, so nothing is drawn.
    make_mark(0, 500, 600, 2, strength, 0, side, shooter);
    this->put(L::scan_variant_flag, 0);
    // Not part of the call records, so forget_calls leaves it alone. damage_seen is not cleared
    // here either; a test that repeats blasts and checks it must do so.
    spawns.clear();
    this->t.forget_calls();
    update(0);
  }
};
TYPED_TEST_SUITE(ImpactMarkPass, testing::Releases);

// Covering needs bit 0 in the flags and a slot in use, and both edges count: for x = 100 the range
// is 100 to 116.
TYPED_TEST(ImpactMarkPass, BitZeroMarksCoverSixteenPixelsRightAndDown) {
  using L = TypeParam;
  this->make_mark(3, 100, 200, 0, 0, ImpactMark::spray_kind);
  this->make_mark(4, 300, 300, 0, 0, ImpactMark::short_kind);  // never covers
  this->make_mark(5, 400, 400, 0, 0, ImpactMark::spray_kind);
  // The free value overwrites x but leaves y and the flags, so only the test for a free slot can
  // reject this mark.
  this->set_word(TestFixture::mark(5), free_impact_mark);  // free: never covers
  struct Case {
    u16 x, y;
    bool covered;
  };
  // 116 is covered and 117 is not. The last case asks for x = 0xFFFF, the very value in the free
  // slot, and must still find nothing.
  const Case cases[] = {{100, 200, true},  {116, 216, true},  {108, 208, true},  {117, 200, false},
                        {99, 200, false},  {100, 217, false}, {300, 300, false}, {0xFFFF, 400, false}};
  for (const Case& k : cases) {
    this->t.poison_registers();
    this->t.c.eax = 0xABCD0000u | k.x;
    this->t.c.ebx = 0xDCBA0000u | k.y;
    const CpuState before = this->t.c;
    this->run(L::find_impact_mark_at_point);
    EXPECT_EQ(this->t.c.cf != 0, k.covered) << k.x << "," << k.y;
    this->expect_registers_kept(before);
    // The routine leaves the point zero-extended in the scratch words, without the pattern from
    // the upper register halves.
    EXPECT_EQ(this->get(L::scratch_pointer), k.x);
    EXPECT_EQ(this->get(L::scratch_pointer_2), k.y);
  }
}

TYPED_TEST(ImpactMarkPass, ShortMarksAndTheirEffect) {
  using L = TypeParam;
  // The side is the low two bits, so 0xF6 gives 2 whatever the bits above hold.
  this->set_byte(source + 30, 0xF6);  // side 2
  this->set_byte(source + 32, 17);
  // Two hits at one point: a short mark never covers, so both are added.
  for (const u32 slot : {0u, 1u}) {
    this->t.poison_registers();
    this->t.c.eax = 0x99990000u | 100;
    this->t.c.ebx = 0x88880000u | 50;
    this->t.c.ebp = source;
    const CpuState before = this->t.c;
    this->run(L::add_impact_mark);
    ASSERT_EQ(this->t.c.cf, 0);
    // The first free slot is taken: 0, and then 1 on the second hit.
    EXPECT_EQ(this->t.c.edi, TestFixture::mark(slot));
    // EDI is left out of the comparison because it returns the new slot.
    this->expect_registers_kept(before, testing::kept_registers::edi);
    const u32 m = TestFixture::mark(slot);
    EXPECT_EQ(this->word(m + ImpactMark::x), 100);
    EXPECT_EQ(this->word(m + ImpactMark::y), 50);
    EXPECT_EQ(this->byte(m + ImpactMark::frame), 0);
    EXPECT_EQ(this->byte(m + ImpactMark::strength), 0);
    EXPECT_EQ(this->byte(m + ImpactMark::side), 2);
    EXPECT_EQ(this->byte(m + ImpactMark::shooter), 17);
    EXPECT_EQ(this->byte(m + ImpactMark::flags), ImpactMark::short_kind);
  }
  const u16 image = L::is_dos ? 1945 : 1956;
  // The effect point is (100 - 152, 50 - 84) = (-52, -34) in 16-bit form.
  const Spawn effect{L::spawn_low_fragments_forced.address, 1, u16(100 - 152), u16(50 - 84), image, 0, 12, 0, 7};
  EXPECT_EQ(this->spawns, (std::vector<Spawn>{effect, effect}));

  // Without a source record the mark has no side and no shooter.
  this->t.c.ebp = 0xFFFFFFFFu;
  this->run(L::add_impact_mark);
  EXPECT_EQ(this->byte(TestFixture::mark(2) + ImpactMark::side), 255);
  EXPECT_EQ(this->byte(TestFixture::mark(2) + ImpactMark::shooter), 255);
}

TYPED_TEST(ImpactMarkPass, NoShortMarkWhereCoveredOrTableFull) {
  using L = TypeParam;
  this->make_mark(7, 100, 200, 0, 0, ImpactMark::spray_kind);
  // (108, 210) is 8 right of and 10 below the mark, inside its 16 pixels, so the new mark is
  // refused.
  this->t.c.eax = 108, this->t.c.ebx = 210, this->t.c.ebp = 0xFFFFFFFFu;
  this->run(L::add_impact_mark);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->word(TestFixture::mark(0)), free_impact_mark);

  // These marks are far from (100, 200) and lack bit 0, so the refusal can only come from the full
  // table.
  for (u32 i = 0; i < IMPACT_MARK_SLOTS; ++i) this->make_mark(i, 1000, 1000, 0, 0, 0);
  this->t.c.eax = 100, this->t.c.ebx = 200, this->t.c.ecx = 0x5555AAAAu;
  this->run(L::add_impact_mark);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.ecx, 0x5555AAAAu);  // kept when the table is full too
  // Neither refusal threw an effect: the spawn comes only with a mark that was added.
  EXPECT_TRUE(this->spawns.empty());
}

TYPED_TEST(ImpactMarkPass, BurstCountIsTheLowFourBitsAtLeastOne) {
  using L = TypeParam;
  // 0x17 keeps its low four bits, 7. 16 and 32 have none of them set and, like 0, are raised to 1.
  const u32 counts[][2] = {{9, 9}, {16, 1}, {32, 1}, {0x17, 7}, {0, 1}, {15, 15}};
  const u16 image = L::is_dos ? 2586 : 2597;
  for (const auto& k : counts) {
    this->spawns.clear();
    // Preset to 9 so that the 0 expected at the end of the spawn record proves the routine sets
    // it.
    this->put(L::effect_param_last_frame, 9);
    this->t.c.eax = 0x12340000u | 100;
    this->t.c.ebx = 0x56780000u | 50;
    this->t.c.ecx = k[0];
    this->run(L::spawn_point_effects);
    const Spawn burst{L::spawn_slant_fragments_forced.address, k[1], u16(100 - 160), u16(50 - 92), image, 0, 12, 0, 0};
    EXPECT_EQ(this->spawns, (std::vector<Spawn>{burst})) << k[0];
    // Only AX is changed to the shifted x, 100 - 160 = -60; the upper half still holds 0x1234.
    EXPECT_EQ(this->calls_of(L::spawn_slant_fragments_forced).back().eax, 0x12340000u | u16(100 - 160));
  }
}

// The margins are not alike: a mark may be 32 pixels left of the view but only 31 above it, while
// the right and bottom edges have no margin.
TYPED_TEST(ImpactMarkPass, DrawnOnlyInsideTheViewAndItsMargins) {
  using L = TypeParam;
  // Without ageing the mark stays at the frame it was made with, here 4.
  this->put(L::scan_variant_flag, 1);  // no ageing
  struct Case {
    i32 sx, sy;
    bool drawn;
  };
  const Case cases[] = {{-32, 0, true},     {-33, 0, false},     {0, -31, true},  {0, -32, false},
                        {view_w, 0, false}, {view_w - 1, 0, true}, {0, view_h, false}, {5, view_h - 1, true}};
  for (const Case& k : cases) {
    this->make_mark(0, static_cast<u16>(camera_x + k.sx), static_cast<u16>(camera_y + k.sy), 4, 10, 0);
    EXPECT_EQ(this->update(0), k.drawn ? 8u : 0u) << k.sx << "," << k.sy;
    if (k.drawn) {
      EXPECT_EQ(static_cast<i16>(this->word(TestFixture::entry())), k.sx);
      // 3 * 4 = 12 comes from the offset table, and 16 is added to every mark's y.
      EXPECT_EQ(static_cast<i16>(this->word(TestFixture::entry() + 2)), k.sy + 12 + 16) << "y offset of frame 4";
    }
    // A mark outside the view is skipped without reporting full lists.
    EXPECT_EQ(this->get(L::sprite_lists_full), 0);
  }
}

// The kind picks the image set and strength picks large or small sprays. A strength above 48 at
// detail 2 or more moves the image into an extension entry.
TYPED_TEST(ImpactMarkPass, ImageByKindStrengthAndDetail) {
  using L = TypeParam;
  this->put(L::scan_variant_flag, 1);
  const u16 plain = L::is_dos ? 395 : 396, short_base = L::is_dos ? 5895 : 5978;
  struct Case {
    u8 flags, strength, detail;
    u16 image;    // of the main entry, or of the extension
    bool extended;
    u16 y_offset;  // frame 2: 6 from the table, 0 for short marks
    u8 step;
  };
  // The step is (strength - 48) / 8 rounded down: 49 gives 0, 56 gives 1 and 127 gives 9. Sprays
  // turn large at 25. Strength 200 is -56 as a signed byte and so falls below both limits.
  const Case cases[] = {
      {0, 10, 3, u16(plain + 2), false, 6, 0},
      {ImpactMark::short_kind, 10, 3, u16(short_base + 2), false, 0, 0},
      {ImpactMark::short_kind | ImpactMark::spray_kind, 10, 0, u16(short_base + 2), false, 0, 0},
      {ImpactMark::spray_kind, 24, 0, 6002, false, 6, 0},
      {ImpactMark::spray_kind, 25, 0, 7002, false, 6, 0},
      {ImpactMark::spray_kind, 200, 2, 6002, false, 6, 0},  // a negative strength: small set, never extended
      {0, 49, 1, u16(plain + 2), false, 6, 0},
      {0, 48, 2, u16(plain + 2), false, 6, 0},
      {0, 49, 2, u16(plain + 2), true, 6, 0},
      {ImpactMark::short_kind, 56, 2, u16(plain + 2), true, 0, 1},  // bit 1 plays no part in the extended image
      {ImpactMark::spray_kind, 127, 9, 7002, true, 6, 9},
  };
  for (const Case& k : cases) {
    this->put(L::effects_detail_level, k.detail);
    // Starting 32 bytes into the area makes the offset stored in the main entry non-zero, so it
    // can be told from a field left at 0.
    this->put(L::sprite_part_area_end, L::sprite_part_area + 32);
    // Lies 8 bytes into the extension about to be written, to show that only its first 8 bytes are
    // touched.
    this->set_dword(L::sprite_part_area + 40, 0x5A5A5A5A);
    this->make_mark(0, camera_x + 40, camera_y + 30, 2, k.strength, k.flags);
    ASSERT_EQ(this->update(0), 8u);
    const u32 e = TestFixture::entry();
    const u16 main_y = 30 + k.y_offset + 16;
    EXPECT_EQ(this->word(e), 40);
    EXPECT_EQ(this->word(e + 2), main_y);
    if (!k.extended) {
      EXPECT_EQ(this->word(e + 4), k.image) << int{k.flags} << "/" << int{k.strength};
      // 0xF0FF here marks an entry with its own image; an extended one has 0xFFFF and holds an
      // offset in place of the image.
      EXPECT_EQ(this->word(e + 6), 0xF0FF);
      EXPECT_EQ(this->get(L::sprite_part_area_end), L::sprite_part_area + 32);
      continue;
    }
    const u32 p = L::sprite_part_area + 32;
    // The offset of the extension from the start of the area, not its address.
    EXPECT_EQ(this->word(e + 4), 32);
    EXPECT_EQ(this->word(e + 6), 0xFFFF);
    EXPECT_EQ(this->word(p), 40);
    // The extension drops the common 16 and rises two pixels a step: for strength 127, 52 - 16 -
    // 18 = 18.
    EXPECT_EQ(this->word(p + 2), main_y - 16 - 2 * k.step) << int{k.strength};
    EXPECT_EQ(this->word(p + 4), k.image);
    EXPECT_EQ(this->byte(p + 6), static_cast<u8>(-k.step));
    EXPECT_EQ(this->byte(p + 7), 1);
    EXPECT_EQ(this->dword(p + 8), 0x5A5A5A5Au) << "the rest of the entry is left alone";
    // An extension takes 16 bytes, though only the first 8 are filled in.
    EXPECT_EQ(this->get(L::sprite_part_area_end), p + 16);
  }
}

// Any one of the three limits stops drawing, but ageing must go on or marks would outlive their
// time whenever the lists are full.
TYPED_TEST(ImpactMarkPass, FullListsDrawNothingButTheMarkAges) {
  using L = TypeParam;
  enum Full { flag, draw_list, extension };
  for (const Full full : {flag, draw_list, extension}) {
    // A non-zero value other than 1 also counts as full, and is 1 afterwards.
    this->put(L::sprite_lists_full, full == flag ? 7 : 0);
    this->put(L::sprite_part_area_end, full == extension ? L::sprite_part_area_limit : L::sprite_part_area);
    this->put(L::scan_variant_flag, 0);
    // Strength 10 needs no extension, yet a full extension area stops this mark from being drawn
    // as well.
    this->make_mark(0, camera_x + 40, camera_y + 30, 5, 10, 0);
    const u32 edi = full == draw_list ? L::sprite_draw_list_limit : TestFixture::entry();
    EXPECT_EQ(this->update(0, edi), 0u);
    EXPECT_EQ(this->get(L::sprite_lists_full), 1) << full;
    // Stepped from 5 to 6 although nothing was drawn.
    EXPECT_EQ(this->byte(TestFixture::mark(0) + ImpactMark::frame), 6);
  }
}

TYPED_TEST(ImpactMarkPass, LifetimesByKind) {
  using L = TypeParam;
  struct Case {
    u8 flags, frame, strength;
    u32 frames_to_free;
    u32 blasts;
  };
  // Marks count up until they reach their kind's frame count, except the count-down kind, which
  // goes from 11 to 0 in 11 frames. The blast belongs to the step from 2 to 3, so a mark made at
  // frame 3 has missed it.
  const Case cases[] = {
      {0, 0, 10, 12, 1},                       // frames 0-11, freed on 11 -> 12
      {ImpactMark::short_kind, 0, 10, 7, 1},   // frames 0-6
      {ImpactMark::spray_kind, 0, 24, 5, 1},   // the small set's 5 frames
      {ImpactMark::spray_kind, 0, 25, 9, 1},   // the large set's 9
      {ImpactMark::count_down_kind, 11, 10, 11, 0},
      {0, 3, 10, 9, 0},                        // made at frame 3: never blasts
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    // (10, 10) is outside the view, so the lifetimes are measured without any drawing.
    this->make_mark(0, 10, 10, k.frame, k.strength, k.flags);
    EXPECT_EQ(this->age_until_free(0, 30), k.frames_to_free) << int{k.flags};
    EXPECT_EQ(this->blasts(), k.blasts);
  }
  // Frames on which the tick is set leave the frame alone.
  this->make_mark(0, 10, 10, 2, 10, 0);
  this->put(L::scan_variant_flag, 1);
  this->update(0);
  EXPECT_EQ(this->byte(TestFixture::mark(0) + ImpactMark::frame), 2);
}

// The rectangle is shifted from the mark's point: from 6 left and 10 below it to 38 right and 42
// below it.
TYPED_TEST(ImpactMarkPass, BlastRectangleAndRegisters) {
  using L = TypeParam;
  this->make_mark(0, 500, 600, 2, 30, 0, 1, 4);
  this->put(L::scan_variant_flag, 0);
  this->t.c.ebp = TestFixture::mark(0);
  this->t.c.edi = 0x1234568;
  this->run(L::update_impact_mark);
  // The mark at (500, 600) is out of view, so no entry is written and EDI comes back as it was.
  EXPECT_EQ(this->t.c.edi, 0x1234568u);
  EXPECT_EQ(this->word(TestFixture::mark(0)), 500) << "not freed by the blast";
  EXPECT_EQ(this->byte(TestFixture::mark(0) + ImpactMark::frame), 3);
  const auto movers = this->calls_of(L::hit_movers_near_point);
  const auto rect = this->calls_of(L::collect_objects_in_rectangle);
  ASSERT_EQ(movers.size(), 1u);
  ASSERT_EQ(rect.size(), 1u);
  EXPECT_EQ(movers[0].eax & 0xFFFF, 494u);
  EXPECT_EQ(movers[0].ebx & 0xFFFF, 610u);
  // The corners go in EAX, EBX, ECX and EDX as left, top, right and bottom.
  EXPECT_EQ(rect[0].eax & 0xFFFF, 494u);
  EXPECT_EQ(rect[0].ebx & 0xFFFF, 610u);
  EXPECT_EQ(rect[0].ecx & 0xFFFF, 538u);
  EXPECT_EQ(rect[0].edx & 0xFFFF, 642u);
}

// An object of the mark's own side is passed over, and a hit enemy is set against the shooter when
// both the side and the shooter are known.
TYPED_TEST(ImpactMarkPass, BlastSparesTheCausingSideAndEngagesTheShooter) {
  using L = TypeParam;
  this->object(10, 1, 3);  // the causing side's own
  const u32 enemy = this->object(11, 2, 3);
  const u32 hidden = this->object(12, 2, 3);
  this->set_byte(hidden + ObjectRecord::side_flags, 2);  // not targetable
  this->in_rectangle = {10, 11, 12};
  struct Case {
    u8 side, shooter;
    u32 hit, engaged;
  };
  // With side 255 no side is spared, so both targetable objects are hit, and the shooter is not
  // engaged although it is given.
  const Case cases[] = {{1, 4, 1, 1}, {1, 255, 1, 0}, {255, 4, 2, 0}};
  for (const Case& k : cases) {
    // Not cleared by blast(), so the count would add up over the cases.
    this->damage_seen.clear();
    this->blast(30, k.side, k.shooter);
    EXPECT_EQ(this->damage_seen.size(), k.hit * (L::is_dos ? 1 : 2)) << "the Windows release hits sides 1-3 twice";
    const auto low = this->calls_of(L::spawn_low_small_pieces);
    EXPECT_EQ(low.size(), k.hit) << "particles only on hit objects";
    const auto engagements = this->calls_of(L::update_object_engagement);
    ASSERT_EQ(engagements.size(), k.engaged);
    if (k.engaged == 0) continue;
    // The mark stores index 4, which is id 5.
    const u32 shooter = this->record(5);
    EXPECT_EQ(engagements[0].ebp, enemy);
    EXPECT_EQ(engagements[0].esi, shooter);
    EXPECT_EQ(this->get(L::scratch_pointer), shooter);
    const auto listed = this->calls_of(L::add_unit_to_id_list);
    const auto scanned = this->calls_of(L::scan_units_in_same_region);
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(scanned.size(), 1u);
    EXPECT_EQ(listed[0].ebp, enemy);
    // DH carries the shooter's index.
    EXPECT_EQ((listed[0].edx >> 8) & 0xFF, 4u);
    // The registers swap roles between the calls: here ESI is the enemy and EBP the shooter, the
    // reverse of the engagement call.
    EXPECT_EQ(scanned[0].esi, enemy);
    EXPECT_EQ(scanned[0].ebp, shooter);
  }
}

// The object's mode chooses the particle spawner and what a destruction leads to, state 18
// suppresses part of it, and detail scales the counts.
TYPED_TEST(ImpactMarkPass, BlastParticlesAndDestructionByMode) {
  using L = TypeParam;
  struct Case {
    u8 mode, state, detail;
    bool destroyed;
    u32 particles;        // count, through the mode's spawner
    u32 destructions;     // spawn_destruction_effects
    u32 orders_steps;
    u32 targets_marked;
    u32 extra_debris;     // forced debris of a quiet destruction
  };
  // Particles double with detail up to 3: mode 1 gives 4, 8, 16 and 32, the others 1, 2, 4 and 8.
  // Mode 2 adds twice as many debris pieces when destroyed. A destroyed mode 3 object is marked as
  // a target instead of getting destruction effects, and in state 18 it gets nothing.
  const Case cases[] = {
      {1, 0, 0, false, 4, 0, 0, 0, 0},  {1, 0, 1, false, 8, 0, 0, 0, 0},  {1, 0, 2, true, 16, 1, 1, 0, 0},
      {1, 18, 7, false, 32, 0, 0, 0, 0}, {3, 0, 0, false, 1, 0, 0, 0, 0}, {3, 0, 1, true, 2, 0, 0, 1, 0},
      {3, 18, 1, true, 0, 0, 0, 0, 0},  {2, 0, 2, true, 4, 1, 1, 0, 8},   {2, 0, 9, true, 8, 1, 1, 0, 16},
  };
  for (const Case& k : cases) {
    const u32 o = this->object(20, 2, k.mode, k.state, 700, 800);
    this->set_byte(o + ObjectRecord::flags98, 0xF6);
    this->in_rectangle = {20};
    this->destroyed = k.destroyed ? std::vector<u8>{20} : std::vector<u8>{};
    this->suppressed.clear();
    this->put(L::effects_detail_level, k.detail);
    // The particle spawn does not set the last frame, so this 9 must turn up in its record; the
    // debris spawn sets its own 5.
    this->put(L::effect_param_last_frame, 9);  // left as it is for the particles
    this->blast(30, 0, 255);
    // The point is the object's, shifted by 146 and 82, and not the mark's.
    const Spawn hit{(k.mode == 1 ? L::spawn_small_pieces : L::spawn_low_small_pieces).address,
                    k.particles, 700 - 146, 800 - 82, 250, 0, 4, 0, 9};
    // Built in the order the blast spawns: particles first, then the debris of a quiet
    // destruction.
    std::vector<Spawn> expected;
    if (k.particles != 0) expected.push_back(hit);
    if (k.extra_debris != 0)
      expected.push_back({L::spawn_effects_forced.address, k.extra_debris, 700 - 154, 800 - 80,
                          u16(L::is_dos ? 557 : 558), 0, 12, 2, 5});
    EXPECT_EQ(this->spawns, expected) << int{k.mode} << "/" << int{k.state};
    EXPECT_EQ(this->calls_of(L::spawn_destruction_effects).size(), k.destructions);
    EXPECT_EQ(this->calls_of(L::step_object_orders_saving_registers).size(), k.orders_steps);
    EXPECT_EQ(this->calls_of(L::mark_impact_target).size(), k.targets_marked);
    if (k.destructions != 0) {
      EXPECT_EQ(this->suppressed, (std::vector<u8>{u8(k.mode == 2)})) << "quiet for mode 2 only";
      // The flag is lowered again after a quiet destruction, so later ones can be heard.
      EXPECT_EQ(this->get(L::suppress_destruction_sound), 0);
      EXPECT_EQ(this->calls_of(L::step_object_orders_saving_registers)[0].ebp, o);
    }
  }
}

TYPED_TEST(ImpactMarkPass, WindowsBlastKeepsTheHalvedDamage) {
  using L = TypeParam;
  this->object(30, 0, 3);
  this->object(31, 0, 3);
  this->object(32, 2, 3);
  // The order matters: the halving by the first two objects carries over to the third.
  this->in_rectangle = {30, 31, 32};
  // The mark's side is 1, so none of the three objects is spared.
  this->blast(20, 1, 255);
  // The Windows adjustment halves DH in place for side 0 and hits the other
  // sides twice; the blast goes on with what is left in DH.
  const std::vector<u8> expected = L::is_dos ? std::vector<u8>{20, 20, 20} : std::vector<u8>{10, 5, 5, 5};
  // On Windows 20 is halved to 10 for the first side 0 object and to 5 for the second; the side 2
  // object is then hit twice with 5. On DOS each object takes the full 20.
  EXPECT_EQ(this->damage_seen, expected);
}

TYPED_TEST(ImpactMarkPass, ThePassDrawsEveryMarkInUseIntoTheList) {
  using L = TypeParam;
  this->put(L::scan_variant_flag, 1);
  // The pass takes its write position from this variable and stores the new end back into it,
  // where a single update uses EDI.
  this->put(L::sprite_draw_list_end, TestFixture::entry());
  this->make_mark(3, camera_x + 1, camera_y + 1, 0, 10, 0);
  this->make_mark(9, camera_x + 2, camera_y + 2, 0, 10, 0);
  // Its screen position is (-1000, -2000), so it takes no entry and leaves no gap in the list.
  this->make_mark(20, 0, 0, 0, 10, 0);  // out of view
  this->make_mark(49, camera_x + 3, camera_y + 3, 0, 10, 0);
  this->run(L::update_all_impact_marks);
  // Three drawn marks of 8 bytes each.
  EXPECT_EQ(this->get(L::sprite_draw_list_end), TestFixture::entry() + 24);
  // The screen x values 1, 2 and 3 show that the entries follow slot order.
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(this->word(TestFixture::entry() + 8 * i), i + 1);
}

}  // namespace
}  // namespace kolv
