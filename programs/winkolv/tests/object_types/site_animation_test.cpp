// The site animation: frames of the part list into the sprite draw list,
// with the variant and swap substitutions, sounds and the end frame, over
// both releases.
#include <gtest/gtest.h>

#include <functional>

#include "core_services/object_record.h"
#include "object_types/site_animation.h"
#include "object_types_fixture.h"

namespace kolv {
namespace {

// Checks how one frame of a site animation is drawn: the part list is walked, each part's offset
// is added to a base point and made relative to the camera, and visible parts reach the draw list
// with a sound. Tests build parts and lists with set_frame() and set_list(), call draw(), and
// compare the entries that the draw-list stub collected. The on_screen function gives the answer
// of the screen-test stub, so sound and end-frame behaviour can be tested without moving anything.
// Carry has two meanings: map area or structure on entry, end of the animation on return.
template <class L>
class SiteAnimation : public ObjectTypesHarness<L> {
 protected:
  static constexpr u32 parts = 0x2B00000;  // parts of 64 frames, 0x200 apart
  static constexpr u32 area_lists = 0x2B80000;
  static constexpr u16 camera_x = 1000, camera_y = 2000;
  // Less the camera, the base point is (100, 100) in the view, so an expected x is 100 + dx.
  static constexpr u16 base_x = 1100, base_y = 2100;
  static constexpr u16 sprite_offset = L::is_dos ? 0 : 83;

  const u32 worker = this->record(7);

  struct Entry {
    u16 x, y, sprite, attribute;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  std::function<bool(u16, u16)> on_screen = [](u16, u16) { return true; };

  void SetUp() override {
    this->put(L::camera_x, camera_x);
    this->put(L::camera_y, camera_y);
    this->put(L::view_width, 320);
    this->put(L::view_height, 200);
    this->put(L::sound_effects_on, 1);
    this->set_byte(worker + ObjectRecord::flags98, 0xFE);
    // The entry is read from the registers recorded at the call. With kept::none no register
    // counts as preserved, so the walk over the parts has to save its own.
    this->stub(L::add_sprite_to_draw_list, {.body = [this](CpuState&) {
                                              const auto& k = this->t.calls().back();
                                              entries.push_back({static_cast<u16>(k.eax), static_cast<u16>(k.ebx),
                                                                 static_cast<u16>(k.ecx), static_cast<u16>(k.edx)});
                                            },
                                            .kept = kept::none});
    this->stub(L::is_on_screen, {.body = [this](CpuState& c) {
                                   // Carry set means off screen. An on-screen answer also leaves x
                                   // less the camera in last_on_screen_x, the value that the
                                   // end-frame test expects as the event's x.
                                   c.cf = !on_screen(static_cast<u16>(c.eax), static_cast<u16>(c.ebx));
                                   if (!c.cf) this->put(L::last_on_screen_x, static_cast<i16>(c.eax - camera_x));
                                 },
                                 .kept = kept::all & ~(kept::edx | kept::edi)});
    // The DOS sound routine keeps all but EAX; the Windows copy saves every
    // register around its request.
    const auto sound = [](CpuState& c) { c.eax = 0x77; };
    if constexpr (L::is_dos)
      this->stub(L::play_sound_effect_dos, {.body = sound, .kept = kept::all & ~kept::eax});
    else
      this->stub(L::play_sound_effect_win, {.body = sound, .kept = kept::none});
  }

  static constexpr u32 part(u32 n) { return parts + n * 0x200; }
  // Tests give DOS sprite numbers; those from 5000 up are 83 higher in the Windows release and are
  // shifted here, while small ones such as 100 go in as they are.
  void set_frame(u32 n, u32 frame, i16 dx, i16 dy, u16 dos_sprite, i16 marker = 0) {
    const u32 f = part(n) + SitePartFrame::size * frame;
    this->set_word(f + SitePartFrame::dx, static_cast<u16>(dx));
    this->set_word(f + SitePartFrame::dy, static_cast<u16>(dy));
    this->set_word(f + SitePartFrame::sprite, dos_sprite >= 5000 ? dos_sprite + sprite_offset : dos_sprite);
    this->set_word(f + SitePartFrame::marker, static_cast<u16>(marker));
  }
  void set_list(u32 list, std::initializer_list<u32> part_numbers) {
    u32 a = list;
    for (const u32 n : part_numbers) this->set_dword(a, part(n)), a += 4;
    // This value ends a list, so an empty list is the terminator alone.
    this->set_dword(a, 0xFFFFFFFFu);
  }
  // Junk above AX, BX, CL and DL shows how much of each register is used: CX, for one, is stored
  // whole. Clearing the entries and calls first lets each draw be counted alone.
  bool draw(u8 frame, u8 pattern = 0, bool area = false) {
    entries.clear();
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.eax = 0xAAAA0000 | base_x;
    this->t.c.ebx = 0xBBBB0000 | base_y;
    this->t.c.ecx = 0xCCCCCC00 | frame;
    this->t.c.edx = 0xDDDDDD00 | pattern;
    this->t.c.ebp = worker;
    this->t.c.cf = area;
    this->run(L::draw_site_animation);
    return this->t.c.cf;
  }
  u32 sounds() {
    return static_cast<u32>(this->calls_of(L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win).size());
  }
};
TYPED_TEST_SUITE(SiteAnimation, Releases);

// Part 0 lands at 1100 + 10 - 1000 = 110 and 2100 - 20 - 2000 = 80. The pattern 0x31 is split into
// its low digit 1 and its high digit 3.
TYPED_TEST(SiteAnimation, EveryPartsFrameGoesToTheDrawList) {
  using L = TypeParam;
  using E = typename SiteAnimation<L>::Entry;
  this->set_list(L::structure_part_list, {0, 1});
  this->set_frame(0, 2, 10, -20, 100);
  this->set_frame(1, 2, -50, 30, 101);
  EXPECT_FALSE(this->draw(2, 0x31));
  const std::vector<E> expected = {{110, 80, 100, 2}, {50, 130, 101, 2}};
  EXPECT_EQ(this->entries, expected);
  EXPECT_EQ(this->get(L::working_point_x), this->base_x);
  EXPECT_EQ(this->get(L::working_point_y), this->base_y);
  EXPECT_EQ(this->get(L::working_point_z), 0xCC02) << "all of CX";
  EXPECT_EQ(this->get(L::variant_low_value), 1);
  EXPECT_EQ(this->get(L::variant_high_value), 3);
  EXPECT_EQ(this->sounds(), 2u);
  EXPECT_EQ(this->get(L::last_sound_result), 0x77);
  // The sound request of the Windows copy is one pushed argument, removed
  // by the caller.
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->calls_of(L::play_sound_effect_win)[0].arguments[0], 12u);
  } else {
    EXPECT_EQ(this->calls_of(L::play_sound_effect_dos)[0].eax, 12u);
  }
}

// For a map area the worker's byte 171 indexes area_part_lists. Side 2 selects the third list,
// whose part 3 has sprite 203; part 0 is on the structure list only, so sprite 200 proves that the
// other branch ran.
TYPED_TEST(SiteAnimation, MapAreasTakeThePartListOfTheirExitSide) {
  using L = TypeParam;
  this->set_list(L::structure_part_list, {0});
  for (u32 side = 0; side < 4; ++side) this->set_dword(L::area_part_lists + 4 * side, this->area_lists + 0x40 * side);
  for (u32 side = 0; side < 4; ++side) this->set_list(this->area_lists + 0x40 * side, {side + 1});
  for (u32 n = 0; n < 5; ++n) this->set_frame(n, 0, 0, 0, static_cast<u16>(200 + n));
  this->set_byte(this->worker + 171, 2);
  this->draw(0, 0, true);
  ASSERT_EQ(this->entries.size(), 1u);
  EXPECT_EQ(this->entries[0].sprite, 203) << "the third list";
  this->set_byte(this->worker + 171, 200);  // not read for a structure
  this->draw(0, 0, false);
  ASSERT_EQ(this->entries.size(), 1u);
  EXPECT_EQ(this->entries[0].sprite, 200);
}

// The visible range is 0 to 319 across and 0 to 199 down, tested on the part's point alone. A part
// outside it skips the draw, the screen test and the sound, so the 9 put in beforehand must
// survive.
TYPED_TEST(SiteAnimation, PartsOutsideTheViewAreNotDrawnNorHeard) {
  using L = TypeParam;
  struct Case {
    i16 dx, dy;
    bool drawn;
  };
  const Case cases[] = {
      {-101, 0, false}, {-100, 0, true}, {219, 0, true},   // x -1, 0, 319
      {220, 0, false},  {0, -101, false}, {0, 99, true},   // x 320, y -1, y 199
      {0, 100, false},  {-30000, 0, false},                // y 200; far left wraps negative
  };
  this->set_list(L::structure_part_list, {0});
  for (const Case& k : cases) {
    this->set_frame(0, 0, k.dx, k.dy, 100);
    this->put(L::last_sound_result, 9);
    this->draw(0);
    EXPECT_EQ(this->entries.size(), k.drawn ? 1u : 0u) << k.dx << "," << k.dy;
    EXPECT_EQ(this->sounds(), k.drawn ? 1u : 0u) << k.dx << "," << k.dy;
    EXPECT_EQ(this->calls_of(L::is_on_screen).size(), k.drawn ? 1u : 0u);
    if (!k.drawn) {
      EXPECT_EQ(this->get(L::last_sound_result), 9);
    }
  }
  // The screen test gets the view-relative point.
  this->set_frame(0, 0, 5, 6, 100);
  this->draw(0);
  ASSERT_EQ(this->calls_of(L::is_on_screen).size(), 1u);
  EXPECT_EQ(this->calls_of(L::is_on_screen)[0].eax & 0xFFFF, 105u);
  EXPECT_EQ(this->calls_of(L::is_on_screen)[0].ebx & 0xFFFF, 106u);
}

// last_sound_result gets 255 when the part passes the screen test but the switch is off, and isn't
// written when that test fails. Drawing depends on neither.
TYPED_TEST(SiteAnimation, SoundSwitchAndScreenTestGovernTheSound) {
  using L = TypeParam;
  this->set_list(L::structure_part_list, {0, 1});
  this->set_frame(0, 0, 0, 0, 100);
  this->set_frame(1, 0, 0, 0, 100);
  this->put(L::sound_effects_on, 0);
  this->put(L::last_sound_result, 9);
  this->draw(0);
  EXPECT_EQ(this->sounds(), 0u);
  EXPECT_EQ(this->get(L::last_sound_result), 255) << "set for every visible part";
  this->put(L::sound_effects_on, 1);
  this->on_screen = [](u16, u16) { return false; };
  this->put(L::last_sound_result, 9);
  this->draw(0);
  EXPECT_EQ(this->entries.size(), 2u) << "drawn though the screen test fails";
  EXPECT_EQ(this->sounds(), 0u);
  EXPECT_EQ(this->get(L::last_sound_result), 9);
}

// Sprite 5922 gains the high digit of the pattern and 5924 the low one: 0x13 gives 5922 + 1 and
// 5924 + 3. Bit 6 of site_animation_frame_copy then exchanges 5930 and 5932.
TYPED_TEST(SiteAnimation, VariantAndSwapSubstitutions) {
  using L = TypeParam;
  struct Case {
    u16 sprite;  // DOS numbers
    u8 pattern;
    bool swap;
    u16 drawn;
  };
  const Case cases[] = {
      {5924, 0x13, false, 5927}, {5922, 0x13, false, 5923}, {5922, 0x00, false, 5922},
      {5930, 0x13, false, 5930}, {5932, 0x00, false, 5932}, {5930, 0x00, true, 5932},
      {5932, 0x00, true, 5930},  {5931, 0x00, true, 5931},  {5923, 0x5F, true, 5923},
      // 5922 + 8 = 5930 is then swapped.
      {5922, 0x80, true, 5932},
  };
  this->set_list(L::structure_part_list, {0});
  for (const Case& k : cases) {
    this->set_frame(0, 0, 0, 0, k.sprite);
    // 0xBF is every bit but 6, so a swap that tested for any nonzero value would show up.
    this->put(L::site_animation_frame_copy, k.swap ? 0x40 : 0xBF);
    this->draw(0, k.pattern);
    ASSERT_EQ(this->entries.size(), 1u);
    EXPECT_EQ(this->entries[0].sprite, k.drawn + this->sprite_offset) << k.sprite << " pattern " << int(k.pattern);
  }
}

// Each part overwrites site_frame_marker, so the value left is the last part's. It must be -1 to
// return carry; a marker of 1 doesn't end the animation.
TYPED_TEST(SiteAnimation, OnlyTheLastPartsMarkerEndsTheAnimation) {
  using L = TypeParam;
  struct Case {
    i16 first, last;
    bool end;
  };
  const Case cases[] = {{0, -1, true}, {-1, 0, false}, {-1, -1, true}, {0, 1, false}};
  this->set_list(L::structure_part_list, {0, 1});
  for (const Case& k : cases) {
    this->set_frame(0, 4, 0, 0, 100, k.first);
    this->set_frame(1, 4, 0, 0, 100, k.last);
    EXPECT_EQ(this->draw(4), k.end) << k.first << " " << k.last;
    EXPECT_EQ(this->get(L::site_frame_marker), static_cast<u16>(k.last));
  }
  // An empty list draws nothing and doesn't end.
  this->set_list(L::structure_part_list, {});
  EXPECT_FALSE(this->draw(0));
  EXPECT_TRUE(this->entries.empty());
}

TYPED_TEST(SiteAnimation, EndFrameOnScreenIsAFrameEvent) {
  using L = TypeParam;
  this->set_list(L::structure_part_list, {0});
  this->set_frame(0, 0, 0, 0, 100, -1);
  this->set_word(this->worker + ObjectRecord::x, 1150);
  this->set_word(this->worker + ObjectRecord::y, 2150);
  // Parts on screen, the worker off it: the end still returns carry set.
  this->on_screen = [](u16 x, u16) { return x < 1000; };
  this->put(L::frame_event_category, 0);
  this->put(L::frame_event_x, 0x4444);
  EXPECT_TRUE(this->draw(0));
  EXPECT_EQ(this->get(L::frame_event_category), 0);
  EXPECT_EQ(this->get(L::frame_event_x), 0x4444);
  const auto checks = this->calls_of(L::is_on_screen);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[1].eax & 0xFFFF, 1150u);
  EXPECT_EQ(checks[1].ebx & 0xFFFF, 2150u);
  this->on_screen = [](u16, u16) { return true; };
  EXPECT_TRUE(this->draw(0));
  EXPECT_EQ(this->get(L::frame_event_category), 6);
  EXPECT_EQ(this->get(L::frame_event_x), 150);
}

}  // namespace
}  // namespace kolv
