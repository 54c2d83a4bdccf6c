// The serial link's set-up handlers: the setting buttons' looks, the COM
// port choice over fake UARTs (scripted port answers), the interrupt-line
// arrows (every line held among the cases), the port-address, speed and
// answer-mode arrows.
#include <algorithm>
#include <vector>

#include "../core_services/release_harness.h"
#include "front_end_screens/serial_port.h"

namespace kolv::testing {
namespace {

using recomp::testing::PortAccess;

// Runs one handler at a time on a fresh guest machine with the sound routines stubbed out. The
// constructor turns menu sounds on, typing off and frees the interrupt lines; tests set ports,
// looks and settings, run a handler, then read back guest memory, registers, the recorded calls
// and the port accesses.
template <class L>
class SerialSetUp : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  // The sound routines differ between the releases. Windows has an empty hook where DOS sets the
  // pan, which is why its stub below keeps the registers while the DOS one keeps none.
  static constexpr recomp::Routine stop_all = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
  static constexpr recomp::Routine play = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  static constexpr recomp::Routine pan = L::is_dos ? L::set_sound_effect_pan_dos : L::empty_hook;
  SerialSetUp() {
    this->stub(stop_all, {.body = {}, .kept = kept_registers::none});
    this->stub(play, {.body = [](CpuState& c) { c.eax = 7; }, .kept = kept_registers::none});
    this->stub(pan, {.body = {}, .kept = L::is_dos ? kept_registers::none : kept_registers::all});
    // This has to be if constexpr: in a template the untaken branch isn't instantiated, so the
    // Windows traits need no report_uart_kinds.
    if constexpr (L::is_dos) this->stub(L::report_uart_kinds, {.body = {}, .kept = kept_registers::all});
    this->put(L::menu_sounds_on, 1);
    this->put(L::text_entry_flag, 0);
    for (u32 line = 0; line < irq_lines; ++line) this->set_byte(L::irq_claimed_table + line, 0);
  }
  u8 look(u32 button) { return this->byte(L::link_button_states + button); }
  void set_looks(u8 v) {
    for (u32 b = 0; b < link_button::count; ++b) this->set_byte(L::link_button_states + b, v);
  }
  // Lists the effect numbers in the order they were played. DOS passes the number in EAX, Windows
  // as the first argument on the stack.
  std::vector<u32> effects() const {
    std::vector<u32> out;
    for (const StubCall& s : this->calls_of(play)) out.push_back(L::is_dos ? s.eax : s.arguments[0]);
    return out;
  }
  // Fills the four-entry tables, so both vectors must have at least four elements. Bases are words
  // and lines are bytes; a base of 0xFFFF stands for a missing port.
  void set_ports(std::vector<u16> bases, std::vector<u8> lines) {
    for (u32 i = 0; i < 4; ++i) {
      this->set_word(L::com_port_base_table + 2 * i, bases[i]);
      this->set_byte(L::com_port_irq_table + i, lines[i]);
    }
  }
};

// Empty on purpose: it just carries the release type, and the tests build a new SerialSetUp for
// each case.
template <class L>
class SerialSetUpTest : public ::testing::Test {};
TYPED_TEST_SUITE(SerialSetUpTest, Releases);

// Each hover handler looks its own button up and raises the hit flag;
// nothing at all while a text field takes the keys.
TYPED_TEST(SerialSetUpTest, HoverHandlersMarkTheirOwnButton) {
  using L = TypeParam;
  const std::pair<recomp::Routine, u32> handlers[] = {
      {L::hover_link_button_0, 0}, {L::hover_link_button_1, 1}, {L::hover_link_button_2, 2},
      {L::hover_link_button_3, 3}, {L::hover_link_button_4, 4}, {L::hover_link_button_5, 5}};
  // Each handler runs with typing off and on. It must set its own button's look to 1 and leave the
  // others at 0, and it may change no register nor call anything, sounds included.
  for (const auto& [routine, button] : handlers) {
    for (u8 typing : {0, 1}) {
      SerialSetUp<L> h;
      h.put(L::text_entry_flag, typing);
      h.put(L::hotspot_hit_flag, 0);
      h.set_looks(0);
      // Fills the registers with known junk, so a handler that changes one without restoring it is
      // caught by the comparison after the run.
      h.t.poison_registers();
      const CpuState before = h.t.c;
      h.run(routine);
      h.expect_registers_kept(before);
      for (u32 b = 0; b < link_button::count; ++b)
        EXPECT_EQ(h.look(b), b == button && !typing ? 1 : 0) << button << " " << b;
      EXPECT_EQ(h.get(L::hotspot_hit_flag), typing ? 0 : 1);
      EXPECT_TRUE(h.calls().empty());
    }
  }
}

TYPED_TEST(SerialSetUpTest, TheMoreButtonNeverRestartsACountedPress) {
  using L = TypeParam;
  struct Case {
    u8 state, typing, after_hover, after_press;
  };
  // States 2 to 127 are a press being counted, and neither handler may set them back. States 128
  // and 0xFF behave like 0, as a signed byte compare would have it, since they are -128 and -1
  // there. While typing, even those stay as they are.
  const Case cases[] = {
      {0, 0, 1, 2}, {1, 0, 1, 2}, {2, 0, 2, 2}, {5, 0, 5, 5}, {127, 0, 127, 127},
      {128, 0, 1, 2}, {0xFF, 0, 1, 2}, {0, 1, 0, 0}, {0xFF, 1, 0xFF, 0xFF},
  };
  for (const Case& k : cases) {
    for (bool press : {false, true}) {
      SerialSetUp<L> h;
      h.put(L::text_entry_flag, k.typing);
      h.put(L::more_button_state, k.state);
      h.run(press ? L::press_more_button : L::hover_more_button);
      EXPECT_EQ(h.get(L::more_button_state), press ? k.after_press : k.after_hover)
          << int(k.state) << " typing " << int(k.typing) << " press " << press;
    }
  }
}

TEST(SerialSetUpDos, LooksAreClearedOnlyWhileTheHitFlagIsUp) {
  for (u8 flag : {0, 1}) {
    SerialSetUp<Dos> h;
    h.put(Dos::hotspot_hit_flag, flag);
    h.set_looks(3);
    // A guard byte right behind the looks: clearing one byte too many would turn the 9 into 0.
    h.set_byte(Dos::link_button_states + link_button::count, 9);  // the byte after them
    h.run(Dos::clear_link_button_states);
    for (u32 b = 0; b < link_button::count; ++b) EXPECT_EQ(h.look(b), flag ? 0 : 3);
    EXPECT_EQ(h.byte(Dos::link_button_states + link_button::count), 9);
    // The routine reads the hit flag but leaves it as it was, so resetting it falls to other code.
    EXPECT_EQ(h.get(Dos::hotspot_hit_flag), flag);
  }
  SerialSetUp<Dos> h;
  h.put(Dos::text_entry_flag, 1);
  h.run(Dos::hover_modem_extra_button);
  EXPECT_EQ(h.get(Dos::modem_extra_button_state), 1);  // even while typing
}

// --- The COM port choice ---

constexpr u16 com1 = 0x3F8, com2 = 0x2F8, com3 = 0x3E8, com4 = 0x2E8;

// Every UART answers the probe but those listed, which read all ones.
void answer_uarts(SerialSetUp<Dos>& h, std::vector<u16> absent, u32 rounds = 4) {
  // The probe reads at base + 2, so the answers are scripted there. The rounds say how many reads
  // a port can answer; the default of 4 covers an arrow that goes through the four ports once.
  for (u16 base : {com1, com2, com3, com4}) {
    const bool gone = std::find(absent.begin(), absent.end(), base) != absent.end();
    h.t.script_port(static_cast<u16>(base + 2), std::vector<u32>(rounds, gone ? 0xFF : 0xC1));
  }
}

std::vector<u16> probed_ports(const SerialSetUp<Dos>& h) {
  std::vector<u16> out;
  // A probe is a write of 0xC1 followed by a read of the same port. Counting the writes alone
  // gives each probe once, in the order the ports were tried.
  for (const PortAccess& p : h.t.ports())
    if (p.write) {
      EXPECT_EQ(p.value, 0xC1u);
      out.push_back(p.port);
    }
  return out;
}

TEST(SerialSetUpDos, NextComPortPassesOverMissingPortsSilentUartsAndHeldLines) {
  struct Case {
    const char* name;
    std::vector<u16> bases;
    std::vector<u8> lines;
    std::vector<u16> absent;   // UARTs that don't answer
    std::vector<u8> claimed;   // lines marked 255
    u8 start, chosen;
    std::vector<u16> probed;
    u32 ecx_left;
  };
  // The search makes up to four tries, counted down in ECX: from port 0 to port 2 takes two tries
  // and leaves 2. A missing port uses up a try without being probed. A port with a held line is
  // still probed, so the line is looked at after the UART. After four failures the index is back
  // at its start.
  const Case cases[] = {
      {"ports 1 and 3 missing", {com1, 0xFFFF, com3, 0xFFFF}, {4, 3, 4, 3}, {}, {}, 0, 2, {com3 + 2}, 2},
      {"a held line is skipped", {com1, com2, com3, com4}, {4, 3, 5, 7}, {}, {3}, 0, 2, {com2 + 2, com3 + 2}, 2},
      {"a silent UART is skipped", {com1, com2, com3, com4}, {4, 3, 5, 7}, {com2, com3}, {}, 0, 3,
       {com2 + 2, com3 + 2, com4 + 2}, 1},
      {"wraps from 3 to 0", {com1, com2, com3, com4}, {4, 3, 5, 7}, {}, {}, 3, 0, {com1 + 2}, 3},
      {"no UART at all: back where it started", {com1, com2, com3, com4}, {4, 3, 5, 7},
       {com1, com2, com3, com4}, {}, 1, 1, {com3 + 2, com4 + 2, com1 + 2, com2 + 2}, 0},
      {"no port at all", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {4, 3, 5, 7}, {}, {}, 2, 2, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SerialSetUp<Dos> h;
    h.set_ports(k.bases, k.lines);
    answer_uarts(h, k.absent);
    for (u8 line : k.claimed) h.set_byte(Dos::irq_claimed_table + line, 255);
    h.put(Dos::com_port_index, k.start);
    // Marker values for the port base and, below, the interrupt side's copy. They must survive
    // when the port finally chosen is missing.
    h.put(Dos::serial_port_base, 0x1234);
    h.put(Dos::interrupt_data_offset, 0x20000);
    h.set_word(0x20000 + Dos::interrupt_serial_port_base, 0x5678);
    // Marks the upper halves. The arrow may change just the low words: AX ends up holding the line
    // and DX zero, with 0xAAAA and 0xDDDD still above them.
    h.t.c.eax = 0xAAAA0000;
    h.t.c.edx = 0xDDDD0000;
    h.run(Dos::select_next_com_port);
    EXPECT_EQ(h.get(Dos::com_port_index), k.chosen);
    EXPECT_EQ(h.get(Dos::com_port_irq), k.lines[k.chosen]);
    EXPECT_EQ(probed_ports(h), k.probed);
    EXPECT_EQ(h.t.c.ebx, k.chosen);
    EXPECT_EQ(h.t.c.ecx, k.ecx_left);
    EXPECT_EQ(h.t.c.eax, 0xAAAA0000u | k.lines[k.chosen]);
    EXPECT_EQ(h.t.c.edx, 0xDDDD0000u);
    EXPECT_EQ(h.look(link_button::com_port), look_forward);
    EXPECT_EQ(h.effects(), (std::vector<u32>{31, 32}));
    // The chosen port is applied, also when none passed.
    const u16 applied = k.bases[k.chosen];
    const bool present = applied != 0xFFFF;
    EXPECT_EQ(h.get(Dos::serial_port_base), present ? applied : 0x1234);
    EXPECT_EQ(h.word(0x20000 + Dos::interrupt_serial_port_base), present ? applied : 0x5678);
    EXPECT_EQ(h.calls_of(Dos::report_uart_kinds).size(), present ? 1u : 0u);
    // Applying the port comes after the sounds, so the UART report is the last call. With the port
    // missing nothing follows the pan.
    EXPECT_EQ(h.calls().back(), present ? Dos::report_uart_kinds.address : h.pan.address);
  }
}

TEST(SerialSetUpDos, PreviousComPortIsTheMirror) {
  struct Case {
    std::vector<u16> bases;
    u8 start, chosen;
  };
  // From 3 the search passes 2 and 1 and stops at 0. From 0 it wraps to 3, finds it missing and
  // goes on to 2. With no port at all it comes back to 1.
  const Case cases[] = {
      {{com1, 0xFFFF, 0xFFFF, com4}, 3, 0},   // ports 2 and 1 missing
      {{com1, com2, com3, 0xFFFF}, 0, 2},     // port 3 missing
      {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 1, 1},
  };
  for (const Case& k : cases) {
    SerialSetUp<Dos> h;
    h.set_ports(k.bases, {4, 3, 4, 3});
    answer_uarts(h, {});
    h.put(Dos::com_port_index, k.start);
    h.run(Dos::select_previous_com_port);
    EXPECT_EQ(h.get(Dos::com_port_index), k.chosen);
    EXPECT_EQ(h.look(link_button::com_port), look_back);
  }
}

TEST(SerialSetUpDos, TheUartTestKeepsEveryRegisterAndAnswersInZf) {
  struct Case {
    u16 base;
    u32 answer;
    u8 claim;
    bool refused;
    unsigned accesses;
  };
  // ZF set means the port is refused. A base of 0xFFFF is refused before the hardware is touched;
  // otherwise there is one write and one read. Of the answers tried, 0xFF alone refuses, and 0
  // passes. A claim byte of 255 refuses but 1 does not, unlike in the line arrows, where 1 already
  // counts as held.
  const Case cases[] = {
      {0xFFFF, 0, 0, true, 0}, {0x3F8, 0xFF, 0, true, 2}, {0x3F8, 0xC1, 255, true, 2},
      {0x3F8, 0x01, 1, false, 2}, {0x3F8, 0x00, 0, false, 2},
  };
  for (const Case& k : cases) {
    SerialSetUp<Dos> h;
    h.set_ports({0, k.base, 0, 0}, {0, 9, 0, 0});
    h.put(Dos::com_port_index, 1);
    h.put(Dos::com_port_irq, 9);
    h.set_byte(Dos::irq_claimed_table + 9, k.claim);
    h.t.script_port(static_cast<u16>(k.base + 2), {k.answer});
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(Dos::test_com_port);
    h.expect_registers_kept(before);
    EXPECT_EQ(h.t.c.zf, k.refused) << std::hex << k.base << " " << k.answer;
    EXPECT_EQ(h.t.ports().size(), k.accesses);
  }
  // The + 2 goes into the low byte only.
  SerialSetUp<Dos> h;
  // 0xFF + 2 in eight bits is 0x01 and the carry is dropped, so base 0x12FF gives port 0x1201 and
  // not 0x1301.
  h.set_ports({0x12FF, 0, 0, 0}, {0, 0, 0, 0});
  h.put(Dos::com_port_index, 0);
  h.run(Dos::test_com_port);
  ASSERT_EQ(h.t.ports().size(), 2u);
  EXPECT_EQ(h.t.ports()[0], (PortAccess{0x1201, 1, true, 0xC1}));
  EXPECT_EQ(h.t.ports()[1].port, 0x1201);
}

TEST(SerialSetUpWin, ThePortArrowsStepOverPortZeroOnlyAndTouchNoPort) {
  SerialSetUp<Win> h;
  // Starting from 0, a setting the arrows themselves don't return to: forward runs 1, 2, 3, 1 and
  // back runs 3, 2, 1, 3. Six steps show the wrap twice over.
  h.put(Win::com_port_index, 0);
  std::vector<u8> forward, back;
  for (int i = 0; i < 6; ++i) {
    h.run(Win::select_next_com_port);
    forward.push_back(h.get(Win::com_port_index));
  }
  h.put(Win::com_port_index, 0);
  for (int i = 0; i < 6; ++i) {
    h.run(Win::select_previous_com_port);
    back.push_back(h.get(Win::com_port_index));
  }
  EXPECT_EQ(forward, (std::vector<u8>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(back, (std::vector<u8>{3, 2, 1, 3, 2, 1}));
  EXPECT_TRUE(h.t.ports().empty());
}

TYPED_TEST(SerialSetUpTest, ArrowsDoNothingWhileTyping) {
  using L = TypeParam;
  const recomp::Routine arrows[] = {L::select_next_com_port,         L::select_previous_com_port,
                                    L::select_next_com_port_irq,     L::select_previous_com_port_irq,
                                    L::select_next_port_address,     L::select_previous_port_address,
                                    L::decrease_serial_speed_index,  L::increase_serial_speed_index,
                                    L::toggle_modem_answer_mode_back, L::toggle_modem_answer_mode_forward};
  // While a text field takes the keys, an arrow must return before it marks its look, plays a
  // sound, changes a setting or disturbs a register.
  for (recomp::Routine r : arrows) {
    SerialSetUp<L> h;
    h.put(L::text_entry_flag, 1);
    h.set_looks(0);
    h.put(L::com_port_index, 1);
    h.put(L::com_port_irq, 4);
    h.put(L::serial_speed_index, 8);
    h.put(L::modem_answer_mode, 0);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(r);
    h.expect_registers_kept(before);
    EXPECT_TRUE(h.calls().empty()) << std::hex << r.address;
    for (u32 b = 0; b < link_button::count; ++b) EXPECT_EQ(h.look(b), 0);
    EXPECT_EQ(h.get(L::com_port_index), 1);
    EXPECT_EQ(h.get(L::com_port_irq), 4);
    EXPECT_EQ(h.get(L::serial_speed_index), 8);
    EXPECT_EQ(h.get(L::modem_answer_mode), 0);
  }
}

// --- The interrupt-line arrows ---

TYPED_TEST(SerialSetUpTest, InterruptLineArrowsPassOverHeldLines) {
  using L = TypeParam;
  struct Case {
    const char* name;
    bool up;
    u8 start;
    std::vector<std::pair<u8, u8>> held;  // line, byte
    u8 chosen;
    bool only_own_free = false;  // every other line held
  };
  std::vector<std::pair<u8, u8>> all_held;
  for (u8 line = 0; line < 16; ++line) all_held.emplace_back(line, 255);
  // The search goes round the 16 lines modulo 16 and accepts its own line last: from 9, with the
  // rest held, it runs 10 to 15, 0 to 8 and ends on 9. With its own line held too it gives up and
  // leaves the setting, where the restore of the snapshot would keep waiting.
  const Case cases[] = {
      {"15 up to 0", true, 15, {}, 0},
      {"15 up over 0 and 1", true, 15, {{0, 255}, {1, 255}}, 2},
      {"0 down to 15", false, 0, {}, 15},
      {"0 down over 15 and 14", false, 0, {{15, 255}, {14, 255}}, 13},
      {"a byte of 1 counts as held", true, 3, {{4, 1}}, 5},
      {"every line held: up gives up", true, 6, all_held, 6},
      {"every line held: down gives up", false, 6, all_held, 6},
      {"all held but its own: a whole round back to it", true, 9, {}, 9, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SerialSetUp<L> h;
    for (const auto& [line, v] : k.held) h.set_byte(L::irq_claimed_table + line, v);
    if (k.only_own_free)
      for (u8 line = 0; line < 16; ++line) h.set_byte(L::irq_claimed_table + line, line == k.start ? 0 : 255);
    h.put(L::com_port_irq, k.start);
    // With ones in the upper bits, the check that EAX equals the line proves the whole register is
    // written, not just its low byte.
    h.t.c.eax = 0xFFFFFFFF;
    h.t.c.edx = 0x12345678;
    h.run(k.up ? L::select_next_com_port_irq : L::select_previous_com_port_irq);
    EXPECT_EQ(h.get(L::com_port_irq), k.chosen);
    EXPECT_EQ(h.t.c.eax, k.chosen);
    EXPECT_EQ(h.t.c.edx, 0x12345678u);
    EXPECT_EQ(h.look(link_button::interrupt_line), k.up ? look_forward : look_back);
    EXPECT_EQ(h.effects(), (std::vector<u32>{31, 32}));
  }
}

// --- The port-address, speed and answer-mode arrows ---

TEST(SerialSetUpDos, PortAddressArrowsMoveToTheNextAnsweringPort) {
  constexpr u16 a = 0x3F8, b = 0x2F8, d = 0x2E8;
  struct Case {
    const char* name;
    bool next;
    u16 current;
    std::vector<u16> absent;
    u16 chosen;  // 0: nothing stored
  };
  // The table's third entry is missing, so the step on from 0x2F8 goes to 0x2E8. If just the
  // current port answers, the round ends on it and it is stored again, which also updates the
  // interrupt side's copy. If none answers, or the current base isn't in the table, neither place
  // is written.
  const Case cases[] = {
      {"B next gives D", true, b, {}, d},
      {"B previous gives A", false, b, {}, a},
      {"D next wraps to A", true, d, {}, a},
      {"A previous wraps to D", false, a, {}, d},
      {"only the current one answers", true, a, {b, d}, a},
      {"none answers", true, a, {a, b, d}, 0},
      {"the current base is not in the table", true, 0x3E8, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SerialSetUp<Dos> h;
    h.set_ports({a, b, 0xFFFF, d}, {4, 3, 4, 3});
    answer_uarts(h, k.absent);
    h.put(Dos::serial_port_base, k.current);
    h.put(Dos::interrupt_data_offset, 0x30000);
    // This marker tells a fresh store from none at all, even when the chosen base equals the
    // current one.
    h.set_word(0x30000 + Dos::interrupt_serial_port_base, 0x5555);
    h.run(k.next ? Dos::select_next_port_address : Dos::select_previous_port_address);
    EXPECT_EQ(h.get(Dos::serial_port_base), k.chosen ? k.chosen : k.current);
    EXPECT_EQ(h.word(0x30000 + Dos::interrupt_serial_port_base), k.chosen ? k.chosen : 0x5555);
    EXPECT_EQ(h.look(link_button::port_address), k.next ? look_forward : look_back);
    EXPECT_EQ(h.effects(), (std::vector<u32>{31, 32}));
    // A base that isn't in the table leaves the search without a starting entry, so it ends before
    // a single probe.
    if (k.current == 0x3E8) {
      EXPECT_TRUE(h.t.ports().empty());
    }
  }
}

// On Windows the arrow gives its look and its two sounds, and no port is accessed.
TEST(SerialSetUpWin, PortAddressArrowsOnlyMarkTheArrow) {
  for (bool next : {true, false}) {
    SerialSetUp<Win> h;
    h.run(next ? Win::select_next_port_address : Win::select_previous_port_address);
    EXPECT_EQ(h.look(link_button::port_address), next ? look_forward : look_back);
    EXPECT_EQ(h.effects(), (std::vector<u32>{31, 32}));
    EXPECT_TRUE(h.t.ports().empty());
  }
}

TEST(SerialSetUpDos, TheBackPortAddressArrowMarksBeforeItsSound) {
  SerialSetUp<Dos> h;
  h.set_looks(0);
  // A value that is no look: if the stub were not reached, the comparison below would fail instead
  // of passing by chance.
  u8 seen = 0xEE;
  h.stub(Dos::stop_all_sound_effects_dos,
         {.body = [&](CpuState&) { seen = h.look(link_button::port_address); }, .kept = kept_registers::none});
  h.run(Dos::select_previous_port_address);
  EXPECT_EQ(seen, look_back);
}

TYPED_TEST(SerialSetUpTest, SpeedArrowsRunRoundSixToElevenAndModeArrowsFlipBitZero) {
  using L = TypeParam;
  struct Case {
    bool up;
    u8 from, to;
  };
  // Up from 11 wraps to 6, and down from 6 wraps to 11. Values outside the range are not forced
  // into it in the same way: down from 0 gives 11, but up from 0x7F gives 0x80, which as a signed
  // byte is -128 and so not above 11.
  const Case speeds[] = {{true, 11, 6}, {false, 6, 11}, {false, 0, 11}, {true, 8, 9}, {false, 9, 8}, {true, 0x7F, 0x80}};
  for (const Case& k : speeds) {
    SerialSetUp<L> h;
    h.put(L::serial_speed_index, k.from);
    h.run(k.up ? L::increase_serial_speed_index : L::decrease_serial_speed_index);
    EXPECT_EQ(h.get(L::serial_speed_index), k.to) << int(k.from) << " up " << k.up;
    EXPECT_EQ(h.look(link_button::speed), k.up ? look_forward : look_back);
  }
  // The 2 shows that bit 0 alone is flipped: it becomes 3, with bit 1 kept, where a plain switch
  // between 0 and 1 would lose it.
  const Case modes[] = {{true, 0, 1}, {false, 1, 0}, {true, 2, 3}};
  for (const Case& k : modes) {
    SerialSetUp<L> h;
    h.put(L::modem_answer_mode, k.from);
    h.run(k.up ? L::toggle_modem_answer_mode_forward : L::toggle_modem_answer_mode_back);
    EXPECT_EQ(h.get(L::modem_answer_mode), k.to);
    EXPECT_EQ(h.look(link_button::answer_mode), k.up ? look_forward : look_back);
    EXPECT_EQ(h.effects(), (std::vector<u32>{31, 32}));
  }
}

TYPED_TEST(SerialSetUpTest, ArrowsKeepTheirRegistersAroundTheSound) {
  using L = TypeParam;
  SerialSetUp<L> h;
  h.put(L::serial_speed_index, 7);
  // The stop and play stubs keep no registers, so a value survives the run just where the arrow
  // saves it around the calls. The mask given to the check below names the registers left out of
  // the comparison: five on DOS, none on Windows.
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(L::increase_serial_speed_index);
  // DOS keeps EAX and EDX around the pair; Windows every register.
  h.expect_registers_kept(before, L::is_dos ? kept_registers::ecx | kept_registers::ebx | kept_registers::esi |
                                                  kept_registers::edi | kept_registers::ebp
                                            : 0);
}

}  // namespace
}  // namespace kolv::testing
