// The palette module's fades over both releases: the DOS copies show the fade
// colours through the DAC, the Windows copies through the platform palette.
#include <array>

#include "driver_fixture.h"

namespace kolv::testing {
namespace {

// Runs palette fades one step at a time and reads back what the display would show. The colours
// live in a table of 256 records of 12 bytes, three level words scaled by 128 and then three step
// words. Loading a palette or starting a fade fills that table, and a full fade then takes two
// delay calls and fifteen steps. The first fixture catches the DAC or the platform palette call,
// so one test body can judge both releases. The second drives the engine's start, load and step
// directly and reads the table.
constexpr u32 palette = 0x00300000;

template <class L>
class FadeTest : public DriverTest<L> {
 protected:
  FadeTest() {
    this->stub_slot(slot::wait_frame);
    // An identity table for the 64 levels, so a target palette arrives unchanged unless a test
    // writes its own mapping.
    for (u32 i = 0; i < 64; ++i) this->set_byte(L::brightness_table + i, i);
    if constexpr (L::is_dos) {
      // The DOS brightness mapping (EAX source, EDX destination, EBX colours)
      // through the same table.
      this->stub(L::apply_brightness_table, {.body = [](CpuState& c) {
                   // The newest recorded call is this one, and it holds the registers as they were
                   // on entry. The lambda captures nothing, so it reaches the fixture through
                   // active.
                   const StubCall& in = active->t.calls().back();
                   for (u32 k = 0; k < 3 * in.ebx; ++k)
                     recomp::wr8(c, in.edx + k, recomp::rd8(c, L::brightness_table + recomp::rd8(c, in.eax + k)));
                 }});
      this->unchain_vga();
      // Each scripted poll reports blanking, so a wait for it ends on its first read; at one poll
      // an entry this covers 40 uploads.
      this->t.script_port(vga::input_status, std::vector<u32>(40 * 256, vga::display_disabled));
    } else {
      // The platform palette: what it shows of entries 0-2 (red) and 5.
      this->stub(L::set_platform_palette_from_fade_colours, {.body = [](CpuState& c) {
                   // The first stack argument, just above the return address, points to the fade
                   // records.
                   const u32 records = recomp::rd32(c, c.esp + 4);
                   std::array<u8, 4> shown{};
                   // A level times 128 shifted right by 5 is the level times 4, the 8-bit form: 60
                   // gives 7680 and then 240.
                   for (u32 e = 0; e < 3; ++e) shown[e] = static_cast<u8>(recomp::rd16(c, records + 12 * e) >> 5);
                   shown[3] = static_cast<u8>(recomp::rd16(c, records + 12 * 5 + 2) >> 5);
                   active->windows_shown.push_back(shown);
                 }});
    }
    active = this;
  }
  // Cleared so that no stub body can reach a fixture that is gone.
  ~FadeTest() override { active = nullptr; }

  // The red of entries 0-2 and the green of entry 5 as the display shows them
  // now (DOS: the DAC's 6-bit levels; Windows: the last platform upload).
  std::array<u8, 4> shown() {
    if constexpr (L::is_dos) {
      const auto& dac = this->vga_state().palette;
      return {dac[0][0], dac[1][0], dac[2][0], dac[5][1]};
    } else {
      // Before the first upload there is nothing to show, and black stands in for it.
      return windows_shown.empty() ? std::array<u8, 4>{} : windows_shown.back();
    }
  }
  // A DOS upload writes the DAC's start index once and then streams the data, so index writes
  // count uploads.
  u32 uploads() {
    if constexpr (L::is_dos)
      return static_cast<u32>(this->writes_to(vga::dac_write_index).size());
    else
      return static_cast<u32>(this->calls_of(L::set_platform_palette_from_fade_colours).size());
  }
  // Component 0 to 2 picks a level word; the matching step word lies 6 bytes further on.
  u16 value(u32 colour, u32 component) { return this->word(L::palette_fade_table + 12 * colour + 2 * component); }

  // Writes just the listed colours, three bytes each, and leaves the rest of the 768 bytes as they
  // are.
  void write_palette(u32 at, std::initializer_list<std::array<u8, 3>> colours) {
    u32 i = 0;
    for (const auto& rgb : colours)
      for (u8 v : rgb) this->set_byte(at + i++, v);
  }

  static inline FadeTest* active = nullptr;
  std::vector<std::array<u8, 4>> windows_shown;
};

TYPED_TEST_SUITE(FadeTest, Releases);

TYPED_TEST(FadeTest, AFadeInFromBlackEndsOneLevelShortExceptOnMultiplesOfFifteen) {
  using L = TypeParam;
  // Zeroed levels make this a fade from black, so the end values below depend on the step's
  // rounding alone.
  this->run(L::clear_palette_fade);
  this->write_palette(palette, {{63, 0, 0}, {60, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 45, 0}});
  this->t.c.esi = palette;
  this->t.c.eax = 0x1234C800;  // a speed of 200 in AH: no effect
  this->run(L::fade_in_palette);
  EXPECT_EQ(this->t.c.eax, 0x1234C800u);
  EXPECT_EQ(this->t.c.esi, palette);
  EXPECT_EQ(this->get(L::palette_fade_running), 1);
  EXPECT_EQ(this->uploads(), 0u) << "the display changes only with the steps";
  // Calls 1 and 2 are the delay and 3 to 17 the fifteen steps; the flag stays 1 even after the
  // last of them.
  for (u32 n = 1; n <= 17; ++n) {
    this->run(L::run_palette_fade_step);
    ASSERT_EQ(this->get(L::palette_fade_running), 1) << n;
    if (n <= 2) {
      EXPECT_EQ(this->shown(), (std::array<u8, 4>{0, 0, 0, 0})) << "the delay uploads unchanged colours";
    }
  }
  // Steps are truncated: 63 * 128 / 15 is 537, and fifteen of them reach 8055, which shows as 62
  // or 251. Level 60 has the exact step 512 and arrives whole. Level 1 ends at 120, which is 0 in
  // the DAC but 3 in 8 bits.
  if constexpr (L::is_dos)
    EXPECT_EQ(this->shown(), (std::array<u8, 4>{62, 60, 0, 45}));
  else
    EXPECT_EQ(this->shown(), (std::array<u8, 4>{251, 240, 3, 180}));
  EXPECT_EQ(this->uploads(), 17u);
  EXPECT_EQ(this->slot_calls(slot::wait_frame).size(), 17u);
  // The flag falls one call after the last step, when the engine has nothing left to do.
  this->run(L::run_palette_fade_step);
  EXPECT_EQ(this->get(L::palette_fade_running), 0);
  EXPECT_EQ(this->uploads(), 17u) << "the call that answered 0 shows nothing";
}

TYPED_TEST(FadeTest, FadingOutWaitsTwiceAnUploadAndEndsBlack) {
  using L = TypeParam;
  for (u32 i = 0; i < 768; ++i) this->set_byte(palette + i, (i * 7) % 64);
  // The DOS copy takes the palette's address in ESI, the Windows copy on the stack.
  if constexpr (L::is_dos) {
    this->t.c.esi = palette;
    this->run(L::set_fade_palette);
  } else {
    this->run_cdecl(L::set_fade_palette, {palette});
  }
  // 7 is neither 0 nor 1, so a write of either to the flag would show.
  this->put(L::palette_fade_running, 7);
  this->t.c.eax = 0x0100;
  this->run(L::fade_out_to_black);
  EXPECT_EQ(this->uploads(), 17u);
  // Two frame waits for each of the 17 uploads, where the stepwise fade has one.
  EXPECT_EQ(this->slot_calls(slot::wait_frame).size(), 34u);
  // Truncated steps leave the remainder of level * 128 / 15, at most 14. Level 7 is 896, its step
  // 59, and 896 - 885 leaves 11, too little to show in either release.
  for (u32 e = 0; e < 256; ++e)
    for (u32 k = 0; k < 3; ++k) ASSERT_LT(this->value(e, k), 15) << e << " " << k;
  EXPECT_EQ(this->shown(), (std::array<u8, 4>{0, 0, 0, 0}));
  EXPECT_EQ(this->get(L::palette_fade_running), 7) << "left as it was";
  if constexpr (L::is_dos) {
    for (const auto& rgb : this->vga_state().palette) ASSERT_EQ(rgb, (std::array<u8, 3>{0, 0, 0}));
  }
}

TYPED_TEST(FadeTest, FadingToAPaletteWaitsForTheEndThroughTheBrightnessTable) {
  using L = TypeParam;
  this->run(L::clear_palette_fade);
  this->write_palette(palette, {{30, 0, 0}, {15, 0, 0}, {45, 0, 0}});
  // Rounds down to even levels, so 15 becomes 14 and 45 becomes 44 while 30 stays.
  for (u32 i = 0; i < 64; ++i) this->set_byte(L::brightness_table + i, i / 2 * 2);
  this->t.c.esi = palette;
  this->run(L::fade_to_palette_and_wait);
  EXPECT_EQ(this->byte(L::fade_target_palette + 3), 14) << "the palette through the brightness table";
  EXPECT_EQ(this->uploads(), 17u);
  EXPECT_EQ(this->slot_calls(slot::wait_frame).size(), 34u);
  EXPECT_EQ(this->get(L::fade_steps_left), 0);
  if constexpr (L::is_dos) {
    // 14 * 128 has the step 119 and ends at 1785, shown as 13; 44 ends at 5625, shown as 43; 30
    // divides evenly.
    EXPECT_EQ(this->shown(), (std::array<u8, 4>{30, 13, 43, 0}));
  }
}

TEST(QuickFade, TakesThreeSteps) {
  DriverMachine<Dos> d;
  d.stub_slot(slot::wait_frame);
  // Both stubs do nothing, so this test counts steps and says nothing about colours.
  d.stub(Dos::apply_brightness_table);
  d.stub(Dos::upload_fade_colours);
  d.t.c.esi = palette;
  d.run(Dos::quick_fade_to_palette);
  // Two delay uploads and three steps.
  EXPECT_EQ(d.calls_of(Dos::upload_fade_colours).size(), 5u);
  EXPECT_EQ(d.calls_of(Dos::start_palette_fade).size(), 0u);
  EXPECT_EQ(d.get(Dos::fade_steps_left), 0);
}

// The engine itself, with 12-byte records of level x 128 and a step.
template <class L>
class FadeEngineTest : public DriverTest<L> {
 protected:
  // The cdecl order is steps, target, kind. Kind 1 fades to the target palette and kind 2 to
  // black, which needs no target.
  void start(u32 steps, u32 kind, u32 target) {
    if constexpr (L::is_dos) {
      this->t.c.eax = steps;
      this->t.c.ebx = kind;
      this->t.c.esi = target;
      this->run(L::start_palette_fade);
    } else {
      this->run_cdecl(L::start_palette_fade, {steps, target, kind});
    }
  }
  void load(u32 at) {
    if constexpr (L::is_dos) {
      this->t.c.esi = at;
      this->run(L::set_fade_palette);
    } else {
      this->run_cdecl(L::set_fade_palette, {at});
    }
  }
  u32 step() {
    this->run(L::step_palette_fade);
    // The Windows answer is 16 bits wide, so the upper half of EAX is masked off.
    return L::is_dos ? this->t.c.eax : this->t.c.eax & 0xFFFF;
  }
  u16 value(u32 colour, u32 component) { return this->word(L::palette_fade_table + 12 * colour + 2 * component); }
};

TYPED_TEST_SUITE(FadeEngineTest, Releases);

TYPED_TEST(FadeEngineTest, NoFadeAnswersZeroAndKeepsTheDelay) {
  using L = TypeParam;
  // With no steps left the engine must answer before it counts the delay down, or 5 would become
  // 4.
  this->put(L::fade_hold_count, 5);
  EXPECT_EQ(this->step(), 0u);
  EXPECT_EQ(this->get(L::fade_hold_count), 5);
}

TYPED_TEST(FadeEngineTest, ANewStartBeginsFromTheCurrentValuesWithAFreshDelay) {
  using L = TypeParam;
  recomp::fill_guest(this->t.c, palette, 0, 768);
  this->load(palette);
  // 1024 bytes on, clear of the 768 bytes of the first palette.
  recomp::fill_guest(this->t.c, palette + 1024, 60, 768);
  this->start(15, 1, palette + 1024);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(this->step(), 1u);  // two delays, three steps
  const u16 reached = this->value(4, 1);
  // 60 * 128 / 15 is 512, so three steps reach 1536.
  EXPECT_EQ(reached, 3 * (60 * 128 / 15));
  this->start(15, 2, 0);
  EXPECT_EQ(this->get(L::fade_hold_count), 2);
  EXPECT_EQ(this->get(L::fade_steps_left), 15);
  // Offset 8 is the step of component 1: -(1536 / 15) is -102, taken from the level reached and
  // not from the old target.
  EXPECT_EQ(static_cast<i16>(this->word(L::palette_fade_table + 12 * 4 + 8)), -(reached / 15));
  EXPECT_EQ(this->step(), 1u);
  EXPECT_EQ(this->step(), 1u);
  EXPECT_EQ(this->value(4, 1), reached) << "the delay changes nothing";
  // Starts at 2 for the two delay calls already made.
  u32 ones = 2;
  while (this->step() == 1) ++ones;
  EXPECT_EQ(ones, 17u);
  // Fifteen steps of 102 take off 1530 and leave 6.
  EXPECT_EQ(this->value(4, 1), reached % 15);
}

TEST(FadeEngineRegisters, TheDosCopiesKeepWhatTheirCallersRelyOn) {
  DriverMachine<Dos> d;
  recomp::fill_guest(d.t.c, palette, 33, 768);
  d.t.poison_registers();
  d.t.c.eax = 15, d.t.c.ebx = 1, d.t.c.esi = palette;
  const u32 ecx = d.t.c.ecx, edx = d.t.c.edx, edi = d.t.c.edi, ebp = d.t.c.ebp;
  d.run(Dos::start_palette_fade);
  EXPECT_EQ(d.t.c.ecx, ecx);
  EXPECT_EQ(d.t.c.edx, edx);
  EXPECT_EQ(d.t.c.edi, edi);
  EXPECT_EQ(d.t.c.ebp, ebp);
  d.t.poison_registers();
  // A dirty upper half shows that the answer replaces all 32 bits.
  d.t.c.eax = 0x5555AAAA;
  const auto before = d.t.c;
  d.run(Dos::step_palette_fade);
  EXPECT_EQ(d.t.c.eax, 1u) << "the whole of EAX";
  EXPECT_EQ(d.t.c.ebx, before.ebx);
  EXPECT_EQ(d.t.c.ecx, before.ecx);
  EXPECT_EQ(d.t.c.edx, before.edx);
  EXPECT_EQ(d.t.c.esi, before.esi);
  EXPECT_EQ(d.t.c.edi, before.edi);
  EXPECT_EQ(d.t.c.ebp, before.ebp);
}

TEST(FadeEngineRegisters, TheDosCopyHasNoFlash) {
  DriverMachine<Dos> d;
  d.t.c.eax = 5, d.t.c.ebx = 3, d.t.c.esi = palette;
  d.run(Dos::start_palette_fade);
  // An unknown kind still resets the delay, but with no steps left the engine takes no fade from
  // it.
  EXPECT_EQ(d.get(Dos::fade_hold_count), 2);
  EXPECT_EQ(d.get(Dos::fade_steps_left), 0) << "no kind but 1 and 2 sets a fade up";
}

}  // namespace
}  // namespace kolv::testing
