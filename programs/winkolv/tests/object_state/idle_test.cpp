// The idle state and its two handlers.
#include <tuple>
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

using recomp::testing::kept_registers::all;
using recomp::testing::kept_registers::eax;
using recomp::testing::kept_registers::ecx;
using recomp::testing::kept_registers::edx;

// Fixture for the idle routines: object record 12 sits in EBP and group 8 is the current group,
// both set before each test runs. The two random routines return fixed values, so the bytes
// derived from them can be checked exactly. The `.kept` masks name the registers a stub leaves
// alone: random_between may change EAX, ECX and EDX, random_next only EAX.
template <class L>
class Idle : public ReleaseHarness<L> {
 public:
  Idle() {
    this->stub(L::random_next, {.body = [](CpuState& c) { c.eax = 0x1234567F; }, .kept = all & ~eax});
    this->stub(L::random_between, {.body = [](CpuState& c) { c.eax = 0x00000029; }, .kept = all & ~eax & ~ecx & ~edx});
    this->t.c.ebp = object();
    put(this->t.c, L::current_group_record, this->group(8));
  }
  static constexpr u32 object() { return ReleaseHarness<L>::record(12); }
  std::vector<u32> routines(std::initializer_list<recomp::Routine> rs) {
    std::vector<u32> out;
    for (const recomp::Routine r : rs) out.push_back(r.address);
    return out;
  }
};

TYPED_TEST_SUITE(Idle, Releases);

TYPED_TEST(Idle, SetObjectIdlePrimesTheIdleCycle) {
  using L = TypeParam;
  const u32 o = this->object();
  // Facing 5 and the leftover 3 in byte 65 differ from the other expected values, so the checks
  // below show that 64 is copied from the facing and 65 is really cleared.
  this->set_byte(o + ObjectRecord::direction, 5);
  this->set_byte(o + 51, 0x77);
  this->set_byte(o + 65, 3);
  this->run(L::set_object_idle);
  EXPECT_EQ(this->byte(o + ObjectRecord::state), 1);
  // Read as a word, so the byte after the frame counter must be zero too.
  EXPECT_EQ(this->word(o + ObjectRecord::frame_counter), 1);
  EXPECT_EQ(this->byte(o + 61), 8);
  EXPECT_EQ(this->byte(o + 60), 3);
  EXPECT_EQ(this->byte(o + 64), 5);  // the turn target is the facing
  EXPECT_EQ(this->byte(o + 65), 0);
  EXPECT_EQ(this->byte(o + 122), 0x29);
  const auto range = this->calls_of(L::random_between);
  ASSERT_EQ(range.size(), 1u);
  // The draw is asked for with 12 in BX and 64 in CX; the stub's answer 0x29 (41) lies between
  // them and ends up in byte 122.
  EXPECT_EQ(range[0].ebx & 0xFFFF, 12u);
  EXPECT_EQ(range[0].ecx & 0xFFFF, 64u);
  EXPECT_EQ(this->calls(), this->routines({L::random_next, L::random_between}));
}

// Three runs share one machine, so flags and the call log carry over from one to the next.
TYPED_TEST(Idle, IdleHandlerIdlesOrHoldsInState15AndFreesTheGroupOfALeader) {
  using L = TypeParam;
  const u32 o = this->object();
  this->stub(L::set_object_idle);
  this->run(L::idle_state_handler);
  EXPECT_EQ(this->calls(), this->routines({L::set_object_idle}));

  this->set_byte(o + ObjectRecord::side_flags, 0x40 | present_on_map);
  this->set_byte(this->group(8) + 9, 0xFF);
  this->run(L::idle_state_handler);
  EXPECT_EQ(this->byte(o + ObjectRecord::state), 15);
  EXPECT_EQ(this->byte(this->group(8) + 9), 0xFF);
  // With link 0x80 the handler clears bit 0 of the group's byte 9 and keeps the rest: 0xFF becomes
  // 0xFE. The run before, without that link, left the byte alone.
  this->set_byte(o + ObjectRecord::group_link, 0x80);
  this->run(L::idle_state_handler);
  EXPECT_EQ(this->byte(this->group(8) + 9), 0xFE);
  // The log still holds just the call of the first run, so neither held run went idle.
  EXPECT_EQ(this->calls().size(), 1u);
}

TYPED_TEST(Idle, ResumePathHandlerRestartsThePathOrIdles) {
  using L = TypeParam;
  const u32 o = this->object();
  struct Case {
    u8 flags98;
    u8 flags135;
    bool path;
    std::vector<recomp::Routine> calls;
    u8 state;
    u8 flags98_after;
  };
  // With a path, bit 3 of flags98 is cleared and the state becomes 8; otherwise bit 3 of flags135
  // leads to substate 4. Without a path the object goes idle and flags98 stays, and the map item
  // claim is released first unless bit 3 of flags135 is set.
  const std::vector<Case> cases = {
      {0x08, 0, true, {L::start_object_path}, 8, 0x00},
      {0x08, 0x08, false, {L::start_object_path, L::set_object_idle}, 0, 0x08},
      {0x00, 0, false, {L::start_object_path, L::release_object_map_item_claim, L::set_object_idle}, 0, 0x00},
      {0x00, 0, true, {L::start_object_path}, 0, 0x00},
      {0x00, 0x08, true, {L::start_object_path, L::set_object_substate_4}, 0, 0x00},
  };
  for (const Case& k : cases) {
    testing::Machine<L> h;
    for (const recomp::Routine r : {L::set_object_idle, L::release_object_map_item_claim, L::set_object_substate_4})
      h.stub(r);
    // Carry set reports that no path was started.
    h.stub(L::start_object_path, {.body = [k](CpuState& c) { c.cf = !k.path; }, .kept = all & ~eax});
    h.set_byte(o + ObjectRecord::flags98, k.flags98);
    h.set_byte(o + ObjectRecord::flags135, k.flags135);
    put(h.t.c, L::sprite_phase_counter, 5);
    h.t.c.ebp = o;
    h.run(L::resume_path_handler);
    std::vector<u32> expected;
    for (const recomp::Routine r : k.calls) expected.push_back(r.address);
    EXPECT_EQ(h.calls(), expected) << int(k.flags98) << " " << k.path;
    EXPECT_EQ(h.byte(o + ObjectRecord::state), k.state);
    EXPECT_EQ(h.byte(o + ObjectRecord::flags98), k.flags98_after);
    EXPECT_EQ(h.byte(o + ObjectRecord::frame_counter), 1);
    if (!h.calls_of(L::release_object_map_item_claim).empty()) {
      EXPECT_EQ(h.calls_of(L::release_object_map_item_claim)[0].edi, o);
    }
  }
  // A held object only takes the frame counter.
  this->set_byte(o + ObjectRecord::side_flags, 0x40);
  put(this->t.c, L::sprite_phase_counter, 3);
  this->set_byte(o + ObjectRecord::frame_counter, 9);
  this->run(L::resume_path_handler);
  EXPECT_EQ(this->byte(o + ObjectRecord::frame_counter), 0);
  // The cases above ran on their own machines, so this log covers the held run alone.
  EXPECT_TRUE(this->calls().empty());
}

}  // namespace
}  // namespace kolv
