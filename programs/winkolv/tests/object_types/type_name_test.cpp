// The picture of the panel's type and the name rewrite, over both releases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_types_fixture.h"

namespace kolv {
namespace {

// Draws the panel's type name for a placed structure and checks two results: which type record has
// its name rewritten, and which type's picture is drawn. The picture look-up is replaced by a stub
// whose answer encodes the type it was asked for, so the recorded image number reveals the choice.
// Names are written into and read back from the type records themselves, as the rewrite happens in
// place.
template <class L>
class TypeName : public ObjectTypesHarness<L> {
 protected:
  using Drawn = typename ObjectTypesHarness<L>::Drawn;
  void SetUp() override {
    this->stub_draw_image();
    // The look-up gives picture 500 + the type asked for.
    this->stub(L::look_up_panel_kind_picture, keeping(kept::all, [this](CpuState& c) {
                 recomp::put(c, L::panel_picture, static_cast<u16>(500 + (this->t.calls().back().eax & 0xFF)));
               }));
  }
  // Clears 26 bytes first, so no letters of a longer earlier name survive. The text must be
  // shorter than that to keep its terminator.
  void set_name(u8 t, const std::string& text) {
    const u32 name = this->type_record(t) + ObjectTypeRecord::name;
    for (u32 i = 0; i < 26; ++i) this->set_byte(name + i, 0);
    for (u32 i = 0; i < text.size(); ++i) this->set_byte(name + i, static_cast<u8>(text[i]));
  }
  std::string name(u8 t) {
    std::string out;
    for (u32 a = this->type_record(t) + ObjectTypeRecord::name; this->byte(a) != 0; ++a) out += static_cast<char>(this->byte(a));
    return out;
  }
  void draw(u32 subject) {
    this->drawn.clear();
    this->t.c.eax = 300;
    this->t.c.ebx = 200;
    this->t.c.ebp = subject;
    this->run(L::draw_panel_type_name);
    EXPECT_EQ(this->t.c.eax, 300u);
    EXPECT_EQ(this->t.c.ebx, 200u);
    EXPECT_EQ(this->t.c.ebp, subject);
  }
};
TYPED_TEST_SUITE(TypeName, Releases);

TYPED_TEST(TypeName, FlamerBecomesPyrosOnce) {
  using L = TypeParam;
  struct Case {
    std::string before, after;
  };
  // The match is on the first six letters and minds the case: whatever follows "Flamer" is cut
  // off, while "Flames" fails at the sixth letter and "Flame" is too short.
  const Case cases[] = {{"Flamer", "Pyros"},   {"Flamer tank", "Pyros"}, {"Flames", "Flames"},
                        {"flamer", "flamer"},  {"Flame", "Flame"},       {"FlamEr", "FlamEr"}};
  const u32 s = this->place_structure(0, 2, 0, 5);
  for (const Case& k : cases) {
    this->set_name(5, k.before);
    this->draw(s);
    EXPECT_EQ(this->name(5), k.after) << k.before;
    // A second draw meets the already rewritten name and must leave it as it is.
    this->draw(s);
    EXPECT_EQ(this->name(5), k.after) << k.before;
  }
  // The letters after the new terminator stay in the record.
  this->set_name(5, "Flamer tank");
  this->draw(s);
  // "Pyros" and its terminator fill bytes 0 to 5, so byte 6 still holds the space of "Flamer
  // tank".
  EXPECT_EQ(this->byte(this->type_record(5) + ObjectTypeRecord::name + 6), ' ');
  EXPECT_EQ(this->get(L::name_text_offset), 20u);
}

TYPED_TEST(TypeName, NamedTypeAndDrawnTypeFollowTheirOwnRules) {
  using L = TypeParam;
  using V = std::vector<typename TestFixture::Drawn>;
  struct Case {
    u8 head, producing, panel_type, waiting_flag;
    u8 renamed, pictured;
  };
  const Case cases[] = {
      {7, 5, 9, 1, 7, 7},        // a waiting unit wins both
      {7, 5, 9, 0, 7, 9},        // the flag decides the picture, not the slot
      {255, 5, 9, 0, 5, 9},      // production is named, the panel type pictured
      {255, 255, 9, 0, 9, 9},
  };
  for (const Case& k : cases) {
    // All three names start out the same, so exactly one "Pyros" afterwards shows which record was
    // chosen: the waiting unit's, else the production's, else the panel type's.
    for (const u8 t : {5, 7, 9}) this->set_name(t, "Flamer");
    const u32 s = this->place_structure(0, 2, 0, k.producing, {k.head});
    this->put(L::panel_object_type, k.panel_type);
    this->put(L::panel_waiting_flag, k.waiting_flag);
    this->draw(s);
    for (const u8 t : {5, 7, 9}) EXPECT_EQ(this->name(t), t == k.renamed ? "Pyros" : "Flamer") << int(t);
    EXPECT_EQ(this->drawn, (V{{static_cast<u16>(500 + k.pictured), 303, 262}}));
  }
}

}  // namespace
}  // namespace kolv
