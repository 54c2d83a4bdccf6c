// The start-up screen's hot-spot handlers: at most one button of the group
// marked, button +6 apart, the guards that change nothing at all, the
// stereo pair of each press (panned in the DOS release, with the Windows
// release's empty hook in place of the pan), and the registers each copy
// keeps.
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

// Runs the start screen's hover, press and clear routines one at a time against stubbed sound
// routines and compares what they leave behind. A test builds a fresh StartButtons harness, sets
// the eight state bytes, the flags and the queue of sound handles, then runs a routine. The play
// stub takes its answers from that queue in call order, and the logged stub calls are reduced by
// sounds() to a list that can be compared with pair(). The typed tests run once for each type in
// Releases; the last two tests use Dos alone.
constexpr u32 failed = 0xFFFFFFFFu;

template <class L>
class StartButtons : public ReleaseHarness<L> {
 public:
  // gtest leaves TestBody pure virtual, so this empty body is what lets a test create the harness
  // as a local object, with fresh state for each case in a loop.
  void TestBody() override {}

  StartButtons() {
    // Must be nonzero for the press tests to hear anything: with this word at 0 a press makes no
    // sound call, as the test with the front-end sounds off shows.
    this->put(L::menu_sounds_on, 1);
    // The sound layer: each start hands out the next handle (or -1).
    if constexpr (L::is_dos) {
      // The DOS stubs promise no register at all, so a register that a handler still holds after a
      // press was saved by the handler itself and not by the sound layer.
      this->stub(L::stop_all_sound_effects_dos, keeping(kept::none));
      this->stub(L::play_sound_effect_dos, keeping(kept::none, [this](CpuState& c) { c.eax = next_handle(); }));
      this->stub(L::set_sound_effect_pan_dos, keeping(kept::none));
    } else {
      // Here the start and stop stubs keep the callee-saved registers and no others, so a Windows
      // press that ends with every register unchanged has to preserve the remaining ones itself.
      this->stub(L::stop_all_sound_effects_win, keeping(kept::callee_saved));
      this->stub(L::play_sound_effect_win, keeping(kept::callee_saved, [this](CpuState& c) { c.eax = next_handle(); }));
      this->stub(L::empty_hook, keeping(kept::all));
    }
  }

  u32 state_address(u32 n) const { return L::start_button_states + n; }
  u8 state(u32 n) { return this->byte(state_address(n)); }
  // Expects at least eight entries, since the loop reads states[0] to states[7] without looking at
  // the vector's size.
  void set_states(const std::vector<u8>& states) {
    for (u32 n = 0; n < 8; ++n) this->set_byte(state_address(n), states[n]);
  }
  std::vector<u8> states() {
    std::vector<u8> out;
    for (u32 n = 0; n < 8; ++n) out.push_back(state(n));
    return out;
  }

  // A handler run with poisoned registers; the registers as they were.
  CpuState run_handler(recomp::Routine r) {
    // Poisoning comes before the snapshot, so the returned state is exactly what the handler was
    // entered with. A test passes it to expect_registers_kept, which compares it with the
    // registers after the run.
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(r);
    return before;
  }

  // The sound calls: (routine, argument) in order, the argument being the
  // effect of a start and the pan of a pan call.
  struct Sound {
    u32 routine, value;
    bool operator==(const Sound&) const = default;
  };
  // Turns the stub log into comparable entries. The releases pass arguments differently: the DOS
  // stubs find the effect in EAX and the pan in EDX, the Windows stubs find them as stack
  // arguments 0 and 1. The handle of a pan call is left out, so one expected list fits whatever
  // handles the queue gave.
  std::vector<Sound> sounds() const {
    std::vector<Sound> out;
    for (const StubCall& call : this->t.calls()) {
      if constexpr (L::is_dos) {
        if (call.address == L::stop_all_sound_effects_dos.address) out.push_back({call.address, 0});
        if (call.address == L::play_sound_effect_dos.address) out.push_back({call.address, call.eax});
        if (call.address == L::set_sound_effect_pan_dos.address) out.push_back({call.address, call.edx});
      } else {
        if (call.address == L::stop_all_sound_effects_win.address) out.push_back({call.address, 0});
        if (call.address == L::play_sound_effect_win.address) out.push_back({call.address, call.arguments[0]});
        if (call.address == L::empty_hook.address) out.push_back({call.address, call.arguments[1]});
      }
    }
    return out;
  }
  // The full pair: stop, start left, pan 0, start right, pan 255.
  static std::vector<Sound> pair(u32 left, u32 right) {
    // Example for the DOS release: pair(43, 44) gives stop 0, play 43, pan 0, play 44, pan 255.
    // The order of these five entries matters, because one test cuts the list short to describe a
    // pair that ended early.
    if constexpr (L::is_dos) {
      return {{L::stop_all_sound_effects_dos.address, 0}, {L::play_sound_effect_dos.address, left},
              {L::set_sound_effect_pan_dos.address, 0},   {L::play_sound_effect_dos.address, right},
              {L::set_sound_effect_pan_dos.address, 255}};
    } else {
      return {{L::stop_all_sound_effects_win.address, 0}, {L::play_sound_effect_win.address, left},
              {L::empty_hook.address, 0},                 {L::play_sound_effect_win.address, right},
              {L::empty_hook.address, 255}};
    }
  }

  // Two handles cover one press. A second press on the same harness would find the queue empty and
  // get `failed`, so a test that presses twice has to supply four.
  std::vector<u32> handles = {7, 9};

 private:
  // Takes handles from the front, so the first start gets 7 and the second 9 by default. An empty
  // queue answers `failed`, which is how a test makes a chosen start fail.
  u32 next_handle() {
    if (handles.empty()) return failed;
    const u32 h = handles.front();
    handles.erase(handles.begin());
    return h;
  }
};

template <class L>
class StartButtonsTest : public ::testing::Test {};
TYPED_TEST_SUITE(StartButtonsTest, Releases);

// A full set of states to start from: every value kind, +6 pointed at.
const std::vector<u8> busy_states = {2, 1, 5, 127, 128, 255, 1, 2};

TYPED_TEST(StartButtonsTest, HoverMarksOnlyItsButtonAndPutsTheBottomButtonToIdleSilently) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u32 button;
  };
  // Button +6 is missing here because its hover depends on its own state and has separate tests;
  // +5 is added for DOS only.
  std::vector<Case> cases = {{L::hover_start_button_0, 0}, {L::hover_start_button_1, 1}, {L::hover_start_button_7, 7},
                             {L::hover_start_button_2, 2}, {L::hover_start_button_3, 3}};
  if constexpr (L::is_dos) cases.push_back({L::hover_start_button_5, 5});
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "button " << k.button);
    // Whatever state the button had (counting, or 128..255), it ends at 1.
    for (const u8 own : {u8{0}, u8{1}, u8{2}, u8{5}, u8{127}, u8{128}, u8{255}}) {
      StartButtons<L> h;
      std::vector<u8> before = busy_states;
      before[k.button] = own;
      h.set_states(before);
      const CpuState registers = h.run_handler(k.routine);
      // All eight bytes are expected to be 0 before the hovered one is set, and +6 is among them.
      // As busy_states holds no zero, a byte that the handler forgets to clear shows up.
      std::vector<u8> expected(8, 0);
      expected[k.button] = 1;
      EXPECT_EQ(h.states(), expected) << "from " << int{own};
      EXPECT_EQ(h.get(L::hotspot_hit_flag), 1);
      EXPECT_TRUE(h.sounds().empty());
      h.expect_registers_kept(registers);
    }
  }
}

TYPED_TEST(StartButtonsTest, MovingFromButtonZeroToButtonTwoLeavesOnlyButtonTwoLit) {
  using L = TypeParam;
  StartButtons<L> h;
  h.set_states(std::vector<u8>(8, 0));
  h.run(L::hover_start_button_0);
  // Reset between the two hovers, since the first has already set the flag to 1 and would hide a
  // second hover that failed to set it.
  h.put(L::hotspot_hit_flag, 0);
  h.run(L::hover_start_button_2);
  EXPECT_EQ(h.states(), (std::vector<u8>{0, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(h.get(L::hotspot_hit_flag), 1);
}

TYPED_TEST(StartButtonsTest, PressMarksItsButtonSetsTheStartModeAndPlaysItsPair) {
  using L = TypeParam;
  using F = StartButtons<L>;
  // Differs from 0 and 1, the two values the presses write to the start mode, so a press that
  // leaves the byte alone can be told from one that writes either.
  constexpr u8 untouched = 0x5A;
  struct Case {
    recomp::Routine routine;
    u32 button;
    u8 start_mode;  // `untouched` where the press leaves it
    u32 left, right;
    // False for +3 alone: that press clears the rest of the group but keeps the state of +6.
    bool bottom_to_idle;
  };
  const Case cases[] = {
      {L::press_start_button_0, 0, 0, 43, 44, true},        {L::press_start_button_1, 1, untouched, 29, 30, true},
      {L::press_start_button_7, 7, untouched, 29, 30, true}, {L::press_start_button_2, 2, 1, 13, 14, true},
      {L::press_start_button_3, 3, untouched, 13, 14, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "button " << k.button);
    for (const u8 own : {u8{0}, u8{1}, u8{2}, u8{4}, u8{127}, u8{128}, u8{255}}) {
      F h;
      std::vector<u8> before = busy_states;
      before[k.button] = own;
      h.set_states(before);
      h.put(L::start_mode_flag, untouched);
      const CpuState registers = h.run_handler(k.routine);
      std::vector<u8> expected(8, 0);
      expected[k.button] = 2;
      // busy_states has +6 at 1, so the row for +3 expects 1 here and the other four rows expect
      // 0. The pressed button itself goes to 2 from any starting value, 128 and 255 included.
      expected[6] = k.bottom_to_idle ? 0 : before[6];
      EXPECT_EQ(h.states(), expected) << "from " << int{own};
      EXPECT_EQ(h.get(L::start_mode_flag), k.start_mode);
      EXPECT_EQ(h.get(L::hotspot_hit_flag), 1);
      EXPECT_EQ(h.sounds(), F::pair(k.left, k.right));
      // DOS keeps EAX and EDX across the cue; Windows every register.
      h.expect_registers_kept(registers, L::is_dos ? kept::all & ~(kept::eax | kept::edx) : 0);
      // Every logged call must carry a return address strictly above the handler's address and
      // less than 0x20 past it, which ties the call to this handler and catches an address from
      // elsewhere.
      for (const StubCall& call : h.t.calls()) {
        EXPECT_GT(call.return_address, k.routine.address);
        EXPECT_LT(call.return_address, k.routine.address + 0x20);
      }
    }
  }
}

TYPED_TEST(StartButtonsTest, WindowsCopyKeepsEachHandleInItsScratchWord) {
  using L = TypeParam;
  // For DOS the body compiles to nothing and the test passes without running a handler.
  if constexpr (!L::is_dos) {
    StartButtons<L> h;
    // Two different handles, so the scratch word shows which was stored last: 21 is written for
    // the left effect, then replaced by 5 for the right one.
    h.handles = {21, 5};
    h.run(L::press_start_button_0);
    EXPECT_EQ(h.get(L::effect_handle_scratch), 5u);
    // The empty hook gets the handle first, then the pan.
    const std::vector<StubCall> hooks = h.calls_of(L::empty_hook);
    // An ASSERT, because the next lines index hooks[0] and hooks[1] and must not run on a shorter
    // list.
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_EQ(hooks[0].arguments[0], 21u);
    EXPECT_EQ(hooks[1].arguments[0], 5u);
  }
}

TYPED_TEST(StartButtonsTest, AnEffectThatDoesNotStartEndsThePair) {
  using L = TypeParam;
  using F = StartButtons<L>;
  // Cuts the five-entry pair down to the calls made before the failure: 2 leaves the stop and the
  // left start, 4 leaves everything except the final pan of 255.
  auto expected_prefix = [](std::size_t n) {
    std::vector<typename F::Sound> all = F::pair(43, 44);
    all.resize(n);
    return all;
  };
  {
    // The left effect fails: the stop stands, no pan, no right effect.
    F h;
    // With no handle queued the first start already answers `failed`. The button is still expected
    // at 2, so a sound that can't start doesn't undo the press.
    h.handles = {};
    h.run(L::press_start_button_0);
    EXPECT_EQ(h.sounds(), expected_prefix(2));
    EXPECT_EQ(h.state(0), 2);
  }
  {
    // Only the right effect fails: the left one keeps its pan.
    F h;
    h.handles = {7};
    h.run(L::press_start_button_0);
    EXPECT_EQ(h.sounds(), expected_prefix(4));
  }
}

TYPED_TEST(StartButtonsTest, WithTheFrontEndSoundsOffPressesAreSilent) {
  using L = TypeParam;
  StartButtons<L> h;
  h.put(L::menu_sounds_on, 0);
  h.set_states(busy_states);
  h.run(L::press_start_button_2);
  EXPECT_EQ(h.states(), (std::vector<u8>{0, 0, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(h.get(L::start_mode_flag), 1);
  EXPECT_EQ(h.get(L::hotspot_hit_flag), 1);
  // Checks the whole stub log, not only sounds(): with the sounds off even the call that stops the
  // running effects is skipped, while the state, mode and hit flag change as usual.
  EXPECT_TRUE(h.t.calls().empty());
}

TYPED_TEST(StartButtonsTest, PressingTwicePlaysThePairTwiceAndTheStateStaysPressed) {
  using L = TypeParam;
  using F = StartButtons<L>;
  F h;
  h.handles = {1, 2, 3, 4};
  h.run(L::press_start_button_7);
  h.run(L::press_start_button_7);
  std::vector<typename F::Sound> twice = F::pair(29, 30);
  // A separate copy is needed because vector::insert may not take its source range from the vector
  // being extended.
  const std::vector<typename F::Sound> once = twice;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(h.sounds(), twice);
  EXPECT_EQ(h.state(7), 2);
}

TYPED_TEST(StartButtonsTest, PressingButtonThreeLeavesTheBottomButtonPointedAt) {
  using L = TypeParam;
  StartButtons<L> h;
  h.set_states({0, 0, 0, 0, 0, 0, 1, 0});
  h.run(L::press_start_button_3);
  EXPECT_EQ(h.states(), (std::vector<u8>{0, 0, 0, 2, 0, 0, 1, 0}));
}

// A guard that holds returns at once: no state, no flag, no register, no
// sound.
TYPED_TEST(StartButtonsTest, GuardsThatHoldChangeNothingAtAll) {
  using L = TypeParam;
  // `guard` goes to start_button_guard and matters to the +1 rows. The +6 rows leave it at 0, as
  // there a nonzero state of +6 itself is what stops the hover.
  struct Case {
    const char* name;
    recomp::Routine routine;
    u8 guard;
    u8 bottom;
  };
  const Case cases[] = {
      {"hover +1, guard 1", L::hover_start_button_1, 1, 0},
      {"hover +1, guard 255", L::hover_start_button_1, 255, 1},
      {"press +1, guard 1", L::press_start_button_1, 1, 0},
      {"press +1, guard 128", L::press_start_button_1, 128, 2},
      {"hover +6 at 1", L::hover_start_button_6, 0, 1},
      {"hover +6 at 2", L::hover_start_button_6, 0, 2},
      {"hover +6 at 127", L::hover_start_button_6, 0, 127},
      {"hover +6 at 128", L::hover_start_button_6, 0, 128},
      {"hover +6 at 255", L::hover_start_button_6, 0, 255},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    StartButtons<L> h;
    std::vector<u8> before = busy_states;
    before[6] = k.bottom;
    h.set_states(before);
    h.put(L::start_button_guard, k.guard);
    // The flags start at values a handler would visibly change: a hover or press sets the hit flag
    // to 1, and 0x33 is neither of the start modes a press writes.
    h.put(L::hotspot_hit_flag, 0);
    h.put(L::start_mode_flag, 0x33);
    const CpuState registers = h.run_handler(k.routine);
    EXPECT_EQ(h.states(), before);
    EXPECT_EQ(h.get(L::hotspot_hit_flag), 0);
    EXPECT_EQ(h.get(L::start_mode_flag), 0x33);
    EXPECT_TRUE(h.t.calls().empty());
    h.expect_registers_kept(registers);
  }
}

TYPED_TEST(StartButtonsTest, TheGuardOfButtonOneLeavesTheOtherButtonsAlone) {
  using L = TypeParam;
  StartButtons<L> h;
  // The same guard value that stops +1 in the test above; +0 must still be marked and play its
  // full pair.
  h.put(L::start_button_guard, 1);
  h.set_states(std::vector<u8>(8, 0));
  h.run(L::press_start_button_0);
  EXPECT_EQ(h.state(0), 2);
  EXPECT_EQ(h.sounds(), StartButtons<L>::pair(43, 44));
}

TYPED_TEST(StartButtonsTest, HoverOverTheIdleBottomButtonMarksItAndClearsTheGroup) {
  using L = TypeParam;
  StartButtons<L> h;
  // +6 has to be 0 here, since any other value makes its hover return at once. The other seven are
  // nonzero, so each of them has to be cleared by the handler.
  h.set_states({2, 1, 1, 5, 3, 1, 0, 1});
  const CpuState registers = h.run_handler(L::hover_start_button_6);
  EXPECT_EQ(h.states(), (std::vector<u8>{0, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(h.get(L::hotspot_hit_flag), 1);
  EXPECT_TRUE(h.sounds().empty());
  h.expect_registers_kept(registers);
}

TYPED_TEST(StartButtonsTest, ClearingKeepsTheBottomButtonRegistersAndFlags) {
  using L = TypeParam;
  for (const u8 bottom : {u8{1}, u8{2}}) {
    StartButtons<L> h;
    std::vector<u8> before(8, 2);
    before[6] = bottom;
    h.set_states(before);
    // A mixed pattern that ordinary clearing code would disturb: an x86 XOR of a register with
    // itself, for one, resets CF and OF and sets ZF. It is set once before the loop, so it has to
    // survive all three passes.
    h.t.c.cf = 1, h.t.c.zf = 0, h.t.c.sf = 1, h.t.c.of = 1;
    for (int pass = 0; pass < 3; ++pass) {
      const CpuState registers = h.run_handler(L::clear_start_button_states);
      h.expect_registers_kept(registers);
      EXPECT_EQ(h.t.c.cf, 1);
      EXPECT_EQ(h.t.c.zf, 0);
      EXPECT_EQ(h.t.c.sf, 1);
      EXPECT_EQ(h.t.c.of, 1);
    }
    EXPECT_EQ(h.states(), (std::vector<u8>{0, 0, 0, 0, 0, 0, bottom, 0}));
  }
}

TEST(StartButtonsDos, ReleaseClearsTheGroupAndTheBottomButtonSilently) {
  StartButtons<Dos> h;
  h.set_states(busy_states);
  const CpuState registers = h.run_handler(Dos::release_start_buttons);
  // Unlike clear_start_button_states, which keeps +6, the release routine is expected to bring all
  // eight bytes to 0, +6 included.
  EXPECT_EQ(h.states(), std::vector<u8>(8, 0));
  EXPECT_EQ(h.get(Dos::hotspot_hit_flag), 1);
  EXPECT_TRUE(h.t.calls().empty());
  h.expect_registers_kept(registers);
}

TEST(StartButtonsDos, TheEmptyHooksChangeNothing) {
  for (const recomp::Routine r : {Dos::empty_start_screen_hook, Dos::start_screen_empty_routine}) {
    StartButtons<Dos> h;
    h.set_states(busy_states);
    h.t.c.cf = 1, h.t.c.zf = 1;
    const CpuState registers = h.run_handler(r);
    EXPECT_EQ(h.states(), busy_states);
    EXPECT_EQ(h.get(Dos::hotspot_hit_flag), 0);
    EXPECT_EQ(h.t.c.cf, 1);
    EXPECT_EQ(h.t.c.zf, 1);
    h.expect_registers_kept(registers);
  }
}

}  // namespace
}  // namespace kolv::testing
