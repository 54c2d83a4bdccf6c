/*
 * Checks the plate that shows a subject's two-letter code on the side panel. The draw routine
 * turns kind and code into a picture number, compares it with the plate last shown and copies the
 * picture only on a change, setting the area's refresh counter to 3. Without a subject or a first
 * character it uses the blank plate, remembered as -2. The later tests call the blank copy
 * directly and enter the copy code in its middle, where registers, direction and overlap have to
 * come out as on the processor.
 */
#include <string>

#include "level_graphics/panel_copy.h"
#include "panel_fixture.h"

namespace kolv {
namespace {

constexpr u32 code_place = 0x3600000;
// The low-resolution plate is 336 bytes, seven rows of 48; the high-resolution one is 1344 bytes,
// fourteen rows of 96. The offset is four times as large for the same place.
constexpr u32 low_plate = 2928, high_plate = 11712;

template <class L>
class SubjectPlate : public PanelHarness<L> {
 public:
  SubjectPlate() {
    this->put(L::subject_plate_offset, low_plate);
    this->put(L::panel_subject_code, code_place);
    // -1 matches neither a picture number nor the blank plate's -2, so the first draw always
    // copies.
    this->put(L::shown_subject_plate, -1);
  }
  // A subject of kind `kind` whose code is the two bytes given.
  void subject(u8 kind, u8 first, u8 second) {
    this->set_byte(L::panel_subject_info, kind);
    this->set_byte(code_place, first);
    this->set_byte(code_place + 1, second);
  }
  // Unsigned, so the blank plate's -2 reads as 0xFFFFFFFE, the form it also has in EAX.
  u32 plate() { return static_cast<u32>(this->get(L::shown_subject_plate)); }
  void draw() {
    this->t.poison_registers();
    // Taken after the registers are poisoned and before the run, as the reference for the
    // registers that must survive.
    before = this->t.c;
    this->run(L::draw_subject_plate);
  }
  CpuState before;
};
TYPED_TEST_SUITE(SubjectPlate, Releases);

TYPED_TEST(SubjectPlate, TheCodeChoosesThePlatePicture) {
  using L = TypeParam;
  struct Case {
    u8 first, second;
    u32 picture;
  };
  // Both characters have to match, including their case: "la" and "Lb" fall back to picture 87. A
  // zero second character is not an empty code and gets 87 too.
  const Case cases[] = {{'P', 'y', 82}, {'L', 'a', 83}, {'T', 'o', 84}, {'P', 's', 85}, {'S', 'n', 86},
                        {'G', 'r', 81}, {'l', 'a', 87}, {'L', 'b', 87}, {'L', 0, 87},    {'x', 'y', 87}};
  for (const bool high : {false, true}) {
    this->set_high(high);
    this->put(L::subject_plate_offset, high ? high_plate : low_plate);
    const u32 bytes = high ? 1344 : 336;
    for (const Case& k : cases) {
      SCOPED_TRACE((std::string{static_cast<char>(k.first), static_cast<char>(k.second)}));
      // Without this reset the cases that share picture 87 would find their plate already shown,
      // and all but the first would draw nothing.
      this->put(L::shown_subject_plate, -1);
      this->set_byte(L::panel_refresh_counters + panel_area::subject_plate, 0);
      this->subject(5, k.first, k.second);
      this->draw();
      EXPECT_EQ(this->plate(), k.picture);
      EXPECT_EQ(this->t.c.eax, k.picture);
      // The routine loads the code into DX and leaves the upper half of EDX alone. For "La" the
      // low word is 0x614C, the first character in the low byte.
      EXPECT_EQ(this->t.c.edx, (this->before.edx & 0xFFFF0000u) | k.first | (k.second << 8));
      EXPECT_EQ(this->refresh(panel_area::subject_plate), 3);
      const u32 place = high ? high_plate : low_plate;
      EXPECT_TRUE(this->holds_picture(place, k.picture, 0, bytes));
      EXPECT_TRUE(this->untouched(place - 4, 4));
      EXPECT_TRUE(this->untouched(place + bytes, 4));
      this->expect_registers_kept(this->before, kept::eax | kept::edx | kept::esi | kept::edi);
    }
  }
}

TYPED_TEST(SubjectPlate, APlateIsDrawnOnlyWhenItChanges) {
  using L = TypeParam;
  this->subject(5, 'L', 'a');
  this->draw();
  EXPECT_EQ(this->plate(), 83u);
  // Another subject with the same code: nothing drawn, the count left.
  this->set_byte(L::panel_refresh_counters + panel_area::subject_plate, 0);
  // A marker that a redraw would replace, since picture 83 starts with 0.
  this->set_byte(this->side_panel + low_plate, 0x11);
  this->subject(7, 'L', 'a');
  this->draw();
  EXPECT_EQ(this->t.c.eax, 83u);
  EXPECT_EQ(this->byte(this->side_panel + low_plate), 0x11);
  EXPECT_EQ(this->refresh(panel_area::subject_plate), 0);
  // From 83 to 81: the whole plate again.
  this->subject(5, 'G', 'r');
  this->draw();
  EXPECT_EQ(this->plate(), 81u);
  EXPECT_TRUE(this->holds_picture(low_plate, 81, 0, 336));
  EXPECT_EQ(this->refresh(panel_area::subject_plate), 3);
}

TYPED_TEST(SubjectPlate, NoSubjectOrAnEmptyCodeGivesTheBlankPlateOnce) {
  using L = TypeParam;
  struct Case {
    u8 kind, first;
  };
  // Each case spoils one condition only: kind 0 with a usable first character, then kind 5 with a
  // zero one.
  for (const Case& k : {Case{0, 'L'}, Case{5, 0}}) {
    SCOPED_TRACE(int{k.kind});
    this->put(L::shown_subject_plate, 83);
    this->set_byte(L::panel_refresh_counters + panel_area::subject_plate, 0);
    this->subject(k.kind, k.first, 'a');
    this->draw();
    EXPECT_EQ(this->plate(), 0xFFFFFFFEu);
    // EAX differs between the two ways out: the address of picture 45 after a copy, but the
    // remembered -2 when the blank plate is shown already.
    EXPECT_EQ(this->t.c.eax, TestFixture::picture(45));
    EXPECT_TRUE(this->holds_picture(low_plate, 45, 0, 336));
    EXPECT_EQ(this->refresh(panel_area::subject_plate), 3);
    // The second call draws nothing and leaves the count alone.
    this->set_byte(L::panel_refresh_counters + panel_area::subject_plate, 0);
    this->set_byte(this->side_panel + low_plate, 0x11);
    this->draw();
    EXPECT_EQ(this->t.c.eax, 0xFFFFFFFEu);
    EXPECT_EQ(this->byte(this->side_panel + low_plate), 0x11);
    EXPECT_EQ(this->refresh(panel_area::subject_plate), 0);
  }
  // The first call after the level graphics are loaded draws the blank
  // plate too.
  this->put(L::shown_subject_plate, -1);
  this->subject(0, 0, 0);
  this->draw();
  EXPECT_EQ(this->plate(), 0xFFFFFFFEu);
  EXPECT_TRUE(this->holds_picture(low_plate, 45, 0, 336));
}

TYPED_TEST(SubjectPlate, TheBlankPlateIsOneStraightRun) {
  using L = TypeParam;
  for (const bool high : {false, true}) {
    SCOPED_TRACE(high);
    this->set_high(high);
    const u32 place = high ? high_plate : low_plate;
    const u32 bytes = high ? 1344 : 336;
    this->put(L::subject_plate_offset, place);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    // Called directly, the routine copies without comparing anything, so calling it does not tell
    // the draw routine what is now on the panel.
    this->run(L::draw_blank_subject_plate);
    EXPECT_EQ(this->t.c.eax, TestFixture::picture(45));
    EXPECT_EQ(this->t.c.esi, TestFixture::picture(45) + bytes);
    EXPECT_EQ(this->t.c.edi, this->side_panel + place + bytes);
    this->expect_registers_kept(before, kept::eax | kept::esi | kept::edi);
    EXPECT_TRUE(this->holds_picture(place, 45, 0, bytes));
    EXPECT_TRUE(this->untouched(place - 4, 4));
    EXPECT_TRUE(this->untouched(place + bytes, 4));
    // The shown plate and the counts are not the blank copy's business.
    EXPECT_EQ(this->get(L::shown_subject_plate), -1);
  }
}

TYPED_TEST(SubjectPlate, TheBlankPlateRunsDownwardsWithTheDirectionFlagSet) {
  using L = TypeParam;
  this->t.c.df = 1;
  this->run(L::draw_blank_subject_plate);
  // Each move steps back by 4: the first dword lands at the plate, the
  // next ones below it, read from below the picture.
  EXPECT_EQ(this->t.c.esi, TestFixture::picture(45) - 336);
  EXPECT_EQ(this->t.c.edi, this->side_panel + low_plate - 336);
  EXPECT_TRUE(this->holds_picture(low_plate, 45, 0, 4));
  EXPECT_TRUE(this->untouched(low_plate + 4, 4));
  this->t.c.df = 0;
}

TYPED_TEST(SubjectPlate, AnOverlappingBlankPlateIsCopiedDwordByDwordUpwards) {
  using L = TypeParam;
  // Picture 45 starts one dword below the plate: each move reads the dword
  // the previous one wrote.
  const u32 source = this->side_panel + low_plate - 4;
  // The picture table holds offsets from the start of the file, so the offset is chosen to lead
  // out of the pictures and into the panel.
  this->set_dword(TestFixture::graphics_file + 8 * 45 + 4, source - TestFixture::graphics_file);
  const u32 first = this->dword(source);
  this->run(L::draw_blank_subject_plate);
  EXPECT_EQ(this->t.c.eax, source);
  // The first dword is carried through all 84 places. A copy that read the whole source before
  // writing would shift the old bytes by four instead.
  for (u32 k = 0; k < 84; ++k) ASSERT_EQ(this->dword(this->side_panel + low_plate + 4 * k), first) << k;
  EXPECT_TRUE(this->untouched(low_plate + 336, 4));
}

TEST(SubjectPlateEntries, TheRunTailsCopyWhatIsLeftOfTheirRun) {
  struct Case {
    bool dos;
    u32 address, moves;
  };
  // Each entry point lies inside a run of moves, and the number is how many moves are left from
  // there. With 43 left, 172 bytes are copied.
  const Case cases[] = {{true, Dos::subject_plate_high_run_120.address, 120},
                        {true, Dos::subject_plate_high_run_119.address, 119},
                        {true, Dos::subject_plate_high_run_118.address, 118},
                        {true, Dos::subject_plate_high_run_117.address, 117},
                        {true, Dos::subject_plate_low_run_43.address, 43},
                        {false, Win::blank_plate_high_run_309.address, 309}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.moves);
    PanelHarness<Dos> dos;
    PanelHarness<Win> win;
    // Both releases are built for each case, but only the one that owns the address runs. The
    // fixture's layout constants do not depend on the release.
    recomp::testing::GuestHarness& t = k.dos ? dos.t : win.t;
    const u32 from = PanelHarness<Dos>::picture(3), to = PanelHarness<Dos>::side_panel;
    t.poison_registers();
    t.c.esi = from;
    t.c.edi = to;
    const CpuState before = t.c;
    ASSERT_TRUE(t.run(k.address));
    EXPECT_EQ(t.c.esi, from + 4 * k.moves);
    EXPECT_EQ(t.c.edi, to + 4 * k.moves);
    // ECX keeps its poison value, so the run does not count in it; EAX is not used either.
    EXPECT_EQ(t.c.ecx, before.ecx);
    EXPECT_EQ(t.c.eax, before.eax);
    for (u32 i = 0; i < 4 * k.moves; ++i) ASSERT_EQ(t.c.memory[to + i], PanelHarness<Dos>::pixel(3, i)) << i;
    EXPECT_EQ(t.c.memory[to + 4 * k.moves], PanelHarness<Dos>::panel_byte(4 * k.moves));
  }
}

// One byte into the load of the graphics file's address: EAX is XORed with
// that address and indexes the table at the entering ESI; the picture it
// names in the graphics file is copied as the plate of the resolution.
TEST(SubjectPlateEntries, TheEntryInsideTheGraphicsFileLoadCopiesThePictureItsIndexNames) {
  using H = PanelHarness<Dos>;
  struct Case {
    bool high;
    u32 dwords, plate_offset;
  };
  // The plate's size follows the resolution flag: 84 dwords are 336 bytes, 336 dwords are 1344.
  for (const Case k : {Case{false, 84, low_plate}, Case{true, 336, high_plate}}) {
    SCOPED_TRACE(k.dwords);
    H d;
    d.put(Dos::subject_plate_offset, k.plate_offset);
    d.put(Dos::high_resolution_flag, k.high ? 1 : 0);
    d.put(Dos::shown_subject_plate, 82);
    const u8 refresh = d.byte(Dos::panel_refresh_counters + panel_area::subject_plate);
    // A table at ESI whose entry 5 names picture 7's offset.
    constexpr u32 table = 0x3700000;
    d.set_dword(table + 8 * 5 + 4, H::first_picture + H::picture_room * 7);
    d.t.poison_registers();
    d.t.c.esi = table;
    // XOR with the same address cancels out and leaves 5, the table index, in EAX.
    d.t.c.eax = Dos::level_graphics_file.address ^ 5;
    ASSERT_TRUE(d.t.run(Dos::subject_plate_inside_load.address));
    EXPECT_EQ(d.t.c.eax, 5u);
    EXPECT_EQ(d.t.c.esi, H::picture(7) + 4 * k.dwords);
    EXPECT_EQ(d.t.c.edi, H::side_panel + k.plate_offset + 4 * k.dwords);
    EXPECT_TRUE(d.holds_picture(k.plate_offset, 7, 0, 4 * k.dwords));
    EXPECT_TRUE(d.untouched(k.plate_offset + 4 * k.dwords, 4));
    // This way in goes past the bookkeeping: the shown plate stays 82 although picture 7 is on the
    // panel, and the refresh counter keeps its value.
    EXPECT_EQ(d.get(Dos::shown_subject_plate), 82);
    EXPECT_EQ(d.byte(Dos::panel_refresh_counters + panel_area::subject_plate), refresh);
  }
}

}  // namespace
}  // namespace kolv
