// The link set-up screens' button handlers over both releases: the press
// state rules (a counting press is never restarted, 128-255 count as idle),
// the sibling states and hotspot_hit_flag, the stereo pairs, and the guards
// (a text field taking the keys, the link being up, the local side, the
// cancel guard and the link table head), under which a handler does nothing
// at all.
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "front_end_screens/link_screen.h"

namespace kolv::testing {
namespace {

// Checks the guest's link button handlers by running each one on a simulated machine and comparing
// button states, flags, sounds and registers with a table of expectations. LinkButtons prepares
// that machine with stubbed sound routines, and handlers() gives one row per handler. The two
// table-driven tests cross those rows with starting states and with guard settings; the last two
// cover single situations. A new machine is built for each run, so nothing carries over between
// cases. Within a run the order matters: set memory, poison the registers, take the snapshots, run
// the handler, compare.
template <class L>
class LinkButtons : public ReleaseHarness<L> {
 public:
  // An empty body makes the class concrete, so a test can create it as a local object, a new one
  // for each case, instead of having the framework run it.
  void TestBody() override {}
  static constexpr recomp::Routine stop_all = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
  static constexpr recomp::Routine play = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  // On Windows the stub stands on empty_hook and keeps all registers, while the DOS pan routine's
  // stub keeps none.
  static constexpr recomp::Routine pan = L::is_dos ? L::set_sound_effect_pan_dos : L::empty_hook;
  LinkButtons() {
    this->stub(stop_all, {.body = {}, .kept = kept_registers::none});
    this->stub(play, {.body = [](CpuState& c) { c.eax = 3; }, .kept = kept_registers::none});
    this->stub(pan, {.body = {}, .kept = L::is_dos ? kept_registers::none : kept_registers::all});
    // Sounds start switched on, so a press that acts is audible unless a test turns them off
    // again.
    this->put(L::menu_sounds_on, 1);
    // With all ones in the table head the connect handlers may act; the guard test puts 0 here to
    // stop them.
    this->put(link_table_head_of<L>(), 0xFFFFFFFFu);
  }
  std::vector<u32> started() const {
    std::vector<u32> out;
    // The effect number is read from where each release passes it: in eax on DOS, as the first
    // argument on Windows. The pair therefore comes out in the order it was started.
    for (const StubCall& s : this->calls_of(play)) out.push_back(L::is_dos ? s.eax : s.arguments[0]);
    return out;
  }
  // Everything the handlers may write, to see that a guarded one writes
  // nothing.
  std::vector<u32> watched() {
    // The values go in a fixed order, so two snapshots can be compared as whole vectors; a
    // difference at one position is a write to that item.
    std::vector<u32> out;
    for (recomp::Global<u8> g : {L::accept_button_state, L::cancel_button_state, L::link_settings_button_state,
                                 L::connect_button_state, L::reply_button_state, L::hotspot_hit_flag,
                                 L::link_request_flag})
      out.push_back(this->get(g));
    out.push_back(this->dword(L::indicator_countdowns));
    return out;
  }
};

// This suite class holds no machine. It only repeats each test for the types in Releases, and the
// tests build their own LinkButtons.
template <class L>
class LinkButtonsTest : public ::testing::Test {};
TYPED_TEST_SUITE(LinkButtonsTest, Releases);

// The kind decides the state an acting handler leaves behind: 1 for a hover, 2 for a press, which
// is where the counting starts.
enum Kind : u8 { hover, press };

// One row of expected behaviour. The state field is the handler's own button, the one it tests
// before acting and then sets.
struct Handler {
  const char* name;
  recomp::Routine routine;
  Kind kind;
  recomp::Global<u8> state;
  std::vector<recomp::Global<u8>> cleared;  // the siblings it clears
  u32 left, right;                          // its stereo pair (0: none)
  bool hit_while_counting;                  // raises hotspot_hit_flag also for a counting press
  bool hit;                                 // raises it when it acts
  bool needs_link;                          // acts only while the link is up
};

// Built per release because the routines and globals come from L. The three closing booleans are
// hit_while_counting, hit and needs_link, in that order: hover_cancel_button ends in true, true,
// false, so it raises the flag even when its button is at 5, while press_link_cancel_button does
// not.
template <class L>
std::vector<Handler> handlers() {
  return {
      {"hover_accept_button", L::hover_accept_button, hover, L::accept_button_state, {}, 0, 0, false, false, false},
      {"press_link_accept_button", L::press_link_accept_button, press, L::accept_button_state, {}, 35, 36, false,
       false, false},
      {"hover_cancel_button", L::hover_cancel_button, hover, L::cancel_button_state,
       {L::connect_button_state, L::link_settings_button_state}, 0, 0, true, true, false},
      {"press_link_cancel_button", L::press_link_cancel_button, press, L::cancel_button_state,
       {L::connect_button_state, L::link_settings_button_state}, 25, 26, false, true, false},
      {"hover_link_settings_button", L::hover_link_settings_button, hover, L::link_settings_button_state,
       {L::cancel_button_state, L::connect_button_state}, 0, 0, true, true, false},
      {"press_link_settings_button", L::press_link_settings_button, press, L::link_settings_button_state,
       {L::cancel_button_state, L::connect_button_state}, 13, 14, false, true, false},
      {"hover_connect_button", L::hover_connect_button, hover, L::connect_button_state,
       {L::link_settings_button_state, L::cancel_button_state}, 0, 0, false, true, false},
      {"press_connect_button", L::press_connect_button, press, L::connect_button_state,
       {L::link_settings_button_state, L::cancel_button_state}, 19, 20, false, true, false},
      {"hover_reply_button", L::hover_reply_button, hover, L::reply_button_state,
       {L::link_settings_button_state, L::cancel_button_state}, 0, 0, false, true, true},
      {"hover_reply_button_unguarded", L::hover_reply_button_unguarded, hover, L::reply_button_state,
       {L::link_settings_button_state, L::cancel_button_state}, 0, 0, false, true, false},
  };
}

TYPED_TEST(LinkButtonsTest, APressBeingCountedIsNeverRestarted) {
  using L = TypeParam;
  using H = LinkButtons<L>;
  // The first four values let a handler act and the last four do not. Read as signed bytes, 200 is
  // -56 and 255 is -1, both below 2; 127 stays positive and counts as a press under way.
  const u8 states[] = {0, 1, 200, 255, 2, 5, 6, 127};
  for (const Handler& k : handlers<L>()) {
    for (u8 before : states) {
      SCOPED_TRACE(::testing::Message() << k.name << " state " << int(before));
      H h;
      if (k.needs_link) h.put(L::link_connected_flag, 1);
      // All five buttons start at 1, so a cleared sibling shows as 0 and one left alone still
      // shows as 1.
      for (recomp::Global<u8> g : {L::accept_button_state, L::cancel_button_state, L::link_settings_button_state,
                                   L::connect_button_state, L::reply_button_state})
        h.put(g, 1);
      // This has to follow the loop above, which would otherwise overwrite the starting state
      // under test with 1.
      h.put(k.state, before);
      // Both 16-bit halves are nonzero, so the connect press must clear the whole dword to reach
      // the expected 0.
      h.set_dword(L::indicator_countdowns, 0x00070009);
      h.t.poison_registers();
      // The copy is taken after poisoning, so a register the handler changes and fails to restore
      // differs from its poisoned value.
      const CpuState regs = h.t.c;
      h.run(k.routine);
      // The signed comparison is the whole rule: 1 and 200 act, 2 and 127 do not.
      const bool acts = static_cast<i8>(before) < 2;
      EXPECT_EQ(h.get(k.state), acts ? (k.kind == hover ? 1 : 2) : before);
      for (recomp::Global<u8> g : k.cleared) EXPECT_EQ(h.get(g), acts ? 0 : 1) << std::hex << g.address;
      // The conditional operator binds last, so the flag is expected when either side of the ||
      // holds. For hover_cancel_button at 5, acts is false but hit_while_counting still gives 1.
      EXPECT_EQ(h.get(L::hotspot_hit_flag), (acts && k.hit) || k.hit_while_counting ? 1 : 0);
      // The accept button's sound comes before its test.
      const bool sounds = k.left != 0 && (acts || k.routine.address == L::press_link_accept_button.address);
      EXPECT_EQ(h.started(), sounds ? (std::vector<u32>{k.left, k.right}) : std::vector<u32>());
      const bool connect_press = k.routine.address == L::press_connect_button.address;
      EXPECT_EQ(h.get(L::link_request_flag), connect_press && acts ? 1 : 0);
      EXPECT_EQ(h.dword(L::indicator_countdowns), connect_press && acts ? 0u : 0x00070009u);
      // A hover, or a press that makes no sound, must return with its registers intact. For a
      // sounding press the releases differ: DOS is held only to eax and edx, Windows to the full
      // check, although its stop and play stubs keep none.
      if (k.kind == hover || !sounds) {
        h.expect_registers_kept(regs);
      } else if constexpr (L::is_dos) {
        EXPECT_EQ(h.t.c.eax, regs.eax);
        EXPECT_EQ(h.t.c.edx, regs.edx);
      } else {
        h.expect_registers_kept(regs);
      }
      for (const StubCall& call : h.t.calls()) {
        // Each recorded call must return to a point 1 to 15 bytes past the handler's entry, which
        // ties the call to the handler's own code.
        EXPECT_GT(call.return_address, k.routine.address);
        EXPECT_LT(call.return_address, k.routine.address + 16);
      }
    }
  }
}

// The nine guard settings meet all ten handlers, and each case names those that still act. The
// cases show how guards combine: the side and the cancel guard matter only while the link is up,
// side 1 then stops the connect handlers, and an established link stops the settings handlers.
TYPED_TEST(LinkButtonsTest, GuardsLeaveEverythingAsItWas) {
  using L = TypeParam;
  using H = LinkButtons<L>;
  struct Case {
    const char* name;
    u8 text_entry, connected, side, cancel_guard;
    u32 table_head;
    std::vector<std::string> acting;  // the handlers that act; the others do nothing at all
  };
  // hover_reply_button is left out because it needs the link, which is down in the cases that use
  // this list.
  const std::vector<std::string> all_but_reply{"hover_accept_button",        "press_link_accept_button",
                                               "hover_cancel_button",        "press_link_cancel_button",
                                               "hover_link_settings_button", "press_link_settings_button",
                                               "hover_connect_button",       "press_connect_button",
                                               "hover_reply_button_unguarded"};
  const Case cases[] = {
      {"idle", 0, 0, 0, 0, 0xFFFFFFFF, all_but_reply},
      {"the cancel guard alone", 0, 0, 0, 1, 0xFFFFFFFF, all_but_reply},
      {"a side of 3 alone", 0, 0, 3, 0, 0xFFFFFFFF, all_but_reply},
      {"text entry", 1, 0, 0, 0, 0xFFFFFFFF, {"press_link_accept_button", "hover_reply_button_unguarded"}},
      {"text entry while linked", 9, 1, 0, 0, 0xFFFFFFFF,
       {"press_link_accept_button", "hover_reply_button_unguarded"}},
      {"linked, side 0",
       0,
       1,
       0,
       0,
       0xFFFFFFFF,
       {"hover_accept_button", "press_link_accept_button", "hover_cancel_button", "press_link_cancel_button",
        "hover_connect_button", "press_connect_button", "hover_reply_button", "hover_reply_button_unguarded"}},
      {"linked, side 1",
       0,
       1,
       1,
       0,
       0xFFFFFFFF,
       {"hover_accept_button", "press_link_accept_button", "hover_cancel_button", "press_link_cancel_button",
        "hover_reply_button", "hover_reply_button_unguarded"}},
      {"linked with the cancel guard",
       0,
       1,
       0,
       1,
       0xFFFFFFFF,
       {"hover_accept_button", "press_link_accept_button", "hover_connect_button", "press_connect_button",
        "hover_reply_button", "hover_reply_button_unguarded"}},
      {"a table entry taken",
       0,
       0,
       0,
       0,
       0,
       {"hover_accept_button", "press_link_accept_button", "hover_cancel_button", "press_link_cancel_button",
        "hover_link_settings_button", "press_link_settings_button", "hover_reply_button_unguarded"}},
  };
  for (const Case& k : cases) {
    for (const Handler& handler : handlers<L>()) {
      SCOPED_TRACE(::testing::Message() << k.name << ": " << handler.name);
      H h;
      h.put(L::text_entry_flag, k.text_entry);
      h.put(L::link_connected_flag, k.connected);
      h.put(L::local_player_side, k.side);
      h.put(L::cancel_guard_flag, k.cancel_guard);
      h.put(link_table_head_of<L>(), k.table_head);
      // The siblings start at 1 so that a guarded handler which cleared one would change the
      // snapshot.
      h.put(L::connect_button_state, 1);
      h.put(L::cancel_button_state, 1);
      h.put(L::link_settings_button_state, 1);
      // Set after the siblings, since the handler's own button may be one of them. From 0 it is
      // free to act, so only a guard can hold it back.
      h.put(handler.state, 0);
      h.set_dword(L::indicator_countdowns, 0x00010001);
      const std::vector<u32> memory = h.watched();
      h.t.poison_registers();
      const CpuState regs = h.t.c;
      h.run(handler.routine);
      bool acts = false;
      // Handlers are matched by name, so the strings in a case must be spelled as in handlers(); a
      // name that matches no row leaves that handler expected to do nothing.
      for (const std::string& name : k.acting) acts = acts || name == handler.name;
      const bool accept_press = handler.routine.address == L::press_link_accept_button.address;
      if (!acts) {
        EXPECT_TRUE(h.calls().empty());
        EXPECT_EQ(h.watched(), memory);
        h.expect_registers_kept(regs);
      } else if (accept_press && k.text_entry != 0) {
        // The sound plays; the state stays.
        EXPECT_EQ(h.started(), (std::vector<u32>{35, 36}));
        // The comparison also covers hotspot_hit_flag and the countdowns, so the sound is the only
        // effect allowed here.
        EXPECT_EQ(h.watched(), memory);
      } else {
        EXPECT_EQ(h.get(handler.state), handler.kind == hover ? 1 : 2);
      }
      // The connect press is silent while the link is up.
      if (acts && handler.routine.address == L::press_connect_button.address) {
        // Only the sound depends on the link here: in the linked cases where the press acts, its
        // state still goes to 2.
        EXPECT_EQ(h.started(), k.connected ? std::vector<u32>() : (std::vector<u32>{19, 20}));
      }
    }
  }
}

TYPED_TEST(LinkButtonsTest, CancellingWhileTheConnectPressCountsEndsIt) {
  using L = TypeParam;
  LinkButtons<L> h;
  // Both siblings are already counting, at 2 and 4. The handler's test applies to its own button
  // alone, so these are cleared all the same, which the earlier tests, with siblings at 1, do not
  // show.
  h.put(L::connect_button_state, 2);
  h.put(L::link_settings_button_state, 4);
  h.run(L::press_link_cancel_button);
  EXPECT_EQ(h.get(L::cancel_button_state), 2);
  EXPECT_EQ(h.get(L::connect_button_state), 0);
  EXPECT_EQ(h.get(L::link_settings_button_state), 0);
  EXPECT_EQ(h.started(), (std::vector<u32>{25, 26}));
}

TYPED_TEST(LinkButtonsTest, PressesAreSilentWhileTheFrontEndSoundsAreOff) {
  using L = TypeParam;
  for (recomp::Routine r : {L::press_link_accept_button, L::press_link_cancel_button, L::press_link_settings_button,
                            L::press_connect_button}) {
    LinkButtons<L> h;
    h.put(L::menu_sounds_on, 0);
    h.run(r);
    // No call at all is expected, so the routine that stops running effects must be skipped as
    // well as the one that plays them.
    EXPECT_TRUE(h.calls().empty()) << std::hex << r.address;
    // The press itself still goes through without sound: the cancel, settings and connect presses
    // raise the flag, and the accept press leaves it at 0 as it does with sound on.
    EXPECT_EQ(h.get(L::hotspot_hit_flag), r.address == L::press_link_accept_button.address ? 0 : 1);
  }
}

}  // namespace
}  // namespace kolv::testing
