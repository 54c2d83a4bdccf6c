/*
 * Drives update_object_action on the DOS and Windows releases and checks the carry flag, the
 * registers, the memory it writes and the calls it makes. A test builds an ObjectAction fixture,
 * adjusts records and the stubs' answers (`carry`, `far`, `nearest`), then gives an order through
 * `act` or its group and object forms. Carry clear means the action goes on with an aim point in
 * CX, DX; carry set means the order ended. Later tests run some helper routines for real,
 * installed over their stubs or called directly. Loops over cases build a fresh fixture, so one
 * case's writes do not reach the next.
 */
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

// Object numbers start at 1 and record indices at 0. The index, 4, is what the tests expect in
// target_object and last_attacker.
constexpr u16 id = 5;     // the acting object, index 4
constexpr u16 enemy = 9;  // index 8
// Addresses of records that the tests fill by hand. They lie 0x100 bytes apart, so offsets such as
// queued + 23 or structure + 30 stay clear of the next record.
constexpr u32 queued = 0x02000000;
constexpr u32 target_queued = 0x02000100;
constexpr u32 structure = 0x02000200;
constexpr u32 region = 0x02000300;
constexpr u8 own_group = 3, enemy_group = 7;
// The bytes matter. The low byte of x, 5, is what the Windows release compares with the local
// side, and the high byte, 4, is what PointOutcomes looks for in working_point_x.
constexpr u16 order_x = 0x0405, order_y = 0x0607;
// Distinct patterns, so that a register left over from a callee or swapped with another one cannot
// pass for the caller's value.
constexpr u32 caller_eax = 0xA1A2A3A4, caller_ebx = 0xB1B2B3B4, caller_esi = 0xC1C2C3C4;
// Fields of an object's record.
constexpr u32 accuracy = 2, range = 4, byte95 = 95, flags111 = 111, byte154 = 154, byte173 = 173;

// The acting object (side 1, kind 10, mode 1) with its queued record; an
// enemy object of side 2 at (0x200, 0x300). Every callee is a recording
// stub; those with a carry answer from `carry` (set_object_target_point
// from `far`, one answer per call).
template <class L>
class ObjectAction : public ReleaseHarness<L> {
 public:
  // The tests create fixtures as plain local objects, and googletest's base class leaves TestBody
  // pure virtual. Without this empty body, `ObjectAction<L> f;` would not compile.
  void TestBody() override {}
  // Sets up a neutral start: neither object is in a group, byte173 is 255 for no bound item, and
  // the stubs answer with carry clear. Left like this, a point order is refused with result 0 ("no
  // point"), while an order on the enemy object goes on ("in range").
  ObjectAction() {
    this->place_object(id, 1, 0x100, 0x180);
    this->set_byte(object + ObjectRecord::kind, 10);
    this->set_byte(object + ObjectRecord::mode, 1);
    this->set_byte(object + byte173, 255);
    this->set_byte(object + ObjectRecord::group_index, no_group);
    this->set_dword(object + ObjectRecord::queued_record, queued);
    this->place_object(enemy, 2, 0x200, 0x300);
    this->set_byte(target + ObjectRecord::group_index, no_group);
    this->set_dword(target + ObjectRecord::queued_record, target_queued);
    // The structure leads through offset 30 to a region, whose byte 8 is the owning side that the
    // `owner` helper in PointOutcomes sets.
    this->set_dword(structure + 30, region);
    // All ones stands for no current group. The action has to test for it before writing through
    // the pointer, which AFlaggedAreaFreesTheGroupsPoint checks.
    this->put(L::current_group_record, 0xFFFFFFFFu);
    this->put(L::acting_object_index, u8{4});
    // The empty function asks for a bare carry answer with no registers handed back. The sight
    // test gets a fuller stub further down, which takes the place of this one.
    for (const recomp::Routine r :
         {L::find_map_item_at_point, L::find_flagged_area_at_point, L::find_any_structure_at_point,
          L::check_sight_between_records, L::check_target_in_weapon_range, L::adjust_aim_point})
      answer(r, {});
    this->stub(L::find_structure_at_point, {.body = [this](CpuState& c) {
                                              c.cf = carry.count(L::find_structure_at_point.address) != 0;
                                              if (c.cf) this->put(L::found_structure_ptr, structure);
                                            },
                                            .kept = kept::none});
    this->stub(L::find_structure_at_point_3d, {.body = [this](CpuState& c) {
                                                 c.cf = carry.count(L::find_structure_at_point_3d.address) != 0;
                                                 if (c.cf) c.ecx = front_side;
                                               },
                                               .kept = kept::none});
    // Once `far` is empty the answer is carry clear, in range. So {true} fails the first point
    // tested, while {false, true} passes the order's own point and fails the second one, which a
    // probe supplied.
    this->stub(L::set_object_target_point, {.body = [this](CpuState& c) {
                                              c.cf = !far.empty() && far.front();
                                              if (!far.empty()) far.pop_front();
                                            }});
    // Both probes hand back a replacement point. Its default, 0x777, 0x888, differs from the
    // order's in both coordinates, so the aim point shows which of the two was taken.
    for (const recomp::Routine r : {L::probe_order_point, L::probe_point_near_marked_item})
      this->stub(r, {.body = [this, r](CpuState& c) {
                       c.cf = carry.count(r.address) != 0;
                       if (c.cf) {
                         c.ecx = probe_x;
                         c.edx = probe_y;
                       }
                     },
                     .kept = kept::none});
    // Carry has the opposite sense here: set means that no object was found. ESI is left out of
    // the kept registers because it returns the record.
    this->stub(L::find_nearest_object, {.body = [this](CpuState& c) {
                                          c.cf = nearest == 0;
                                          if (nearest != 0) c.esi = nearest;
                                        },
                                        .kept = kept::all & ~kept::esi});
    // These stubs do nothing but record the call. Changes to memory seen after an action therefore
    // come from the action itself or from helpers left unstubbed, such as award_group_accuracy.
    for (const recomp::Routine r :
         {L::mark_queued_record, L::release_object_paths, L::run_action_sequence, L::halt_object_in_place,
          L::set_group_standard_sprite, L::finish_object_action, L::check_object_target_still_valid,
          L::alert_attacked_object, L::set_background_colour, L::reset_object_state, L::decide_idle_behaviour})
      this->stub(r, {.body = {}, .kept = kept::none});
    // Keeps the pushed registers' guard: the sight test sees the table the
    // Windows release sets for mode 2.
    this->stub(L::check_sight_between_records, {.body = [this](CpuState& c) {
                                                  // The table pointer has to be read during the call,
                                                  // because the action puts the old value back before
                                                  // it returns.
                                                  c.cf = carry.count(L::check_sight_between_records.address) != 0;
                                                  if constexpr (!L::is_dos) sight_tables.push_back(this->get(L::sight_table_pointer));
                                                },
                                                .kept = kept::none});
  }
  // Static and constexpr so that the case tables can name the records as F::object before a
  // fixture exists.
  static constexpr u32 object = ReleaseHarness<L>::record(id);
  static constexpr u32 target = ReleaseHarness<L>::record(enemy);

  void answer(recomp::Routine r, std::function<void(CpuState&)> also) {
    // The carry set is consulted when the call happens, not when the stub is made, so a test may
    // fill it after construction. The stub holds `this`, so a fixture must stay where it was
    // built. `also` runs last and could override the carry.
    this->stub(r, {.body = [this, r, also](CpuState& c) {
                     c.cf = carry.count(r.address) != 0;
                     if (also) also(c);
                   },
                   .kept = kept::none});
  }
  // Runs the action with the order (x, y) in CX, DX.
  bool act(u16 x, u16 y) {
    auto& c = this->t.c;
    // Clearing the log here keeps the counts to this one action, and the poisoned registers expose
    // a routine that reads a register it was not given.
    this->t.forget_calls();
    this->t.poison_registers();
    c.ebp = object;
    c.eax = caller_eax;
    c.ebx = caller_ebx;
    c.esi = caller_esi;
    c.edi = queued;
    // Orders are 16 bits wide. The junk in the upper halves would upset code that took the full
    // registers as coordinates, and it is why the expectations on CX and DX mask with 0xFFFF.
    c.ecx = 0x99990000u | x;
    c.edx = 0x88880000u | y;
    this->run(L::update_object_action);
    // EBP holds the acting record throughout and must come back unchanged on each path, whichever
    // callees ran.
    EXPECT_EQ(c.ebp, object);
    return c.cf;
  }
  // The tag in CX marks DX as a byte offset into the group table instead of a y coordinate; group
  // 7 becomes 7 * GROUP_RECORD_SIZE.
  bool act_on_group(u8 group) { return act(group_reference_tag, static_cast<u16>(group * GROUP_RECORD_SIZE)); }
  // Takes the object number, not the index: object 9 gives the offset of the ninth record, 8 *
  // OBJECT_RECORD_SIZE.
  bool act_on_object(u16 which) {
    return act(object_reference_tag, static_cast<u16>((which - 1) * OBJECT_RECORD_SIZE));
  }
  void expect_caller_registers() {
    EXPECT_EQ(this->t.c.eax, caller_eax);
    EXPECT_EQ(this->t.c.ebx, caller_ebx);
    EXPECT_EQ(this->t.c.esi, caller_esi);
  }
  std::size_t count(recomp::Routine r) const { return this->calls_of(r).size(); }
  u8 side_flags() { return this->byte(object + ObjectRecord::side_flags); }

  // Addresses of the routines that answer with carry set. Assigning to it replaces the whole set,
  // so a case must list each routine it needs.
  std::set<u32> carry;
  std::deque<bool> far;
  u32 probe_x = 0x0777, probe_y = 0x0888;
  u32 nearest = 0;
  // The upper bits are deliberately not zero: the "structure in front, local" case expects
  // 0x12345605 to match side 5 on DOS, which holds only if CL alone is compared.
  u32 front_side = 0x12345605;  // the side the structure-in-front test hands back in CL
  std::vector<u32> sight_tables;
};

// Instantiates each typed test once per release type. Differences between releases are expressed
// through L::is_dos, with `if constexpr` where a name such as sight_table_pointer is used for
// Windows alone.
TYPED_TEST_SUITE(ObjectAction, Releases);

// A structure in front of the object: the DOS release tests the object's
// own position and compares the side that the test hands back in CL; the
// Windows release tests the order point and compares the low byte of the
// order x. With no usable point near the order point, the DOS release looks
// for a structure of any state at the object's own position, the Windows
// release at the order point.
TYPED_TEST(ObjectAction, StructureInFront) {
  using L = TypeParam;
  using F = ObjectAction<L>;
  // Must match the position given to place_object in the constructor.
  constexpr u16 own_x = 0x100, own_y = 0x180;
  // The second case tells the releases apart: with local side 5 and CL 2, DOS compares 2 with 5
  // and goes on, while Windows compares the order's low byte, 5, with 5 and drops the order. In
  // the first case it is the other way round, 3 against 3 on DOS and 5 against 3 on Windows.
  struct Case {
    u8 local;
    u32 returned;
    bool dropped_dos, dropped_win;
  };
  // order_x's low byte is 5.
  for (const Case k : {Case{3, 0x00000003, true, false}, Case{5, 0x00000002, false, true},
                       Case{5, 0x00000005, true, true}, Case{7, 0x00000001, false, false}}) {
    // Packs both inputs into one number for the failure message: local side 5 with a returned 2
    // shows as 5002.
    SCOPED_TRACE(k.local * 1000 + k.returned);
    F f;
    f.put(L::local_player_side, k.local);
    f.front_side = k.returned;
    f.carry = {L::find_structure_at_point_3d.address};
    const bool carry = f.act(order_x, order_y);
    EXPECT_EQ(carry, L::is_dos ? k.dropped_dos : k.dropped_win);
    const auto front = f.calls_of(L::find_structure_at_point_3d);
    ASSERT_EQ(front.size(), 1u);
    // At the moment of the call DOS still has the caller's AX and BX, as it passes no point in
    // them, while Windows has loaded the order point.
    EXPECT_EQ(front[0].eax & 0xFFFF, L::is_dos ? caller_eax & 0xFFFF : order_x);
    EXPECT_EQ(front[0].ebx & 0xFFFF, L::is_dos ? caller_ebx & 0xFFFF : order_y);
    f.expect_caller_registers();
  }
  F f;
  // The test for a structure in front and the probe both answer with carry clear here, which
  // leaves the search for a structure of any state as the last step. Result 3 reports that it
  // found one.
  f.carry = {L::find_any_structure_at_point.address};
  EXPECT_TRUE(f.act(order_x, order_y));
  EXPECT_EQ(f.get(L::action_result), 3u);
  const auto any = f.calls_of(L::find_any_structure_at_point);
  ASSERT_EQ(any.size(), 1u);
  EXPECT_EQ(any[0].eax & 0xFFFF, L::is_dos ? own_x : order_x);
  EXPECT_EQ(any[0].ebx & 0xFFFF, L::is_dos ? own_y : order_y);
}

// The point phase: what lies at the point decides the result and the tail.
TYPED_TEST(ObjectAction, PointOutcomes) {
  using L = TypeParam;
  using F = ObjectAction<L>;
  // goes_on: carry clear. dropped: carry set and paths released, with the queued record left
  // alone. closed: carry set, byte95 set to 2, and the order ended through run_action_sequence or,
  // in mode 2, halt_object_in_place.
  enum Tail { goes_on, dropped, closed };
  struct Case {
    std::string name;
    std::function<void(F&)> setup;
    u8 result;
    Tail tail;
    // The aim defaults to the order point, so only the cases where a probe supplies the point need
    // to name another.
    u16 aim_x = order_x, aim_y = order_y;
  };
  constexpr u32 o = F::object;
  // Builds a setup step that gives the structure's region to a side. The acting object is of side
  // 1, so owner(1) means its own side and owner(2) a foreign one.
  auto owner = [](u8 side) { return [side](F& f) { f.set_byte(region + 8, side); }; };
  const std::vector<Case> cases = {
      {"out of range", [](F& f) { f.far = {true}; }, 0, goes_on},
      {"item bound, item there", [](F& f) {
         // A byte173 other than 255 binds the order to a map item. With the item present the order
         // goes on; with none it is dropped with 255, which sets it apart from a plain refusal
         // with 0.
         f.set_byte(o + byte173, 3);
         f.carry = {L::find_map_item_at_point.address};
       }, 0, goes_on},
      {"item bound, none", [](F& f) { f.set_byte(o + byte173, 3); }, 255, dropped},
      {"flagged area", [](F& f) { f.carry = {L::find_flagged_area_at_point.address}; }, 1, dropped},
      {"held structure", [owner](F& f) {
         // With bit 0x10 of flags111 set, an object of an ordinary kind is stopped by a structure
         // of its own side. The next case shows that link_play_active lifts this, and the order
         // moves on to the probed point.
         f.set_byte(o + flags111, 0x10);
         owner(1)(f);
         f.carry = {L::find_structure_at_point.address};
       }, 0, dropped},
      {"held structure in a linked game", [owner](F& f) {
         f.set_byte(o + flags111, 0x10);
         owner(1)(f);
         f.put(L::link_play_active, u8{1});
         f.carry = {L::find_structure_at_point.address, L::probe_order_point.address};
       }, 0, goes_on, 0x777, 0x888},
      // The side in CL against the local side (see StructureInFront).
      {"structure in front, local", [](F& f) {
         f.put(L::local_player_side, u8{5});
         f.carry = {L::find_structure_at_point_3d.address};
       }, 0, dropped},
      {"structure in front, other", [](F& f) {
         f.put(L::local_player_side, u8{1});
         f.carry = {L::find_structure_at_point_3d.address};
       }, 0, goes_on},
      {"usable point nearby", [](F& f) { f.carry = {L::probe_order_point.address}; }, 0, goes_on, 0x777, 0x888},
      {"no point, structure", [](F& f) { f.carry = {L::find_any_structure_at_point.address}; }, 3, dropped},
      {"no point", [](F&) {}, 0, dropped},
      {"item kind, marked item near", [](F& f) {
         // Kind 38 follows its own path. With the marker in structure_ptr the aim comes from the
         // probe near the marked item, although find_structure_at_point would answer as well.
         f.set_byte(o + ObjectRecord::kind, 38);
         f.set_dword(o + ObjectRecord::structure_ptr, marked_item_marker);
         f.carry = {L::probe_point_near_marked_item.address, L::find_structure_at_point.address};
       }, 0, goes_on, 0x777, 0x888},
      {"item kind, no marked item", [](F& f) {
         f.set_byte(o + ObjectRecord::kind, 38);
         f.set_dword(o + ObjectRecord::structure_ptr, marked_item_marker);
       }, 2, dropped},
      {"item kind, no structure", [](F& f) { f.set_byte(o + ObjectRecord::kind, 38); }, 0, dropped},
      {"item kind, structure done", [](F& f) {
         f.set_byte(o + ObjectRecord::kind, 38);
         // Equal words at 26 and 28 mark the structure as done, which drops the order with result
         // 2, the same result as for a missing marked item.
         f.set_word(structure + 26, 5);
         f.set_word(structure + 28, 5);
         f.carry = {L::find_structure_at_point.address};
       }, 2, dropped},
      {"item kind, structure", [owner](F& f) {
         f.set_byte(o + ObjectRecord::kind, 38);
         f.set_word(structure + 26, 6);
         // 0xFFFF rules out an unsigned comparison of the two words: 6 lies below 65535, yet the
         // structure must not count as done.
         f.set_word(structure + 28, 0xFFFF);
         owner(2)(f);
         f.carry = {L::find_structure_at_point.address};
       }, 0, goes_on},
      {"item kind, foreign structure", [owner](F& f) {
         f.set_byte(o + ObjectRecord::kind, 38);
         // For kind 38 bit 0x10 works the other way round: it demands a structure of the object's
         // own side. Owner 2 is refused with 255, while owner 1 goes on.
         f.set_byte(o + flags111, 0x10);
         f.set_word(structure + 26, 6);
         owner(2)(f);
         f.carry = {L::find_structure_at_point.address};
       }, 255, dropped},
      {"item kind, held structure", [owner](F& f) {
         f.set_byte(o + ObjectRecord::kind, 38);
         f.set_byte(o + flags111, 0x10);
         f.set_word(structure + 26, 6);
         owner(1)(f);
         f.carry = {L::find_structure_at_point.address};
       }, 0, goes_on},
      {"mode 2 dropped", [](F& f) { f.set_byte(o + ObjectRecord::mode, 2); }, 0, closed},
      {"held paths, in range", [](F& f) {
         f.set_byte(queued + 23, 1);
         f.carry = {L::probe_order_point.address};
       }, 0, goes_on, 0x777, 0x888},
      {"held paths, out of range", [](F& f) {
         f.set_byte(queued + 23, 1);
         // The order's own point passes the range test and the probed one fails it. As bit 0 of
         // the queued record's byte 23 says that paths are held, the order is closed.
         f.far = {false, true};
         f.carry = {L::probe_order_point.address};
       }, 0, closed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    F f;
    // Bit 0 of byte 23 says that paths are held; 0x80 is another bit, which a dropped order must
    // leave alone. The stale 9 and 1 below prove that the action writes its own result and clears
    // the mutual flag.
    f.set_byte(queued + 23, 0x80);
    f.put(L::action_result, u8{9});
    f.put(L::mutual_target_flag, u8{1});
    k.setup(f);
    // Read before the run, because the expectation rests on the state the action started from.
    const bool held = f.byte(queued + 23) & 1;
    const bool carry = f.act(order_x, order_y);
    auto& c = f.t.c;
    EXPECT_EQ(carry, k.tail != goes_on);
    EXPECT_EQ(f.get(L::action_result), k.result);
    EXPECT_EQ(f.get(L::mutual_target_flag), 0u);
    if (k.tail == goes_on) {
      EXPECT_EQ(c.ecx & 0xFFFF, k.aim_x);
      EXPECT_EQ(c.edx & 0xFFFF, k.aim_y);
      f.expect_caller_registers();
      // Paths held: they are dropped once the point is in range.
      EXPECT_EQ(f.count(L::release_object_paths), held ? 1u : 0u);
    }
    // An order that is out of range at once goes on before the point is examined, so its single
    // call is the range test. The case is recognised by its name, so renaming it changes what is
    // checked.
    if (k.name != "out of range") {
      EXPECT_EQ(f.side_flags() & 0x10, k.tail == goes_on ? 0x10 : 0);
      // This holds for the cases with a probed aim too: the working point comes from the order,
      // 0x04xx, and not from 0x777. Just the high byte is compared.
      EXPECT_EQ(f.get(L::working_point_x) & 0xFF00, order_x & 0xFF00);
    } else {
      EXPECT_EQ(f.calls(), std::vector<u32>{L::set_object_target_point.address});
    }
    // Ties the two closing routines to the tail: one call between them when the order is closed,
    // none when it goes on or is dropped.
    EXPECT_EQ(f.count(L::run_action_sequence) + f.count(L::halt_object_in_place), k.tail == closed ? 1u : 0u);
    if (k.tail == dropped) {
      EXPECT_EQ(f.count(L::release_object_paths), 1u);
      EXPECT_EQ(f.byte(queued + 23), 0x80u);
    }
    if (k.tail == closed) {
      EXPECT_EQ(f.byte(o + byte95), 2u);
      const auto close = f.calls_of(f.byte(o + ObjectRecord::mode) == 2 ? L::halt_object_in_place : L::run_action_sequence);
      EXPECT_EQ(close[0].edi, queued);
    }
  }
}

TYPED_TEST(ObjectAction, AMarkingKindMarksItsRecordEvenOutOfRange) {
  using L = TypeParam;
  // Kinds 6, 25 and 30 mark the queued record; 7 is the counterexample. The single `true` in `far`
  // ends the action at its first range test, so marking cannot depend on passing it.
  for (const u8 kind : {6, 25, 30, 7}) {
    ObjectAction<L> f;
    f.set_byte(f.object + ObjectRecord::kind, kind);
    f.far = {true};
    EXPECT_FALSE(f.act(order_x, order_y));
    EXPECT_EQ(f.count(L::mark_queued_record), kind != 7 ? 1u : 0u);
  }
}

TYPED_TEST(ObjectAction, AFlaggedAreaFreesTheGroupsPoint) {
  using L = TypeParam;
  ObjectAction<L> f;
  f.carry = {L::find_flagged_area_at_point.address};
  f.put(L::current_group_record, f.group(own_group));
  f.set_byte(f.group(own_group) + GroupRecord::target_set, 1);
  // Starting from all bits set shows exactly which ones are cleared: bit 0 of flags177 on DOS,
  // bits 0, 1 and 3 on Windows (0xFF to 0xF4).
  f.set_byte(f.object + ObjectRecord::flags177, 0xFF);
  f.set_byte(f.object + ObjectRecord::flags98, 0xFF);
  f.set_byte(f.object + ObjectRecord::action_sequence, 7);
  EXPECT_TRUE(f.act(order_x, order_y));
  EXPECT_EQ(f.get(L::action_result), action_flagged_area);
  EXPECT_EQ(f.byte(f.group(own_group) + GroupRecord::target_set), 0u);
  EXPECT_EQ(f.byte(f.object + ObjectRecord::flags177), L::is_dos ? 0xFEu : 0xF4u);
  EXPECT_EQ(f.byte(f.object + ObjectRecord::flags98), 0xFFu & ~0x08u & ~0x40u);
  EXPECT_EQ(f.byte(f.object + ObjectRecord::action_sequence), 0u);
  // The caller's EBX must still be in place when the sprite routine is called, not just on return.
  EXPECT_EQ(f.calls_of(L::set_group_standard_sprite)[0].ebx, caller_ebx);
  // The structure tests never ran; an object in no group writes no group.
  EXPECT_EQ(f.count(L::find_structure_at_point_3d), 0u);
  ObjectAction<L> alone;
  alone.carry = {L::find_flagged_area_at_point.address};
  // The sum wraps in 32 bits to GroupRecord::target_set - 1. An action that skipped the test for
  // no group would clear that byte, so the 0x55 has to survive.
  const u32 byte_at_wrap = 0xFFFFFFFFu + GroupRecord::target_set;
  alone.set_byte(byte_at_wrap, 0x55);
  EXPECT_TRUE(alone.act(order_x, order_y));
  EXPECT_EQ(alone.byte(byte_at_wrap), 0x55u);
}

TYPED_TEST(ObjectAction, ModeTwoEndsInAHalt) {
  using L = TypeParam;
  ObjectAction<L> f;
  f.set_byte(f.object + ObjectRecord::mode, 2);
  f.set_byte(f.object + ObjectRecord::group_index, own_group);
  f.set_byte(f.object + ObjectRecord::flags103, 0x80);
  // Both bits, 0x08 and 0x40, are set so that the halt can be seen to clear the pair.
  // finish_object_action, tested further down, clears 0x08 and keeps 0x40.
  f.set_byte(f.object + ObjectRecord::flags98, 0x48);
  EXPECT_TRUE(f.act(order_x, order_y));
  const auto halt = f.calls_of(L::halt_object_in_place);
  ASSERT_EQ(halt.size(), 1u);
  EXPECT_EQ(halt[0].eax, f.group(own_group));
  EXPECT_EQ(halt[0].edi, queued);
  // The target check's paths went first.
  EXPECT_EQ(f.count(L::release_object_paths), 1u);
  EXPECT_EQ(f.byte(f.object + ObjectRecord::flags103), 0u);
  EXPECT_EQ(f.byte(f.object + ObjectRecord::flags98), 0u);
  EXPECT_EQ(f.count(L::run_action_sequence), 0u);
}

TYPED_TEST(ObjectAction, AGroupWithoutALeader) {
  using L = TypeParam;
  ObjectAction<L> f;
  f.set_byte(f.group(enemy_group) + GroupRecord::first_member, empty_member);
  f.set_byte(f.object + ObjectRecord::group_index, own_group);
  f.set_byte(f.group(own_group) + GroupRecord::first_member, 4);
  f.set_byte(f.object + accuracy, 100);
  EXPECT_TRUE(f.act_on_group(enemy_group));
  // An enemy group with no leader counts as a success and earns the acting group an award: 100 +
  // 100 / 4 = 125. The acting object sits in its own group's first slot because the award walks
  // the member slots.
  EXPECT_EQ(f.byte(f.object + accuracy), 125u);
  EXPECT_EQ(f.count(L::finish_object_action), 1u);
  // The releases differ in what ESI holds at this call: DOS still has the enemy group's record,
  // Windows the acting object.
  EXPECT_EQ(f.calls_of(L::finish_object_action)[0].esi, L::is_dos ? f.group(enemy_group) : f.object);
  EXPECT_EQ(f.count(L::find_nearest_object), 0u);
  f.expect_caller_registers();
}

// The DOS release hands back the caller's EAX, EBX and ESI on every path,
// and its group and object branches the caller's EDI, also where the action
// ends through callees that change them or in a mode-2 halt.
TYPED_TEST(ObjectAction, TheDosCopyKeepsTheCallersRegisters) {
  using L = TypeParam;
  using F = ObjectAction<L>;
  // On Windows the body compiles to nothing and the test passes without checking anything.
  if constexpr (L::is_dos) {
    struct Case {
      const char* name;
      std::function<bool(F&)> run;
    };
    const std::vector<Case> cases = {
        {"leaderless group", [](F& f) {
           f.set_byte(f.group(enemy_group) + GroupRecord::first_member, empty_member);
           return f.act_on_group(enemy_group);
         }},
        {"no member to aim at", [](F& f) {
           // The group has a leader, but `nearest` is still 0, so the search for a member answers
           // with carry and the order is closed.
           f.set_byte(f.group(enemy_group) + GroupRecord::first_member, enemy - 1);
           return f.act_on_group(enemy_group);
         }},
        {"friendly object", [](F& f) {
           f.set_byte(f.target + ObjectRecord::side_flags, 4 | 1);
           return f.act_on_object(enemy);
         }},
        {"untargetable object", [](F& f) {
           // Side 2 without bit 4, which the friendly case above has set. Lacking that bit the
           // object cannot be a target, and the order ends before its side matters.
           f.set_byte(f.target + ObjectRecord::side_flags, 2);
           return f.act_on_object(enemy);
         }},
        {"mode 2 point refused", [](F& f) {
           f.set_byte(f.object + ObjectRecord::mode, 2);
           f.set_byte(f.object + ObjectRecord::group_index, own_group);
           return f.act(order_x, order_y);
         }},
        {"point refused", [](F& f) { return f.act(order_x, order_y); }},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      F f;
      EXPECT_TRUE(k.run(f));
      // The point phase may reload EDI from the object's record.
      if (std::string(k.name).find("point") == std::string::npos) {
        EXPECT_EQ(f.t.c.edi, queued);
      }
      f.expect_caller_registers();
    }
  }
}

TYPED_TEST(ObjectAction, FriendlyGroups) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 leader_side, flags103;
    bool linked, related, friendly, flash;
  };
  const Case cases[] = {
      {"same side", 1, 0, false, false, true, L::is_dos},
      {"not to be attacked", 2, 0x40, false, false, true, false},
      {"enemy", 2, 0, false, false, false, false},
      {"allied in a linked game", 2, 0, true, true, !L::is_dos, false},
      {"allied, not linked", 2, 0, false, true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ObjectAction<L> f;
    f.set_byte(f.group(enemy_group) + GroupRecord::first_member, enemy - 1);
    // Bit 4 makes the leader a valid target; the low bits carry its side.
    f.set_byte(f.target + ObjectRecord::side_flags, 4 | k.leader_side);
    f.set_byte(f.target + ObjectRecord::flags103, k.flags103);
    // Mode 3 keeps the case clear of the mode-1 engagement and the mode-2 sight test, so
    // friendliness alone decides the outcome.
    f.set_byte(f.object + ObjectRecord::mode, 3);
    if constexpr (!L::is_dos) {
      f.put(L::link_play_active, u8{k.linked});
      // The table has four bytes per side: row 2 for the leader's side, column 1 for the acting
      // object's, hence byte 4 * 2 + 1 = 9. On DOS neither value is set, and the same cases expect
      // an enemy.
      if (k.related) f.set_byte(L::side_relation_table + 4 * 2 + 1, 1);
    }
    f.nearest = f.target;
    EXPECT_EQ(f.act_on_group(enemy_group), k.friendly);
    // Both fields take the acting object's index, 4, even when the group turns out to be friendly:
    // they are written whatever the verdict.
    EXPECT_EQ(f.byte(f.group(enemy_group) + GroupRecord::target_object), 4u);
    EXPECT_EQ(f.byte(f.group(enemy_group) + GroupRecord::last_attacker), 4u);
    EXPECT_EQ(f.count(L::finish_object_action), k.friendly ? 1u : 0u);
    const auto flash = f.calls_of(L::set_background_colour);
    ASSERT_EQ(flash.size(), k.flash ? 1u : 0u);
    if (k.flash) {
      EXPECT_EQ(flash[0].eax & 0xFF, 0u);
      EXPECT_EQ(flash[0].ebx & 0xFFFF, 2590u);
      EXPECT_EQ(flash[0].ecx & 0xFFFF, 60u);
    }
    if (!k.friendly) {
      // The search starts from the group's record in ESI, and the member it returns becomes the
      // action target.
      EXPECT_EQ(f.calls_of(L::find_nearest_object)[0].esi, f.group(enemy_group));
      EXPECT_EQ(f.get(L::action_target), f.target);
    }
  }
}

TYPED_TEST(ObjectAction, AModeTwoObjectNeedsASightLineToTheMember) {
  using L = TypeParam;
  for (const bool blocked : {false, true}) {
    ObjectAction<L> f;
    f.set_byte(f.group(enemy_group) + GroupRecord::first_member, enemy - 1);
    f.set_byte(f.object + ObjectRecord::mode, 2);
    f.set_byte(f.object + ObjectRecord::group_index, own_group);
    f.nearest = f.target;
    if (blocked) f.carry = {L::check_sight_between_records.address};
    if constexpr (!L::is_dos) f.put(L::sight_table_pointer, 0x1234u);
    EXPECT_EQ(f.act_on_group(enemy_group), blocked);
    EXPECT_EQ(f.count(L::halt_object_in_place), blocked ? 1u : 0u);
    if constexpr (!L::is_dos) {
      // One entry proves a single sight test run with the mode-2 table; the 0x1234 afterwards
      // proves that the previous pointer was put back, also when sight is blocked.
      EXPECT_EQ(f.sight_tables, std::vector<u32>{L::mode_2_sight_terrain});
      EXPECT_EQ(f.get(L::sight_table_pointer), 0x1234u);
    }
  }
  // No member to attack closes the order.
  ObjectAction<L> f;
  // With `nearest` at 0 and the object in mode 1, the order is closed through run_action_sequence,
  // not through a halt.
  f.set_byte(f.group(enemy_group) + GroupRecord::first_member, enemy - 1);
  EXPECT_TRUE(f.act_on_group(enemy_group));
  EXPECT_EQ(f.count(L::run_action_sequence), 1u);
}

TYPED_TEST(ObjectAction, ObjectTargets) {
  using L = TypeParam;
  // Out of reach: the order counts as done, and the attacker's group is
  // rewarded.
  {
    ObjectAction<L> f;
    f.set_byte(f.target + ObjectRecord::side_flags, 2);
    f.set_byte(f.target + ObjectRecord::group_index, enemy_group);
    f.set_byte(f.object + ObjectRecord::flags103, 0x80);
    EXPECT_TRUE(f.act_on_object(enemy));
    EXPECT_EQ(f.byte(f.object + byte95), 2u);
    EXPECT_EQ(f.byte(f.object + ObjectRecord::flags103), 0u);
    EXPECT_EQ(f.byte(f.group(enemy_group) + GroupRecord::last_attacker), 4u);
    EXPECT_EQ(f.count(L::finish_object_action), 0u);
    // The order ends before the enemy is taken as an attack target, although the enemy's group has
    // already recorded its attacker.
    EXPECT_EQ(f.get(L::attack_target_record), 0u);
  }
  // Of the own side.
  {
    ObjectAction<L> f;
    f.set_byte(f.target + ObjectRecord::side_flags, 4 | 1);
    EXPECT_TRUE(f.act_on_object(enemy));
    EXPECT_EQ(f.count(L::finish_object_action), 1u);
    EXPECT_EQ(f.count(L::set_background_colour), L::is_dos ? 1u : 0u);
    if (L::is_dos) {
      // 7690 here against 2590 for a friendly group in FriendlyGroups: the two flashes are
      // separate calls with values of their own.
      EXPECT_EQ(f.calls_of(L::set_background_colour)[0].ebx & 0xFFFF, 7690u);
    }
  }
}

TYPED_TEST(ObjectAction, TheAimPointOfAnObjectOutsideModeOne) {
  using L = TypeParam;
  struct Case {
    u8 target_mode;
    u16 working_x;
  };
  // The aim in CX is the target's corner plus the centre offset, 0x200 + 12 = 0x20C. The stored
  // working x keeps that value for target modes 1 and 4, while the other modes listed get 0x200 +
  // 8 = 0x208. The y is 0x300 + 8 in both places.
  const Case cases[] = {{3, 0x208}, {4, 0x20C}, {0, 0x208}, {15, 0x208}, {16, 0x208}, {1, 0x20C}};
  for (const Case& k : cases) {
    ObjectAction<L> f;
    f.set_byte(f.object + ObjectRecord::mode, 0);
    f.set_byte(f.target + ObjectRecord::mode, k.target_mode);
    EXPECT_FALSE(f.act_on_object(enemy));
    EXPECT_EQ(f.t.c.ecx & 0xFFFF, 0x20Cu);
    EXPECT_EQ(f.t.c.edx & 0xFFFF, 0x308u);
    EXPECT_EQ(f.get(L::working_point_x), k.working_x);
    EXPECT_EQ(f.get(L::working_point_y), 0x308u);
    EXPECT_EQ(f.get(L::action_target), f.target);
    EXPECT_EQ(f.get(L::attack_target_record), f.target);
    f.expect_caller_registers();
  }
}

// A mode-1 attacker: range and sight decide whether it aims, approaches or
// gives up.
TYPED_TEST(ObjectAction, ModeOneEngagement) {
  using L = TypeParam;
  using F = ObjectAction<L>;
  struct Case {
    std::string name;
    std::function<void(F&)> setup;
    bool carry;
    // The calls expected, in order. An extra, missing or reordered call fails the case.
    std::vector<recomp::Routine> called;
    bool approaching;
  };
  constexpr u32 o = F::object;
  const std::vector<Case> cases = {
      {"too far to check", [](F& f) { f.carry = {L::check_target_in_weapon_range.address}; }, true, {}, false},
      {"out of range", [](F& f) { f.far = {true}; }, true, {L::check_object_target_still_valid}, true},
      {"out of range, group holds", [](F& f) {
         f.far = {true};
         // Three things together end the order instead of starting an approach: bit 0x80 of
         // flags103, a current group, and that group's target_set.
         f.set_byte(o + ObjectRecord::flags103, 0x80);
         f.put(L::current_group_record, f.group(own_group));
         f.set_byte(f.group(own_group) + GroupRecord::target_set, 1);
       }, true, {L::finish_object_action}, false},
      {"out of range, answered", [](F& f) {
         f.far = {true};
         f.set_byte(o + ObjectRecord::flags103, 0x80);
         f.put(L::current_group_record, f.group(own_group));
         f.set_byte(f.group(own_group) + GroupRecord::target_set, 1);
         // Were the flag not cleared on entry, the stale 1 could pass for an answer from the
         // target and change the outcome.
         f.put(L::mutual_target_flag, u8{1});  // cleared on entry
       }, true, {L::finish_object_action}, false},
      {"out of range, sight blocked", [](F& f) {
         f.far = {true};
         // The group holds as above, but kind 34 also needs a sight line. With sight blocked the
         // object approaches after all instead of finishing.
         f.set_byte(o + ObjectRecord::kind, 34);
         f.set_byte(o + ObjectRecord::flags103, 0x80);
         f.put(L::current_group_record, f.group(own_group));
         f.set_byte(f.group(own_group) + GroupRecord::target_set, 1);
         f.carry = {L::check_sight_between_records.address};
       }, true, {L::check_sight_between_records, L::check_object_target_still_valid}, true},
      {"in range", [](F&) {}, false,
       {L::release_object_paths, L::alert_attacked_object, L::adjust_aim_point}, false},
      {"in range, keeping position", [](F& f) { f.set_byte(o + ObjectRecord::flags98, 0x40); }, false,
       {L::alert_attacked_object, L::adjust_aim_point}, false},
      {"in range, sighted", [](F& f) {
         f.set_byte(o + ObjectRecord::kind, 32);
         f.set_byte(o + ObjectRecord::announced_mode, 1);
         f.set_byte(o + byte154, 2);
       }, false, {L::check_sight_between_records, L::alert_attacked_object, L::adjust_aim_point}, false},
      {"in range, sight blocked", [](F& f) {
         f.set_byte(o + ObjectRecord::kind, 34);
         f.carry = {L::check_sight_between_records.address};
       }, true, {L::check_sight_between_records, L::check_object_target_still_valid}, true},
      {"in range, sight blocked, target holds paths", [](F& f) {
         f.set_byte(o + ObjectRecord::kind, 34);
         // When the target's queued record holds paths, blocked sight does not stop the attack.
         // Carry from adjust_aim_point then leaves out the alert, but the action still goes on.
         f.set_byte(target_queued + 23, 1);
         f.carry = {L::check_sight_between_records.address, L::adjust_aim_point.address};
       }, false, {L::check_sight_between_records, L::adjust_aim_point}, false},
      {"in range, sight blocked, checked target", [](F& f) {
         f.set_byte(o + ObjectRecord::kind, 34);
         // With bit 0x80 of flags103 set, blocked sight in range closes the order, where the
         // unchecked order two cases above approaches.
         f.set_byte(o + ObjectRecord::flags103, 0x80);
         f.carry = {L::check_sight_between_records.address};
       }, true, {L::check_sight_between_records, L::release_object_paths, L::run_action_sequence}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    F f;
    f.put(L::update_step_flag, u8{1});
    k.setup(f);
    EXPECT_EQ(f.act_on_object(enemy), k.carry);
    std::vector<u32> called;
    for (const u32 a : f.calls())
      if (a != L::set_object_target_point.address && a != L::check_target_in_weapon_range.address) called.push_back(a);
    std::vector<u32> expected;
    for (const recomp::Routine r : k.called) expected.push_back(r.address);
    EXPECT_EQ(called, expected);
    // Bit 0x08 of flags98 marks an object on the approach; it must be set in the approaching cases
    // and clear in the others.
    EXPECT_EQ((f.byte(o + ObjectRecord::flags98) & 0x08) != 0, k.approaching);
    // The flag is cleared solely in the case named "in range", so the exact name matters here.
    EXPECT_EQ(f.get(L::update_step_flag), k.name == "in range" ? 0u : 1u);
    if (!k.carry) {
      EXPECT_EQ(f.t.c.edi, queued);
      f.expect_caller_registers();
    }
    if (!k.approaching && f.count(L::check_object_target_still_valid) != 0) ADD_FAILURE();
  }
}

TYPED_TEST(ObjectAction, TheRangeCheckOfATargetCheckedOrder) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 flags103;
    bool beyond_32_tiles;
    u8 distance, range;
    u8 target_set, target_group_after;
    bool dropped, mutual;
  };
  // The distance is doubled before it is compared with the range: 10 * 2 = 20 is within 20, and 11
  // * 2 = 22 is beyond it. The doubling wraps at 8 bits, so 130 gives 260 - 256 = 4, within 4.
  // Beyond range the order survives only if the target's group targets object 4 and the own
  // group's target_set is 0.
  const Case cases[] = {
      {"no check", 0, true, 0, 0, 0, 0, false, false},
      {"beyond 32 tiles", 0x80, true, 0, 0, 0, 0, true, false},
      {"within range", 0x80, false, 10, 20, 0, 0, false, false},
      {"doubled in 8 bits", 0x80, false, 130, 4, 0, 0, false, false},
      {"answering", 0x80, false, 11, 20, 0, 4, false, true},
      {"answering someone else", 0x80, false, 11, 20, 0, 5, true, false},
      {"group holds", 0x80, false, 11, 20, 1, 4, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ObjectAction<L> f;
    // Runs the real routine in place of the fixture's stub; the distance helper beneath it is
    // still a stub.
    f.t.install(L::check_target_in_weapon_range.address, &check_target_in_weapon_range<L>);
    auto& c = f.t.c;
    f.stub(L::is_object_within_32_tiles, {.body = [&k](CpuState& c) {
                                            c.cf = k.beyond_32_tiles;
                                            recomp::set_al(c, k.distance);
                                          },
                                          .kept = kept::none});
    // The extra 0x01 bits are bystanders: a dropped order clears 0x80 in flags103 and 0x08 in
    // flags98 and must leave them standing.
    f.set_byte(f.object + ObjectRecord::flags103, k.flags103 | 0x01);
    f.set_byte(f.object + ObjectRecord::flags98, 0x09);
    f.set_byte(f.object + range, k.range);
    f.put(L::current_group_record, f.group(own_group));
    f.set_byte(f.group(own_group) + GroupRecord::target_set, k.target_set);
    f.set_byte(f.target + ObjectRecord::group_index, enemy_group);
    // Despite its name this value is written before the run: it is the index of the object that
    // the target's group is already attacking.
    f.set_byte(f.group(enemy_group) + GroupRecord::target_object, k.target_group_after);
    f.t.poison_registers();
    c.ebp = f.object;
    c.esi = f.target;
    // Taken after the poisoning and the arguments, so the comparison covers the inputs too.
    const CpuState before = c;
    f.run(L::check_target_in_weapon_range);
    f.expect_registers_kept(before);
    EXPECT_EQ(c.cf, k.dropped);
    EXPECT_EQ(f.get(L::mutual_target_flag), k.mutual ? 1u : 0u);
    EXPECT_EQ(f.byte(f.object + ObjectRecord::flags103), k.dropped ? 0x01u : (k.flags103 | 0x01u));
    EXPECT_EQ(f.byte(f.object + ObjectRecord::flags98), k.dropped ? 0x01u : 0x09u);
    if (k.flags103 != 0) {
      // The distance is measured to the target, so its position goes into CX, DX.
      EXPECT_EQ(f.calls_of(L::is_object_within_32_tiles)[0].ecx & 0xFFFF, 0x200u);
      EXPECT_EQ(f.calls_of(L::is_object_within_32_tiles)[0].edx & 0xFFFF, 0x300u);
    }
  }
  // A target in no group never answers.
  ObjectAction<L> f;
  f.t.install(L::check_target_in_weapon_range.address, &check_target_in_weapon_range<L>);
  f.stub(L::is_object_within_32_tiles, {.body = [](CpuState& c) { recomp::set_al(c, 100); }});
  f.set_byte(f.object + ObjectRecord::flags103, 0x80);
  // Index 255 and the 255 stored in group record 255 would match if a target without a group were
  // looked up there. Carry set proves that the lookup is skipped.
  f.put(L::acting_object_index, u8{255});
  f.set_byte(L::group_table + 255 * GROUP_RECORD_SIZE + GroupRecord::target_object, 255);
  f.t.c.ebp = f.object;
  f.t.c.esi = f.target;
  f.run(L::check_target_in_weapon_range);
  EXPECT_TRUE(f.t.c.cf);
}

TYPED_TEST(ObjectAction, AccuracyAwards) {
  using L = TypeParam;
  ObjectAction<L> f;
  const u32 g = f.group(own_group);
  f.set_byte(f.object + ObjectRecord::group_index, own_group);
  for (u32 s = 0; s < GROUP_MEMBER_SLOTS; ++s) f.set_byte(g + GroupRecord::first_member + s, empty_member);
  struct Member {
    u8 index, before, once;
  };
  // An award adds a quarter, rounded down, up to a ceiling of 127: 101 + 25 = 126, but 110 + 27 =
  // 137 becomes 127. A value of 0 stays 0, as a quarter of it is nothing.
  const Member members[] = {{4, 100, 125}, {10, 110, 127}, {200, 127, 127}, {239, 0, 0}, {30, 20, 25}, {31, 101, 126}};
  for (u32 s = 0; s < std::size(members); ++s) {
    // Members go into each third slot, with empty ones between them, so an award that stopped at
    // the first gap would miss the rest.
    f.set_byte(g + GroupRecord::first_member + 3 * s, members[s].index);
    f.set_byte(object_record<L>(members[s].index) + accuracy, members[s].before);
  }
  auto award = [&f] {
    f.t.poison_registers();
    f.t.c.ebp = f.object;
    const CpuState before = f.t.c;
    f.run(L::award_group_accuracy);
    f.expect_registers_kept(before);
  };
  award();
  for (const Member& m : members) EXPECT_EQ(f.byte(object_record<L>(m.index) + accuracy), m.once) << int(m.index);
  EXPECT_EQ(f.byte(g + GroupRecord::accuracy_raises), 1u);
  EXPECT_EQ(f.byte(g + GroupRecord::hold_countdown), 170u);
  // Not again while the hold runs; a third raise never comes.
  award();
  EXPECT_EQ(f.byte(object_record<L>(4) + accuracy), 125u);
  // Nothing in this test counts the hold down, so it is set to zero by hand to allow the next
  // raise.
  f.set_byte(g + GroupRecord::hold_countdown, 0);
  award();
  EXPECT_EQ(f.byte(object_record<L>(4) + accuracy), 127u);  // 125 + 31 = 156
  // The quarter is taken from the raised value: 25 + 6 = 31, not 25 + 5.
  EXPECT_EQ(f.byte(object_record<L>(30) + accuracy), 31u);
  f.set_byte(g + GroupRecord::hold_countdown, 0);
  award();
  EXPECT_EQ(f.byte(object_record<L>(30) + accuracy), 31u);
  EXPECT_EQ(f.byte(g + GroupRecord::accuracy_raises), 2u);
  // A refused raise must not start the hold again.
  EXPECT_EQ(f.byte(g + GroupRecord::hold_countdown), 0u);
  // No group: nothing changes.
  f.set_byte(f.object + ObjectRecord::group_index, no_group);
  // Zeroed so that an award without the test for no group would leave a visible count in record
  // 255.
  f.set_byte(L::group_table + 255 * GROUP_RECORD_SIZE + GroupRecord::accuracy_raises, 0);
  award();
  EXPECT_EQ(f.byte(L::group_table + 255 * GROUP_RECORD_SIZE + GroupRecord::accuracy_raises), 0u);
}

TYPED_TEST(ObjectAction, FinishingAnAction) {
  using L = TypeParam;
  for (const bool checked : {false, true}) {
    ObjectAction<L> f;
    f.t.install(L::finish_object_action.address, &finish_object_action<L>);
    f.set_byte(f.object + ObjectRecord::flags103, checked ? 0x81 : 0x01);
    f.set_byte(f.object + ObjectRecord::side_flags, 0x15);
    f.set_byte(f.object + ObjectRecord::flags98, 0x48);
    f.t.c.ebp = f.object;
    // Carry goes in set so that the routine is seen to clear it.
    f.t.c.cf = true;
    f.run(L::finish_object_action);
    EXPECT_FALSE(f.t.c.cf);
    std::vector<u32> expected;
    // An order with bit 0x80 of flags103 set first releases its paths and resets the object. The
    // common sequence follows, so both routines then run twice.
    if (checked) expected = {L::release_object_paths.address, L::reset_object_state.address};
    for (const recomp::Routine r :
         {L::run_action_sequence, L::release_object_paths, L::reset_object_state, L::decide_idle_behaviour})
      expected.push_back(r.address);
    EXPECT_EQ(f.calls(), expected);
    EXPECT_EQ(f.byte(f.object + ObjectRecord::flags103), 0x01u);
    // Each start value carries bits that must survive: 0x15 loses 0x10 and 0x48 loses 0x08.
    EXPECT_EQ(f.byte(f.object + ObjectRecord::side_flags), 0x05u);
    EXPECT_EQ(f.byte(f.object + ObjectRecord::flags98), 0x40u);
  }
}

TYPED_TEST(ObjectAction, TheCentreOffset) {
  using L = TypeParam;
  ObjectAction<L> f;
  auto& c = f.t.c;
  // The offset is 12 in x and 8 in y, added to the low words alone: 0xFFF8 + 12 wraps to 0x0004
  // and the upper half stays 0x1234.
  c.ecx = 0x1234FFF8;
  c.edx = 0x56780010;
  c.esi = f.object;
  f.run(L::add_centre_offset);
  EXPECT_EQ(c.ecx, 0x12340004u);
  EXPECT_EQ(c.edx, 0x56780018u);
}

}  // namespace
}  // namespace kolv
