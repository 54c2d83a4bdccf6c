#include <gtest/gtest.h>

#include "handler_world.h"
#include "orders/group_details.h"

namespace kolv::testing {
namespace {

// The display driver's slots as recording stubs; the object's box comes from
// the real per-kind box adjustment and the group sets from the real search.
template <class L>
class SelectionMarks : public HandlerWorld<L> {
 public:
  static constexpr u32 slot_base = 0x00F00000;
  static constexpr u32 draw_image = slot_base, horizontal_line = slot_base + 64, vertical_line = slot_base + 68;
  static constexpr u32 player_routine(u32 i) { return slot_base + 0x100 + 4 * i; }
  static constexpr u8 kind = 12, box_class = 3;

  SelectionMarks() {
    for (u32 slot : {draw_image, horizontal_line, vertical_line}) {
      this->set_dword(L::render_driver_table + (slot - slot_base), slot);
      this->stub_address(slot, kept_registers::eax | kept_registers::ebx | kept_registers::esi |
                                   kept_registers::edi | kept_registers::ebp);
    }
    for (u32 i = 0; i < 4; ++i) {
      this->set_dword(L::player_routine_table + 4 * i, player_routine(i));
      this->stub_address(player_routine(i), kept_registers::none);
    }
    this->stub(L::call_player_type_handler, {.body = {}, .kept = kept_registers::none});
    this->put(L::camera_x, 100);
    this->put(L::camera_y, 50);
    set_box_entry(-2, -3, 4, 5);
    for (u32 i = 0; i < GROUP_DETAIL_COUNT * GROUP_DETAIL_SIZE; ++i) this->set_byte(L::group_detail_table + i, 255);
  }
  void stub_address(u32 address, unsigned kept) { this->t.stub(address, {.body = {}, .kept = kept}); }
  void set_box_entry(i8 b0, i8 b1, i8 b2, i8 b3) {
    this->set_byte(L::kind_hit_box_class + kind, box_class);
    const i8 entry[] = {b0, b1, b2, b3};
    for (u32 i = 0; i < 4; ++i) this->set_byte(L::state_handler_hit_boxes + 4 * box_class + i, static_cast<u8>(entry[i]));
  }
  // An object at (x, y) of the box kind.
  void place(u32 object, u16 x, u16 y) {
    this->set_word(object + ObjectRecord::x, x);
    this->set_word(object + ObjectRecord::y, y);
    this->set_byte(object + ObjectRecord::kind, kind);
  }
  // The calls that reached the stub at `address`.
  std::vector<StubCall> calls_at(u32 address) const {
    std::vector<StubCall> out;
    for (const StubCall& call : this->t.calls())
      if (call.address == address) out.push_back(call);
    return out;
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(SelectionMarks, Releases);

TYPED_TEST(SelectionMarks, TheBoxOfAKindAndOfARemovedObject) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    u32 esi, edi;
  };
  // A point of (300, 200): the entry moves the corner by (-2, -3) and the
  // far corner by (4, 5); a removed object has no box at all.
  for (auto [kind, esi, edi] : {Case{TestFixture::kind, 0x00000006, 0x00000008}, Case{255, 0, 0}}) {
    SCOPED_TRACE(int(kind));
    TestFixture t;
    t.set_byte(t.object + ObjectRecord::kind, kind);
    t.t.c.eax = 0xAAAA0000u + 300;
    t.t.c.ebx = 0xBBBB0000u + 200;
    t.t.c.esi = 0x51515151;
    t.t.c.edi = 0xD1D1D1D1;
    t.run_on_object(L::get_selection_box);
    const bool removed = kind == 255;
    EXPECT_EQ(t.t.c.eax, 0xAAAA0000u + (removed ? 300 : 298));
    EXPECT_EQ(t.t.c.ebx, 0xBBBB0000u + (removed ? 200 : 197));
    EXPECT_EQ(t.t.c.esi & 0xFFFF, esi);
    EXPECT_EQ(t.t.c.edi & 0xFFFF, edi);
    if (removed) {
      EXPECT_EQ(t.t.c.esi, 0u);
      EXPECT_EQ(t.t.c.edi, 0u);
    } else {
      EXPECT_EQ(t.get(L::hit_box_table_ptr), L::state_handler_hit_boxes);
    }
  }
}

TYPED_TEST(SelectionMarks, TheBracketsInThePlayerTypesColour) {
  using L = TypeParam;
  struct Stroke {
    u32 slot;
    u16 x, y, length;
  };
  // The object at (200, 150) under a camera at (100, 50): the box starts at
  // (97, 96) and is 6 wide and 8 high.
  const u16 l = 97, t0 = 96, r = 97 + 6, b = 96 + 8;
  const u32 h = TestFixture::horizontal_line, v = TestFixture::vertical_line;
  const Stroke expected[] = {
      {h, l, t0, 5},           {v, l, t0, 5},          {h, u16(r + 14), t0, 4},          {v, u16(r + 18), t0, 5},
      {h, l, u16(b + 18), 5},  {v, l, u16(b + 14), 4}, {v, u16(r + 18), u16(b + 14), 4}, {h, u16(r + 14), u16(b + 18), 5},
  };
  for (u8 type = 0; type < 4; ++type) {
    SCOPED_TRACE(int(type));
    TestFixture t;
    t.place(t.object, 200, 150);
    t.set_byte(t.object + ObjectRecord::flags98, 0xF0 | type);
    t.t.poison_registers();
    t.t.c.ebp = t.object;
    const CpuState before = t.t.c;
    t.run(L::draw_selection_brackets);
    t.expect_registers_kept(before);

    std::vector<StubCall> strokes;
    for (const StubCall& call : t.t.calls())
      if (call.address == h || call.address == v) strokes.push_back(call);
    ASSERT_EQ(strokes.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(strokes[i].address, expected[i].slot);
      EXPECT_EQ(strokes[i].eax & 0xFFFF, expected[i].x);
      EXPECT_EQ(strokes[i].ebx & 0xFFFF, expected[i].y);
      EXPECT_EQ(strokes[i].ecx & 0xFFFF, expected[i].length);
      EXPECT_EQ(strokes[i].edx & 0xFF, 24u + 16u * type);
    }
    // The player type's own routine comes last, after the eight strokes.
    ASSERT_EQ(t.t.calls().back().address, TestFixture::player_routine(type));
    EXPECT_EQ(t.t.calls().back().eax & 0xFFFF, u32(r + 14));
    EXPECT_EQ(t.t.calls().back().ebx, 4u * type);
  }
}

TYPED_TEST(SelectionMarks, ARemovedObjectGetsTheSmallestBracketAtItsPosition) {
  using L = TypeParam;
  this->place(this->object, 200, 150);
  this->set_byte(this->object + ObjectRecord::kind, 255);
  this->run_on_object(L::draw_selection_brackets);
  const auto h = this->calls_at(TestFixture::horizontal_line), v = this->calls_at(TestFixture::vertical_line);
  ASSERT_EQ(h.size(), 4u);
  ASSERT_EQ(v.size(), 4u);
  // Corners at (99, 99), (117, 99), (99, 117) and (117, 117).
  EXPECT_EQ(h[0].eax & 0xFFFF, 99u);
  EXPECT_EQ(h[0].ebx & 0xFFFF, 99u);
  EXPECT_EQ(v[1].eax & 0xFFFF, 117u);
  EXPECT_EQ(v[3].ebx & 0xFFFF, 113u);
  EXPECT_EQ(h[3].eax & 0xFFFF, 113u);
  EXPECT_EQ(h[3].ebx & 0xFFFF, 117u);
}

template <class L>
class SelectionChoice : public SelectionMarks<L> {
 public:
  SelectionChoice() { this->stub(L::draw_selection_brackets, {.body = {}, .kept = kept_registers::all}); }
  // The objects that got brackets, as 0-based indexes.
  std::vector<u32> bracketed() const {
    std::vector<u32> out;
    for (const StubCall& call : this->calls_of(L::draw_selection_brackets))
      out.push_back((call.ebp - L::object_table) / OBJECT_RECORD_SIZE);
    return out;
  }
  void select(u32 index, u8 group_link, u8 group) {
    this->put(L::current_object_id, index + 1);
    this->set_byte(this->object_at(index) + ObjectRecord::group_link, group_link);
    this->set_byte(this->object_at(index) + ObjectRecord::group_index, group);
  }
};
TYPED_TEST_SUITE(SelectionChoice, Releases);

TYPED_TEST(SelectionChoice, NothingSelectedOrTrackedDrawsNothing) {
  using L = TypeParam;
  this->run(L::draw_selection_marks);
  EXPECT_TRUE(this->t.calls().empty());
}

TYPED_TEST(SelectionChoice, TheSelectedObjectOrTheFirstMembersOfItsGroupSet) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 group_link;
    bool listed;  // the object's group has a detail record
    std::vector<u32> bracketed;
  };
  // Groups 3 and 7 are listed with the object's group 9; their first members
  // are objects 10 and 0. The selected object is 20.
  const Case cases[] = {
      {"not in a group set", 0x7F, true, {20}},
      {"no detail record", 0xFF, false, {20}},
      {"the set's first members", 0x80, true, {10, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestFixture t;
    t.select(20, k.group_link, 9);
    if (k.listed) {
      const u32 record = L::group_detail_table + 5 * GROUP_DETAIL_SIZE;
      t.set_byte(record, 9);
      t.set_byte(record + 4, 3);
      t.set_byte(record + 240, 7);
    }
    t.set_byte(L::group_table + 3 * 72 + 19, 10);
    t.set_byte(L::group_table + 7 * 72 + 19, 0);
    t.put(L::tracked_object_id, 31);
    t.run(L::draw_selection_marks);
    EXPECT_EQ(t.bracketed(), k.bracketed);
    EXPECT_TRUE(t.calls_at(TestFixture::draw_image).empty()) << "the selection hides the tracked marker";
  }
}

TYPED_TEST(SelectionChoice, TheTrackedMarkerBlinksWithTheAnimationPhase) {
  using L = TypeParam;
  constexpr u32 marker = L::is_dos ? 717 : 718;
  struct Case {
    u8 phase, mode;
    bool drawn;
  };
  const Case cases[] = {{0, 0, true}, {4, 0, true}, {4, 1, true}, {0x80, 0, true},
                        {5, 0, false}, {0x7F, 0, false}};
  for (auto [phase, mode, drawn] : cases) {
    SCOPED_TRACE(::testing::Message() << int(phase) << " mode " << int(mode));
    TestFixture t;
    const u32 object = t.object_at(30);
    t.place(object, 260, 90);
    t.set_byte(object + ObjectRecord::mode, mode);
    t.set_byte(L::map_item_descriptors + 25 * TestFixture::kind + 20, 41);
    t.put(L::tracked_object_id, 31);
    t.put(L::sprite_phase_counter, phase);
    t.run(L::draw_selection_marks);
    EXPECT_EQ(t.calls_of(L::call_player_type_handler).size(), drawn ? 1u : 0u);
    const auto images = t.calls_at(TestFixture::draw_image);
    ASSERT_EQ(images.size(), drawn ? 1u : 0u);
    if (!drawn) continue;
    // x: 260 - 100 (camera), 4 back in mode 1, plus half the box size 41, less 15.
    EXPECT_EQ(images[0].eax & 0xFFFF, 260u - 100 - (mode == 1 ? 4 : 0) + 20 - 15);
    // y: 90 - 50 (camera), moved by the box entry's -3, then 5 up.
    EXPECT_EQ(images[0].ebx & 0xFFFF, 90u - 50 - 3 - 5);
    EXPECT_EQ(images[0].ecx, marker);
    EXPECT_EQ(images[0].ebp, object);
    EXPECT_EQ(t.t.calls().front().address, L::call_player_type_handler.address);
    EXPECT_TRUE(t.bracketed().empty());
  }
}

}  // namespace
}  // namespace kolv::testing
