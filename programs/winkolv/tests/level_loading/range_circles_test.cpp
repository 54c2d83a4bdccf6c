#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_types/type_records.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// Circles recorded by a stand-in of the dotted circle: centre, radius and
// colour as the call saw them.
template <class L>
class RangeCircles : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  RangeCircles() {
    // Only EBP is declared kept, so a draw routine that promises more must save the other
    // registers itself. The low halves of EAX and EBX are the centre, EBP the radius and CL the
    // colour.
    this->stub(L::draw_dotted_circle, keeping(kept::ebp, [this](CpuState&) {
                 const auto& k = this->t.calls().back();
                 circles.push_back({static_cast<u16>(k.eax), static_cast<u16>(k.ebx), static_cast<u16>(k.ebp),
                                    static_cast<u8>(k.ecx)});
               }));
    this->stub(L::call_player_type_handler, keeping(kept::eax | kept::ebx | kept::ecx | kept::edi | kept::ebp));
    this->stub(L::range_circle_stub);
    // A radius that no test expects to be drawn, so an untouched variable can be told from a
    // written one.
    this->put(L::range_circle_radius, 999);
  }
  struct Circle {
    u16 x, y, radius;
    u8 colour;
    bool operator==(const Circle&) const = default;
  };
  std::vector<Circle> circles;
  // The current object: id 7 of `kind` at (300, 400), side colour index 2.
  void current(u8 kind) {
    this->put(L::current_object_id, 7);
    this->place_object(7, 1, 300, 400);
    this->set_byte(this->record(7) + ObjectRecord::kind, kind);
    // Colour index 2 leads to the expected colour 24 + 16 * 2 = 56.
    this->set_byte(this->record(7) + ObjectRecord::flags98, 0x12);
  }
};

TYPED_TEST_SUITE(RangeCircles, Releases);

TYPED_TEST(RangeCircles, NoCurrentObjectDrawsNothing) {
  using L = TypeParam;
  this->run(L::draw_current_object_range);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->get(L::range_circle_radius), 999);
}

TYPED_TEST(RangeCircles, ARangedObjectsOwnRange) {
  using L = TypeParam;
  using Circle = typename TestFixture::Circle;
  // The range byte counts in units of 8, so 12 gives a radius of 96. A range of 0 still draws a
  // circle, with radius 0.
  for (u8 range : {u8{0}, u8{12}}) {
    this->circles.clear();
    this->current(4);
    this->set_byte(this->record(7) + 113, range);
    // Noise in the upper halves shows what the routine leaves there: EBX keeps its own, while EAX
    // is overwritten with the record's address.
    this->t.c.eax = 0x11110000;
    this->t.c.ebx = 0x22220000;
    this->run(L::draw_current_object_range);
    EXPECT_EQ(this->circles, (std::vector<Circle>{{308, 408, static_cast<u16>(8 * range), 24 + 32}}));
    EXPECT_EQ(this->get(L::range_circle_radius), 8 * range);
    EXPECT_EQ(this->t.c.ebp, 8u * range);
    // EAX held the record; its upper half stays.
    EXPECT_EQ(this->t.c.eax, (this->record(7) & 0xFFFF0000u) | 0xFFF8u);
    EXPECT_EQ(this->t.c.ebx, 0x2222FFF8u);
  }
  // The hook belongs to circles from a queued record; an object's own range must not call it.
  EXPECT_TRUE(this->calls_of(L::range_circle_stub).empty());
}

TYPED_TEST(RangeCircles, OtherKindsTakeTheRangeOfTheirQueuedRecord) {
  using L = TypeParam;
  using Circle = typename TestFixture::Circle;
  // Kind 36 asks the type handler but draws nothing and leaves the stored radius alone.
  this->current(36);
  this->run(L::draw_current_object_range);
  EXPECT_TRUE(this->circles.empty());
  EXPECT_EQ(this->get(L::range_circle_radius), 999);

  this->current(9);
  this->set_dword(this->record(7) + ObjectRecord::queued_record, 0x00345670);
  // The range is byte 5 of the queued record: 11 * 8 = 88. The centre is 12 right and 8 down here,
  // against 8 and 8 for an object's own range.
  this->set_byte(0x00345670 + 5, 11);
  this->run(L::draw_current_object_range);
  EXPECT_EQ(this->circles, (std::vector<Circle>{{312, 408, 88, 56}}));
  EXPECT_EQ(this->get(L::range_circle_radius), 88);
  EXPECT_EQ(this->t.c.ebp, this->record(7));
  // Both runs asked the type handler; the hook follows the circle.
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::call_player_type_handler.address, L::call_player_type_handler.address,
                                              L::draw_dotted_circle.address, L::range_circle_stub.address}));
}

TEST(RangeCirclesWin, ANoneQueuedRecordReadsTheDefaultRecord) {
  // Both 0 and all ones count as no queued record. The default record's range 3 then gives 3 * 8 =
  // 24.
  for (u32 none : {0u, 0xFFFFFFFFu}) {
    RangeCircles<Win> s;
    s.current(9);
    s.set_dword(s.record(7) + ObjectRecord::queued_record, none);
    s.set_byte(Win::default_queued_record + 5, 3);
    s.run(Win::draw_current_object_range);
    ASSERT_EQ(s.circles.size(), 1u);
    EXPECT_EQ(s.circles[0].radius, 24);
  }
}

TEST(RangeCirclesDos, AQueuedRangeCircleShrinksTheRangeByAnEighth) {
  struct Case {
    u8 range;
    u16 radius;
  };
  // The eighth is taken in whole range units before the multiplication: 16 - 2 = 14 gives 112, and
  // 255 - 31 = 224 gives 1792. For 7 the eighth is 0, so the radius stays 56.
  for (const Case& k : {Case{16, 112}, Case{7, 56}, Case{0, 0}, Case{255, 1792}}) {
    RangeCircles<Dos> s;
    s.t.poison_registers();
    s.t.c.ebp = s.record(3);
    s.set_dword(s.record(3) + ObjectRecord::queued_record, 0x00345000);
    s.set_byte(0x00345000 + 5, k.range);
    // The caller passes the centre in EAX and EBX and the object's record in EBP.
    s.t.c.eax = 0x1234;
    s.t.c.ebx = 0x5678;
    const CpuState before = s.t.c;
    s.run(Dos::draw_queued_range_circle);
    ASSERT_EQ(s.circles.size(), 1u);
    EXPECT_EQ(s.circles[0], (RangeCircles<Dos>::Circle{0x1234, 0x5678, k.radius, 255})) << int(k.range);
    s.expect_registers_kept(before);
  }
  RangeCircles<Dos> s;
  s.t.c.ebp = s.record(3);
  // Here all ones means that nothing is drawn, where the Windows routine for the current object
  // falls back to the default record.
  s.set_dword(s.record(3) + ObjectRecord::queued_record, 0xFFFFFFFFu);
  s.run(Dos::draw_queued_range_circle);
  EXPECT_TRUE(s.circles.empty());
}

TEST(RangeCirclesWin, ThePlacedTypesRangeRoundThePlacementPoint) {
  constexpr u32 block = 0x200000;
  // The first value has only bit 0x20 set and the second has every other bit, so this bit alone
  // decides whether a circle is drawn.
  for (u32 options : {0x20u, 0xFFFFFFDFu}) {
    RangeCircles<Win> s;
    s.put(Win::option_flags, options);
    s.put(Win::local_player_side, 3);
    s.set_byte(Win::side_placing_type + 3, 21);
    s.put(Win::object_type_data, block);
    // The radius is found through a chain: side 3 places type 21, its record names part 200, that
    // part names detail 60, and the word at offset 2 there is the radius, used without scaling.
    // Index 200 also needs the byte read as unsigned.
    s.set_byte(block + TYPE_RECORDS_OFFSET + 21 * TYPE_RECORD_SIZE + ObjectTypeRecord::part_list, 200);
    s.set_byte(block + 200 * PART_RECORD_SIZE + ObjectPartRecord::detail, 60);
    s.set_word(block + DETAIL_RECORDS_OFFSET + 60 * DETAIL_RECORD_SIZE + 2, 345);
    s.t.poison_registers();
    s.t.c.eax = 0x0001F000;
    s.t.c.ebx = 0x00000A00;
    const CpuState before = s.t.c;
    s.run(Win::draw_side_type_range_circle);
    s.expect_registers_kept(before);
    if (options == 0x20u) {
      // The colour follows the local side: 24 + 16 * 3 = 72.
      EXPECT_EQ(s.circles, (std::vector<RangeCircles<Win>::Circle>{{0xF000, 0x0A00, 345, 24 + 48}}));
      EXPECT_EQ(s.calls_of(Win::call_player_type_handler).size(), 1u);
    } else {
      EXPECT_TRUE(s.calls().empty());
    }
  }
}

}  // namespace
}  // namespace kolv
