/*
 * Checks the pass that draws, ages and frees the particles of the table, and the search for a free
 * record. Flat particles and bursts go to the drawing slot with an image chosen by code and life;
 * those with a negated y drift and go through the sprite draw list instead. Both routes are
 * recorded in the same list, which a helper empties before each pass. Flat particles age only when
 * the half-rate toggle allows it, so the tests set it to hold life still or to let it run.
 */
#include "effects/particles.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

using P = ParticleRecord;

// The view: camera at 1000, 2000 and 320 x 200; the drawing slot and the
// sprite draw list's adder as recording stubs.
template <class L>
class Particles : public EffectsHarness<L> {
 protected:
  Particles() {
    for (u32 n = 0; n < particle_records; ++n) this->set_word(record(n), particle_free);
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::view_width, 320);
    this->put(L::view_height, 200);
    // The four bases lie far apart, so an image number alone tells which set it came from.
    this->set_word(L::particle_image_base, 100);
    this->set_word(L::particle_image_base + 2, 300);
    this->set_word(L::drift_image_base, 500);
    this->set_word(L::drift_image_base + 2, 700);
    this->stub_drawing();
    // The draw list's adder takes its arguments in registers like the drawing slot, so they are
    // copied into the same SlotCall form. The body relies on its own call already being the last
    // one in calls().
    this->stub(L::add_sprite_to_draw_list, {.body = [this](CpuState&) {
                                              const StubCall& call = this->t.calls().back();
                                              this->drawn.push_back({call.address, static_cast<u16>(call.eax),
                                                                     static_cast<u16>(call.ebx),
                                                                     static_cast<u16>(call.ecx), call.edx, 0, 0, 0, 0});
                                            }});
  }
  static constexpr u32 record(u32 n) { return L::particle_table + n * P::size; }
  u32 place(u32 n, u16 x, u16 y, u8 life, u8 code) {
    const u32 r = record(n);
    this->set_word(r + P::x, x);
    this->set_word(r + P::y, y);
    this->set_byte(r + P::life, life);
    this->set_byte(r + P::code, code);
    return r;
  }
  std::vector<SlotCall> pass() {
    this->drawn.clear();
    this->run(L::update_particles);
    return this->drawn;
  }
};
TYPED_TEST_SUITE(Particles, Releases);

// The image is the base plus the low bits of the code plus an ageing step of 0 to 2. Code 0x45
// takes the second base and gives 300 + 5. Code 255 has both bit 0x80 and bit 0x40 set and must
// count as a burst, so bit 0x80 has to be tested first.
TYPED_TEST(Particles, FlatKindsTheirImagesAndVisibility) {
  using L = TypeParam;
  using H = EffectsHarness<L>;
  struct Case {
    const char* name;
    u16 x, y;
    u8 life, code;
    u16 image;  // 0: not drawn
  };
  // Bursts change image below life 62 and again below 31, and life is signed there, so 200 is
  // negative and takes the last step. At the view's edges -8 is already out and -7 still in, while
  // a position equal to the width or height is out.
  const Case cases[] = {
      {"first base, life 8", 1010, 2010, 8, 5, 105},
      {"first base, life 7", 1010, 2010, 7, 5, 106},
      {"first base, life 3", 1010, 2010, 3, 5, 107},
      {"first base, highest code", 1010, 2010, 0, 0x3F, 100 + 0x41},
      {"code 255 is a burst", 1010, 2010, 0, 255, static_cast<u16>(L::burst_image_first + 127 + 2)},
      {"second base", 1010, 2010, 9, 0x45, 305},
      {"burst, life 62", 1010, 2010, 62, 0x83, static_cast<u16>(L::burst_image_first + 3)},
      {"burst, life 61", 1010, 2010, 61, 0x83, static_cast<u16>(L::burst_image_first + 4)},
      {"burst, life 31", 1010, 2010, 31, 0x83, static_cast<u16>(L::burst_image_first + 4)},
      {"burst, life 30", 1010, 2010, 30, 0x83, static_cast<u16>(L::burst_image_first + 5)},
      {"burst, life 200 reads negative", 1010, 2010, 200, 0x80, static_cast<u16>(L::burst_image_first + 2)},
      {"x at -8", 992, 2010, 9, 0, 0},
      {"x at -7", 993, 2010, 9, 0, 100},
      {"x at the width", 1320, 2010, 9, 0, 0},
      {"y at -8", 1010, 1992, 9, 0, 0},
      {"y at -7", 1010, 1993, 9, 0, 100},
      {"y at the height", 1010, 2200, 9, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // With the toggle at 0xFF this pass does not age the particle, so the life that chose the
    // image can be checked unchanged afterwards.
    this->put(L::half_rate_toggle, 0xFF);
    this->place(7, k.x, k.y, k.life, k.code);
    const std::vector<SlotCall> d = this->pass();
    ASSERT_EQ(d.size(), k.image != 0 ? 1u : 0u);
    if (k.image != 0) {
      EXPECT_EQ(d[0].address, H::draw_image);
      EXPECT_EQ(d[0].ax, static_cast<u16>(k.x - 1000));
      EXPECT_EQ(d[0].bx, static_cast<u16>(k.y - 2000));
      EXPECT_EQ(d[0].cx, k.image);
    }
    EXPECT_EQ(this->byte(this->record(7) + P::life), k.life) << "nothing ages on this frame";
  }
}

TYPED_TEST(Particles, UnloadedSetsDrawNothingButStillAge) {
  using L = TypeParam;
  // 0xFFFF as a base means the set is not loaded. Skipping the ageing as well would leave such
  // particles in the table for good.
  this->set_word(L::particle_image_base, 0xFFFF);
  const u32 r = this->place(0, 1010, 2010, 5, 1);
  EXPECT_TRUE(this->pass().empty());
  EXPECT_EQ(this->byte(r + P::life), 4);
}

TYPED_TEST(Particles, FlatKindsAgeAndEnd) {
  using L = TypeParam;
  struct Case {
    u8 life, code;
    u8 life_after;
    bool freed;
  };
  // A flat particle ends when its life drops below zero, so life 1 survives at 0 and is freed on
  // reaching 0xFF. A burst already ends on reaching 0.
  for (const Case& k : {Case{1, 0, 0, false}, Case{0, 0, 0xFF, true}, Case{0, 0x40, 0xFF, true},
                        Case{2, 0x80, 1, false}, Case{1, 0x80, 0, true}}) {
    this->put(L::half_rate_toggle, 0);
    const u32 r = this->place(3, 1010, 2010, k.life, k.code);
    this->pass();
    EXPECT_EQ(this->byte(r + P::life), k.life_after);
    EXPECT_EQ(this->word(r + P::x) == particle_free, k.freed);
  }
  this->set_word(this->record(3), particle_free);
  this->set_byte(this->record(3) + P::life, 9);
  EXPECT_TRUE(this->pass().empty());
  EXPECT_EQ(this->byte(this->record(3) + P::life), 9) << "a free record is skipped";
}

TYPED_TEST(Particles, DriftingParticlesGoThroughTheDrawListAndMove) {
  using L = TypeParam;
  this->set_word(L::drift_velocity_table + 4 * 3, static_cast<u16>(-2));
  this->set_word(L::drift_velocity_table + 4 * 3 + 2, 5);
  struct Case {
    const char* name;
    u16 first_base, second_base;
    u8 life;
    std::vector<u16> images;
  };
  // A run has five images, or six when the first base equals drift_limit_test_value. Life 0x80
  // selects the second set; if that is not loaded, the first base is used with the 0x80 still
  // added, so 500 + 128 gives 628. The closing 0 stands for a pass that draws nothing.
  for (const Case& k : {Case{"five images", 500, 700, 0, {500, 501, 502, 503, 504, 0}},
                        Case{"six images", static_cast<u16>(L::drift_limit_test_value), 700, 0,
                             {static_cast<u16>(L::drift_limit_test_value), static_cast<u16>(L::drift_limit_test_value + 1),
                              static_cast<u16>(L::drift_limit_test_value + 2), static_cast<u16>(L::drift_limit_test_value + 3),
                              static_cast<u16>(L::drift_limit_test_value + 4), static_cast<u16>(L::drift_limit_test_value + 5), 0}},
                        Case{"second set", 500, 700, 0x80, {700, 701, 702, 703, 704, 0}},
                        Case{"second set not loaded", 500, 0xFFFF, 0x80, {628, 629, 630, 631, 632, 0}}}) {
    SCOPED_TRACE(k.name);
    this->set_word(L::drift_image_base, k.first_base);
    this->set_word(L::drift_image_base + 2, k.second_base);
    this->put(L::half_rate_toggle, 0);
    const u32 r = this->place(9, 1100, static_cast<u16>(-2050), k.life, 3);
    std::vector<u16> images;
    // Each pass draws first and then moves by entry 3 of the velocity table, so image n appears n
    // steps along: x falls by 2 and y on the screen rises by 5, although the stored y is negative.
    for (std::size_t n = 0; n < k.images.size(); ++n) {
      const std::vector<SlotCall> d = this->pass();
      images.push_back(d.empty() ? 0 : d[0].cx);
      if (!d.empty()) {
        EXPECT_EQ(d[0].address, L::add_sprite_to_draw_list.address);
        EXPECT_EQ(d[0].ax, static_cast<u16>(100 - 2 * n));
        EXPECT_EQ(d[0].bx, static_cast<u16>(50 + 5 * n));
        EXPECT_EQ(d[0].ebx & 0xFFFF, 255u) << "attributes: plain, no offset";
      }
    }
    EXPECT_EQ(images, k.images);
    EXPECT_EQ(this->word(r + P::x), particle_free);
  }
}

// Carry reports a full table, with EBP one past the last record and ECX at 0. Otherwise the lowest
// free record wins, 120 before 499, and ECX holds the records left counting the one found: 500 -
// 120 = 380. An x of 0 counts as occupied.
TYPED_TEST(Particles, FindFreeParticle) {
  using L = TypeParam;
  for (u32 n = 0; n < particle_records; ++n) this->set_word(this->record(n), 0);
  this->t.c.eax = 0x1234;
  this->run(L::find_free_particle);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.ebp, this->record(500));
  EXPECT_EQ(this->t.c.eax, 0x1234u);
  this->set_word(this->record(499), particle_free);
  this->set_word(this->record(120), particle_free);
  this->run(L::find_free_particle);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.ebp, this->record(120));
  EXPECT_EQ(this->t.c.ecx, 380u);
}

}  // namespace
}  // namespace kolv::testing
