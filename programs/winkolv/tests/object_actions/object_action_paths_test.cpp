// The object action routine of both releases: what its callees are handed,
// which point each range test sees, and how group and object targets end.
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_actions/group_record.h"
#include "object_actions/object_action.h"
#include "object_orders/target_references.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The six points differ in both coordinates, so a failed comparison shows which point was used by
// mistake. Indices count from 0 while record() counts from 1: index 4 is record(5) and index 8 is
// record(9).
constexpr u16 own_x = 0x100, own_y = 0x180;        // the acting object, index 4
constexpr u16 enemy_x = 0x200, enemy_y = 0x300;    // the enemy, index 8
constexpr u16 order_x = 0x0405, order_y = 0x0607;  // a point target
constexpr u16 spot_x = 0x0777, spot_y = 0x0888;    // what a spot search chooses
constexpr u16 probed_x = 0x0abc, probed_y = 0x0def;  // the last spot it probed
constexpr u16 led_x = 0x0333, led_y = 0x0444;      // an aim point moved ahead
// Scratch addresses for the records the object and target point to. They lie 0x100 bytes apart, so
// the small offsets used below (up to 30) never run from one into the next.
constexpr u32 queued = 0x02000000, target_queued = 0x02000100, structure = 0x02000200, region = 0x02000300;
constexpr u8 own_group = 3, enemy_group = 7;
// Offsets into the object record that the tests poke directly.
constexpr u32 byte139 = 139, byte154 = 154, byte173 = 173, flags111 = 111;

struct Point {
  u16 x, y;
  bool operator==(const Point&) const = default;
};

// Sets up one acting object of side 1 and one enemy of side 2, and replaces the routine's callees
// with stubs. A test chooses the callees' answers through `hits`, `far`, `nearest` and
// `front_side`, runs act() and then reads registers, memory and the recorded calls. The stubs
// capture `this`, so an instance must stay where it was built.
template <class L>
class ActionPathsOf : public testing::ReleaseHarness<L> {
 public:
  // An empty body makes the class concrete, so a test can build a local instance for each table
  // row. Every row then starts from the constructor's state and nothing leaks from the row before.
  void TestBody() override {}
  static constexpr u32 object = testing::ReleaseHarness<L>::record(5);
  static constexpr u32 target = testing::ReleaseHarness<L>::record(9);

  ActionPathsOf() {
    this->place_object(5, 1, own_x, own_y);
    this->set_byte(object + ObjectRecord::kind, 10);
    this->set_byte(object + ObjectRecord::mode, 1);
    this->set_byte(object + byte173, 255);
    this->set_byte(object + ObjectRecord::group_index, no_group);
    this->set_dword(object + ObjectRecord::queued_record, queued);
    this->place_object(9, 2, enemy_x, enemy_y);
    this->set_byte(target + ObjectRecord::group_index, no_group);
    this->set_dword(target + ObjectRecord::queued_record, target_queued);
    // The owner rules reach the owner through two steps: the structure holds the region's address
    // at offset 30, and the region holds the owner byte at offset 8.
    this->set_dword(structure + 30, region);
    // By default the acting object has no group record; tests about a holding group replace this
    // with group(own_group).
    this->put(L::current_group_record, 0xFFFFFFFFu);
    // This index is what the routine is expected to write into the enemy group as target object
    // and last attacker.
    this->put(L::acting_object_index, u8{4});
    // The range test: the point it sees, and the answers in turn (clear
    // when they run out).
    this->stub(L::is_working_point_in_range, {.body = [this](CpuState& c) {
                                          // The point is noted at the moment of the call, because
                                          // later callees overwrite the working point. Carry set
                                          // means out of range: with `far` = {false, true} the
                                          // first test is in range, the second is not, and further
                                          // ones are in range again.
                                          ranged.push_back({this->get(L::working_point_x), this->get(L::working_point_y)});
                                          c.cf = !far.empty() && far.front();
                                          if (!far.empty()) far.pop_front();
                                        }});
    for (const recomp::Routine r : {L::find_map_item_at_point, L::find_flagged_area_at_point})
      this->stub(r, {.body = [this, r](CpuState& c) { c.cf = hits.count(r.address) != 0; }});
    // Structure searches: a hit moves AX, BX to the anchor and changes SI, DI.
    for (const recomp::Routine r : {L::find_structure_at_point, L::find_any_structure_at_point})
      this->stub(r, {.body = [this, r](CpuState& c) {
                 // Carry set means found. AX and BX then hold an anchor that differs from the
                 // order point, so a routine that went on with these registers instead of its
                 // saved point would hand back the wrong result.
                 c.cf = hits.count(r.address) != 0;
                 if (!c.cf) return;
                 this->put(L::last_found_structure, structure);
                 c.eax = 0x1110;
                 c.ebx = 0x2220;
               },
               .kept = kept::all & ~kept::esi & ~kept::edi});
    this->stub(L::find_structure_at_point_3d, {.body = [this](CpuState& c) {
                                           // The queried point goes into the working point even
                                           // when nothing is found. A caller that passes the
                                           // object's own position therefore loses the order point
                                           // there, and later steps see the object's position
                                           // unless something writes the working point again.
                                           this->put(L::working_point_x, recomp::ax(c));
                                           this->put(L::working_point_y, recomp::bx(c));
                                           c.cf = hits.count(L::find_structure_at_point_3d.address) != 0;
                                           if (!c.cf) return;
                                           this->put(L::working_point_z, front_side);
                                           c.eax = 0x1110;
                                           c.ebx = 0x2220;
                                           c.ecx = front_side;
                                         }});
    // The spot searches leave the last spot probed in the working point.
    for (const recomp::Routine r : {L::find_clear_point_in_range, L::find_special_item_point_near})
      this->stub(r, {.body = [this, r](CpuState& c) {
                 // The probed spot is written on success and on failure alike, and differs from
                 // the chosen spot in CX, DX. That keeps apart the two results a caller could
                 // confuse.
                 this->put(L::working_point_x, probed_x);
                 this->put(L::working_point_y, probed_y);
                 c.cf = hits.count(r.address) != 0;
                 if (!c.cf) return;
                 c.ecx = spot_x;
                 c.edx = spot_y;
               },
               .kept = kept::all & ~kept::ecx & ~kept::edx});
    this->stub(L::find_nearest_object, {.body = [this](CpuState& c) {
                                    // The carry has the opposite sense to the searches above: set
                                    // means no member was found. On success ESI carries the record
                                    // to attack.
                                    c.cf = nearest == 0;
                                    if (nearest != 0) c.esi = nearest;
                                  },
                                  .kept = kept::all & ~kept::esi});
    this->stub(L::check_sight_between_records,
         {.body = [this](CpuState& c) { c.cf = hits.count(L::check_sight_between_records.address) != 0; }});
    // The chase limit overwrites the working point; the routine keeps its own.
    this->stub(L::check_target_in_weapon_range, {.body = [this](CpuState& c) {
                                  // The two junk values stand for scratch use by the callee. The
                                  // range test must still see the target's centre, so the routine
                                  // has to write its own point after this call. Carry set means
                                  // the chase is given up.
                                  this->put(L::working_point_x, u16{0x5555});
                                  this->put(L::working_point_y, u16{0x6666});
                                  c.cf = hits.count(L::check_target_in_weapon_range.address) != 0;
                                }});
    this->stub(L::lead_moving_target, {.body = [this](CpuState& c) {
                                   // Carry set means an aim point ahead of the target is returned
                                   // in CX, DX; with carry clear both keep the centre they came in
                                   // with.
                                   c.cf = hits.count(L::lead_moving_target.address) != 0;
                                   if (!c.cf) return;
                                   recomp::set_cx(c, led_x);
                                   recomp::set_dx(c, led_y);
                                 },
                                 .kept = kept::all});
    // These callees need no answer; stubbing them keeps their effects out of the test and records
    // who was called and with which registers.
    for (const recomp::Routine r :
         {L::mark_queued_record, L::release_object_paths, L::run_action_sequence, L::halt_object_in_place,
          L::set_group_standard_sprite, L::finish_object_action, L::move_object_towards_point,
          L::alert_attacked_object, L::set_background_colour, L::raise_group_member_skill})
      this->stub(r);
  }

  // Runs the action with the reference (tag, value) in CX, DX.
  bool act(u16 tag, u16 value) {
    auto& c = this->t.c;
    this->t.forget_calls();
    this->t.poison_registers();
    c.ebp = object;
    c.edi = queued;
    // AX and BX hold the object's position. The junk in the upper halves of ECX and EDX shows up
    // if the routine reads the full registers instead of the 16-bit tag and value.
    recomp::set_ax(c, own_x);
    recomp::set_bx(c, own_y);
    c.ecx = 0x99990000u | tag;
    c.edx = 0x88880000u | value;
    before = c;
    this->run(L::update_object_action);
    // The Windows copy keeps them only where the order goes on.
    if (L::is_dos || !c.cf) {
      EXPECT_EQ(c.eax, before.eax);
      EXPECT_EQ(c.ebx, before.ebx);
      EXPECT_EQ(c.esi, before.esi);
    }
    EXPECT_EQ(c.ebp, object);
    // Carry clear means the order goes on and CX, DX hold the point to act on. Carry set means
    // there is no such point this time: the order was refused or ended, or the object was sent
    // towards its target.
    return c.cf;
  }
  // An object reference holds the byte offset of the record in the table, not its index; index 8
  // gives the enemy at record(9).
  bool act_on_object() { return act(object_reference_tag, 8 * OBJECT_RECORD_SIZE); }
  Point result() const { return {recomp::cx(this->t.c), recomp::dx(this->t.c)}; }
  std::size_t count(recomp::Routine r) const { return this->calls_of(r).size(); }
  std::vector<u32> called_without(std::initializer_list<recomp::Routine> skipped) const {
    std::vector<u32> out;
    for (const u32 a : this->calls()) {
      bool skip = false;
      for (const recomp::Routine r : skipped) skip |= a == r.address;
      if (!skip) out.push_back(a);
    }
    return out;
  }

  // What carry set means depends on the callee: found for the point searches, blocked for the
  // sight line, given up for the chase limit, and led for the aim lead.
  std::set<u32> hits;      // the callees that answer with the carry set
  std::deque<bool> far;    // the range test's answers
  std::vector<Point> ranged;
  // Record address that the nearest-member search returns; 0 makes it answer that there is none.
  u32 nearest = 0;
  u8 front_side = 2;
  CpuState before;
};
using L = Dos;
using ActionPaths = ActionPathsOf<Dos>;

// The two empty subclasses only give the typed suites separate names. The tests work on their own
// local instances, not on the one the test framework builds.
template <class L>
class ActionsPathsPoints : public ActionPathsOf<L> {};
TYPED_TEST_SUITE(ActionsPathsPoints, Releases);
template <class L>
class ActionsPathsEngagement : public ActionPathsOf<L> {};
TYPED_TEST_SUITE(ActionsPathsEngagement, Releases);

// The two spot searches get the target point in AX, BX and the object's own
// position in CX, DX, with the target point in the working point; the point
// they choose is the one to act on.
TEST(ActionsPathsPointsDos, TheSpotSearchesGetTheTargetAndTheObjectsPosition) {
  struct Case {
    const char* name;
    bool marked_item_kind;
    bool found;
  };
  for (const Case k : {Case{"clear point", false, true}, Case{"no clear point", false, false},
                       Case{"marked item", true, true}, Case{"no marked item", true, false}}) {
    SCOPED_TRACE(k.name);
    ActionPaths f;
    const recomp::Routine search = k.marked_item_kind ? L::find_special_item_point_near : L::find_clear_point_in_range;
    // Kind 38 alone is not enough: the marker in the structure pointer is what selects the
    // marked-item search. Kind 38 without the marker goes through the structure rules, as a later
    // test shows.
    if (k.marked_item_kind) {
      f.set_byte(f.object + ObjectRecord::kind, 38);
      f.set_dword(f.object + ObjectRecord::structure_ptr, marked_item_marker);
    }
    u16 seen_x = 0, seen_y = 0;
    // This replaces the fixture's stub to read the working point at the moment of the call.
    // Reading it after act() would be too late, since later steps may have changed it.
    f.stub(search, {.body = [&f, &k, &seen_x, &seen_y](CpuState& c) {
                      seen_x = f.get(L::working_point_x);
                      seen_y = f.get(L::working_point_y);
                      c.cf = k.found;
                      if (k.found) {
                        c.ecx = spot_x;
                        c.edx = spot_y;
                      }
                    },
                    .kept = kept::all & ~kept::ecx & ~kept::edx});
    EXPECT_EQ(f.act(order_x, order_y), !k.found);
    const auto calls = f.calls_of(search);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].eax & 0xFFFF, order_x);
    EXPECT_EQ(calls[0].ebx & 0xFFFF, order_y);
    EXPECT_EQ(calls[0].ecx & 0xFFFF, own_x);
    EXPECT_EQ(calls[0].edx & 0xFFFF, own_y);
    EXPECT_EQ(calls[0].ebp, f.object);
    EXPECT_EQ((Point{seen_x, seen_y}), (Point{order_x, order_y}));
    if (k.found) {
      EXPECT_EQ(f.result(), (Point{spot_x, spot_y}));
      // Bit 0x10 of the side flags is set once a point is accepted; the refusal tests below check
      // that it is clear.
      EXPECT_EQ(f.byte(f.object + ObjectRecord::side_flags) & 0x10, 0x10);
    }
    // The item kind with its marker never runs the structure rules.
    if (k.marked_item_kind) {
      EXPECT_EQ(f.count(L::find_structure_at_point), 0u);
      EXPECT_EQ(f.count(L::find_structure_at_point_3d), 0u);
      // The two failures report differently: without a marked item the result is action_structure,
      // while a missing clear point in an ordinary order leaves action_nothing.
      EXPECT_EQ(f.get(L::action_result), k.found ? action_nothing : action_structure);
    } else {
      // Owner rules off: no plain structure search; the 3-D search looks
      // at the object's own position.
      EXPECT_EQ(f.count(L::find_structure_at_point), 0u);
      const auto front = f.calls_of(L::find_structure_at_point_3d);
      ASSERT_EQ(front.size(), 1u);
      EXPECT_EQ(front[0].eax & 0xFFFF, own_x);
      EXPECT_EQ(front[0].ebx & 0xFFFF, own_y);
    }
  }
}

// With the owner rules on, a structure held by side 1 refuses the point
// only outside the other game mode; any other owner goes on to the 3-D
// search.
TYPED_TEST(ActionsPathsPoints, TheOwnerRuleOfOtherKinds) {
  using L = TypeParam;
  using F = ActionPathsOf<L>;
  struct Case {
    u8 owner, mode;
    bool structure;
    bool refused;
  };
  // Owner 1 in mode 0 is the one refused row. The last row keeps owner 1 in the region but lets
  // the structure search fail, so the owner byte must not count unless a structure was found at
  // the point.
  const Case cases[] = {{1, 0, true, true}, {1, 1, true, false}, {2, 0, true, false}, {0, 0, true, false},
                        {1, 0, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.owner) << " " << int(k.mode) << " " << k.structure);
    F f;
    // Bit 0x10 at this offset switches the owner rules on; without it the plain structure search
    // is not made.
    f.set_byte(f.object + flags111, 0x10);
    f.set_byte(region + 8, k.owner);
    f.put(L::game_mode, k.mode);
    // A start value of 9 proves that the routine itself writes action_nothing, on refusal as well
    // as on acceptance.
    f.put(L::action_result, u8{9});
    // The clear-point search succeeds, so a row that passes the owner rule ends in acceptance and
    // the carry depends on that rule alone.
    f.hits = {L::find_clear_point_in_range.address};
    if (k.structure) f.hits.insert(L::find_structure_at_point.address);
    EXPECT_EQ(f.act(order_x, order_y), k.refused);
    const auto plain = f.calls_of(L::find_structure_at_point);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].eax & 0xFFFF, order_x);
    EXPECT_EQ(plain[0].ebx & 0xFFFF, order_y);
    EXPECT_EQ(f.count(L::find_structure_at_point_3d), k.refused ? 0u : 1u);
    EXPECT_EQ(f.get(L::action_result), action_nothing);
  }
}

// An accepted point of a moving record is tested for range a second time,
// on the working point as the checks left it.
TEST(ActionsPathsPointsDos, TheSecondRangeTestSeesTheCheckedPoint) {
  // `second` and `act_on` are separate because the second range test reads the working point,
  // while the returned point comes back in CX, DX. A callee may change the first without touching
  // the second.
  struct Case {
    std::string name;
    std::function<void(ActionPaths&)> setup;
    Point second;   // the working point at the second range test
    Point act_on;   // CX, DX after an in-range acceptance
  };
  const std::vector<Case> cases = {
      {"map item at the point", [](ActionPaths& f) {
         // With this byte at 3 the item at the point is enough, and no later search moves the
         // working point. Both points therefore stay at the order point.
         f.set_byte(f.object + byte173, 3);
         f.hits = {L::find_map_item_at_point.address};
       }, {order_x, order_y}, {order_x, order_y}},
      {"structure in front", [](ActionPaths& f) {
         // The 3-D search was asked about the object's own position and left it in the working
         // point. The second range test thus sees where the object stands, although the order
         // point is what gets returned.
         f.put(L::local_player_side, u8{1});
         f.hits = {L::find_structure_at_point_3d.address};
       }, {own_x, own_y}, {order_x, order_y}},
      {"clear point", [](ActionPaths& f) { f.hits = {L::find_clear_point_in_range.address}; },
       {probed_x, probed_y}, {spot_x, spot_y}},
      {"item kind on a structure", [](ActionPaths& f) {
         // Kind 38 without the marker takes the structure rules. The second test then sees x with
         // its low byte replaced by 2, so 0x0405 becomes 0x0402, while y and the returned point
         // stay as ordered.
         f.set_byte(f.object + ObjectRecord::kind, 38);
         f.set_word(structure + 26, 6);
         f.set_word(structure + 28, 5);
         f.set_byte(region + 8, 2);
         f.hits = {L::find_structure_at_point.address};
       }, {static_cast<u16>((order_x & 0xFF00) | 2), order_y}, {order_x, order_y}},
  };
  for (const Case& k : cases) {
    for (const bool out_of_range : {false, true}) {
      SCOPED_TRACE(k.name + (out_of_range ? ", out of range" : ", in range"));
      ActionPaths f;
      // Bit 0 at offset 23 marks the record as moving, which brings about the second range test.
      // The extra bit 0x80 shows that only bit 0 is cleared on acceptance: 0x81 becomes 0x80.
      f.set_byte(queued + 23, 0x81);
      // Both bits start set because the two endings clear different ones: acceptance drops 0x40
      // and leaves 0x08, while the stop drops 0x08 and leaves 0x40.
      f.set_byte(f.object + ObjectRecord::flags98, 0x48);
      k.setup(f);
      f.far = {false, out_of_range};
      EXPECT_EQ(f.act(order_x, order_y), out_of_range);
      ASSERT_EQ(f.ranged.size(), 2u);
      EXPECT_EQ(f.ranged[0], (Point{order_x, order_y}));
      EXPECT_EQ(f.ranged[1], k.second);
      // Paths are released only once the second test passes; the stop leaves them alone.
      EXPECT_EQ(f.count(L::release_object_paths), out_of_range ? 0u : 1u);
      if (out_of_range) {
        // The stop: the object runs its action sequence again.
        EXPECT_EQ(f.count(L::run_action_sequence), 1u);
        EXPECT_EQ(f.byte(f.object + 95), 2u);
        EXPECT_EQ(f.byte(f.object + ObjectRecord::side_flags) & 0x10, 0);
        EXPECT_EQ(f.byte(f.object + ObjectRecord::flags98), 0x40u);
      } else {
        EXPECT_EQ(f.result(), k.act_on);
        EXPECT_EQ(f.byte(queued + 23), 0x80u);
        EXPECT_EQ(f.byte(f.object + ObjectRecord::flags98), 0x08u);
        EXPECT_EQ(f.t.c.edi, queued);
      }
    }
  }
  // A mode-2 object is tested again although its record is not moving.
  ActionPaths f;
  // The record's moving bit is left clear here, so the mode alone must cause the second test.
  f.set_byte(f.object + ObjectRecord::mode, 2);
  f.hits = {L::find_clear_point_in_range.address};
  EXPECT_FALSE(f.act(order_x, order_y));
  EXPECT_EQ(f.ranged.size(), 2u);
  EXPECT_EQ(f.count(L::release_object_paths), 1u);
}

// A refused point of an object outside mode 2 drops its movement marks and
// paths; the group's point is freed only for a flagged area.
TYPED_TEST(ActionsPathsPoints, ARefusedPointReleasesThePaths) {
  using L = TypeParam;
  using F = ActionPathsOf<L>;
  for (const bool flagged : {false, true}) {
    SCOPED_TRACE(flagged);
    F f;
    f.put(L::current_group_record, f.group(own_group));
    f.set_byte(f.group(own_group) + GroupRecord::target_set, 7);
    // No search is set to succeed, so the point is refused in both rounds: by the flagged area, or
    // because no clear point exists. The flag bytes start full so that the exact bits cleared can
    // be read off.
    f.set_byte(queued + 23, 0x81);
    f.set_byte(f.object + ObjectRecord::flags98, 0xFF);
    f.set_byte(f.object + ObjectRecord::action_sequence, 9);
    f.set_byte(f.object + ObjectRecord::flags177, 0xFF);
    if (flagged) f.hits = {L::find_flagged_area_at_point.address};
    EXPECT_TRUE(f.act(order_x, order_y));
    EXPECT_EQ(f.get(L::action_result), flagged ? action_flagged_area : action_nothing);
    EXPECT_EQ(f.byte(queued + 23), 0x80u);
    // 0xFF without 0x40 and 0x08 is 0xB7: a refusal drops both bits, where the stop after a second
    // range test drops only 0x08.
    EXPECT_EQ(f.byte(f.object + ObjectRecord::flags98), 0xB7u);
    EXPECT_EQ(f.byte(f.object + ObjectRecord::action_sequence), 0u);
    EXPECT_EQ(f.byte(f.object + ObjectRecord::side_flags) & 0x10, 0);
    EXPECT_EQ(f.byte(f.group(own_group) + GroupRecord::target_set), flagged ? 0u : 7u);
    // Only a flagged area touches this byte, and the releases differ: DOS clears bit 0 (0xFE),
    // Windows clears bits 0, 1 and 3 (0xF4).
    EXPECT_EQ(f.byte(f.object + ObjectRecord::flags177), !flagged ? 0xFFu : L::is_dos ? 0xFEu : 0xF4u);
    EXPECT_EQ(f.count(L::set_group_standard_sprite), flagged ? 1u : 0u);
    EXPECT_EQ(f.count(L::release_object_paths), 1u);
    // A refusal must not take the route of the stop: neither the action sequence nor the halt
    // routine may run.
    EXPECT_EQ(f.count(L::run_action_sequence) + f.count(L::halt_object_in_place), 0u);
    // A flagged area ends the checks before any structure search.
    EXPECT_EQ(f.count(L::find_structure_at_point_3d), flagged ? 0u : 1u);
  }
}

// A group target: the nearest targetable member is the one aimed at, and
// the one a mode-2 object needs a sight line to.
TYPED_TEST(ActionsPathsEngagement, TheNearestMemberOfAGroupIsTheTarget) {
  using L = TypeParam;
  using F = ActionPathsOf<L>;
  for (const u8 mode : {u8{0}, u8{2}}) {
    SCOPED_TRACE(int(mode));
    F f;
    // Member fields hold indices, so 20 is record(21), placed far from the enemy. Aiming at the
    // leader instead of the nearest member would give a visibly different point.
    f.set_byte(f.group(enemy_group) + GroupRecord::first_member, 20);  // an untargetable leader
    f.place_object(21, 2, 0x0900, 0x0a00);
    f.nearest = f.target;
    f.set_byte(f.object + ObjectRecord::mode, mode);
    f.set_byte(f.target + ObjectRecord::mode, 0);
    EXPECT_FALSE(f.act(group_reference_tag, enemy_group * GROUP_RECORD_SIZE));
    // The search receives the group's record in ESI and the acting object in EBP; ESI comes back
    // as the chosen member.
    EXPECT_EQ(f.calls_of(L::find_nearest_object)[0].esi, f.group(enemy_group));
    EXPECT_EQ(f.calls_of(L::find_nearest_object)[0].ebp, f.object);
    const auto sight = f.calls_of(L::check_sight_between_records);
    ASSERT_EQ(sight.size(), mode == 2 ? 1u : 0u);
    if (mode == 2) {
      EXPECT_EQ(sight[0].esi, f.target);
      EXPECT_EQ(sight[0].ebp, f.object);
    }
    // The aim point is the record's position plus 12 and 8: 0x200, 0x300 gives 0x20C, 0x308. The
    // working point checked below ends at x + 8 instead, 0x208, so the two must not be merged.
    EXPECT_EQ(f.result(), (Point{enemy_x + 12, enemy_y + 8}));
    EXPECT_EQ(f.get(L::action_engage_object), f.target);
    EXPECT_EQ(f.get(L::found_map_item), f.target);
    EXPECT_EQ(f.get(L::working_point_x), enemy_x + 8);
    EXPECT_EQ(f.get(L::working_point_y), enemy_y + 8);
    EXPECT_EQ(f.t.c.edi, queued);
  }
}

// A mode-1 object against an enemy object: what it hands the approach, the
// aim lead and the provocation, and what it hands back.
TYPED_TEST(ActionsPathsEngagement, ModeOneCalleesAndResults) {
  using L = TypeParam;
  using F = ActionPathsOf<L>;
  // How an order can end. Only `aims` returns carry clear with a point in CX, DX. `approaches`
  // calls the move routine, `stops` runs the action sequence, `abandons` finishes the action, and
  // `gives_up` follows the chase limit's refusal and calls none of these.
  enum End { approaches, aims, stops, gives_up, abandons };
  struct Case {
    std::string name;
    std::function<void(F&)> setup;
    End end;
    Point aim;
    u8 sight_checks;
    // These two usually go together but are separate results: the stop behind a blocked sight line
    // releases the paths without clearing the update flag.
    bool release_step;  // the in-range paths were dropped and the update flag cleared
    bool released;      // and it released the paths
    bool provokes;
    int byte154_after;  // -1: not looked at
  };
  const Point centre{enemy_x + 12, enemy_y + 8}, led{led_x, led_y};
  const std::vector<Case> cases = {
      {"out of range", [](F& f) { f.far = {true}; }, approaches, centre, 0, false, false, false, -1},
      {"out of range, kind 32 without sight check", [](F& f) {
         // Sight is set to blocked, yet no sight check is expected: the value 3 at offset 139
         // makes this object skip it.
         f.far = {true};
         f.set_byte(f.object + ObjectRecord::kind, 32);
         f.set_byte(f.object + byte139, 3);
         f.hits = {L::check_sight_between_records.address};
       }, approaches, centre, 0, false, false, false, -1},
      {"out of range, kind 32 sight blocked", [](F& f) {
         // The chase bit and the group's target would normally make the object abandon an enemy
         // out of range. A blocked sight line takes precedence, and it moves closer instead.
         f.far = {true};
         f.set_byte(f.object + ObjectRecord::kind, 32);
         f.set_byte(f.object + ObjectRecord::flags103, 0x80);
         f.put(L::current_group_record, f.group(own_group));
         f.set_byte(f.group(own_group) + GroupRecord::target_set, 1);
         f.hits = {L::check_sight_between_records.address};
       }, approaches, centre, 1, false, false, false, -1},
      {"out of range, held by the group but kept chasing", [](F& f) {
         f.far = {true};
         f.set_byte(f.object + ObjectRecord::flags103, 0x80);
         f.put(L::current_group_record, f.group(own_group));
         f.set_byte(f.group(own_group) + GroupRecord::target_set, 1);
         f.stub(L::check_target_in_weapon_range, {.body = [&f](CpuState& c) {
                                         // The flag is raised from inside the chase-limit stub, so
                                         // it is set at the point where that callee runs. It keeps
                                         // the object chasing where the group would otherwise make
                                         // it abandon.
                                         f.put(L::mutual_target_flag, u8{1});
                                         c.cf = false;
                                       }});
       }, approaches, centre, 0, false, false, false, -1},
      {"out of range, held by the group", [](F& f) {
         // The basis for the variants around it: out of range, chase bit 0x80 set and a target set
         // in the group. Together these end the action.
         f.far = {true};
         f.set_byte(f.object + ObjectRecord::flags103, 0x80);
         f.put(L::current_group_record, f.group(own_group));
         f.set_byte(f.group(own_group) + GroupRecord::target_set, 1);
       }, abandons, centre, 0, false, false, false, -1},
      {"out of range, kind 34 sight clear, held by the group", [](F& f) {
         f.far = {true};
         f.set_byte(f.object + ObjectRecord::kind, 34);
         f.set_byte(f.object + ObjectRecord::flags103, 0x80);
         f.put(L::current_group_record, f.group(own_group));
         f.set_byte(f.group(own_group) + GroupRecord::target_set, 1);
       }, abandons, centre, 1, false, false, false, -1},
      {"in range", [](F&) {}, aims, centre, 0, true, true, true, -1},
      {"in range, target moving", [](F& f) {
         // Aim lead is asked for in every row that ends in aiming, but here it answers with a
         // point, and that point replaces the centre.
         f.set_byte(target_queued + 23, 1);
         f.hits = {L::lead_moving_target.address};
       }, aims, led, 0, true, true, true, -1},
      {"in range, keeping the paths", [](F& f) { f.set_byte(f.object + ObjectRecord::flags98, 0x40); },
       aims, centre, 0, false, false, true, -1},
      {"in range, chasing for a holding group", [](F& f) {
         // In range, the same holding group does not end the attack; it only keeps the paths and
         // the update flag from being dropped.
         f.set_byte(f.object + ObjectRecord::flags103, 0x80);
         f.put(L::current_group_record, f.group(own_group));
         f.set_byte(f.group(own_group) + GroupRecord::target_set, 1);
       }, aims, centre, 0, false, false, true, -1},
      {"in range, the second test out of range", [](F& f) { f.far = {false, true}; }, aims, centre, 0,
       false, false, true, -1},
      {"in range, sight clear once", [](F& f) {
         // With sight clear, the count at offset 154 decides: at 1 it stays 1 and the paths are
         // released as usual.
         f.set_byte(f.object + ObjectRecord::kind, 34);
         f.set_byte(f.object + byte154, 1);
       }, aims, centre, 1, true, true, true, 1},
      {"in range, sight clear twice", [](F& f) {
         f.set_byte(f.object + ObjectRecord::kind, 32);
         // At 2 the count returns to 0 and the release step is skipped for this update, though the
         // object still aims and provokes.
         f.set_byte(f.object + byte154, 2);
       }, aims, centre, 1, false, false, true, 0},
      {"in range, sight blocked, target moving, led", [](F& f) {
         // A blocked sight line clears the count. The target is moving and a lead point exists, so
         // the object still aims, but without provoking the target or releasing its paths.
         f.set_byte(f.object + ObjectRecord::kind, 34);
         f.set_byte(f.object + byte154, 1);
         f.set_byte(target_queued + 23, 1);
         f.hits = {L::check_sight_between_records.address, L::lead_moving_target.address};
       }, aims, led, 1, false, false, false, 0},
      {"in range, sight blocked, target moving, not led", [](F& f) {
         f.set_byte(f.object + ObjectRecord::kind, 34);
         f.set_byte(f.object + byte154, 1);
         f.set_byte(target_queued + 23, 1);
         // Same as the row before, except that the lead search fails; with nothing to aim at the
         // object closes in.
         f.hits = {L::check_sight_between_records.address};
       }, approaches, centre, 1, false, false, false, 0},
      {"in range, sight blocked while chasing", [](F& f) {
         f.set_byte(f.object + ObjectRecord::kind, 34);
         f.set_byte(f.object + byte154, 1);
         // The target stands still and the object has the chase bit, so a blocked sight line stops
         // it rather than sending it closer.
         f.set_byte(f.object + ObjectRecord::flags103, 0x80);
         f.hits = {L::check_sight_between_records.address};
       }, stops, centre, 1, false, true, false, 0},
      {"chase given up", [](F& f) { f.hits = {L::check_target_in_weapon_range.address}; }, gives_up,
       centre, 0, false, false, false, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    F f;
    // A moving record and a raised update flag are needed for the second range test and the
    // release step to leave a visible change. They are set before the row's setup, so a row could
    // override them.
    f.set_byte(queued + 23, 0x01);
    f.put(L::start_new_action_flag, u8{1});
    k.setup(f);
    EXPECT_EQ(f.act_on_object(), k.end != aims);
    // The chase limit's scratch never reaches the range test; a target in
    // range is tested a second time on the same point.
    for (const Point& p : f.ranged) EXPECT_EQ(p, centre);
    // The row's name is part of the test: the prefix "in range" says that two range tests are
    // expected. Rename a row without it and the count check fails.
    const bool in_range = k.name.rfind("in range", 0) == 0;
    EXPECT_EQ(f.ranged.size(), k.end == gives_up ? 0u : in_range ? 2u : 1u);
    EXPECT_EQ(f.get(L::action_engage_object), f.target);
    const auto limit = f.calls_of(L::check_target_in_weapon_range);
    ASSERT_EQ(limit.size(), 1u);
    EXPECT_EQ(limit[0].esi, f.target);
    EXPECT_EQ(limit[0].ebp, f.object);
    const auto towards = f.calls_of(L::move_object_towards_point);
    ASSERT_EQ(towards.size(), k.end == approaches ? 1u : 0u);
    if (k.end == approaches) {
      // The move routine gets the target's record position, not its centre: 0x200, 0x300 rather
      // than the 0x20C, 0x308 used for range and aim.
      EXPECT_EQ(towards[0].eax & 0xFFFF, enemy_x);
      EXPECT_EQ(towards[0].ebx & 0xFFFF, enemy_y);
      EXPECT_EQ(towards[0].ebp, f.object);
      EXPECT_EQ(f.byte(f.object + ObjectRecord::flags98) & 0x08, 0x08);
    }
    const auto sight = f.calls_of(L::check_sight_between_records);
    ASSERT_EQ(sight.size(), k.sight_checks);
    for (const auto& s : sight) {
      EXPECT_EQ(s.esi, f.target);
      EXPECT_EQ(s.ebp, f.object);
    }
    // The loop also covers rows where the lead was asked for but refused. Inputs are the object's
    // position in AX, BX and the target's centre in CX, DX.
    const auto lead = f.calls_of(L::lead_moving_target);
    for (const auto& l : lead) {
      EXPECT_EQ(l.esi, f.target);
      EXPECT_EQ(l.eax & 0xFFFF, own_x);
      EXPECT_EQ(l.ebx & 0xFFFF, own_y);
      EXPECT_EQ(l.ecx & 0xFFFF, centre.x);
      EXPECT_EQ(l.edx & 0xFFFF, centre.y);
    }
    if (k.end == aims) {
      EXPECT_EQ(f.result(), k.aim);
      EXPECT_EQ(f.t.c.edi, queued);
      EXPECT_EQ(lead.size(), 1u);
    }
    const auto provoked = f.calls_of(L::alert_attacked_object);
    ASSERT_EQ(provoked.size(), k.provokes ? 1u : 0u);
    if (k.provokes) {
      EXPECT_EQ(provoked[0].esi, f.target);
      EXPECT_EQ(provoked[0].ebp, f.object);
      // The provocation comes before the aim lead.
      const std::vector<u32> order = f.calls();
      // Lead being the last call, together with the count of one above, proves that the
      // provocation ran before it.
      EXPECT_EQ(order.back(), L::lead_moving_target.address);
    }
    EXPECT_EQ(f.get(L::start_new_action_flag), k.release_step ? 0u : 1u);
    EXPECT_EQ(f.count(L::release_object_paths), k.released ? 1u : 0u);
    EXPECT_EQ(f.byte(queued + 23), k.released ? 0u : 1u);
    if (k.byte154_after >= 0) {
      EXPECT_EQ(f.byte(f.object + byte154), static_cast<u8>(k.byte154_after));
    }
    EXPECT_EQ(f.count(L::run_action_sequence), k.end == stops ? 1u : 0u);
    EXPECT_EQ(f.count(L::finish_object_action), k.end == abandons ? 1u : 0u);
  }
}

// A group member found for the attack that can no longer be targeted: the
// order turns into a point order at that member's centre and ends, without
// a range test.
TYPED_TEST(ActionsPathsEngagement, AnUntargetableMemberLeavesAPointOrder) {
  using L = TypeParam;
  ActionPathsOf<L> f;
  const u32 member = f.record(22);
  f.place_object(22, 2, 0x0900, 0x0a00);
  // Writing the side alone clears the on-map bit that placing the object had set, which makes this
  // member untargetable while it keeps its position.
  f.set_byte(member + ObjectRecord::side_flags, 2);  // of side 2, not on the map
  // The leader at index 8 is the ordinary enemy, still on the map. The order must nevertheless
  // follow the nearest member, record(22).
  f.set_byte(f.group(enemy_group) + GroupRecord::first_member, 8);
  f.nearest = member;
  f.set_word(queued + 14, 0x1111);
  f.set_word(queued + 16, 0x2222);
  f.set_byte(f.object + ObjectRecord::side_flags, 0x10 | present_on_map | 1);
  f.set_byte(f.object + ObjectRecord::flags98, 0x48);
  f.set_byte(f.object + ObjectRecord::flags103, 0xC0);
  EXPECT_TRUE(f.act(group_reference_tag, enemy_group * GROUP_RECORD_SIZE));
  // The two filler words are replaced by the member's centre: 0x0900 + 12 = 0x090C and 0x0A00 + 8
  // = 0x0A08.
  EXPECT_EQ(f.word(queued + 14), 0x090Cu);
  EXPECT_EQ(f.word(queued + 16), 0x0A08u);
  EXPECT_EQ(f.get(L::attack_target_record), member);
  // The end of the order clears single bits and leaves the rest: 0x10 here, 0x08 in the next flag
  // byte (0x48 to 0x40) and the chase bit in the last (0xC0 to 0x40).
  EXPECT_EQ(f.byte(f.object + ObjectRecord::side_flags), present_on_map | 1);
  EXPECT_EQ(f.byte(f.object + 95), 2u);
  EXPECT_EQ(f.byte(f.object + ObjectRecord::flags98), 0x40u);
  EXPECT_EQ(f.byte(f.object + ObjectRecord::flags103), 0x40u);
  EXPECT_TRUE(f.ranged.empty());
  for (const recomp::Routine r : {L::check_target_in_weapon_range, L::finish_object_action, L::run_action_sequence,
                                  L::release_object_paths, L::alert_attacked_object})
    EXPECT_EQ(f.count(r), 0u);
}

// Who refuses to attack whom: the same side, a leader that is not to be
// attacked and (Windows, in a link game only) an allied side, each read
// from its own row of the side relations; and which of these reward the
// attacker's group first.
TYPED_TEST(ActionsPathsEngagement, RefusalsAndTheirRewards) {
  using L = TypeParam;
  // Row and column choose one byte of the relation table, four columns to a row. A group target is
  // looked up in the target side's row (2, column 1), an object target in the attacker's own row
  // (1, column 2). The rows "the other way round" fill only the opposite entry and must not cause
  // a refusal.
  struct Case {
    const char* name;
    bool object_target;
    u8 target_side, target_flags103;
    bool linked;
    int relation_row, relation_column, relation;  // -1: no entry set
    bool refused;
    // Only an attack on a group of the own side earns the reward, and only on DOS; the same
    // refusal for a single object earns nothing.
    u8 rewards_dos, rewards_win;
  };
  const Case cases[] = {
      {"group of the own side", false, 1, 0, false, -1, 0, 0, true, 1, 0},
      {"group not to be attacked", false, 2, 0x40, false, -1, 0, 0, true, 0, 0},
      {"allied group", false, 2, 0, true, 2, 1, 1, !L::is_dos, 0, 0},
      {"group allied the other way round", false, 2, 0, true, 1, 2, 2, false, 0, 0},
      {"object of the own side", true, 1, 0, false, -1, 0, 0, true, 0, 0},
      {"allied object", true, 2, 0, true, 1, 2, 2, !L::is_dos, 0, 0},
      {"object allied the other way round", true, 2, 0, true, 2, 1, 1, false, 0, 0},
      {"allied object outside a link game", true, 2, 0, false, 1, 2, 2, false, 0, 0},
      {"object not to be attacked", true, 2, 0x40, false, -1, 0, 0, false, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ActionPathsOf<L> f;
    f.set_byte(f.target + ObjectRecord::side_flags, present_on_map | k.target_side);
    // Flag 0x40 protects a group through its leader but does not protect an object targeted
    // directly, as the last row shows.
    f.set_byte(f.target + ObjectRecord::flags103, k.target_flags103);
    f.set_byte(f.target + ObjectRecord::group_index, enemy_group);
    // The target is also its group's leader and nearest member, so one record supplies the side
    // and flags for group and object rows alike.
    f.set_byte(f.group(enemy_group) + GroupRecord::first_member, 8);
    f.set_byte(f.object + ObjectRecord::mode, 3);
    f.put(L::link_play_active, u8{k.linked});
    // The compile-time branch lets this test build for a release type that has no relation table;
    // on DOS the entries are never written and an alliance changes nothing.
    if constexpr (!L::is_dos) {
      if (k.relation_row >= 0) f.set_byte(L::side_relation_table + 4 * k.relation_row + k.relation_column, k.relation);
    }
    f.nearest = f.target;
    const bool carry = k.object_target ? f.act_on_object() : f.act(group_reference_tag, enemy_group * GROUP_RECORD_SIZE);
    EXPECT_EQ(carry, k.refused);
    EXPECT_EQ(f.count(L::finish_object_action), k.refused ? 1u : 0u);
    EXPECT_EQ(f.count(L::raise_group_member_skill), L::is_dos ? k.rewards_dos : k.rewards_win);
    // Named as the attacker's group's target either way.
    EXPECT_EQ(f.byte(f.group(enemy_group) + GroupRecord::target_object), 4u);
    EXPECT_EQ(f.byte(f.group(enemy_group) + GroupRecord::last_attacker), 4u);
    if (!k.refused) {
      EXPECT_EQ(f.result(), (Point{enemy_x + 12, enemy_y + 8}));
      EXPECT_EQ(f.get(L::action_target), f.target);
    }
  }
}

// An object target outside every group writes into no group record.
TYPED_TEST(ActionsPathsEngagement, ATargetInNoGroupNamesNoGroup) {
  using L = TypeParam;
  ActionPathsOf<L> f;
  f.set_byte(f.object + ObjectRecord::mode, 3);
  // Where an unchecked group index of 255 would lead. The pattern 0x5A is neither 0 nor the acting
  // index 4, so a stray write of either would show.
  const u32 past_the_table = f.group(255);
  f.set_byte(past_the_table + GroupRecord::target_object, 0x5A);
  f.set_byte(past_the_table + GroupRecord::last_attacker, 0x5A);
  EXPECT_FALSE(f.act_on_object());
  EXPECT_EQ(f.byte(past_the_table + GroupRecord::target_object), 0x5Au);
  EXPECT_EQ(f.byte(past_the_table + GroupRecord::last_attacker), 0x5Au);
}

// Windows: a blocked sight line to a target without a queued record reads
// the stand-in record to tell whether the target moves.
TEST(ActionsPathsEngagementWin, ATargetWithoutAQueuedRecordUsesTheStandIn) {
  using L = Win;
  // Both 0 and 0xFFFFFFFF count as having no queued record; neither may be followed as an address.
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    for (const bool moving : {false, true}) {
      SCOPED_TRACE(::testing::Message() << pointer << " " << moving);
      ActionPathsOf<L> f;
      // Kind 34 is what brings in the sight check, without which the target's movement would not
      // decide the ending.
      f.set_byte(f.object + ObjectRecord::kind, 34);
      f.set_dword(f.target + ObjectRecord::queued_record, pointer);
      f.set_byte(L::default_queued_record + 23, moving ? 1 : 0);
      // Sight is blocked and the lead would succeed in both rounds, so only the moving bit in the
      // default record tells them apart: set, the object aims ahead; clear, it moves closer.
      f.hits = {L::check_sight_between_records.address, L::lead_moving_target.address};
      EXPECT_EQ(f.act_on_object(), !moving);
      EXPECT_EQ(f.count(L::lead_moving_target), moving ? 1u : 0u);
      EXPECT_EQ(f.count(L::move_object_towards_point), moving ? 0u : 1u);
      if (moving) {
        EXPECT_EQ(f.result(), (Point{led_x, led_y}));
      }
    }
  }
}

}  // namespace
}  // namespace kolv
