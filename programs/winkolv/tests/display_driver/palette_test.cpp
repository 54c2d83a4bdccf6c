// The palette buffer's upload, the black palette, single entries and the
// background colour, over both releases.
#include "driver_fixture.h"

namespace kolv::testing {
namespace {

// Checks how the 768-byte palette buffer, the display and the fade table stay in step. An upload
// sends the buffer out, ends a running fade and reloads the fade levels from the buffer, so a
// later fade starts from what is shown. Setting a single entry or the background goes straight to
// the display and leaves the buffer alone, so the next upload undoes it. DOS results are read from
// the emulated DAC, Windows results from the arguments of the stubbed platform calls.
template <class L>
class PaletteTest : public DriverTest<L> {
 protected:
  PaletteTest() {
    this->stub_slot(slot::wait_frame);
    if constexpr (L::is_dos) {
      this->unchain_vga();
      // Blanking at each poll, enough for four uploads at one poll an entry.
      this->t.script_port(vga::input_status, std::vector<u32>(4 * 256, vga::display_disabled));
    } else {
      this->stub(L::set_platform_palette);
      this->stub(L::set_platform_palette_entry);
    }
  }
  void fill_buffer() {
    // Values stay below 64, so the DAC's 6 bits hold them whole and a test can work out any byte
    // from its index.
    for (u32 i = 0; i < 768; ++i) this->set_byte(L::palette_buffer + i, (i * 5) % 64);
  }
  // The display's entry (DOS: the DAC).
  std::array<u8, 3> dac(u32 entry) { return this->vga_state().palette[entry]; }
};

TYPED_TEST_SUITE(PaletteTest, Releases);

TYPED_TEST(PaletteTest, AnUploadStopsTheFadeAndRestartsItFromTheBuffer) {
  using L = TypeParam;
  this->fill_buffer();
  // A fade caught in its delay with nine steps to go, which the upload has to cancel.
  this->put(L::fade_steps_left, 9);
  this->put(L::fade_hold_count, 1);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::upload_palette);
  EXPECT_EQ(this->t.c.eax, before.eax);
  EXPECT_EQ(this->t.c.ebx, before.ebx);
  EXPECT_EQ(this->t.c.ecx, before.ecx);
  EXPECT_EQ(this->t.c.esi, before.esi);
  EXPECT_EQ(this->t.c.edi, before.edi);
  EXPECT_EQ(this->t.c.ebp, before.ebp);
  // The DOS copy leaves the DAC data port in DX; callers get the other registers back in both
  // releases.
  EXPECT_EQ(this->t.c.edx, L::is_dos ? 0x3C9u : before.edx);
  EXPECT_EQ(this->get(L::fade_steps_left), 0);
  // Offset 4 is the blue level of entry 100, buffer byte 302: 1510 % 64 is 38, stored as 4864.
  EXPECT_EQ(this->word(L::palette_fade_table + 12 * 100 + 4), ((302 * 5) % 64) * 128);
  // The flag is raised by hand; with no steps left, the next fade step must lower it without
  // showing anything.
  this->put(L::palette_fade_running, 1);
  this->t.forget_calls();
  this->run(L::run_palette_fade_step);
  EXPECT_EQ(this->get(L::palette_fade_running), 0);
  EXPECT_EQ(this->calls(), std::vector<u32>{}) << "no upload, no frame wait";
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->dac(100), (std::array<u8, 3>{(300 * 5) % 64, (301 * 5) % 64, (302 * 5) % 64}));
  } else {
    ASSERT_EQ(this->calls_of(L::set_platform_palette).size(), 0u);
  }
}

TEST(PaletteUpload, TheDosUploadWaitsAFrameThenSendsTheIndexOnceAndEveryEntryAfterABlanking) {
  DriverMachine<Dos> d;
  d.stub_slot(slot::wait_frame);
  d.unchain_vga();
  // Blanking at every other poll.
  std::vector<u32> status;
  // Three polls an entry, two outside blanking and one inside, so an upload that skipped the wait
  // would break the port order checked below.
  for (u32 i = 0; i < 256; ++i) status.insert(status.end(), {0, 0, vga::display_disabled});
  d.t.script_port(vga::input_status, status);
  // 0x45 is 69, more than 6 bits can hold; the DAC keeps 69 - 64 = 5.
  d.set_byte(Dos::palette_buffer + 3 * 7, 0x45);
  d.run(Dos::upload_palette);
  const std::vector<PortAccess>& ports = d.t.ports();
  // One index write, then three polls and three data writes for each entry. The DAC moves to the
  // next entry by itself after three data bytes, so the index is needed once.
  ASSERT_EQ(ports.size(), 1u + 256 * 6);
  EXPECT_EQ(ports[0], (PortAccess{0x3C8, 1, true, 0}));
  for (u32 e = 0; e < 256; ++e) {
    const PortAccess* at = &ports[1 + 6 * e];
    for (u32 k = 0; k < 3; ++k) ASSERT_EQ(at[k].port, vga::input_status) << e;
    for (u32 k = 3; k < 6; ++k) ASSERT_EQ(at[k].port, vga::dac_data) << e;
  }
  EXPECT_EQ(d.vga_state().palette[7][0], 5) << "the DAC keeps the low 6 bits";
  // One frame wait for the whole upload, not one an entry.
  EXPECT_EQ(d.slot_calls(slot::wait_frame).size(), 1u);
}

TEST(PaletteUpload, TheWindowsUploadHandsTheBufferToThePlatformPalette) {
  DriverMachine<Win> d;
  d.stub(Win::set_platform_palette);
  d.run(Win::upload_palette);
  ASSERT_EQ(d.calls_of(Win::set_platform_palette).size(), 1u);
  // The platform gets the buffer's own address, so the levels go over in the game's 0 to 63 range.
  EXPECT_EQ(d.calls_of(Win::set_platform_palette)[0].arguments[0], Win::palette_buffer);
}

TYPED_TEST(PaletteTest, ABlackPaletteClearsTheBufferTheDisplayAndTheFade) {
  using L = TypeParam;
  this->fill_buffer();
  this->run(L::set_black_palette);
  // EAX, ECX and EDI end as a string fill over the 768 bytes leaves them.
  EXPECT_EQ(this->t.c.eax, 0u);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.edi, L::palette_buffer + 768);
  for (u32 i = 0; i < 768; ++i) ASSERT_EQ(this->byte(L::palette_buffer + i), 0) << i;
  // 256 records of 12 bytes, so the steps are zeroed along with the levels.
  for (u32 i = 0; i < 3072; ++i) ASSERT_EQ(this->byte(L::palette_fade_table + i), 0) << i;
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->dac(255), (std::array<u8, 3>{0, 0, 0}));
  }
}

TYPED_TEST(PaletteTest, OneEntryReachesTheDisplayButNotTheBuffer) {
  using L = TypeParam;
  this->fill_buffer();
  // AL is the entry, and the 0xAB above it must survive. BH is red, BL green and CL blue.
  this->t.c.eax = 0xAB00 | 9;
  this->t.c.ebx = 0x2A15;
  this->t.c.ecx = 0x3F;
  this->t.c.edx = 0x1234;
  this->run(L::set_dac_colour);
  EXPECT_EQ(this->t.c.eax, 0xAB09u);
  EXPECT_EQ(this->t.c.ebx, 0x2A15u);
  EXPECT_EQ(this->t.c.edx, 0x1234u);
  // Byte 27 is the red of entry 9 and keeps its 135 % 64 = 7.
  EXPECT_EQ(this->byte(L::palette_buffer + 27), (27 * 5) % 64);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->dac(9), (std::array<u8, 3>{0x2A, 0x15, 0x3F}));
    // The blanking poll comes before the first write to the DAC.
    EXPECT_EQ(this->t.ports().front(), (PortAccess{vga::input_status, 1, false, vga::display_disabled}));
    EXPECT_EQ(this->writes_to(vga::dac_write_index), std::vector<u32>{9});
    // Interrupts are enabled again on return.
    EXPECT_EQ(this->t.c.interrupts_disabled, 0);
    // A full upload brings the buffer's colour back: 7, 12 and 17.
    this->run(L::upload_palette);
    EXPECT_EQ(this->dac(9), (std::array<u8, 3>{27 * 5 % 64, 28 * 5 % 64, 29 * 5 % 64}));
  } else {
    const auto call = this->calls_of(L::set_platform_palette_entry);
    ASSERT_EQ(call.size(), 1u);
    EXPECT_EQ(call[0].arguments[0], 0x3Fu) << "blue first";
    EXPECT_EQ(call[0].arguments[1], 0x15u);
    EXPECT_EQ(call[0].arguments[2], 0x2Au);
    EXPECT_EQ(call[0].arguments[3], 9u);
  }
}

TYPED_TEST(PaletteTest, TheBackgroundColourIsEntryZeroOnRequestOrByTheSwitch) {
  using L = TypeParam;
  struct Case {
    u8 al, flag;
    bool sets;
  };
  // The colour is set when AL or the flag is nonzero; the second case has neither and must touch
  // nothing.
  for (const Case k : {Case{5, 0, true}, Case{0, 0, false}, Case{0, 1, true}, Case{1, 1, true}}) {
    this->t.forget_calls();
    this->t.forget_ports();
    this->put(L::background_colour_flag, k.flag);
    this->t.c.eax = 0x7700 | k.al;
    this->t.c.ebx = 0x3C00, this->t.c.ecx = 0x3C;
    this->run(L::set_background_colour);
    // Setting the colour clears AL, which then serves as entry number 0, and keeps AH. Otherwise
    // AL comes back as it was.
    EXPECT_EQ(this->t.c.eax, k.sets ? 0x7700u : 0x7700u | k.al);
    if constexpr (L::is_dos) {
      // The plus turns the byte into an int, so a failure prints a number and not a character.
      EXPECT_EQ(this->writes_to(vga::dac_write_index), k.sets ? std::vector<u32>{0} : std::vector<u32>{}) << +k.al;
      if (k.sets) {
        EXPECT_EQ(this->dac(0), (std::array<u8, 3>{60, 0, 60}));
      }
    } else {
      const auto call = this->calls_of(L::set_platform_palette_entry);
      ASSERT_EQ(call.size(), k.sets ? 1u : 0u) << +k.al;
      if (k.sets) {
        EXPECT_EQ(call[0].arguments[3], 0u);
      }
    }
  }
}

}  // namespace
}  // namespace kolv::testing
