// The name labels over the current object, the unit under the pointer and
// the named map thing under the pointer, over both releases.
#include <gtest/gtest.h>

#include <string>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Places where the tests build their own records. They lie 0x100 bytes apart, more than the 140
// bytes of the longest one written.
constexpr u32 type_record = 0x00300000;
constexpr u32 replacement = 0x00300100;
constexpr u32 thing_type = 0x00300200;
constexpr u32 thing = 0x00300300;
constexpr u32 picture_record = 0x00300400;
// The address stored in the driver table, so that image drawing, which is called through that
// table, ends up in a stub.
constexpr u32 draw_image_stub = 0x00F00000;
constexpr u8 group_index = 5;
// Not the unit under the pointer, which is object 1: the label belongs over the group's first
// member, and using the wrong object would give other coordinates.
constexpr u8 leader_index = 2;
constexpr u8 leader_kind = 7;
// The same width for each text, which keeps the centring sums easy to do by hand.
constexpr u16 text_width = 20;

// Texts and images go into one list, so a comparison also checks that the name is drawn before its
// badge.
struct Drawn {
  u32 address;  // the label text, or the image number for an image
  u16 x, y;
  bool operator==(const Drawn&) const = default;
};

// Builds a scene in which the group label is drawn, then records what reaches the text and image
// routines. Object 1 is under the pointer and belongs to group 5, whose first member is object 2;
// the name comes from the group's type record and the position from object 2. A test changes one
// condition at a time and compares the list in `drawn`.
template <class L>
class NameLabels : public ReleaseHarness<L> {
 protected:
  NameLabels() {
    this->put(L::camera_x, 100);
    this->put(L::camera_y, 200);
    this->put(L::local_player_side, 1);
    this->put(L::game_end_flag, 0);
    this->put(L::language_number, 1);
    this->put(L::replacement_name, replacement);
    text(replacement, "Carrier");
    // The name starts two bytes into the type record.
    text(type_record + 2, "Tank");
    const u32 g = this->group(group_index);
    this->set_dword(g + GroupRecord::type_record, type_record);
    this->set_byte(g + GroupRecord::first_member, leader_index);
    // This byte selects the badge: 4 gives image 718 + 4 = 722 on DOS and 719 + 4 = 723 on
    // Windows.
    this->set_byte(g + 67, 4);
    this->place_object(1, 1, 10, 10);
    this->set_byte(this->record(1) + ObjectRecord::group_index, group_index);
    const u32 leader = L::object_table + leader_index * OBJECT_RECORD_SIZE;
    this->set_word(leader + ObjectRecord::x, 300);
    this->set_word(leader + ObjectRecord::y, 400);
    this->set_byte(leader + ObjectRecord::mode, 0);
    this->set_byte(leader + ObjectRecord::kind, leader_kind);
    // The offset takes two lookups. Kind 7 gives entry 3, and entry 3, at 4 bytes an entry, holds
    // x + 5 and y - 4. Having 7 and 3 differ catches code that uses the kind directly as the
    // entry.
    this->set_byte(L::label_offset_index + leader_kind, 3);
    this->set_word(L::label_offset_table + 4 * 3, 5);
    this->set_word(L::label_offset_table + 4 * 3 + 2, static_cast<u16>(-4));
    this->put(L::hovered_object_record, this->record(1));
    if constexpr (!L::is_dos) {
      // On Windows the name is drawn only while this flag is set, and a picture record of
      // 0xFFFFFFFF means that there is no picture to draw.
      this->put(L::recent_selection_flag, 1);
      this->put(L::label_image_record, 0xFFFFFFFFu);
    }

    this->stub(L::measure_label_string,
               {.body = [](CpuState& c) { recomp::set_ax(c, text_width); },
                .kept = kept_registers::ebx | kept_registers::esi | kept_registers::ebp});
    this->stub(L::draw_label_string, {.body = [this](CpuState& c) {
                                        // Position and text are taken from the registers logged
                                        // for this call: esi points to the text, the low words of
                                        // eax and ebx are x and y.
                                        const StubCall& call = this->t.calls().back();
                                        drawn.push_back({call.esi, static_cast<u16>(call.eax), static_cast<u16>(call.ebx)});
                                        // Leaves the cursor at the end of the text, as the badge
                                        // is placed from there: a name at 201 ends at 221 and its
                                        // badge goes to 223.
                                        this->put(L::text_cursor_x, static_cast<u16>(call.eax + text_width));
                                        this->put(L::text_cursor_y, static_cast<u16>(call.ebx));
                                      },
                                      .kept = kept_registers::none});
    this->set_dword(L::render_driver_table, draw_image_stub);
    this->t.stub(draw_image_stub, {.body = [this](CpuState&) {
                                     const StubCall& call = this->t.calls().back();
                                     drawn.push_back({call.ecx & 0xFFFF, static_cast<u16>(call.eax), static_cast<u16>(call.ebx)});
                                   },
                                   .kept = kept_registers::none});
  }
  void text(u32 at, const std::string& s) {
    // Runs one step past the last letter to write the closing zero.
    for (u32 i = 0; i <= s.size(); ++i) this->set_byte(at + i, i < s.size() ? s[i] : 0);
  }
  std::string text_at(u32 at) {
    std::string s;
    // Stops at the zero or after 64 characters, so a text that lost its zero can't keep the loop
    // going.
    for (u8 b; (b = this->byte(at + s.size())) != 0 && s.size() < 64;) s += static_cast<char>(b);
    return s;
  }
  u32 leader() const { return L::object_table + leader_index * OBJECT_RECORD_SIZE; }
  // The group label of the unit under the pointer: what was drawn.
  std::vector<Drawn> group_label() {
    // Emptied first, so the result covers this one run.
    drawn.clear();
    this->run(L::draw_group_name_label);
    return drawn;
  }
  // The name label and the badge of a label whose name is drawn at (x, y).
  static std::vector<Drawn> name_and_badge(u32 name, u16 x, u16 y) {
    // Windows draws name and badge 6 higher. For a name at (201, 186), DOS has the badge at (223,
    // 188), while Windows has the name at (201, 180) and the badge at (223, 182).
    const u16 raise = L::is_dos ? 0 : 6;
    const u32 badge = (L::is_dos ? 718 : 719) + 4;
    return {{name, x, static_cast<u16>(y - raise)},
            {badge, static_cast<u16>(x + text_width + 2), static_cast<u16>(y - raise + 2)}};
  }
  std::vector<Drawn> drawn;
};
TYPED_TEST_SUITE(NameLabels, Releases);

TYPED_TEST(NameLabels, TheGroupLabelIsCentredOverTheLeaderWithItsBadge) {
  using L = TypeParam;
  // Replaced so that its calls can be counted; the picture has a test of its own at the end.
  if constexpr (!L::is_dos) this->stub(L::draw_label_image_184);
  // Standing leader: 300 - 10 - 1 - 100 + 5 (kind) + 3 = 197, centred on 14
  // with a width of 20: 201; 400 - 11 - 1 - 200 - 4 + 2 = 186. A moving
  // leader: 2 further right and centred on 18.
  const struct {
    u8 mode;
    u16 x;
    // Half the space the name is centred in. x is left + centre - width / 2: 197 + 14 - 10 = 201
    // when standing and 199 + 18 - 10 = 207 when moving.
    u32 centre;
  } cases[] = {{0, 201, 14}, {3, 201, 14}, {1, 207, 18}, {2, 207, 18}};
  for (const auto& k : cases) {
    this->set_byte(this->leader() + ObjectRecord::mode, k.mode);
    EXPECT_EQ(this->group_label(), this->name_and_badge(type_record + 2, k.x, 186)) << int(k.mode);
    EXPECT_EQ(this->get(L::label_centre), k.centre);
    EXPECT_EQ(this->get(L::label_group), this->group(group_index));
    if constexpr (!L::is_dos) {
      EXPECT_EQ(this->get(L::label_x), k.x);
      // The stored position isn't raised by 6 like the drawn name; it lies 3 below the unraised
      // 186, at 189, and is where the picture goes.
      EXPECT_EQ(this->get(L::label_y), 186 + 3);
      EXPECT_EQ(this->calls_of(L::draw_label_image_184).size(), 1u);
      this->t.forget_calls();
    }
  }
  // A kind of 255 adds no offset: 192 and 190.
  this->set_byte(this->leader() + ObjectRecord::mode, 0);
  this->set_byte(this->leader() + ObjectRecord::kind, 255);
  // Without the offset of 5 and -4, x is 192 + 14 - 10 = 196 and y goes from 186 to 190.
  EXPECT_EQ(this->group_label(), this->name_and_badge(type_record + 2, 196, 190));
}

// Removes one condition after another and puts each back before the next, so that a missing label
// has a single cause.
TYPED_TEST(NameLabels, OnlyUnitsOfTheSideOrShownToItWithAGroupAreLabelled) {
  using L = TypeParam;
  if constexpr (!L::is_dos) this->stub(L::draw_label_image_184);
  const u32 unit = this->record(1), g = this->group(group_index);
  this->set_byte(unit + ObjectRecord::side_flags, present_on_map | 2);
  EXPECT_TRUE(this->group_label().empty());
  // This bit gets a unit of side 2 labelled for side 1; the same unit was silent just before.
  this->set_byte(unit + ObjectRecord::flags135, 0x80);
  EXPECT_EQ(this->group_label().size(), 2u);
  this->set_byte(unit + ObjectRecord::side_flags, present_on_map | 1);
  this->set_byte(unit + ObjectRecord::flags135, 0);
  this->set_byte(g + GroupRecord::first_member, 255);
  EXPECT_TRUE(this->group_label().empty());
  this->set_byte(g + GroupRecord::first_member, leader_index);
  this->set_byte(unit + ObjectRecord::group_index, 255);
  EXPECT_TRUE(this->group_label().empty());
  this->set_byte(unit + ObjectRecord::group_index, group_index);
  this->put(L::game_end_flag, 1);
  EXPECT_TRUE(this->group_label().empty());
  this->put(L::game_end_flag, 0);
  this->put(L::hovered_object_record, 0);
  EXPECT_TRUE(this->group_label().empty());
  // Only the Windows copy asks for a live object.
  this->put(L::hovered_object_record, unit);
  this->set_byte(unit + ObjectRecord::side_flags, 1);
  EXPECT_EQ(this->group_label().size(), L::is_dos ? 2u : 0u);
  // Counts the labels that got as far as measuring: the one shown through the flag, and on DOS
  // also the last. The silent cases must give up before any text is measured.
  EXPECT_TRUE(this->calls_of(L::measure_label_string).size() == (L::is_dos ? 2u : 1u));
}

// Each language has its own abbreviation, and three matching letters are enough: "APCX-2" is
// replaced, "AP" is not. Languages 0 and 1 share "APC", 2 has "VTB" and 3 has "BMT"; in another
// language the same letters stay as they are.
TYPED_TEST(NameLabels, TheLanguagesAbbreviationShowsTheReplacementText) {
  using L = TypeParam;
  if constexpr (!L::is_dos) this->stub(L::draw_label_image_184);
  const struct {
    u8 language;
    const char* name;
    bool replaced;
  } cases[] = {{1, "APC", true},   {1, "APCX-2", true}, {1, "VTB", false}, {0, "APC", true}, {2, "VTB", true},
               {2, "APC", false},  {3, "BMT", true},    {3, "BMX", false}, {5, "AP", false}, {1, "BMT", false}};
  for (const auto& k : cases) {
    this->put(L::language_number, k.language);
    this->text(type_record + 2, k.name);
    const auto labels = this->group_label();
    ASSERT_EQ(labels.size(), 2u);
    // The replacement is drawn from its own address; the name in the type record isn't
    // overwritten.
    EXPECT_EQ(labels[0].address, k.replaced ? replacement : type_record + 2) << int(k.language) << k.name;
  }
}

TYPED_TEST(NameLabels, FlamerIsRewrittenInPlaceAsPyros) {
  using L = TypeParam;
  if constexpr (!L::is_dos) this->stub(L::draw_label_image_184);
  this->text(type_record + 2, "Flamer");
  // The byte right after the closing zero of "Flamer", which must survive the shorter text written
  // over it.
  this->set_byte(type_record + 2 + 7, 'Z');
  this->group_label();
  EXPECT_EQ(this->text_at(type_record + 2), "Pyros");
  EXPECT_EQ(this->byte(type_record + 2 + 7), 'Z');  // nothing beyond the zero
  this->group_label();
  EXPECT_EQ(this->text_at(type_record + 2), "Pyros");
  // A longer name whose first six letters match is cut as well; others stay.
  this->text(type_record + 2, "Flamers");
  this->group_label();
  EXPECT_EQ(this->text_at(type_record + 2), "Pyros");
  // Near misses: another fifth letter, one letter too few, and a small first letter.
  for (const char* kept : {"Flamingo", "Flame", "flamer"}) {
    this->text(type_record + 2, kept);
    this->group_label();
    EXPECT_EQ(this->text_at(type_record + 2), kept);
  }
  // The replacement text is the one rewritten when it stands in.
  this->text(type_record + 2, "APC");
  this->text(replacement, "Flamer");
  this->group_label();
  EXPECT_EQ(this->text_at(replacement), "Pyros");
  EXPECT_EQ(this->text_at(type_record + 2), "APC");
}

TYPED_TEST(NameLabels, TheKindOffsetMovesThePositionByTheKindsEntry) {
  using L = TypeParam;
  this->t.poison_registers();
  this->t.c.ebp = this->leader();
  // Filled high halves show that the sums are 16 bits wide: 0x0010 + 5 = 0x0015 and 0x0020 - 4 =
  // 0x001C, with 0x1234 and 0x5678 left alone.
  this->t.c.eax = 0x12340010;
  this->t.c.ebx = 0x56780020;
  const CpuState before = this->t.c;
  this->run(L::add_kind_label_offset);
  EXPECT_EQ(this->t.c.eax, 0x12340015u);
  EXPECT_EQ(this->t.c.ebx, 0x5678001Cu);
  // ecx comes back holding the entry number, 3, or 255 when the kind is 255 and nothing was added.
  EXPECT_EQ(this->t.c.ecx, 3u);
  this->expect_registers_kept(before, kept_registers::eax | kept_registers::ebx | kept_registers::ecx);
  this->set_byte(this->leader() + ObjectRecord::kind, 255);
  this->t.c.eax = 0xFFFF;
  this->run(L::add_kind_label_offset);
  EXPECT_EQ(this->t.c.eax, 0xFFFFu);
  EXPECT_EQ(this->t.c.ebx, 0x5678001Cu);
  EXPECT_EQ(this->t.c.ecx, 255u);
}

TYPED_TEST(NameLabels, TheSelectedUnitIsLabelledForTheFirstFramesAfterASelection) {
  using L = TypeParam;
  if constexpr (!L::is_dos) this->stub(L::draw_label_image_184);
  const u32 other = this->record(9);
  // Another object is under the pointer on purpose: the label must be that of the current object,
  // and the hovered record must be found unchanged after each frame.
  this->put(L::hovered_object_record, other);
  this->put(L::current_object_id, 1);
  this->put(L::selection_label_frames, 0);
  u32 names = 0;
  for (u32 frame = 1; frame <= 40; ++frame) {
    this->drawn.clear();
    this->run(L::draw_current_object_label);
    // The counter goes on rising after the name has stopped being shown.
    EXPECT_EQ(this->get(L::selection_label_frames), frame);
    EXPECT_EQ(this->get(L::hovered_object_record), other);
    if (!this->drawn.empty()) {
      ++names;
      EXPECT_EQ(this->drawn, this->name_and_badge(type_record + 2, 201, 186)) << frame;
    }
  }
  // The name appears in 34 of the 40 frames.
  EXPECT_EQ(names, 34u);
  // The Windows copy draws the group's picture every frame.
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->calls_of(L::draw_label_image_184).size(), 40u);
    EXPECT_EQ(this->get(L::recent_selection_flag), 0);
  }
  // A new selection starts the count again.
  this->put(L::selection_label_frames, 0);
  this->drawn.clear();
  this->run(L::draw_current_object_label);
  // On Windows the flag had just ended at 0, so getting a name again means that the restarted
  // counter raises it.
  EXPECT_EQ(this->drawn.size(), 2u);
  // Without a current object the count still goes on, with nothing drawn.
  this->put(L::current_object_id, 0);
  this->put(L::selection_label_frames, 0);
  this->drawn.clear();
  this->run(L::draw_current_object_label);
  EXPECT_EQ(this->get(L::selection_label_frames), 1u);
  EXPECT_TRUE(this->drawn.empty());
  // At the game's end nothing is counted.
  this->put(L::current_object_id, 1);
  this->put(L::game_end_flag, 1);
  this->run(L::draw_current_object_label);
  EXPECT_EQ(this->get(L::selection_label_frames), 1u);
  EXPECT_TRUE(this->drawn.empty());
}

TYPED_TEST(NameLabels, ANamedMapThingShowsItsTypeName) {
  using L = TypeParam;
  // A thing starts with its x and y words, followed by a pointer to its type; the type has its
  // name at byte 2 and its flags at byte 18.
  this->set_word(thing, 500);
  this->set_word(thing + 2, 600);
  this->set_dword(thing + 4, thing_type);
  this->text(thing_type + 2, "Crate");
  this->set_byte(thing_type + 18, 0x20);
  this->put(L::hovered_thing_record, thing);
  this->run(L::draw_hovered_thing_label);
  // 500 - 8 - 100 = 392, centred on 28: 410; 600 - 10 - 200 = 390.
  EXPECT_EQ(this->drawn, (std::vector<Drawn>{{thing_type + 2, 410, 390}}));
  EXPECT_EQ(this->get(L::label_centre), 28u);
  // Not named, the game's end, nothing under the pointer.
  const struct {
    u8 flags;
    // 0xDF in the first row is every bit except 0x20, the one that marks a type as named.
    u32 end, record;
  } silent[] = {{0xDF, 0, thing}, {0x20, 1, thing}, {0x20, 0, 0}};
  for (const auto& k : silent) {
    this->drawn.clear();
    this->set_byte(thing_type + 18, k.flags);
    this->put(L::game_end_flag, k.end);
    this->put(L::hovered_thing_record, k.record);
    this->run(L::draw_hovered_thing_label);
    EXPECT_TRUE(this->drawn.empty()) << int(k.flags) << k.end << k.record;
  }
}

using WindowsNameLabels = NameLabels<Win>;

TEST_F(WindowsNameLabels, TheNameIsLeftOutAfterTheFirstFramesButThePictureStays) {
  using L = Win;
  this->stub(L::draw_label_image_184);
  this->put(L::recent_selection_flag, 0);
  EXPECT_TRUE(this->group_label().empty());
  // The position has to be worked out even when the name is left out, because the picture is
  // placed by it.
  EXPECT_EQ(this->get(L::label_x), 201);
  EXPECT_EQ(this->get(L::label_y), 189);
  EXPECT_EQ(this->calls_of(L::draw_label_image_184).size(), 1u);
}

// The routine lends the picture record and two globals to the routines it calls, so it must save
// them first and put them back afterwards. The stubs spoil the record on purpose, which makes a
// missing or late copy visible.
TEST_F(WindowsNameLabels, TheGroupPictureIsDrawnFromItsRecordWhichIsPutBack) {
  using L = Win;
  // A different value in each byte, so a shifted or short copy is noticed. The saved part is 136
  // bytes; the last 4 show that nothing is written past it.
  for (u32 i = 0; i < 140; ++i) this->set_byte(picture_record + i, i + 1);
  this->set_word(L::record_image_words, 11);
  this->set_word(L::record_image_words + 2, 22);
  this->set_word(L::record_image_words + 4, 33);
  this->put(L::image_source_word, 7);
  this->set_byte(L::image_loaded_flags + 184, 0);
  this->put(L::label_x, 201);
  this->put(L::label_y, 189);
  std::vector<std::pair<u16, u8>> seen;  // the source word and flag as each callee found them
  // Notes the two globals as the callee finds them, then overwrites the record. As this happens in
  // all four callees, the restoring must come after the last one.
  const auto spoil = [this, &seen](CpuState& c) {
    seen.emplace_back(this->get(L::image_source_word), this->byte(L::image_loaded_flags + 184));
    for (u32 i = 0; i < 136; ++i) this->set_byte(picture_record + i, 0xEE);
  };
  this->stub(L::prepare_record_image_state, {.body = spoil, .kept = kept_registers::none});
  this->stub(L::render_record_image, {.body = spoil, .kept = kept_registers::none});
  this->stub(L::copy_record_colours, {.body = spoil, .kept = kept_registers::none});
  this->t.stub(draw_image_stub, {.body = spoil, .kept = kept_registers::none});
  this->put(L::label_image_record, picture_record);
  this->run(L::draw_label_image_184);
  const auto calls = this->t.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].address, L::prepare_record_image_state.address);
  EXPECT_EQ(calls[0].ebp, picture_record);
  EXPECT_EQ(calls[1].address, L::render_record_image.address);
  EXPECT_EQ((std::vector<u32>{calls[1].eax, calls[1].ebx, calls[1].ecx, calls[1].edx}),
            (std::vector<u32>{1, 11, 22, 33}));
  EXPECT_EQ(calls[2].address, L::copy_record_colours.address);
  EXPECT_EQ(calls[2].esi, picture_record);
  EXPECT_EQ(calls[3].address, draw_image_stub);
  EXPECT_EQ((std::vector<u32>{calls[3].ecx, calls[3].eax, calls[3].ebx}), (std::vector<u32>{184, 201, 189}));
  // The first two callees still see the old values 7 and 0. The source word and the loaded flag
  // are switched to image 184 before the colours are copied, and stay so until the image is drawn.
  EXPECT_EQ(seen, (std::vector<std::pair<u16, u8>>{{7, 0}, {7, 0}, {184, 1}, {184, 1}}));
  EXPECT_EQ(this->get(L::image_source_word), 7);
  EXPECT_EQ(this->byte(L::image_loaded_flags + 184), 0);
  EXPECT_EQ(this->get(L::label_image_record_copy), picture_record);
  for (u32 i = 0; i < 140; ++i) ASSERT_EQ(this->byte(picture_record + i), i + 1) << i;
  // The save area keeps its copy after the record has been restored.
  for (u32 i = 0; i < 136; ++i) ASSERT_EQ(this->byte(L::label_image_save + i), i + 1) << i;
  // Without a record nothing is drawn.
  this->t.forget_calls();
  this->put(L::label_image_record, 0xFFFFFFFFu);
  this->run(L::draw_label_image_184);
  EXPECT_TRUE(this->t.calls().empty());
}

}  // namespace
}  // namespace kolv
