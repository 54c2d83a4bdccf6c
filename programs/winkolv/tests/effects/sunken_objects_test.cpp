/*
 * Checks how an object standing in sinking terrain changes depth and how it is drawn while sunk,
 * for each release. TerrainDepth covers the step that moves the depth by one towards the terrain's
 * target and then hands the object to the sunken drawing, the order step or the deep-terrain
 * mover; those targets are stubs there. SunkenObjects runs the drawing itself, which draws a
 * random number, may restart the object's state, and adds one list entry with all its parts or
 * nothing. Objects arrive in EBP, and the depth step answers in the carry.
 */
#include "effects/sunken_objects.h"

#include "effects/object_fields.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

using Part = SpriteDrawPart;

// A part as the tests compare it.
struct SeenPart {
  i16 x, y;
  u16 image;
  u8 colour, flags;
  // Lets EXPECT_EQ compare whole vectors of parts, so order and count are checked along with the
  // fields.
  bool operator==(const SeenPart&) const = default;
};

// An object at view (100, 80) with the camera at (1000, 2000) on a 320 x 200
// view; state pictures of base 100 x state with a step of 3 per direction.
template <class L>
class SunkenObjects : public EffectsHarness<L> {
 protected:
  static constexpr u32 object = L::object_table;
  SunkenObjects() {
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::view_width, 320);
    this->put(L::view_height, 200);
    for (u32 s = 0; s < 80; ++s) {
      // A picture is base + step x direction + frame: state 5, direction 2, frame 1 gives 500 + 6
      // + 1 = 507.
      this->set_word(L::state_sprite_table + 4 * s, 100 * s);
      this->set_byte(L::state_sprite_table + 4 * s + 2, 3);
    }
    place(100, 80);
    this->set_byte(object + ObjectRecord::direction, 2);
    this->set_word(object + ObjectRecord::frame_counter, 1);
    this->set_byte(object + EffectObject::terrain_depth, 5);
    this->set_byte(object + ObjectRecord::state, 5);
    // A draw this high is past the limits of the idle trigger, so the drawing tests never start a
    // new state by chance.
    this->script_random({0xFFFF});
    this->stub(L::init_object_state_from_level_a);
    this->stub(L::init_object_state_from_level_b);
  }
  void place(i16 sx, i16 sy) {
    this->set_word(object + ObjectRecord::x, static_cast<u16>(1000 + sx));
    this->set_word(object + ObjectRecord::y, static_cast<u16>(2000 + sy));
  }
  // The world type is byte 110 of the level's 240-byte record; cache is the value
  // sprite_world_type holds before the call. Giving the two different values shows whether the
  // routine refreshes it.
  void set_world(u8 level_world, u8 cache) {
    this->put(L::current_level_number, 3);
    this->set_byte(L::level_records + 240 * 3 + 110, level_world);
    this->put(L::sprite_world_type, cache);
  }
  // Runs the routine on a cleared list; the parts of the entry it added.
  std::vector<SeenPart> draw() {
    this->clear_list();
    this->t.c.ebp = object;
    this->run(L::add_sunken_object_sprite);
    std::vector<SeenPart> parts;
    // The list was just cleared, so everything between the start of the area and its end belongs
    // to this one call.
    for (u32 p = L::sprite_part_area; p < this->get(L::sprite_part_area_end); p += Part::size)
      parts.push_back({static_cast<i16>(this->word(p + Part::x)), static_cast<i16>(this->word(p + Part::y)),
                       this->word(p + Part::image), this->byte(p + Part::colour), this->byte(p + Part::flags)});
    return parts;
  }
};
TYPED_TEST_SUITE(SunkenObjects, Releases);

TYPED_TEST(SunkenObjects, TheIdleTrigger) {
  using L = TypeParam;
  struct Case {
    u8 state;
    u16 r;
    recomp::Routine called;  // 0: neither
  };
  // States 0 and 1 take the b routine for draws up to 64 and the a routine up to 129. State 5 has
  // narrower bands, up to 16 and up to 33. Above those nothing is called.
  const Case cases[] = {
      {0, 0, L::init_object_state_from_level_b},  {1, 64, L::init_object_state_from_level_b},
      {0, 65, L::init_object_state_from_level_a}, {1, 129, L::init_object_state_from_level_a},
      {0, 130, {0}},                              {5, 16, L::init_object_state_from_level_b},
      {5, 17, L::init_object_state_from_level_a}, {5, 33, L::init_object_state_from_level_a},
      {5, 34, {0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.r);
    this->set_byte(this->object + ObjectRecord::state, k.state);
    this->script_random({k.r});
    this->t.forget_calls();
    this->place(-200, 80);  // off the view: the trigger runs all the same
    EXPECT_TRUE(this->draw().empty());
    EXPECT_EQ(this->random_draws, 1u);
    const std::vector<u32> inits = {L::init_object_state_from_level_a.address, L::init_object_state_from_level_b.address};
    std::vector<u32> seen;
    // Other calls, such as the random draw, are recorded too, so only the two init routines are
    // kept for the comparison.
    for (u32 a : this->calls())
      if (a == inits[0] || a == inits[1]) seen.push_back(a);
    EXPECT_EQ(seen, k.called.exists() ? std::vector<u32>{k.called.address} : std::vector<u32>{});
    EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list);
  }
}

TYPED_TEST(SunkenObjects, TheViewBounds) {
  // The object's own position decides, before the depth is added. It may lie less than 32 outside
  // the view at the left, right and bottom, and less than 48 above it: x -31 to 351 and y -47 to
  // 231 are shown.
  for (auto [sx, sy, shown] : std::initializer_list<std::tuple<i16, i16, bool>>{
           {-32, 80, false}, {-31, 80, true}, {100, -48, false}, {100, -47, true},
           {320 + 31, 80, true}, {320 + 32, 80, false}, {100, 200 + 31, true}, {100, 200 + 32, false}}) {
    SCOPED_TRACE(sx);
    SCOPED_TRACE(sy);
    this->place(sx, sy);
    EXPECT_EQ(this->draw().size(), shown ? 1u : 0u);
  }
}

TYPED_TEST(SunkenObjects, APlainPictureSunkByItsDepth) {
  using L = TypeParam;
  // The picture moves down by the depth and loses as many lines: at 15 it sits at y 95 with a
  // height of 1, the last depth that leaves something to draw.
  for (u8 depth : {1, 15}) {
    SCOPED_TRACE(depth);
    this->set_byte(this->object + EffectObject::terrain_depth, depth);
    this->set_byte(this->object + ObjectRecord::flags98, 6);
    const u32 entry = L::sprite_draw_list;
    this->set_word(entry, 0x1234);
    const std::vector<SeenPart> parts = this->draw();
    EXPECT_EQ(parts, (std::vector<SeenPart>{{100, static_cast<i16>(80 + depth), 500 + 6 + 1, 6, 3}}));
    EXPECT_EQ(this->byte(L::sprite_part_area + Part::height), 16 - depth);
    // Drawing clears bit 2 of flags98, but the part's colour is taken before that and still reads
    // 6.
    EXPECT_EQ(this->byte(this->object + ObjectRecord::flags98), 2);
    EXPECT_EQ(this->word(entry + SpriteDrawEntry::attributes), 0xFFFF);
    EXPECT_EQ(this->word(entry + SpriteDrawEntry::image), 0);
    EXPECT_EQ(this->word(entry), 0x1234) << "the entry's x is not written";
    EXPECT_EQ(this->get(L::sprite_draw_list_end), entry + SpriteDrawEntry::size);
  }
}

TYPED_TEST(SunkenObjects, TheRisingPicture) {
  using L = TypeParam;
  this->set_byte(this->object + ObjectRecord::state, 68);
  this->set_byte(this->object + ObjectRecord::flags98, 5);
  // The lower picture comes from state 0, whose base is 0, and the upper one from state 68.
  const u16 lower = 0 + 3 * 4;
  const u16 upper = 6800 + 3 * 2;
  struct Case {
    u8 world;
    u16 frame;
    std::vector<SeenPart> parts;
  };
  // Early frames show two parts, the lower one sunk to 80 + 5 and the upper at 64 + 2 x frame: 68
  // for frame 2, 72 for frame 4. Later frames show one part, starting at y 64 and moving down 8 a
  // frame until 80. The change comes after frame 2 in world 2 and after frame 4 in world 4. World
  // 2 also uses pictures 18 further on.
  const Case cases[] = {
      {2, 2, {{100, 85, lower, 5, 2}, {100, 68, upper + 18 + 2, 1, 3}}},
      {2, 3, {{100, 64, upper + 18 + 3, 5, 3}}},
      {2, 5, {{100, 80, upper + 18 + 5, 5, 3}}},
      {4, 4, {{100, 85, lower, 5, 2}, {100, 72, upper + 4, 1, 3}}},
      {4, 5, {{100, 64, upper + 5, 5, 3}}},
      {4, 7, {{100, 80, upper + 7, 5, 3}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.world);
    SCOPED_TRACE(k.frame);
    this->set_world(k.world, k.world);
    this->set_word(this->object + ObjectRecord::frame_counter, k.frame);
    // Needed in each round, because a two-part drawing clears bit 2 and the next case would start
    // with colour 1.
    this->set_byte(this->object + ObjectRecord::flags98, 5);
    EXPECT_EQ(this->draw(), k.parts);
    EXPECT_EQ(this->byte(L::sprite_part_area + Part::size * (k.parts.size() - 1) + Part::height), 32);
    // Only the two-part form clears bit 2. Its upper part already has the reduced colour, 5
    // without bit 2 being 1.
    EXPECT_EQ(this->byte(this->object + ObjectRecord::flags98), k.parts.size() == 2 ? 1 : 5);
  }
}

TYPED_TEST(SunkenObjects, TheOverlaidPicture) {
  using L = TypeParam;
  const u16 overlay = static_cast<u16>(L::overlay_image);
  const u16 last = static_cast<u16>(L::overlay_last_image);
  const u16 main_image = 6700 + 3 * 2 + 1;
  struct Case {
    const char* name;
    u8 count, label, flags, world;
    std::vector<SeenPart> parts;
  };
  // Overlays sit 2 left of the object, the first 8 below the sunk y of 85 and each further one 4
  // lower: 93, 97, 101. The last has its own picture. A label is placed just before it and one
  // line lower, and labels 9 and 255 draw none. With flag bit 0 a closing part follows at the next
  // step, 93 + 2 x 4 = 101 for two overlays, and takes over the end mark.
  const Case cases[] = {
      {"no overlays", 0, 2, 0, 0, {{100, 85, main_image, 6, 3}}},
      {"three with a label", 3, 2, 0, 0,
       {{100, 85, main_image, 6, 2},
        {98, 93, overlay, 2, 0x40},
        {98, 97, overlay, 2, 0x40},
        {98, 102, static_cast<u16>(L::overlay_label_base + 2), 0, 0x40},
        {98, 101, last, 2, 0x41}}},
      {"label on a volcanic world", 1, 8, 0, 1,
       {{100, 85, main_image, 6, 2},
        {98, 94, static_cast<u16>(L::overlay_label_base_volcanic + 8), 0, 0x40},
        {98, 93, last, 2, 0x41}}},
      {"label 9", 2, 9, 0, 0, {{100, 85, main_image, 6, 2}, {98, 93, overlay, 2, 0x40}, {98, 97, last, 2, 0x41}}},
      {"label 255", 1, 255, 0, 0, {{100, 85, main_image, 6, 2}, {98, 93, last, 2, 0x41}}},
      {"closed", 2, 255, 1, 0,
       {{100, 85, main_image, 6, 2},
        {98, 93, overlay, 2, 0x40},
        {98, 97, last, 2, 0x40},
        {98, 101, static_cast<u16>(L::overlay_closing_image), 0, 9}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->set_byte(this->object + ObjectRecord::state, 67);
    this->set_byte(this->object + ObjectRecord::flags98, 6);
    this->set_word(this->object + EffectObject::overlay_count, k.count);
    this->set_byte(this->object + EffectObject::overlay_label, k.label);
    this->set_byte(this->object + EffectObject::overlay_flags, k.flags);
    // The cached world starts as 4, a value no case uses, so the check below proves it was
    // replaced by the level's world.
    this->set_world(k.world, 4);
    EXPECT_EQ(this->draw(), k.parts);
    EXPECT_EQ(this->get(L::sprite_world_type), k.world);
    EXPECT_EQ(this->byte(this->object + ObjectRecord::flags98), 2);
    EXPECT_EQ(this->get(L::sprite_anchor_y), 85);
    if (k.flags & 1) {
      // The closing part's bottom line is in map coordinates: camera 2000, view y 101 and 16 more
      // make 2117.
      EXPECT_EQ(this->word(L::sprite_part_area + Part::size * (k.parts.size() - 1) + Part::bottom_line), 2000 + 101 + 16);
    }
  }
}

TYPED_TEST(SunkenObjects, NothingWithoutRoomForEveryPart) {
  using L = TypeParam;
  this->set_byte(this->object + ObjectRecord::state, 67);
  // Three overlays, no label and no closing part make four parts with the main picture.
  this->set_word(this->object + EffectObject::overlay_count, 3);
  this->set_byte(this->object + EffectObject::overlay_label, 255);
  this->set_byte(this->object + EffectObject::overlay_flags, 0);
  struct Case {
    u32 list_end, part_end;
    bool added;
  };
  // The limits are exact: one free entry of 8 bytes or four free parts are enough. With room for
  // three parts nothing is added at all, and neither end pointer moves, so a half-built entry
  // can't stay behind.
  for (const Case& k : {Case{L::sprite_draw_list_limit, L::sprite_part_area, false},
                        Case{L::sprite_draw_list_limit - 8, L::sprite_part_area, true},
                        Case{L::sprite_draw_list, L::sprite_part_area_limit - 4 * Part::size, true},
                        Case{L::sprite_draw_list, L::sprite_part_area_limit - 3 * Part::size, false}}) {
    this->put(L::sprite_draw_list_end, k.list_end);
    this->put(L::sprite_part_area_end, k.part_end);
    this->t.c.ebp = this->object;
    this->run(L::add_sunken_object_sprite);
    EXPECT_EQ(this->get(L::sprite_draw_list_end), k.added ? k.list_end + 8 : k.list_end);
    EXPECT_EQ(this->get(L::sprite_part_area_end), k.added ? k.part_end + 4 * Part::size : k.part_end);
  }
}

// The depth step with the sunken drawing, the mover and the order step as
// recording stubs.
template <class L>
class TerrainDepth : public EffectsHarness<L> {
 protected:
  static constexpr u32 object = L::object_table;
  TerrainDepth() {
    this->stub_tile_cells();
    this->set_word(object + ObjectRecord::x, 395);
    this->set_word(object + ObjectRecord::y, 589);
    this->set_terrain(400, 600, 7);
    this->put(L::current_level_number, 2);
    this->stub(L::add_sunken_object_sprite);
    this->stub(L::create_mover);
    // The flag is sampled inside the call, since it is back at 0 by the time the depth step
    // returns.
    this->stub(L::step_object_orders, {.body = [this](CpuState&) { flag_in_orders = this->get(L::sinking_orders_flag); }});
    // A mover appears only when the low six bits of the draw are 0, so a draw of 1 keeps the deep
    // cases from creating one.
    this->script_random({1});
  }
  void set_target(u8 target) { this->set_byte(L::terrain_depth_classes + 7, target); }
  void set_world(u8 world) { this->set_byte(L::level_records + 240 * 2 + 110, world); }
  u8 flag_in_orders = 0;
};
TYPED_TEST_SUITE(TerrainDepth, Releases);

TYPED_TEST(TerrainDepth, OneStepTowardsTheTarget) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 world, depth, target;
    u8 depth_after;
    bool carry;
    std::vector<u32> calls;
  };
  // The new depth picks the follow-up, not the old one: 15 going to 16 is already deep and 16
  // going to 15 is drawn again. Depth 0 clears the carry and calls nothing. World 3 runs the
  // orders instead of the drawing at shallow depths, but deep objects there still reach the
  // mover's random draw.
  const Case cases[] = {
      {"level ground", 0, 0, 0, 0, false, {}},
      {"starts sinking", 0, 0, 5, 1, true, {L::add_sunken_object_sprite.address}},
      {"reached", 0, 5, 5, 5, true, {L::add_sunken_object_sprite.address}},
      {"rising", 0, 5, 0, 4, true, {L::add_sunken_object_sprite.address}},
      {"rises out", 0, 1, 0, 0, false, {}},
      {"deep", 0, 20, 20, 20, true, {L::random_next.address}},
      {"becomes deep", 0, 15, 20, 16, true, {L::random_next.address}},
      {"leaves the deep", 0, 16, 0, 15, true, {L::add_sunken_object_sprite.address}},
      {"world 3 steps orders", 3, 4, 9, 5, true, {L::step_object_orders.address}},
      {"world 3, deep", 3, 17, 20, 18, true, {L::random_next.address}},
      {"target above 127 reads negative", 0, 3, 0x90, 2, true, {L::add_sunken_object_sprite.address}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->set_world(k.world);
    this->set_target(k.target);
    this->set_byte(this->object + EffectObject::terrain_depth, k.depth);
    this->script_random({1});
    this->t.forget_calls();
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->t.c.ebp = this->object;
    this->run(L::step_object_terrain_depth);
    EXPECT_EQ(this->byte(this->object + EffectObject::terrain_depth), k.depth_after);
    EXPECT_EQ(this->t.c.cf, k.carry ? 1 : 0);
    std::vector<u32> calls = this->calls();
    // The terrain lookup happens in every case and would only hide the difference between them.
    std::erase(calls, L::tile_cell_address.address);
    EXPECT_EQ(calls, k.calls);
    // EDX returns the target without a sign: 0x90 stays 144 here, though the step treated it as
    // -112 and moved the depth from 3 down to 2.
    EXPECT_EQ(this->t.c.edx, k.target);
    for (u32 CpuState::*reg : {&CpuState::eax, &CpuState::ebx, &CpuState::esi})
      EXPECT_EQ(this->t.c.*reg, before.*reg);
  }
  EXPECT_EQ(this->flag_in_orders, 1);
  EXPECT_EQ(this->get(L::sinking_orders_flag), 0);
}

TYPED_TEST(TerrainDepth, SuspendedForTheInformationPanel) {
  using L = TypeParam;
  this->put(L::terrain_effects_suspended, 1);
  this->set_target(9);
  this->set_byte(this->object + EffectObject::terrain_depth, 3);
  this->t.c.ebp = this->object;
  this->run(L::step_object_terrain_depth);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->byte(this->object + EffectObject::terrain_depth), 3);
  // Suspension is tested before anything else, so not even the terrain lookup is made, and the
  // clear carry reports an object that isn't sunk.
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(TerrainDepth, TheOrderStepSeesTheObjectInEdi) {
  using L = TypeParam;
  this->set_world(3);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->t.c.ebp = this->object;
  this->run(L::run_sinking_orders_in_world_3);
  EXPECT_EQ(this->t.c.cf, 1);
  ASSERT_EQ(this->calls_of(L::step_object_orders).size(), 1u);
  // The order step takes its object in EDI, while the caller has it in EBP; EDI must be put back
  // afterwards.
  EXPECT_EQ(this->calls_of(L::step_object_orders)[0].edi, this->object);
  EXPECT_EQ(this->t.c.edi, before.edi);
  this->set_world(2);
  this->run(L::run_sinking_orders_in_world_3);
  EXPECT_EQ(this->t.c.cf, 0);
  // Still the one call from world 3: in world 2 the routine returns with the carry clear and
  // leaves the orders alone.
  EXPECT_EQ(this->calls_of(L::step_object_orders).size(), 1u);
}

TYPED_TEST(TerrainDepth, TheDeepTerrainMover) {
  using L = TypeParam;
  this->put(L::working_point_x, 5);
  this->put(L::working_point_y, 6);
  this->put(L::working_point_z, 0xAB07);
  // Only the low six bits of the draw count, a chance of one in 64: 64 and 0x8040 both leave 0 and
  // create a mover, 1 doesn't.
  for (u16 r : {1, 64, 0x8040}) {
    SCOPED_TRACE(r);
    this->script_random({r});
    this->t.forget_calls();
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->t.c.ebp = this->object;
    this->run(L::spawn_deep_terrain_mover);
    // The registers are loaded with the mover's arguments on the way, so this holds only if the
    // routine saves and restores them.
    for (u32 CpuState::*reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                               &CpuState::edi})
      EXPECT_EQ(this->t.c.*reg, before.*reg);
    const std::vector<StubCall> made = this->calls_of(L::create_mover);
    ASSERT_EQ(made.size(), (r & 63) == 0 ? 1u : 0u);
    if (made.empty()) continue;
    EXPECT_EQ(made[0].eax & 0xFFFF, 395u);
    // The mover starts 16 above the object, at y 573.
    EXPECT_EQ(made[0].ebx & 0xFFFF, 589u - 16u);
    EXPECT_EQ(made[0].ecx, 25u);
    EXPECT_EQ(made[0].edx & 0xFFFF, 0xFF02u);
    EXPECT_EQ(made[0].esi, 0xFFFFFFFFu);
    EXPECT_EQ(made[0].edi, 0xFFFFFFFFu);
    EXPECT_EQ(this->get(L::working_point_x), 0);
    EXPECT_EQ(this->get(L::working_point_y), 0);
    // Only the low byte of the z word is replaced, by 0x10; the 0xAB above it must survive.
    EXPECT_EQ(this->get(L::working_point_z), 0xAB10);
  }
}

}  // namespace
}  // namespace kolv::testing
