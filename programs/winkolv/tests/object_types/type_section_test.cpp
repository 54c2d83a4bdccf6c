// The panel's type section, over both releases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_types/panel_images.h"
#include "object_types_fixture.h"

namespace kolv {
namespace {

// Draws the panel's type section for a placed structure and follows its choice of type through to
// the output. The type comes from the first waiting slot, the production, the panel type or a
// default, in that order, and its class then decides between a picture with a part count and a
// unit scene. The stubs record the registers they were called with, and the font stub also
// collects the text, so each test can read the outcome from the calls and the panel fields.
template <class L>
class TypeSection : public ObjectTypesHarness<L> {
 protected:
  void SetUp() override {
    this->stub(L::draw_panel_unit_scene, keeping(kept::none));
    this->stub(L::draw_panel_type_picture, keeping(kept::none));
    // The string is copied while the call is running, from the address in esi, so a later change
    // to that memory cannot alter what the test compares.
    this->stub(L::draw_panel_font_string, keeping(kept::ebx, [this](CpuState& c) {
                 std::string s;
                 for (u32 a = this->t.calls().back().esi; recomp::rd8(c, a) != 0; ++a) s += char(recomp::rd8(c, a));
                 texts.push_back(s);
               }));
    // Types 3, 5, 9 and 12 of class 1 (a picture); type 20 of class 6 (a scene of kind 22).
    for (const u8 t : {3, 5, 9, 12}) this->define_type(t, 1);
    this->define_type(20, 6);
    // Both tables are indexed by class, the first in dwords and the second in bytes, which is why
    // class 6 sits at offset 24 in one and at 6 in the other.
    this->set_dword(L::panel_scene_table + 4 * 6, 1);
    this->set_byte(L::panel_scene_kinds + 6, 22);
    // Only the low byte is the type: 0x7705 stands for type 5 and 0x770C for type 12. The high
    // byte is filled so that using the whole value would show up.
    this->put(L::default_production_type_2_4, 0x7705);
    this->put(L::default_production_type_1, 0x770C);
  }
  // eax and ebx hold the section's position and ebp the structure; the section must hand all three
  // back although the routines it calls may change registers.
  void draw(u32 subject) {
    texts.clear();
    this->t.forget_calls();
    this->t.c.eax = 40;
    this->t.c.ebx = 30;
    this->t.c.ebp = subject;
    this->run(L::draw_panel_type_section);
    EXPECT_EQ(this->t.c.eax, 40u);
    EXPECT_EQ(this->t.c.ebx, 30u);
    EXPECT_EQ(this->t.c.ebp, subject);
  }
  std::vector<std::string> texts;
};
TYPED_TEST_SUITE(TypeSection, Releases);

TYPED_TEST(TypeSection, TypeShownAndTheDefaultTakenOnlyWhenNothingIsNamed) {
  using L = TypeParam;
  struct Case {
    u8 structure_type, head, producing, panel_type;
    u8 shown, panel_after, kept_after;
  };
  // A type of 255 means none. The first case shows the waiting 9 over the production 3, the second
  // the production over the panel type. When all three are 255, structure types 2 and 4 fall back
  // to type 5 and types 1 and 3 to type 12, and only then are the panel type and the kept type
  // overwritten.
  const Case cases[] = {
      {2, 9, 3, 255, 9, 255, 200},  {2, 255, 3, 5, 3, 5, 200},  {2, 255, 255, 5, 5, 5, 200},
      {1, 255, 255, 255, 12, 12, 12}, {2, 255, 255, 255, 5, 5, 5}, {4, 255, 255, 255, 5, 5, 5},
      {3, 255, 255, 255, 12, 12, 12},
  };
  for (const Case& k : cases) {
    const u32 s = this->place_structure(0, k.structure_type, 0, k.producing, {k.head});
    this->put(L::panel_object_type, k.panel_type);
    // 200 is none of the defined types, so finding it again proves that the kept type was not
    // written.
    this->put(L::kept_subject_type, 200);
    this->draw(s);
    EXPECT_EQ(this->get(L::current_type_record), this->type_record(k.shown));
    EXPECT_EQ(this->get(L::panel_part_index), k.shown) << "the fixture's main part is the type's index";
    EXPECT_EQ(this->get(L::panel_type_class), 1);
    EXPECT_EQ(this->get(L::panel_object_type), k.panel_after);
    EXPECT_EQ(this->get(L::kept_subject_type), k.kept_after);
    const auto picture = this->calls_of(L::draw_panel_type_picture);
    ASSERT_EQ(picture.size(), 1u);
    EXPECT_EQ(picture[0].edx & 0xFF, k.shown);
    EXPECT_EQ(picture[0].eax, 40u);
    EXPECT_EQ(picture[0].ebx, 30u);
  }
}

TYPED_TEST(TypeSection, PartCountWithOneDigitBelowTen) {
  using L = TypeParam;
  const u32 s = this->place_structure(0, 2, 0, 9);
  const u32 list = this->type_record(9) + ObjectTypeRecord::part_list;
  struct Case {
    u32 parts;
    std::string text;
  };
  for (const Case& k : {Case{21, "21"}, Case{7, "7"}, Case{10, "10"}, Case{0, "0"}}) {
    // An entry of 0xFFFF is empty; any other value counts as a part. All 21 entries are rewritten
    // for each case, so none remain from a longer list.
    for (u32 i = 0; i < 21; ++i) this->set_word(list + 2 * i, i < k.parts ? 9 : 0xFFFF);
    this->draw(s);
    EXPECT_EQ(this->texts, std::vector<std::string>{k.text});
    const auto font = this->calls_of(L::draw_panel_font_string);
    // The number is placed 8 right of and 24 below the section's position: 40 + 8 and 30 + 24.
    EXPECT_EQ(font[0].eax, 48u);
    EXPECT_EQ(font[0].ebx, 54u);
  }
  // Gaps in the list count entry by entry.
  for (u32 i = 0; i < 21; ++i) this->set_word(list + 2 * i, i % 2 == 0 ? 9 : 0xFFFF);
  this->draw(s);
  EXPECT_EQ(this->texts, std::vector<std::string>{"11"});
}

TYPED_TEST(TypeSection, SceneClassesDrawTheUnitInstead) {
  using L = TypeParam;
  // Type 20 arrives as the production, and its class 6 leads to scene kind 22, with neither
  // picture nor part count drawn.
  const u32 s = this->place_structure(0, 2, 0, 20);
  this->draw(s);
  EXPECT_EQ(this->get(L::panel_type_class), 6);
  EXPECT_TRUE(this->calls_of(L::draw_panel_type_picture).empty());
  EXPECT_TRUE(this->texts.empty());
  const auto scene = this->calls_of(L::draw_panel_unit_scene);
  ASSERT_EQ(scene.size(), 1u);
  EXPECT_EQ(scene[0].edx & 0xFF, 22u);
  EXPECT_EQ(scene[0].eax, 40u);
  EXPECT_EQ(scene[0].ebp, s);
}

// Checks the routine that converts a part's picture and draws it through an entry of the image
// table borrowed for the purpose. The draw stub notes what that entry holds during each draw,
// which makes the borrowing and the restoring visible.
template <class L>
class TypePicture : public ObjectTypesHarness<L> {
 protected:
  void SetUp() override {
    // Image drawing is reached through this table, so its first entry is pointed at the stub.
    this->set_dword(L::render_driver_table, ObjectTypesHarness<L>::draw_image_stub);
    for (const recomp::Routine r : {L::copy_panel_block_cleared, L::fill_remap_table_80, L::call_player_type_handler,
                                    L::build_panel_picture_planes, L::copy_panel_block})
      this->stub(r, keeping(kept::none));
    // A marker for the entry's original content; the routine has to put it back after its own
    // draw.
    this->set_dword(entry42, 0xABCD);
    // Part 30 shows picture 0x44.
    this->set_byte(ObjectTypesHarness<L>::type_block + 30 * PART_RECORD_SIZE + ObjectPartRecord::picture, 0x44);
    this->put(L::level_parameter_byte, 0x91);
    this->t.stub(ObjectTypesHarness<L>::draw_image_stub, {.body = [this](CpuState& c) {
                                                  const auto& call = this->t.calls().back();
                                                  this->drawn.push_back({static_cast<u16>(call.ecx),
                                                                         static_cast<u16>(call.eax),
                                                                         static_cast<u16>(call.ebx)});
                                                  // Read at the time of the draw, because after the
                                                  // run the entry is already restored.
                                                  entry42_at_draw.push_back(recomp::rd32(c, entry42));
                                                },
                                                .kept = kept::none});
  }
  static constexpr u32 entry42 = L::image_data_table + 4 * 42;
  std::vector<u32> entry42_at_draw;
};
TYPED_TEST_SUITE(TypePicture, Releases);

TYPED_TEST(TypePicture, ConvertsAndDrawsThePanelPicture) {
  using L = TypeParam;
  using V = std::vector<typename TestFixture::Drawn>;
  // Run once with a production and once without: the player type handler is called only when the
  // structure produces something.
  for (const u8 producing : {u8{7}, no_type}) {
    const u32 s = this->place_structure(0, 2, 0, producing);
    this->drawn.clear();
    this->entry42_at_draw.clear();
    this->t.forget_calls();
    this->t.c.eax = 40;
    this->t.c.ebx = 30;
    this->t.c.ebp = s;
    // edx passes the part, whose record supplies picture 0x44.
    this->t.c.edx = 30;
    this->run(L::draw_panel_type_picture);
    EXPECT_EQ(this->t.c.eax, 40u);
    EXPECT_EQ(this->t.c.ebx, 30u);
    EXPECT_EQ(this->t.c.ebp, s);
    EXPECT_EQ(this->get(L::panel_picture_parameter), 0x44u);
    EXPECT_EQ(this->get(L::panel_level_parameter), 0x91u);
    // Two draws at fixed offsets from 40, 30: the converted picture at +5, +21 and then the second
    // image at +50, +20.
    EXPECT_EQ(this->drawn, (V{{42, 45, 51}, {panel_image<L>(4717), 90, 50}}));
    // Entry 42 points to the converted buffer for the first draw only and holds its old value
    // again before the second, not merely at the end.
    EXPECT_EQ(this->entry42_at_draw, (std::vector<u32>{L::panel_image_buffer, 0xABCD}));
    EXPECT_EQ(this->dword(TestFixture::entry42), 0xABCDu);
    std::vector<u32> expected{L::copy_panel_block_cleared.address, L::fill_remap_table_80.address};
    if (producing != no_type) expected.push_back(L::call_player_type_handler.address);
    for (const u32 a : {L::build_panel_picture_planes.address, TestFixture::draw_image_stub,
                        TestFixture::draw_image_stub, L::copy_panel_block.address})
      expected.push_back(a);
    EXPECT_EQ(this->calls(), expected) << int(producing);
  }
}

}  // namespace
}  // namespace kolv
