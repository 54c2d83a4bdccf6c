// The DOS release's minimap overlay: the frame, the view rectangle, the side
// marks and the current object's orders, as calls of the display driver's
// slots and drawing routines.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core_services/object_record.h"
#include "text_fixture.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::testing::StubCall;
namespace kept = testing::kept;

// Records the drawing calls that the DOS overlay and order routines make and compares them, in
// order, with expected text. The constructor puts a named stub in each driver slot used and on the
// outline, circle, record and target routines. drawn_calls() turns the recorded calls into
// strings, while view_at_calls notes the view globals as they stood inside the drawing stubs.
// Tests that run a routine repeatedly clear the recorded calls between runs.
class MinimapOverlay : public testing::TextTest<Dos> {
 protected:
  static constexpr u16 object_id = 2;
  static constexpr u32 slot_stubs = 0x00690000;

  MinimapOverlay() {
    const std::pair<u32, unsigned> slots[] = {
        {9, kept::none}, {11, kept::none}, {13, kept::none}, {16, kept::edi}, {17, kept::eax | kept::ebx | kept::edi},
        {26, kept::none}};
    for (const auto& [slot, keeps] : slots) {
      // Each slot gets an address of its own, which is how a call is traced back to a name: slot
      // 16 is at 0x00690000 + 0x1000.
      const u32 stub = slot_stubs + 0x100 * slot;
      set_dword(L::render_driver_table + 4 * slot, stub);
      names[stub] = "slot" + std::to_string(slot);
      t.stub(stub, keeping(keeps, [this](CpuState& cpu) { view_at_calls.push_back(view_words(cpu)); }));
    }
    name_stub(L::draw_rectangle_outline, "outline");
    name_stub(L::draw_circle, "circle");
    names[L::current_object_record.address] = "record";
    stub(L::current_object_record, keeping(kept::none, [](CpuState& cpu) {
           cpu.eax = cpu.ebp = record(object_id);
           cpu.ecx = 20 + 16 * (recomp::rd8(cpu, record(object_id) + ObjectRecord::flags98) & 3);
         }));
    names[L::is_enemy_target.address] = "target";
    stub(L::is_enemy_target, keeping(kept::ecx | kept::ebp, [this](CpuState& cpu) {
           // CF set means no target, and the target's record is returned in ESI. Tests choose the
           // answer through the member target.
           cpu.cf = target == 0;
           cpu.esi = target;
         }));
    put(L::map_width_tiles, 128);
    put(L::map_height_tiles, 128);
    put(L::view_width, 272);
    put(L::view_height, 184);
    // Distinct values for the view, so that a changed or swapped field shows when the tests check
    // that it was restored.
    put(L::view_origin_x, 8);
    put(L::view_origin_y, 9);
  }

  void name_stub(recomp::Routine r, const char* name) {
    names[r.address] = name;
    stub(r, keeping(kept::none, [this](CpuState& cpu) { view_at_calls.push_back(view_words(cpu)); }));
  }
  // Formats the view as "x,y WxH". It takes the CPU state as an argument so that it works inside a
  // stub as well as after a run.
  static std::string view_words(CpuState& cpu) {
    char text[64];
    std::snprintf(text, sizeof text, "%u,%u %ux%u", recomp::get(cpu, L::view_origin_x),
                  recomp::get(cpu, L::view_origin_y), recomp::get(cpu, L::view_width),
                  recomp::get(cpu, L::view_height));
    return text;
  }

  // The calls of the stubs: "name(AX,BX,CX,DX,colour)" with 16-bit values
  // and the colour byte given as `colour`: BP for lines, marks and outlines,
  // DL for the horizontal and vertical lines, CL for the circle.
  std::vector<std::string> drawn_calls() const {
    std::vector<std::string> out;
    for (const StubCall& call : t.calls()) {
      // at() throws on an address without a name, so each stub has to be entered in names.
      const std::string name = names.at(call.address);
      if (name == "record" || name == "target") {
        out.push_back(name);
        continue;
      }
      const u32 colour = name == "slot16" || name == "slot17" ? call.edx & 0xFF
                         : name == "circle"                   ? call.ecx & 0xFF
                                                              : call.ebp & 0xFFFF;
      char text[96];
      // The horizontal and vertical lines carry their colour in DL, so DX is printed as 0 for them
      // and the colour appears once.
      std::snprintf(text, sizeof text, "%s(%u,%u,%u,%u,%u)", name.c_str(), call.eax & 0xFFFF, call.ebx & 0xFFFF,
                    call.ecx & 0xFFFF, name == "slot16" || name == "slot17" ? 0u : call.edx & 0xFFFF, colour);
      out.push_back(text);
    }
    return out;
  }

  std::map<u32, std::string> names;
  std::vector<std::string> view_at_calls;
  u32 target = 0;
};

TEST_F(MinimapOverlay, TheFrameTheMarksAndTheViewRectangle) {
  put(L::camera_x, 0);
  put(L::camera_y, 0);
  // The marks fit 17 + x / 32 and 16 + y / 32 and reach 7 pixels further: (100, 200) starts at
  // (20, 22), (1000, 1500) at (48, 62).
  set_word(L::side_zone_points, 100);
  set_word(L::side_zone_points + 2, 200);
  set_word(L::side_zone_points + 4, 1000);
  set_word(L::side_zone_points + 6, 1500);
  // Masked to four bits this is type 0. Side 1 isn't the local side's 0, so the first mark, for
  // side 0, gets the colour of the local player's number 1 only if the sides are swapped; here the
  // expected colours are 19 for type 0 and 35 for type 1.
  put(L::other_player_type, 0x10);  // only the low four bits count
  put(L::local_player_type, 1);
  put(L::local_player_side, 0);
  put(L::view_moved_flag, 0);
  // A marker the run must replace: it ends at 0 here and at 5 in the next test.
  put(L::working_point_x, 77);
  run(L::draw_minimap_overlay);
  // The view is 272 x 184, so its rectangle is 272 / 32 = 8 wide and 184 / 32 = 5 high. The right
  // side is at 17 + 8 = 25 and the lower one at 17 + 5 = 22.
  EXPECT_EQ(drawn_calls(), (std::vector<std::string>{
                               "outline(20,22,27,29,19)",
                               "outline(48,62,55,69,35)",
                               "outline(16,16,81,81,248)",
                               "slot16(17,17,8,0,240)",
                               "slot16(17,22,8,0,240)",
                               "slot17(17,17,5,0,240)",
                               "slot17(25,17,5,0,240)",
                           }));
  EXPECT_EQ(get(L::working_point_x), 0);
}

TEST_F(MinimapOverlay, AfterTheViewMovedTheAreaAndMarksGoThroughTheirSlots) {
  put(L::camera_x, 1000);
  put(L::camera_y, 80);
  put(L::view_width, 592);
  put(L::view_height, 384);
  set_word(L::side_zone_points, 100);
  set_word(L::side_zone_points + 2, 200);
  put(L::other_player_type, 0);
  put(L::local_player_type, 1);
  put(L::local_player_side, 1);  // side 0 gets the local player's type
  put(L::view_moved_flag, 1);
  run(L::draw_minimap_overlay);
  const auto calls = drawn_calls();
  ASSERT_EQ(calls.size(), 8u);
  // The first call fills the whole area, so its full registers are checked instead of the
  // shortened text.
  const StubCall area = t.calls()[0];
  EXPECT_EQ(area.eax, 16u);
  EXPECT_EQ(area.ebx, 16u);
  EXPECT_EQ(area.ecx, 82u);
  EXPECT_EQ(area.edx, 82u);
  EXPECT_EQ(area.ebp, 86u);
  // The same point as in the test before gives the same box, now through slot 11 and in colour 35,
  // as the sides are swapped. The second point was left at 0, 0 and lands at (17, 16).
  EXPECT_EQ(calls[1], "slot11(20,22,27,29,35)");
  EXPECT_EQ(calls[2], "slot11(17,16,24,23,19)");
  // The view rectangle: 18 wide, 5 + 5 high, from (48, 20).
  EXPECT_EQ(calls[4], "slot16(48,20,18,0,240)");
  EXPECT_EQ(calls[5], "slot16(48,30,18,0,240)");
  EXPECT_EQ(calls[6], "slot17(48,20,10,0,240)");
  EXPECT_EQ(calls[7], "slot17(66,20,10,0,240)");
  EXPECT_EQ(get(L::working_point_x), 5);
  // The flag is used up: the overlay clears it once the area has been redrawn.
  EXPECT_EQ(get(L::view_moved_flag), 0);
}

TEST_F(MinimapOverlay, NoObjectOrNoneOnTheMapDrawsNoOrders) {
  put(L::current_object_id, 0);
  run(L::draw_object_orders_on_minimap);
  EXPECT_TRUE(t.calls().empty());
  put(L::current_object_id, object_id);
  // 0x13 lacks the on-map bit, so the record is looked up but nothing is drawn.
  set_byte(record(object_id) + ObjectRecord::side_flags, 0x13);
  run(L::draw_object_orders_on_minimap);
  EXPECT_EQ(drawn_calls(), std::vector<std::string>{"record"});
}

TEST_F(MinimapOverlay, AnAttackingObjectMarksItsTargetOnly) {
  put(L::current_object_id, object_id);
  const u32 r = record(object_id);
  set_byte(r + ObjectRecord::side_flags, present_on_map | 0x10);
  set_byte(r + ObjectRecord::flags98, 1);
  set_byte(r + ObjectRecord::mode, 1);
  // The object has a path as well, yet no line is expected: the attack takes the place of the
  // route.
  set_dword(r + ObjectRecord::own_path, 0x00400000);
  put(L::blink_counter, 3);
  // Both signs of the action sequence must count as attacking.
  for (const i8 sequence : {i8{5}, i8{-5}}) {
    set_byte(r + ObjectRecord::action_sequence, static_cast<u8>(sequence));
    // No target: nothing at all.
    target = 0;
    t.forget_calls();
    run(L::draw_object_orders_on_minimap);
    EXPECT_EQ(drawn_calls(), (std::vector<std::string>{"record", "target"}));
    // A target at (1000, 500): a blinking cross in the object's colour 36.
    target = record(5);
    set_word(target + ObjectRecord::x, 1000);
    set_word(target + ObjectRecord::y, 500);
    t.forget_calls();
    view_at_calls.clear();
    run(L::draw_object_orders_on_minimap);
    // (1000, 500) is rounded to the nearest 32 and moved by 17, giving the centre (48, 33); the
    // strokes reach 2 pixels each way. The colour is 20 + 16 x 1 = 36, and the blink count of 3
    // adds 4.
    EXPECT_EQ(drawn_calls(),
              (std::vector<std::string>{"record", "target", "slot13(46,31,50,35,40)", "slot13(46,35,50,31,40)"}));
    // Both strokes are drawn with the view set to the minimap's area, and the old view must be
    // back when the routine returns.
    EXPECT_EQ(view_at_calls, (std::vector<std::string>{"16,16 82x82", "16,16 82x82"}));
    EXPECT_EQ(view_words(t.c), "8,9 272x184");
  }
}

TEST_F(MinimapOverlay, ThePathEndsInACrossAndTheQueuedPointGetsACircle) {
  put(L::current_object_id, object_id);
  const u32 r = record(object_id);
  set_byte(r + ObjectRecord::side_flags, present_on_map | 0x10);
  set_byte(r + ObjectRecord::flags98, 0);
  set_byte(r + ObjectRecord::action_sequence, 0);
  set_word(r + ObjectRecord::x, 100);
  set_word(r + ObjectRecord::y, 100);
  // This count adds 256 to the colour word, 20 + 256 = 276, so the low byte stays 20. An odd count
  // such as 1 adds 4 instead.
  put(L::blink_counter, 0x0102);
  // The circle is passed with the camera added: 640 / 32 + 17 = 37 becomes 337, and 320 / 32 + 17
  // = 27 becomes 427.
  put(L::camera_x, 300);
  put(L::camera_y, 400);
  constexpr u32 node = 0x00400000, queued = 0x00410000;
  set_word(node, 400);
  set_word(node + 2, 600);
  set_dword(r + ObjectRecord::own_path, node);
  set_dword(r + ObjectRecord::queued_record, queued);
  set_word(queued + 14, 640);
  set_word(queued + 16, 320);
  struct Case {
    u32 next;
    u8 mode;
    std::vector<std::string> want;
  };
  // The line runs from the object at (20, 20) to the node: 400 / 32 = 12.5 rounds to 13 and gives
  // 30, 600 / 32 = 18.75 rounds to 19 and gives 36.
  const Case cases[] = {
      // One node whose link ends the path: a line and a cross; mode 3 has no
      // queued point.
      {0, 3, {"record", "slot26(20,20,30,36,20)", "slot13(28,34,32,38,276)", "slot13(28,38,32,34,276)", "record"}},
      // A free link: the line without the cross; mode 2 circles the queued
      // point, radius from the record's address.
      // (CX and DX show the colour and the blink shift the circle inherits.)
      {0xFFFFFFFF, 2, {"record", "slot26(20,20,30,36,20)", "record", "circle(337,427,20,256,20)"}},
  };
  for (const Case& k : cases) {
    set_dword(node + 4, k.next);
    set_byte(r + ObjectRecord::mode, k.mode);
    t.forget_calls();
    view_at_calls.clear();
    run(L::draw_object_orders_on_minimap);
    EXPECT_EQ(drawn_calls(), k.want);
  }
  // Only the calls of the last case are left here, and that is the case with the circle.
  const auto circles = calls_of(L::draw_circle);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].ebp & 0xFFFF, (queued & 0xFFFF) >> 5);
  EXPECT_EQ(view_at_calls.back(), "16,16 82x82");
  EXPECT_EQ(view_words(t.c), "8,9 272x184");
  // No path at all: the circle test still runs.
  set_dword(r + ObjectRecord::own_path, 0xFFFFFFFF);
  // Mode 2 is still set from the last case. The count of 1 makes the colour 20 + 4 = 24.
  put(L::blink_counter, 1);
  t.forget_calls();
  run(L::draw_object_orders_on_minimap);
  EXPECT_EQ(drawn_calls(), (std::vector<std::string>{"record", "record", "circle(337,427,24,4,24)"}));
}

TEST_F(MinimapOverlay, APathThatLeadsBackToItselfEndsAtTheBound) {
  put(L::current_object_id, object_id);
  const u32 r = record(object_id);
  set_byte(r + ObjectRecord::side_flags, present_on_map);
  constexpr u32 node = 0x00400000;
  // The node links to itself, so no end link is ever met and only the bound of 4880 lines stops
  // the walk.
  set_dword(node + 4, node);
  set_dword(r + ObjectRecord::own_path, node);
  run(L::draw_object_orders_on_minimap);
  EXPECT_EQ(calls_of(L::draw_circle).size(), 0u);
  EXPECT_EQ(t.calls().size(), 1 + 4880 + 1u);  // the record, the lines, the record for the circle
}

}  // namespace
}  // namespace kolv
