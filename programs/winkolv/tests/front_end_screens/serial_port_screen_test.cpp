// The serial port screen: its frames over scripted pointer presses and keys,
// with the arrow handlers acting on fake UARTs; the snapshot and its
// restore on cancel (a saved line now held by another device included);
// the drawing's images and texts in both copies, a speed divisor of 0
// among them.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "front_end_screens/screen_loop.h"
#include "front_end_screens/serial_port.h"
#include "host/timers/timers.h"

namespace kolv::testing {
namespace {

// The stubbed driver slots get made-up addresses: slot k is planted at slot_base + k and written
// into its entry of the driver table, so a call through the table lands in the stub for that slot.
constexpr u32 slot_base = 0x00F00000;

// One call of the draw_image slot. The defaulted equality lets a test compare whole vectors, so
// the order of drawing is checked along with the numbers.
struct Drawn {
  u32 image, x, y;
  bool operator==(const Drawn&) const = default;
};
// One call of a text routine, with the string copied out at the time of the call; later writes to
// the guest's text buffer can't alter the record. The plain flag tells which of the two routines
// was called.
struct Text {
  std::string text;
  u32 x, y;
  bool plain;
  bool operator==(const Text&) const = default;
};

// Runs the screen's guest code with its output captured. The constructor points driver slots and
// both text routines at recording stubs and puts the screen's state at rest. A test then sets the
// guest variables it cares about, runs a routine and compares images and texts in call order.
template <class L>
class SerialScreen : public ReleaseHarness<L> {
 public:
  // The empty body makes the fixture a concrete class, so a test can build one as a local object
  // and start each case with a fresh one.
  void TestBody() override {}
  SerialScreen() {
    // Slot 20 and show_screen are stubbed as well so that calls to them have somewhere to land,
    // but the body records nothing for them.
    for (u32 k : {u32{slot::draw_image}, u32{20}, u32{slot::show_screen}}) {
      this->set_dword(L::render_driver_table + 4 * k, slot_base + k);
      this->t.stub(slot_base + k, {.body =
                                       [this, k](CpuState&) {
                                         const StubCall& call = this->t.calls().back();
                                         // Image number, x and y arrive in CX, AX and BX. The
                                         // upper halves of the registers are masked off, as they
                                         // may hold leftovers.
                                         if (k == slot::draw_image)
                                           images.push_back({call.ecx & 0xFFFF, call.eax & 0xFFFF, call.ebx & 0xFFFF});
                                       },
                                   .kept = kept_registers::none});
    }
    for (bool plain : {true, false})
      this->stub(plain ? L::draw_text_plain : L::draw_text_accent,
                 {.body = [this, plain](CpuState& c) { texts.push_back({text_at(this->t.calls().back().esi),
                                                                         this->t.calls().back().eax & 0xFFFF,
                                                                         this->t.calls().back().ebx & 0xFFFF, plain}); },
                  .kept = kept_registers::none});
    this->stub(L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win, {.body = {}, .kept = kept_registers::none});
    this->put(L::menu_sounds_on, 0);
    this->put(L::text_entry_flag, 0);
    // A zero byte means the line is free. Clearing the table leaves just the lines a test marks
    // itself as held.
    for (u32 line = 0; line < irq_lines; ++line) this->set_byte(L::irq_claimed_table + line, 0);
    for (u32 b = 0; b < link_button::count; ++b) this->set_byte(L::link_button_states + b, 0);
    this->put(L::cancel_button_state, 0);
    this->put(L::accept_button_state, 0);
    // Speeds 6..11: 19200, 9600, 4800, 2400, 1200, 300.
    const u16 divisors[] = {1, 1, 1, 1, 1, 1, 6, 12, 24, 48, 96, 384};
    // Entries are 16-bit, hence the step of 2 bytes. A speed is 115200 over its divisor: entry 7
    // holds 12 and gives 9600, entry 11 holds 384 and gives 300.
    for (u32 i = 0; i < 12; ++i) this->set_word(L::serial_speed_divisors + 2 * i, divisors[i]);
    // The loop runs to sizeof, which counts the closing zero, so five bytes are written and
    // text_at finds an end to the string.
    const char top[] = "FAST";
    for (u32 i = 0; i < sizeof top; ++i) this->set_byte(L::top_speed_text + i, top[i]);
  }
  // Reads a zero-ended guest string. The cap of 32 characters ends the loop when a wrong address
  // in ESI leads to bytes with no zero among them.
  std::string text_at(u32 address) {
    std::string s;
    for (u8 ch; (ch = this->byte(address + s.size())) != 0 && s.size() < 32;) s += static_cast<char>(ch);
    return s;
  }
  std::vector<Drawn> images;
  std::vector<Text> texts;
};

// --- The drawing ---

constexpr std::vector<Drawn> frame_images() {
  // What the DOS drawing puts up whatever the button states are. Highlights come after these, so
  // the tests append their own images to this list.
  return {{6723, 32, 32}, {6722, 256, 48}, {6658, 197, 60}, {6724, 8, 128}, {6725, 128, 128}, {5790, 160, 120},
          {5791, 280, 120}};
}

// The fields are drawn in the order speed, line, port, address, which isn't their order down the
// screen: the line at y 96 comes before the port at y 80. The port index counts from 0 and shows
// from 1, and the address shows as hex digits without a prefix.
TEST(SerialPortScreenDrawing, IdleFieldsShowTheirValuesInTheAccentGlyphs) {
  SerialScreen<Dos> h;
  h.put(Dos::serial_speed_index, 7);
  h.put(Dos::com_port_index, 0);
  h.put(Dos::com_port_irq, 4);
  h.put(Dos::serial_port_base, 0x3F8);
  h.run(Dos::draw_serial_port_screen);
  EXPECT_EQ(h.images, frame_images());
  EXPECT_EQ(h.texts, (std::vector<Text>{{"9600", 204, 64, false},
                                        {"4", 204, 96, false},
                                        {"1", 204, 80, false},
                                        {"3F8", 204, 112, false}}));
}

TEST(SerialPortScreenDrawing, FieldTextsAcrossTheirValues) {
  struct Case {
    u8 speed_index;
    u16 divisor;  // written at the index's entry
    u8 line, port;
    u16 base;
    std::vector<std::string> shown;  // speed, line, port, address
  };
  const Case cases[] = {
      {6, 6, 9, 3, 0x2F8, {"19200", "9", "4", "2F8"}},
      {11, 384, 10, 1, 0x3E8, {"300", "10", "2", "3E8"}},
      {8, 1, 15, 2, 0x2E8, {"FAST", "15", "3", "2E8"}},      // divisor 1: the top speed
      {8, 0, 0, 0, 0x3F8, {"FAST", "0", "1", "3F8"}},        // divisor 0 from a damaged file
      {9, 2, 0x1C, 0x13, 0xABC, {"57600", "12", "4", "ABC"}},  // line and port masked
      {0x86, 12, 5, 0, 0x3F8, {"9600", "5", "1", "3F8"}},    // the index doubled in 8 bits
  };
  for (const Case& k : cases) {
    SerialScreen<Dos> h;
    h.put(Dos::serial_speed_index, k.speed_index);
    // The cast repeats the guest's 8-bit doubling of the index. For 0x86 the double is 0x10C, cut
    // to 0x0C, which is the offset of entry 6; the divisor 12 put there is the one shown as 9600.
    // Without the cast the test would write 256 bytes too far on.
    h.set_word(Dos::serial_speed_divisors + static_cast<u8>(2 * k.speed_index), k.divisor);
    h.put(Dos::com_port_irq, k.line);
    h.put(Dos::com_port_index, k.port);
    h.put(Dos::serial_port_base, k.base);
    h.run(Dos::draw_serial_port_screen);
    // A fatal check, because the loop below indexes four texts and would read past the end of a
    // shorter vector.
    ASSERT_EQ(h.texts.size(), 4u);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(h.texts[i].text, k.shown[i]) << int(k.speed_index) << " " << i;
  }
}

// Gives the rows different looks at once. A look of 2 adds the forward arrow and 3 the back arrow,
// while 1 highlights the row without an arrow. The stray 5 is drawn like 1. For the two buttons, 1
// means pointed at, and the larger value 200 selects the images of a press being counted.
TEST(SerialPortScreenDrawing, LooksHighlightTheirRowsAndArrows) {
  SerialScreen<Dos> h;
  h.put(Dos::serial_speed_index, 7);
  h.set_byte(Dos::link_button_states + link_button::speed, 2);
  h.set_byte(Dos::link_button_states + link_button::com_port, 3);
  h.set_byte(Dos::link_button_states + link_button::interrupt_line, 1);
  h.set_byte(Dos::link_button_states + link_button::port_address, 5);
  h.put(Dos::cancel_button_state, 1);
  h.put(Dos::accept_button_state, 200);
  h.run(Dos::draw_serial_port_screen);
  std::vector<Drawn> expected = frame_images();
  // The highlights follow the base frame because they are drawn over it. Their order is speed,
  // port, line, address, cancel, accept, unlike the order of the texts.
  const std::vector<Drawn> rest = {{6706, 32, 32},  {6710, 256, 48}, {6711, 280, 56},   // speed, forward arrow
                                   {6708, 32, 32},  {6713, 256, 64}, {6715, 272, 72},   // port, back arrow
                                   {6707, 32, 56},  {6716, 256, 80},                    // line, pointed at
                                   {6709, 32, 64},  {6719, 256, 96},                    // address, a stray 5
                                   {6726, 8, 136},                                      // cancel pointed at
                                   {5787, 160, 120}, {5788, 280, 120}};                 // accept counting
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(h.images, expected);
  // A row with a look other than 0 has its value drawn in the plain glyphs; here that holds for
  // the four rows.
  for (const Text& t : h.texts) EXPECT_TRUE(t.plain) << t.text;
}

TEST(SerialPortScreenDrawing, TheWindowsCopyRunsOnFromTheSpeedArrow) {
  SerialScreen<Win> h;
  h.put(Win::serial_speed_index, 7);
  h.put(Win::com_port_index, 2);
  h.put(Win::com_port_irq, 11);
  h.set_byte(Win::link_button_states + link_button::com_port, 2);
  h.put(Win::cancel_button_state, 4);
  h.put(Win::accept_button_state, 1);
  // The Windows drawing takes its first image number and x from the registers as it finds them, so
  // they must be loaded before the run. CX holds 6711 + 91 = 6802 and AX holds 280, which is the
  // first image expected below although the speed look is 0.
  recomp::set_cx(h.t.c, 6711 + 91);
  recomp::set_ax(h.t.c, 280);
  recomp::set_dx(h.t.c, 0x2F8);  // the address comes from DX as it stands
  h.run(Win::draw_serial_port_screen);
  // No base frame is expected in this copy. The port row's numbers lie 91 above the DOS ones, such
  // as 6708 + 91 = 6799. Cancel at 4 is counting and takes two images; accept at 1 is pointed at
  // and takes one.
  EXPECT_EQ(h.images, (std::vector<Drawn>{{6802, 280, 56},
                                          {6799, 32, 32}, {6804, 256, 64}, {6805, 280, 72},
                                          {6818, 8, 128}, {6819, 128, 128},
                                          {5808, 160, 136}}));
  ASSERT_EQ(h.texts.size(), 4u);
  EXPECT_EQ(h.texts[0], (Text{"9600", 204, 64, false}));
  EXPECT_EQ(h.texts[1], (Text{"11", 204, 96, false}));
  // The port row is the one with a look set, so its text alone among the first three is plain.
  EXPECT_EQ(h.texts[2], (Text{"3", 204, 80, true}));
  EXPECT_EQ(h.texts[3].y, 112u);
}

// --- The snapshot ---

TEST(SerialPortScreenSnapshot, RestorePutsTheSavedSettingsBack) {
  struct Case {
    const char* name;
    std::vector<u8> held;  // lines marked 255 after the snapshot
    u8 saved_line, restored;
  };
  const Case cases[] = {
      {"a free line comes back", {}, 7, 7},
      {"a held line: the first free from 2", {7}, 7, 2},
      {"lines 2 to 4 held too", {7, 2, 3, 4}, 7, 5},
      {"only 1 free: 2..15, 0, then 1", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}, 7, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SerialScreen<Dos> h;
    h.put(Dos::serial_speed_index, 9);
    // A word write on purpose: 2 lands in the port index and 5 in the byte after it. The snapshot
    // takes the 2 alone, and the restore writes back a whole word, which clears that neighbour.
    h.set_word(Dos::com_port_index.address, 0x0502);
    h.put(Dos::com_port_irq, k.saved_line);
    h.run(Dos::save_serial_port_settings);
    EXPECT_EQ(h.byte(Dos::modem_settings_snapshot), 9);
    EXPECT_EQ(h.byte(Dos::modem_settings_snapshot + 1), 2);
    EXPECT_EQ(h.byte(Dos::modem_settings_snapshot + 2), k.saved_line);
    // Different values go in after the snapshot, so a restore that left a setting untouched would
    // show up.
    h.put(Dos::serial_speed_index, 11);
    h.set_word(Dos::com_port_index.address, 0x0703);
    h.put(Dos::com_port_irq, 13);
    // Lines are claimed after the save, as a device might do while the screen is open. The restore
    // therefore has to consult the table as it stands then.
    for (u8 line : k.held) h.set_byte(Dos::irq_claimed_table + line, 255);
    h.run(Dos::restore_serial_port_settings);
    EXPECT_EQ(h.get(Dos::serial_speed_index), 9);
    EXPECT_EQ(h.word(Dos::com_port_index.address), 2);  // the byte after it cleared
    EXPECT_EQ(h.get(Dos::com_port_irq), k.restored);
  }
}

// With every line held the search has no end of its own: it goes round the
// lines, passing the service point, until a device lets one go (here a timer
// that frees one line at a service point).
TEST(SerialPortScreenSnapshot, RestoreWithEveryLineHeldWaitsForAFreeLine) {
  struct Case {
    u8 freed;
  };
  for (const Case k : {Case{6}, Case{1}, Case{13}}) {
    SCOPED_TRACE(int{k.freed});
    SerialScreen<Dos> h;
    h.put(Dos::com_port_irq, 7);
    h.run(Dos::save_serial_port_settings);
    for (u8 line = 0; line < 16; ++line) h.set_byte(Dos::irq_claimed_table + line, 255);
    constexpr u32 free_line_routine = 0x00690000;
    u32 runs = 0;
    h.t.stub(free_line_routine, {.body =
                                     [&](CpuState&) {
                                       ++runs;
                                       h.set_byte(Dos::irq_claimed_table + k.freed, 0);
                                     },
                                 .popped_bytes = 20});
    // The timer is what ends the search. It must be in the machine's list before
    // update_timer_deadline is called, since that call works out the deadline from the list. The
    // first run is due 2 ms after the entry is made.
    recomp::TimerEntry e;
    e.period = std::chrono::milliseconds(2);
    e.next_deadline = recomp::MonotonicClock::now() + e.period;
    e.callback = free_line_routine;
    h.t.machine.timers.entries.push_back(e);
    recomp::update_timer_deadline(h.t.machine.timers, false);
    h.run(Dos::restore_serial_port_settings);
    // The deadline and the service_due flag live outside the harness object. Passing an empty list
    // and zeroing the flag keeps this case's timer from reaching into the next one.
    recomp::TimerList none;
    recomp::update_timer_deadline(none, false);
    recomp::service_due.store(0);
    // One run is enough: the search takes the freed line before the timer has fired a second time.
    EXPECT_EQ(runs, 1u);
    EXPECT_EQ(h.get(Dos::com_port_irq), k.freed);
  }
}

// --- The whole screen ---

constexpr u32 frame_limit = 40;

// Drives the whole screen loop without a display or input devices. Each call of poll_hotspots
// starts a new frame number and runs the handlers scripted for it; read_key_dos then answers with
// the key listed under the current number. Tests fill handlers and keys first, run the screen
// once, and read the settings, the frame count and the looks afterwards.
class SerialScreenRun : public SerialScreen<Dos> {
 public:
  SerialScreenRun() {
    using L = Dos;
    // The fades, the page copy, the hot-spot list and the picture loader become empty stubs, so
    // the loop needs no picture file and no palette work.
    for (recomp::Routine r : {L::fade_out_to_black, L::copy_page_through_driver, L::fade_in_palette,
                              L::set_hotspot_list, L::run_palette_fade_step, L::load_lbm_picture})
      stub(r, {.body = {}, .kept = kept_registers::none});
    stub(L::wait_display_frames, {.body = {}, .kept = kept_registers::all & ~kept_registers::ecx});
    stub(L::report_uart_kinds, {.body = {}, .kept = kept_registers::all});
    // The hot spots of frame n run the handlers the script names, as the
    // pointer code enters them.
    stub(L::poll_hotspots, {.body =
                                [this](CpuState& c) {
                                  // Counting comes first, so scripts number their frames from 1.
                                  ++frame;
                                  // The look is noted before this frame's handlers run, so an
                                  // entry shows what earlier frames left behind, not what this one
                                  // sets.
                                  looks_at_poll.push_back(byte(L::link_button_states + link_button::speed));
                                  for (recomp::Routine r : handlers[frame])
                                    ASSERT_TRUE(recomp::call_guest(c, r, 0x10ffff0));
                                },
                            .kept = kept_registers::none});
    stub(L::read_key_dos, {.body =
                               [this](CpuState& c) {
                                 u32 key = keys.contains(frame) ? keys[frame] : 0;
                                 // A way out for a loop that fails to end as scripted: from frame
                                 // 40 on it is handed the quit key, and the test fails on its
                                 // frame count instead of hanging.
                                 if (frame >= frame_limit) key = 'q';
                                 c.eax = key;
                                 // The carry flag tells the caller whether there is a key; EAX
                                 // holds the key itself.
                                 c.cf = key != 0;
                               },
                           .kept = kept_registers::none});
    const u16 bases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    for (u32 i = 0; i < 4; ++i) {
      set_word(L::com_port_base_table + 2 * i, bases[i]);
      set_byte(L::com_port_irq_table + i, static_cast<u8>(4 - (i & 1)));
      t.script_port(static_cast<u16>(bases[i] + 2), std::vector<u32>(8, 0xC1));  // every UART answers
    }
    // The interrupt side has its own copy of the port base, found relative to this offset. Tests
    // look for it at 0x40000 plus interrupt_serial_port_base.
    put(L::interrupt_data_offset, 0x40000);
    put(L::serial_speed_index, 7);
    put(L::com_port_index, 0);
    put(L::com_port_irq, 4);
    put(L::serial_port_base, 0x3F8);
    put(L::screen_quit_flag, 0);
    put(L::hotspot_hit_flag, 0);
  }
  std::map<u32, std::vector<recomp::Routine>> handlers;
  std::map<u32, u32> keys;
  std::vector<u8> looks_at_poll;
  u32 frame = 0;
};

TEST(SerialPortScreen, ArrowsChangeTheSettingsAndEscPutsTheSnapshotBack) {
  SerialScreenRun h;
  h.handlers[1] = {Dos::increase_serial_speed_index, Dos::select_next_com_port, Dos::select_next_com_port_irq};
  h.handlers[2] = {Dos::select_next_port_address};
  h.keys[3] = 27;
  // A device takes the saved line while the screen runs.
  h.handlers[3] = {};
  h.stub(Dos::run_palette_fade_step, {.body =
                                          [&h](CpuState&) {
                                            if (h.frame == 2) h.set_byte(Dos::irq_claimed_table + 4, 255);
                                          },
                                      .kept = kept_registers::none});
  h.run(Dos::run_serial_port_screen);
  EXPECT_EQ(h.frame, 3u);
  EXPECT_EQ(h.get(Dos::serial_speed_index), 7);
  EXPECT_EQ(h.get(Dos::com_port_index), 0);
  EXPECT_EQ(h.get(Dos::com_port_irq), 2);  // line 4 is held now: the first free from 2
  EXPECT_EQ(h.get(Dos::screen_quit_flag), 0);
  // The port address is not part of the snapshot: the arrows moved it.
  EXPECT_EQ(h.get(Dos::serial_port_base), 0x3E8);
  EXPECT_EQ(h.word(0x40000 + Dos::interrupt_serial_port_base), 0x3E8);
  // The speed arrow's look of frame 1 is drawn in frame 2 and stays, as no
  // hover raised the hit flag.
  EXPECT_EQ(h.looks_at_poll, (std::vector<u8>{0, 2, 2}));
}

TEST(SerialPortScreen, QuitAndAcceptKeepTheChanges) {
  for (bool quit : {true, false}) {
    SerialScreenRun h;
    h.handlers[1] = {Dos::decrease_serial_speed_index, Dos::select_previous_com_port, Dos::select_previous_com_port_irq};
    if (quit) {
      h.keys[2] = 'Q';
    } else {
      // A made-up handler at an unused address sets the button state to 2 in frame 1, in place of
      // a real press.
      h.t.stub(0x10fffe0, {.body = [&h](CpuState&) { h.put(Dos::accept_button_state, 2); }});
      h.handlers[1].push_back(recomp::Routine{0x10fffe0});
    }
    h.run(Dos::run_serial_port_screen);
    // Q ends the loop in the frame that delivers it. The accept button counts on from 2 first, so
    // the press of frame 1 takes effect in frame 5.
    EXPECT_EQ(h.frame, quit ? 2u : 5u);
    EXPECT_EQ(h.get(Dos::serial_speed_index), 6);
    EXPECT_EQ(h.get(Dos::com_port_index), 3);
    EXPECT_EQ(h.get(Dos::com_port_irq), 2);  // port 3's line is 3, one down
    EXPECT_EQ(h.get(Dos::serial_port_base), 0x2E8);
    EXPECT_EQ(h.get(Dos::screen_quit_flag), quit ? 1 : 0);
  }
}

// Unlike the arrows, the hover handler raises the hit flag, and that flag makes the loop clear the
// looks after they are drawn. The look is gone again before the next poll, so the polls see zeros
// throughout and the single highlight image is the one trace of it.
TEST(SerialPortScreen, APointedLookLastsOneFrame) {
  SerialScreenRun h;
  h.handlers[1] = {Dos::hover_link_button_0};
  h.keys[4] = 27;
  h.run(Dos::run_serial_port_screen);
  // Drawn in frame 2, then cleared by the raised hit flag.
  EXPECT_EQ(h.looks_at_poll, (std::vector<u8>{0, 0, 0, 0}));
  u32 highlighted = 0;
  // The comparison adds 1 for each drawing of the speed row's highlight.
  for (const Drawn& d : h.images) highlighted += d.image == 6706;
  EXPECT_EQ(highlighted, 1u);
}

}  // namespace
}  // namespace kolv::testing
