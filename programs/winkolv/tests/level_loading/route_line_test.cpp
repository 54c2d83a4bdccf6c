#include "level_loading/route_line.h"

#include <functional>
#include <utility>
#include <vector>

#include "../routes/route_fixture.h"
#include "display_driver/driver.h"
#include "object_actions/group_record.h"

namespace kolv::testing {
namespace {

using Points = std::vector<std::pair<u32, u32>>;
// The first word of a reference tells how to read the words after it. After point_tag come x and
// y; after group_tag or object_tag comes a byte offset into the record table, such as 4 *
// GROUP_RECORD_SIZE for group 4. Any other value tried here as a saved reference outside an attack
// is itself the x, with y in the next word.
constexpr u16 point_tag = 3456;
constexpr u16 group_tag = 0xFB2E;
constexpr u16 object_tag = 0xEF1F;

// The current object (id 3) at (100, 120) with a path in the path nodes, and
// the drawing routines as recording stand-ins.
template <class L>
class RouteLine : public RouteHarness<L> {
 public:
  // An id counts from 1, while group members and record offsets count from 0, so this object
  // appears as current - 1 = 2 in a member slot.
  static constexpr u16 current = 3;
  static constexpr u32 queued = 0x2E000000;
  RouteLine() {
    this->put(L::current_object_id, current);
    set_route_display(1);
    this->place_object(current, 0, 100, 120);
    this->set_dword(object() + ObjectRecord::queued_record, queued);
    // The list is copied during the call because the routine changes its first entry again
    // afterwards. esi points at pairs of dwords x, y, and the low byte of eax is the colour.
    this->stub(L::draw_dotted_polyline, {.body = [this](CpuState &) {
      const auto &k = this->t.calls().back();
      colours.push_back(static_cast<u8>(k.eax));
      Points list;
      // An x of 0xFFFFFFFF ends the list. The limit of 256 entries, well above what the list area
      // holds, stops the loop if the terminator is missing, so that the test fails on the
      // comparison instead of reading on.
      for (u32 at = k.esi; this->dword(at) != 0xFFFFFFFFu && list.size() < 256; at += 8)
        list.emplace_back(this->dword(at), this->dword(at + 4));
      polylines.push_back(list);
    }, .kept = kept_registers::none});
    // The single line takes its start in eax and ebx, its end in ecx and edx and its colour in
    // ebp, so ebp does not hold the object during this call.
    this->stub(L::draw_dotted_line, {.body = [this](CpuState &) {
      const auto &k = this->t.calls().back();
      lines.push_back({k.eax, k.ebx, k.ecx, k.edx, k.ebp});
    }, .kept = kept_registers::none});
  }
  static constexpr u32 object() { return ReleaseHarness<L>::record(current); }
  void set_route_display(u8 on) {
    if constexpr (L::is_dos)
      this->put(Dos::option_byte_1125281, on);
    else
      this->put(Win::route_display_option, on);
  }
  // The chooser of the marker as a stand-in that notes its point.
  void stub_chooser() {
    // ebp is checked here because the chooser takes the object from it: kind, mode and image
    // number are read from that record.
    this->stub(L::choose_destination_marker, {.body = [this](CpuState &) {
      const auto &k = this->t.calls().back();
      marker_points.emplace_back(k.eax, k.ebx);
      EXPECT_EQ(k.ebp, object());
    }, .kept = kept_registers::none});
  }
  // A path of nodes 10, 11, ... holding `points`, from the object's own path.
  void set_path(const Points &points, u32 field = ObjectRecord::own_path) {
    // Nodes run outward from the object and a next of 0 ends the path. Two points give node 10
    // linked to node 11, and node 11 with next 0. The line is drawn the other way round, so the
    // last point given here comes first in the polyline.
    for (u32 k = 0; k < points.size(); ++k)
      this->set_node(10 + k, points[k].first, points[k].second, k + 1 < points.size() ? this->node(11 + k) : 0);
    this->set_dword(object() + field, this->node(10));
  }
  // Writes the three adjacent words of the saved reference. With action sequence 1 or -1 there is
  // no tag: the word at 80 is the x and the word at 82 the y, which is why some tests pass a
  // coordinate as `tag`.
  void set_saved(u16 tag, u16 first, u16 second = 0) {
    this->set_word(object() + 80, tag);
    this->set_word(object() + 82, first);
    this->set_word(object() + 84, second);
  }
  // The registers of one dotted line call, compared as a whole so that a wrong colour or end point
  // fails as well.
  struct Line {
    u32 eax, ebx, ecx, edx, ebp;
    bool operator==(const Line &) const = default;
  };
  std::vector<u8> colours;
  std::vector<Points> polylines;
  std::vector<Line> lines;
  Points marker_points;
};
TYPED_TEST_SUITE(RouteLine, Releases);

// Each case starts from a scene that would draw a route and takes away one condition, so set_up
// has to run after set_path. A path field of 0 and one of -1 both count as no path, and so does a
// first node whose next holds the free mark.
TYPED_TEST(RouteLine, NoObjectOptionOrPathDrawsNothingAndClearsTheMarker) {
  using L = TypeParam;
  struct Case {
    const char *what;
    std::function<void(RouteLine<L> &)> set_up;
  };
  const Case cases[] = {
      {"no current object", [](RouteLine<L> &m) { m.put(L::current_object_id, 0); }},
      {"the option off", [](RouteLine<L> &m) { m.set_route_display(0); }},
      {"no path", [](RouteLine<L> &m) { m.set_dword(m.object() + ObjectRecord::own_path, 0); }},
      {"a path of -1", [](RouteLine<L> &m) { m.set_dword(m.object() + ObjectRecord::own_path, 0xFFFFFFFFu); }},
      {"a freed first node", [](RouteLine<L> &m) { m.set_dword(m.node(10) + PathNode::next, free_node); }},
  };
  for (const Case &k : cases) {
    FreshMachine<RouteLine<L>> m;
    m.stub_chooser();
    m.set_path({{200, 220}});
    // A value other than -1 beforehand proves that the routine itself clears the marker, even when
    // it leaves early.
    m.put(L::marker_image, 5);
    k.set_up(m);
    m.run(L::draw_current_object_route);
    EXPECT_EQ(m.get(L::marker_image), 0xFFFFFFFFu) << k.what;
    EXPECT_TRUE(m.polylines.empty()) << k.what;
    EXPECT_TRUE(m.marker_points.empty()) << k.what;
  }
}

// The polyline starts at the route's far end and finishes at the object's centre, which is its
// position plus 8 in both directions: (100, 120) gives (108, 128). An end point, if there is one,
// goes in front of the farthest node. The first entry is drawn with 6 added to its y, while the
// marker gets the point without it: a lone node (200, 220) is drawn at (200, 226) and marked at
// (200, 220).
TYPED_TEST(RouteLine, TheLineRunsFromTheRoutesEndUpToTheObjectsCentre) {
  using L = TypeParam;
  struct Case {
    const char *what;
    std::function<void(RouteLine<L> &)> set_up;
    Points polyline;  // from its start, whose y is 6 lower
    std::pair<u32, u32> marker;
  };
  const Case cases[] = {
      {"one node, no end point", [](RouteLine<L> &m) { m.set_path({{200, 220}}); },
       {{200, 226}, {108, 128}}, {200, 220}},
      {"a saved point while attacking, whatever the mode",
       [](RouteLine<L> &m) {
         m.set_path({{200, 220}, {300, 320}, {400, 420}});
         m.set_byte(m.object() + ObjectRecord::state, 8);
         // Mode 1 is set as well, to show that state 8 (attacking) with a saved point gives the
         // same end point in that mode.
         m.set_byte(m.object() + ObjectRecord::mode, 1);
         m.set_byte(m.object() + ObjectRecord::side_flags, present_on_map | 0x10);
         m.set_saved(point_tag, 500, 520);
       },
       {{500, 526}, {400, 420}, {300, 320}, {200, 220}, {108, 128}}, {500, 520}},
      {"the enemy that is attacked",
       [](RouteLine<L> &m) {
         m.set_path({{200, 220}});
         m.set_byte(m.object() + ObjectRecord::state, 8);
         m.place_object(9, 1, 700, 800);
         // Clear carry means that esi holds the record of an enemy; set carry means there is none.
         // The end point is then the enemy's position, not its centre: (700, 800) with the 6 added
         // is (700, 806).
         m.stub(L::is_enemy_target, {.body = [&m](CpuState &c) { c.esi = m.record(9), c.cf = 0; },
                                     .kept = kept_registers::none});
       },
       {{700, 806}, {200, 220}, {108, 128}}, {700, 800}},
      {"the object named by the saved reference in mode 1",
       [](RouteLine<L> &m) {
         m.set_path({{200, 220}});
         m.set_byte(m.object() + ObjectRecord::mode, 1);
         m.set_byte(m.object() + ObjectRecord::side_flags, present_on_map | 0x10);
         m.place_object(6, 1, 640, 660);
         // The offset of record 5 names the object with id 6, placed on the line above.
         m.set_saved(object_tag, 5 * OBJECT_RECORD_SIZE);
       },
       {{640, 666}, {200, 220}, {108, 128}}, {640, 660}},
      {"a group reference without another member ends at the object",
       [](RouteLine<L> &m) {
         m.set_path({{200, 220}});
         m.set_byte(m.object() + ObjectRecord::mode, 1);
         m.set_byte(m.object() + ObjectRecord::side_flags, present_on_map | 0x10);
         // 255 marks an empty member slot. The slots are emptied first, because a slot left at 0
         // would name the object with index 0.
         for (u32 k = 0; k < GROUP_MEMBER_SLOTS; ++k) m.set_byte(m.group(4) + GroupRecord::first_member + k, 255);
         // The one member is the current object itself, which does not count as a target. The
         // reference then falls back to the object's own position (100, 120), not to its centre.
         m.set_byte(m.group(4) + GroupRecord::first_member, m.current - 1);
         m.set_saved(group_tag, 4 * GROUP_RECORD_SIZE);
       },
       {{100, 126}, {200, 220}, {108, 128}}, {100, 120}},
  };
  for (const Case &k : cases) {
    FreshMachine<RouteLine<L>> m;
    m.stub_chooser();
    k.set_up(m);
    m.run(L::draw_current_object_route);
    ASSERT_EQ(m.polylines.size(), 1u) << k.what;
    EXPECT_EQ(m.polylines[0], k.polyline) << k.what;
    EXPECT_EQ(m.colours[0], 90) << k.what;
    EXPECT_EQ(m.marker_points, (Points{k.marker})) << k.what;
    EXPECT_TRUE(m.lines.empty()) << k.what;
    EXPECT_EQ(m.get(L::route_on_group_path), 0) << k.what;
    // The start entry gets its y back.
    const u32 start = L::route_line_points_top - 8 * static_cast<u32>(k.polyline.size());
    EXPECT_EQ(m.dword(start + 4), k.marker.second) << k.what;
  }
}

// A path may be longer than the list, or lead back into itself, so the walk has to stop when the
// list is full and not just at a next of 0. The centre takes one entry and an end point another.
// In the Windows release 81 entries leave 79 nodes with an end point and 80 without; in the DOS
// release 62 leave 60 and 61. The nodes nearest the object are kept and the far ones dropped.
TYPED_TEST(RouteLine, TheListKeepsToItsAreaBelowTheTerminator) {
  using L = TypeParam;
  // Entries below the terminator: 81 in the Windows release, 62 in the DOS
  // release; the object's centre takes the first.
  constexpr u32 held = (L::route_line_points_top - L::route_line_points_bottom) / 8;
  struct Case {
    const char *what;
    u32 nodes;
    bool circle;     // the last node leads back to the first
    bool end_point;  // a saved point while attacking
    u32 drawn;       // nodes on the line
  };
  const Case cases[] = {
      {"the longest path the list holds, with an end point", held - 2, false, true, held - 2},
      {"the longest path the list holds, without one", held - 1, false, false, held - 1},
      {"one node more than fits with the end point", held - 1, false, true, held - 2},
      {"300 nodes", 300, false, true, held - 2},
      {"300 nodes, no end point", 300, false, false, held - 1},
      {"a node linked to itself", 1, true, true, held - 2},
      {"a circle of three", 3, true, false, held - 1},
  };
  // From the count of the image pointer table to the area's bottom.
  const u32 guarded = L::language_file_entry_count_copy.address;
  const u32 guard = L::route_line_points_bottom - guarded;
  for (const Case &k : cases) {
    FreshMachine<RouteLine<L>> m;
    m.stub_chooser();
    Points path;
    for (u32 n = 0; n < k.nodes; ++n) path.emplace_back(1000 + n, 2000 + n);
    m.set_path(path);
    // The last node links back to node 10, so this path has no end and the list's size alone
    // limits the walk.
    if (k.circle) m.set_dword(m.node(10 + k.nodes - 1) + PathNode::next, m.node(10));
    if (k.end_point) {
      m.set_byte(m.object() + ObjectRecord::state, 8);
      m.set_saved(point_tag, 500, 520);
    }
    recomp::fill_guest(m.t.c, guarded, 0x5A, guard);
    m.run(L::draw_current_object_route);
    Points line;
    if (k.end_point) line.emplace_back(500, 526);
    // Goes from the farthest node drawn back to the first. The remainder matters for circles: with
    // three nodes and 80 entries n starts at 79, and 79 % 3 = 1 makes the second node the start of
    // the line. On a straight path n stays below the node count and the remainder changes nothing.
    for (u32 n = k.drawn; n-- > 0;) line.push_back(path[n % k.nodes]);
    // Without an end point the farthest node drawn is the line's start, so it is the entry that
    // gets the 6. With one, the end point above already has it.
    if (!k.end_point) line.front().second += 6;
    line.emplace_back(108, 128);
    ASSERT_EQ(m.polylines.size(), 1u) << k.what;
    EXPECT_EQ(m.polylines[0], line) << k.what;
    EXPECT_EQ(m.marker_points, (Points{{line.front().first, line.front().second - 6}})) << k.what;
    // The message gives the distance of the overwritten byte from the area's bottom, which tells
    // how far the list ran over.
    for (u32 i = 0; i < guard; ++i) ASSERT_EQ(m.byte(guarded + i), 0x5A) << k.what << ": " << guard - i << " below";
  }
}

// Set carry from the enemy test stops the whole route, although the path itself is valid: neither
// line nor marker is left.
TYPED_TEST(RouteLine, AnAttackedTargetThatIsNoEnemyDrawsNothing) {
  using L = TypeParam;
  this->stub_chooser();
  this->set_path({{200, 220}});
  this->set_byte(this->object() + ObjectRecord::state, 8);
  this->stub_carry(L::is_enemy_target, true);
  this->run(L::draw_current_object_route);
  EXPECT_TRUE(this->polylines.empty());
  EXPECT_TRUE(this->marker_points.empty());
  EXPECT_EQ(this->get(L::marker_image), 0xFFFFFFFFu);
}

// On the group's path the polyline covers the path alone, and a separate dotted line joins the
// target point to the route's start. Both ends of that leg have the 6 added, (500, 606) to (200,
// 226), while the scratch point and the marker keep the plain (500, 600). No leg is drawn if the
// target equals the route's start or does not exist; the marker then stands at the route's start.
TYPED_TEST(RouteLine, OnTheGroupPathALegLeadsToTheTargetPoint) {
  using L = TypeParam;
  struct Case {
    const char *what;
    i8 sequence;
    u16 saved_x, saved_y;
    bool leg;
    std::pair<u32, u32> marker;
  };
  const Case cases[] = {
      {"a target point", 1, 500, 600, true, {500, 600}},
      {"the target at the route's start", 1, 200, 220, false, {200, 220}},
      {"no target point", 2, point_tag, 0, false, {200, 220}},
  };
  for (const Case &k : cases) {
    FreshMachine<RouteLine<L>> m;
    m.stub_chooser();
    m.set_path({{200, 220}}, ObjectRecord::group_path);
    // With the object's own path empty, a line can come from the group path alone.
    m.set_dword(m.object() + ObjectRecord::own_path, 0);
    m.set_byte(m.object() + ObjectRecord::side_flags, present_on_map | 0x20);
    m.set_byte(m.object() + ObjectRecord::action_sequence, static_cast<u8>(k.sequence));
    m.set_saved(k.saved_x, k.saved_y);
    m.run(L::draw_current_object_route);
    EXPECT_EQ(m.get(L::route_on_group_path), 1) << k.what;
    ASSERT_EQ(m.polylines.size(), 1u) << k.what;
    EXPECT_EQ(m.polylines[0], (Points{{200, 226}, {108, 128}})) << k.what;
    if (k.leg) {
      EXPECT_EQ(m.lines, (std::vector<typename RouteLine<L>::Line>{{500, 606, 200, 226, 90}})) << k.what;
      EXPECT_EQ(m.get(L::route_scratch_point_x), 500u);
      EXPECT_EQ(m.get(L::route_scratch_point_y), 600u);
    } else {
      EXPECT_TRUE(m.lines.empty()) << k.what;
    }
    EXPECT_EQ(m.marker_points, (Points{k.marker})) << k.what;
  }
}

// The target point of an object on its group's path, from its action
// sequence, its queued record (mode 1) or its saved reference by index.
TYPED_TEST(RouteLine, TheTargetPointOfAnObject) {
  using L = TypeParam;
  // Stands for a result with carry set, where eax and ebx are not compared.
  constexpr u32 none = 0xFFFFFFFFu;
  struct Case {
    const char *what;
    i8 sequence;
    u8 mode;
    u16 saved, tag, value;
    u32 x, y;  // none = CF set
  };
  // A reference by index is a single word. With the high bit set it names a group, counted down
  // from 255 in the low byte: 0x8000 | 251 is group 4, since 255 - 251 = 4. Without that bit,
  // 0x0106 gives object index 6, which is id 7 at (70, 71). A group whose first slot is 255 gives
  // no point. For sequence 0 the releases differ: DOS still reads the queued point, Windows sets
  // carry.
  const std::vector<Case> cases = {
      {"sequence 1: the saved point", 1, 1, 1234, 0, 0, 1234, 2345},
      {"sequence -1 as 1", -1, 0, 1234, 0, 0, 1234, 2345},
      {"queued group", 2, 1, 0, group_tag, 4 * GROUP_RECORD_SIZE, 70, 71},
      {"queued empty group", 2, 1, 0, group_tag, 5 * GROUP_RECORD_SIZE, none, none},
      {"queued object", 2, 1, 0, object_tag, 6 * OBJECT_RECORD_SIZE, 70, 71},
      {"queued point: only the low words", 2, 1, 0, 300, 400, 0xAAAA012C, 0xBBBB0190},
      {"group by index", 2, 0, 0x8000 | (255 - 4), 0, 0, 70, 71},
      {"empty group by index", 2, 0, 0x8000 | (255 - 5), 0, 0, none, none},
      {"no reference", 2, 0, point_tag, 0, 0, none, none},
      {"object by index", 2, 0, 0x0106, 0, 0, 70, 71},
      {"sequence 0, queued point", 0, 1, 0, 300, 400, L::is_dos ? 0xAAAA012Cu : none, L::is_dos ? 0xBBBB0190u : none},
  };
  for (const Case &k : cases) {
    FreshMachine<RouteLine<L>> m;
    m.place_object(7, 1, 70, 71);  // index 6
    m.set_byte(m.group(4) + GroupRecord::first_member, 6);
    m.set_byte(m.group(5) + GroupRecord::first_member, 255);
    m.set_byte(m.object() + ObjectRecord::action_sequence, static_cast<u8>(k.sequence));
    m.set_byte(m.object() + ObjectRecord::mode, k.mode);
    m.set_saved(k.saved, 2345);
    // The queued record has its tag at 14 and the offset or coordinates from 16 on, unlike the
    // object's own saved words at 80.
    m.set_word(m.queued + 14, k.tag);
    m.set_word(m.queued + 16, k.value);
    m.t.poison_registers();
    // Known upper halves show which results fill the whole register. A queued point replaces the
    // low words only, so 300 and 400 come back as 0xAAAA012C and 0xBBBB0190, while a saved point
    // or an object's position comes back zero-extended. The values must be set after the
    // poisoning, which would overwrite them.
    m.t.c.eax = 0xAAAA0000u, m.t.c.ebx = 0xBBBB0000u;
    m.t.c.ebp = m.object();
    const CpuState before = m.t.c;
    m.run(L::get_object_target_point);
    // The registers listed are the ones that may change: eax and ebx carry the point, esi and edi
    // are used on the way. Callers can rely on the others.
    m.expect_registers_kept(before, kept_registers::eax | kept_registers::ebx | kept_registers::esi |
                                        kept_registers::edi);
    EXPECT_EQ(m.t.c.cf, k.x == none) << k.what;
    if (k.x != none) {
      EXPECT_EQ(m.t.c.eax, k.x) << k.what;
      EXPECT_EQ(m.t.c.ebx, k.y) << k.what;
    }
  }
}

// In the Windows release an object in mode 1 with a queued record of 0 is read through a fixed
// default record instead of address 0. edi still points at the record that was used, which tells
// the two apart.
TEST(RouteLineWindows, AMissingQueuedRecordReadsTheDefaultRecord) {
  FreshMachine<RouteLine<Win>> m;
  m.place_object(7, 1, 70, 71);
  m.set_byte(m.object() + ObjectRecord::action_sequence, 2);
  m.set_byte(m.object() + ObjectRecord::mode, 1);
  m.set_dword(m.object() + ObjectRecord::queued_record, 0);
  m.set_word(Win::default_queued_record + 14, object_tag);
  m.set_word(Win::default_queued_record + 16, 6 * OBJECT_RECORD_SIZE);
  m.t.c.ebp = m.object();
  m.run(Win::get_object_target_point);
  EXPECT_EQ(m.t.c.cf, 0);
  EXPECT_EQ(m.t.c.eax, 70u);
  EXPECT_EQ(m.t.c.edi, Win::default_queued_record);
}

// The point comes back in cx and dx, and the upper halves of ecx and edx keep what the caller had.
// A group gives its member nearest to the object, leaving out the object itself; if no other
// member exists, the object's own position (100, 120) is the result.
TYPED_TEST(RouteLine, TheSavedReferenceResolvesToAPoint) {
  using L = TypeParam;
  struct Case {
    const char *what;
    u16 tag, first, second;
    u16 x, y;
  };
  const Case cases[] = {
      {"a point", point_tag, 11, 22, 11, 22},
      {"an object", object_tag, 6 * OBJECT_RECORD_SIZE, 0, 70, 71},
      {"the nearest member of a group", group_tag, 4 * GROUP_RECORD_SIZE, 0, 70, 71},
      {"a group without another member", group_tag, 5 * GROUP_RECORD_SIZE, 0, 100, 120},
      {"a point in the tag's place", 500, 600, 0, 500, 600},
  };
  for (const Case &k : cases) {
    FreshMachine<RouteLine<L>> m;
    m.place_object(7, 1, 70, 71);
    m.place_object(9, 1, 900, 900);
    for (u32 g : {4u, 5u})
      for (u32 s = 0; s < GROUP_MEMBER_SLOTS; ++s) m.set_byte(m.group(g) + GroupRecord::first_member + s, 255);
    // The far member, index 8 at (900, 900), takes the first slot and the near one, index 6 at
    // (70, 71), the second, so a routine that simply took the first member would fail.
    m.set_byte(m.group(4) + GroupRecord::first_member, 8);
    m.set_byte(m.group(4) + GroupRecord::first_member + 1, 6);
    m.set_byte(m.group(5) + GroupRecord::first_member, m.current - 1);
    m.set_saved(k.tag, k.first, k.second);
    m.t.poison_registers();
    m.t.c.ebp = m.object();
    const CpuState before = m.t.c;
    m.run(L::resolve_saved_reference_point);
    EXPECT_EQ(m.t.c.ecx, (before.ecx & 0xFFFF0000u) | k.x) << k.what;
    EXPECT_EQ(m.t.c.edx, (before.edx & 0xFFFF0000u) | k.y) << k.what;
    EXPECT_EQ(m.t.c.esi, before.esi) << k.what;
    EXPECT_EQ(m.t.c.ebp, before.ebp) << k.what;
  }
}

// The marker's chooser with the searches at the point as stand-ins, and the
// marker drawn through slot 0 of the render driver table.
template <class L>
class DestinationMarker : public RouteLine<L> {
 public:
  // The marker images are numbered 11 higher in the Windows release: 2747 in the DOS release is
  // 2758 there. The object's own image number is used without this shift.
  static constexpr u16 plus = L::is_dos ? 0 : 11;
  static constexpr u32 draw_image_stub = L::is_dos ? 0x1fff000 : 0x4fff00;
  DestinationMarker() {
    this->stub(L::call_player_type_handler, {.body = {}, .kept = kept_registers::none});
    this->put(L::camera_x, 100);
    this->put(L::camera_y, 50);
    this->set_dword(L::render_driver_table + 4 * slot::draw_image, draw_image_stub);
    this->t.stub(draw_image_stub, {.body = [this](CpuState &) {
      const auto &k = this->t.calls().back();
      draws.push_back({k.ecx, k.eax, k.ebx});
    }, .kept = kept_registers::none});
  }
  // The item search finds descriptor `item` (or nothing for -1).
  void script_search(bool structure, int item) {
    this->stub(L::is_type_zero_structure_at_point, {.body = [structure](CpuState &c) { c.cf = structure; }});
    this->stub(L::find_map_item_at_point_filtered, {.body = [this, item](CpuState &c) {
      filter_during = this->get(L::map_item_filter_off);
      c.cf = item >= 0;
      if (item >= 0) c.edi = L::map_item_descriptors + 25 * static_cast<u32>(item);
    }, .kept = kept_registers::none});
  }
  // Calls the chooser with the point in eax and ebx and the object in ebp, set after the poisoning
  // so that they survive it. ebp has to come back unchanged.
  void choose(u32 x, u32 y) {
    this->t.poison_registers();
    this->t.c.eax = x, this->t.c.ebx = y, this->t.c.ebp = this->object();
    this->run(L::choose_destination_marker);
    EXPECT_EQ(this->t.c.ebp, this->object());
  }
  std::vector<std::array<u32, 3>> draws;
  u8 filter_during = 0;
};
TYPED_TEST_SUITE(DestinationMarker, Releases);

TYPED_TEST(DestinationMarker, TheImageByKindImageAndWhatLiesAtThePoint) {
  using L = TypeParam;
  constexpr u16 p = TestFixture::plus;
  constexpr u32 no_marker = 0xFFFFFFFFu;
  struct Case {
    const char *what;
    u8 kind, mode;
    u16 image;
    bool structure;
    int item;
    u8 item_class;
    u32 marker;
  };
  const u16 item_image = 2755 + p;
  // Image 2755 + p makes the choice depend on the item at the point. In mode 1 an object of kind 5
  // goes by descriptor number: 28 gives 2755, 71 to 77 are tested at both ends and give 2747, and
  // numbers outside give 2783. Descriptor 200 is -56 as a signed byte and so falls below 71. The
  // carrier, and kind 5 outside mode 1, go by the item's class: 1 gives 2833, 2 gives 2755, and 0
  // or -1 gives 2747.
  const std::vector<Case> cases = {
      {"builder over a structure", 36, 0, 0x00FF, true, -1, 0, 2763u + p},
      {"builder elsewhere without an image", 36, 0, 0x00FF, false, -1, 0, no_marker},
      {"an image whose low byte is 255", 5, 0, 0x12FF, false, -1, 0, no_marker},
      {"no item at the point", 5, 0, item_image, false, -1, 0, 2747u + p},
      {"descriptor 28 also in mode 1", 5, 1, item_image, false, 28, 0, 2755u + p},
      {"descriptor 71 in mode 1", 5, 1, item_image, false, 71, 2, 2747u + p},
      {"descriptor 77 in mode 1", 5, 1, item_image, false, 77, 2, 2747u + p},
      {"descriptor 70 in mode 1", 5, 1, item_image, false, 70, 2, 2783u + p},
      {"descriptor 78 in mode 1", 5, 1, item_image, false, 78, 2, 2783u + p},
      {"descriptor 200 is below 71 as a signed byte", 5, 1, item_image, false, 200, 2, 2783u + p},
      {"class 0, carrier in mode 1", 34, 1, item_image, false, 72, 0, 2747u + p},
      {"class 1", 34, 1, item_image, false, 72, 1, 2833u + p},
      {"class 2", 34, 1, item_image, false, 72, 2, 2755u + p},
      {"class -1", 5, 0, item_image, false, 72, 0xFF, 2747u + p},
      {"class 1 outside mode 1", 5, 0, item_image, false, 72, 1, 2833u + p},
      {"the object's own image", 5, 1, 1234, false, -1, 0, 1234},
  };
  for (const Case &k : cases) {
    FreshMachine<DestinationMarker<L>> m;
    m.script_search(k.structure, k.item);
    m.set_byte(m.object() + ObjectRecord::kind, k.kind);
    m.set_byte(m.object() + ObjectRecord::mode, k.mode);
    m.set_word(m.object() + ObjectRecord::image_number, k.image);
    if (k.item >= 0) m.set_byte(L::map_item_marker_class + k.item, k.item_class);
    m.put(L::marker_image, no_marker);
    m.put(L::marker_screen_x, 77);
    m.choose(300, 400);
    EXPECT_EQ(m.get(L::marker_image), k.marker) << k.what;
    // Without a marker the chooser leaves early: the screen position keeps its old value and eax
    // still holds the x passed in.
    if (k.marker == no_marker) {
      EXPECT_EQ(m.get(L::marker_screen_x), 77u) << k.what;
      EXPECT_EQ(m.t.c.eax, 300u) << k.what;
    }
    if (k.item >= 0) {
      // The descriptor number is left in the low byte of working_point_x.
      EXPECT_EQ(m.byte(L::working_point_x.address), k.item) << k.what;
      EXPECT_EQ(m.filter_during, 1) << k.what;
    }
    EXPECT_EQ(m.get(L::map_item_filter_off), 0) << k.what;
  }
}

// The view position is the map point less the camera, with 4 more taken off x: 300 - 100 - 4 = 196
// and 400 - 50 = 350. At the order point the 4 is not taken off, so (640, 480) gives (540, 430).
TYPED_TEST(DestinationMarker, TheMarkerStandsLeftOfThePointOrAtTheOrderPoint) {
  using L = TypeParam;
  this->set_word(this->object() + ObjectRecord::image_number, 1234);
  // The image advances once every two counts: counters 2 and 3 add 1, counters 6 and 7 add 3.
  const u32 added[8] = {0, 0, 1, 1, 2, 2, 3, 3};
  for (u32 counter = 0; counter < 8; ++counter) {
    this->put(L::marker_animation_counter, counter);
    this->choose(300, 400);
    EXPECT_EQ(this->get(L::marker_image), 1234 + added[counter]);
  }
  EXPECT_EQ(this->get(L::marker_screen_x), 196u);
  EXPECT_EQ(this->get(L::marker_screen_y), 350u);
  EXPECT_EQ(this->get(L::marker_object), this->object());
  this->put(L::marker_at_order_point, 1);
  this->put(L::move_order_mark_x, 640);
  this->put(L::move_order_mark_y, 480);
  this->choose(300, 400);
  EXPECT_EQ(this->get(L::marker_screen_x), 540u);
  EXPECT_EQ(this->get(L::marker_screen_y), 430u);
  // A point left of the camera gives a negative view position.
  this->put(L::marker_at_order_point, 0);
  this->choose(50, 400);
  // 50 - 100 - 4 = -54, stored as a 32-bit two's complement value and not cut off at 0.
  EXPECT_EQ(this->get(L::marker_screen_x), static_cast<u32>(-54));
}

TYPED_TEST(DestinationMarker, TheMarkerIsDrawnUnlessThereIsNone) {
  using L = TypeParam;
  this->put(L::marker_image, 0xFFFFFFFFu);
  this->run(L::draw_destination_marker);
  EXPECT_TRUE(this->draws.empty());
  this->put(L::marker_image, 2760);
  this->put(L::marker_screen_x, 33);
  this->put(L::marker_screen_y, 44);
  this->run(L::draw_destination_marker);
  EXPECT_EQ(this->draws, (std::vector<std::array<u32, 3>>{{2760, 33, 44}}));
}

// Runs the real chooser between route and marker. The route has to be drawn first, since it sets
// or clears the marker that the second routine draws. The route's end (200, 220) gives 200 - 100 -
// 4 = 96 and 220 - 50 = 170. Once the path is gone, the next route call clears the marker and
// nothing is drawn.
TYPED_TEST(DestinationMarker, ARouteFrameSetsTheMarkerThatTheFrameDraws) {
  using L = TypeParam;
  this->set_word(this->object() + ObjectRecord::image_number, 1234);
  this->set_path({{200, 220}});
  this->run(L::draw_current_object_route);
  this->run(L::draw_destination_marker);
  EXPECT_EQ(this->draws, (std::vector<std::array<u32, 3>>{{1234, 96, 170}}));
  this->set_dword(this->object() + ObjectRecord::own_path, 0);
  this->draws.clear();
  this->run(L::draw_current_object_route);
  this->run(L::draw_destination_marker);
  EXPECT_TRUE(this->draws.empty());
}

// The target marks: the mark image at a view point, or a circle at a map
// point; the camera at (100, 50).
template <class L>
class TargetMarks : public RouteLine<L> {
 public:
  TargetMarks() {
    this->put(L::camera_x, 100);
    this->put(L::camera_y, 50);
    this->stub(L::draw_target_mark_image, {.body = {}, .kept = kept_registers::none});
    this->stub(L::draw_circle, {.body = {}, .kept = kept_registers::none});
  }
  // Runs one of the mark routines with the object in ebp and a recognisable ecx, so that a test
  // can tell whether the routine passes the caller's value on.
  void mark(recomp::Routine entry) {
    this->t.poison_registers();
    this->t.c.ebp = this->object();
    this->t.c.ecx = 0x12340041;  // a circle's colour
    this->run(entry);
  }
};
TYPED_TEST_SUITE(TargetMarks, Releases);

// The mark goes to the target's centre in view coordinates: 300 + 8 - 100 = 208 and 400 + 8 - 50 =
// 358. A saved point is marked without asking the enemy test. Any other reference tried here is
// marked only if that test clears carry, and then at the enemy's position: 700 + 8 - 100 = 608.
TYPED_TEST(TargetMarks, TheSavedReferenceIsMarkedAtItsPointOrItsEnemy) {
  using L = TypeParam;
  this->set_saved(point_tag, 300, 400);
  this->mark(L::draw_saved_target_mark);
  EXPECT_TRUE(this->calls_of(L::is_enemy_target).empty());
  auto marks = this->calls_of(L::draw_target_mark_image);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(static_cast<u16>(marks[0].eax), 208);
  EXPECT_EQ(static_cast<u16>(marks[0].ebx), 358);
  EXPECT_EQ(marks[0].ebp, this->object());

  this->set_saved(7, 0);
  this->place_object(9, 1, 700, 800);
  bool enemy = false;
  this->stub(L::is_enemy_target, {.body = [&](CpuState &c) {
    c.esi = this->record(9);
    c.cf = !enemy;
  }, .kept = kept_registers::none});
  this->mark(L::draw_saved_target_mark);
  // The recorded calls add up over the test, so a count still at 1 means that the second run drew
  // nothing.
  EXPECT_EQ(this->calls_of(L::draw_target_mark_image).size(), 1u);
  enemy = true;
  this->mark(L::draw_saved_target_mark);
  marks = this->calls_of(L::draw_target_mark_image);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(static_cast<u16>(marks[1].eax), 608);
  EXPECT_EQ(static_cast<u16>(marks[1].ebx), 758);
  EXPECT_EQ(marks[1].ecx, 0x12340041u);  // kept around the test
}

TYPED_TEST(TargetMarks, TheQueuedReferenceIsMarkedOrCircled) {
  using L = TypeParam;
  bool plain_point = false;
  this->stub(L::resolve_target_reference_position, {.body = [&](CpuState &c) {
    c.ecx = 0xEEEE0000u | (plain_point ? 300 : 500);
    c.edx = plain_point ? 400 : 600;
    c.cf = plain_point;
  }, .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ecx | kept_registers::edx)});
  this->mark(L::draw_queued_target_mark);
  auto marks = this->calls_of(L::draw_target_mark_image);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(static_cast<u16>(marks[0].eax), 408);
  EXPECT_EQ(static_cast<u16>(marks[0].ebx), 558);
  EXPECT_TRUE(this->calls_of(L::draw_circle).empty());
  plain_point = true;
  this->mark(L::draw_queued_target_mark);
  EXPECT_EQ(this->calls_of(L::draw_target_mark_image).size(), 1u);
  const auto circles = this->calls_of(L::draw_circle);
  ASSERT_EQ(circles.size(), 1u);
  // The map point, without the camera; radius and colour as the caller left
  // them.
  EXPECT_EQ(static_cast<u16>(circles[0].eax), 308);
  EXPECT_EQ(static_cast<u16>(circles[0].ebx), 408);
  EXPECT_EQ(circles[0].ecx, 0x12340041u);
  EXPECT_EQ(circles[0].ebp, this->object());
}

// The hook lends the byte at 18 of the queued record to the parameter global while its routine
// runs, then puts the old byte back and leaves it in al. The two words change places on each run,
// so a second run restores them. With a selection state of 8 there is neither an exchange nor a
// call, and the call count stays at 2.
TYPED_TEST(TargetMarks, TheQueuedRecordsHookExchangesTheTwoWords) {
  using L = TypeParam;
  this->put(L::hook_word_first, 0x1111);
  this->put(L::hook_word_second, 0x2222);
  this->put(L::hook_parameter_byte, 0x5A);
  this->set_byte(this->queued + 18, 0x33);
  u8 parameter_during = 0;
  // The routine only returns.
  this->stub(L::queued_record_hook_routine,
             {.body = [&](CpuState &) { parameter_during = this->get(L::hook_parameter_byte); }});
  this->put(L::selection_state, 0);
  this->mark(L::run_queued_record_hook);
  EXPECT_EQ(this->get(L::hook_word_first), 0x2222);
  EXPECT_EQ(this->get(L::hook_word_second), 0x1111);
  EXPECT_EQ(parameter_during, 0x33);
  EXPECT_EQ(this->get(L::hook_parameter_byte), 0x5A);
  EXPECT_EQ(recomp::al(this->t.c), 0x5A);
  EXPECT_EQ(this->t.c.edi, this->queued);
  this->mark(L::run_queued_record_hook);
  EXPECT_EQ(this->get(L::hook_word_first), 0x1111);
  EXPECT_EQ(this->get(L::hook_word_second), 0x2222);
  this->put(L::selection_state, 8);
  this->mark(L::run_queued_record_hook);
  EXPECT_EQ(this->get(L::hook_word_first), 0x1111);
  EXPECT_EQ(this->calls_of(L::queued_record_hook_routine).size(), 2u);
  this->run(L::empty_target_hook);
}

}  // namespace
}  // namespace kolv::testing
