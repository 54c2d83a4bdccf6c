/*
 * Runs the routines that keep the subject picture of the side panel up to date, on guest memory
 * filled with recognisable pictures. The update compares the subject with a two-byte key of what
 * is shown; on a change it composes a base picture, an overlay and a strip from a four-byte script
 * entry, and for kind 4 adds an icon and a count. Without a subject it restores the empty picture
 * and strip. Some tests run the real composition and check panel bytes, others stub it and check
 * the registers it is handed. Offsets, stride and the resolution flag must change together, which
 * the fixture's resolution() does.
 */
#include <algorithm>
#include <vector>

#include "level_graphics/panel_copy.h"
#include "panel_fixture.h"

namespace kolv {
namespace {

// The numbers differ from the base pictures 114 and 115, the empty strip 46 and the icon 6. Since
// 37 is odd, two different pictures of the fixture differ at each byte index, so a copy from the
// wrong picture is noticed at once.
constexpr u32 strip_picture = 50, overlay_picture = 70;

template <class L>
class SubjectPicture : public PanelHarness<L> {
 public:
  // The first four fields are byte offsets into the side panel. In low resolution the area is 39
  // rows of 48 bytes, 3456 to 5327, and the strip starts at 5472, which leaves three rows free
  // between them. High resolution doubles rows and columns, so the area and strip offsets are four
  // times as large, and the gap is six rows.
  struct Layout {
    u32 area, strip, icon, count, stride, area_rows, strip_bytes;
  };
  static constexpr Layout low{3456, 5472, 4477, 4540, 48, 39, 336};
  static constexpr Layout high{13824, 21888, 17882, 18104, 96, 78, 1344};

  SubjectPicture() {
    // The game's four row tables lie one after another, the high-resolution
    // ones with 62 entries, the low-resolution byte counts with 31.
    for (u32 n = 0; n < 62; ++n) {
      this->set_word(L::panel_texture_words_high + 2 * n, 96 * n);
      this->set_word(L::panel_row_dword_counts_high + 2 * n, 24 * n);
    }
    for (u32 n = 0; n < 31; ++n) this->set_word(L::panel_texture_words_low + 2 * n, 48 * n);
    // This table runs to entry 39, which is 468 dwords or 1872 bytes: the whole low-resolution
    // area, as copied from the base when an entry has no overlay rows.
    for (u32 n = 0; n <= 39; ++n) this->set_word(L::panel_row_dword_counts_low + 2 * n, 12 * n);
    resolution(false);
    // 255 in both key bytes means that no subject is shown, the same state the update leaves after
    // a subject is lost.
    this->set_byte(L::shown_subject_key, 255);
    this->set_byte(L::shown_subject_key + 1, 255);
    this->put(L::subject_picture_drawn, 1);
  }
  // Read from the guest's flag, so it follows the last call of resolution().
  const Layout& layout() { return this->get(L::high_resolution_flag) != 0 ? high : low; }
  void resolution(bool high_resolution) {
    this->set_high(high_resolution);
    const Layout& g = high_resolution ? high : low;
    this->put(L::subject_picture_offset, g.area);
    this->put(L::subject_strip_offset, g.strip);
    this->put(L::subject_icon_offset, g.icon);
    this->put(L::subject_count_offset, g.count);
    this->put(L::panel_stride, g.stride);
  }
  u32 script() {
    return this->get(L::high_resolution_flag) != 0 ? L::panel_texture_script_high : L::panel_texture_script_low;
  }
  // Script entry k: strip, overlay, rows above the overlay, overlay rows.
  void entry(u32 k, u8 strip, u8 overlay, u8 above, u8 rows) {
    // An entry is four bytes and the table depends on the current resolution, so resolution() has
    // to be called before entry(). Entry 3 lies 12 bytes into the table.
    const u32 at = script() + 4 * k;
    this->set_byte(at, strip);
    this->set_byte(at + 1, overlay);
    this->set_byte(at + 2, above);
    this->set_byte(at + 3, rows);
  }
  void subject(u8 kind, u8 picture_byte = 0, u8 count = 0) {
    this->set_byte(L::panel_subject_info, kind);
    this->set_byte(L::panel_subject_info + 1, picture_byte);
    this->put(L::subject_count, count);
  }
  void update() {
    // Cleared before each run, so that a 3 afterwards was set by this call and a 0 means the
    // update left the area alone.
    this->set_byte(L::panel_refresh_counters + panel_area::subject_picture, 0);
    this->t.poison_registers();
    this->run(L::update_subject_picture);
  }
  std::vector<u8> key() { return {this->byte(L::shown_subject_key), this->byte(L::shown_subject_key + 1)}; }
  // Stubs for the composition and the number; the composition keeps EBP.
  void stub_callees() {
    this->stub(L::compose_subject_picture, keeping(kept::ebp));
    this->stub(L::draw_two_digit_number, keeping(kept::none));
  }
};
TYPED_TEST_SUITE(SubjectPicture, Releases);

TYPED_TEST(SubjectPicture, TheEntryLaysTheOverlayIntoTheBase) {
  using L = TypeParam;
  struct Case {
    bool high;
    u8 above, rows;
    u32 rest;  // rows of the base after the overlay
  };
  // In low resolution 10 + 5 + 24 rows make up the 39 of the area, and 20 + 19 fill it exactly. 30
  // + 20 runs past it: the overlay then covers rows 30 to 49 of the area, while the strip lies at
  // rows 42 to 48. In high resolution the area has 78 rows and 60 + 30 reaches into the strip in
  // the same way.
  const Case cases[] = {{false, 10, 5, 24}, {false, 20, 19, 0}, {false, 30, 20, 0}, {false, 0, 0, 39},
                        {true, 20, 10, 48}, {true, 40, 38, 0},  {true, 60, 30, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.above} << " + " << int{k.rows} << " high " << k.high);
    this->resolution(k.high);
    const auto& g = this->layout();
    // The panel gets its pattern back for each case, as the untouched checks would otherwise see
    // the previous case's drawing.
    for (u32 i = 0; i < TestFixture::side_panel_size; ++i) this->set_byte(this->side_panel + i, this->panel_byte(i));
    this->entry(0, strip_picture, overlay_picture, k.above, k.rows);
    this->put(L::subject_picture_drawn, 0);
    this->t.poison_registers();
    // The composition takes its input in registers: EBP points at the script entry, ESI at the
    // base picture, and EAX holds that picture's number.
    this->t.c.ebp = this->script();
    this->t.c.esi = TestFixture::picture(114);
    this->t.c.eax = 114;
    this->t.c.edx = 0;
    this->run(L::compose_subject_picture);
    EXPECT_EQ(this->t.c.ebp, this->script());
    EXPECT_EQ(this->get(L::subject_picture_drawn), 1);
    const u32 row = g.stride;
    EXPECT_TRUE(this->holds_picture(g.area, 114, 0, k.above * row));
    // Overlay rows that reach the strip are covered by it.
    const u32 overlay_at = g.area + k.above * row;
    // For 30 + 20 in low resolution the overlay starts at 4896 and the strip at 5472, so only 576
    // of its 960 bytes, 12 rows, stay visible. This also shows that the strip is drawn after the
    // overlay.
    EXPECT_TRUE(this->holds_picture(overlay_at, overlay_picture, 0, std::min(k.rows * row, g.strip - overlay_at)));
    const u32 after = g.area + (k.above + k.rows) * row;
    EXPECT_TRUE(this->holds_picture(after, 114, (k.above + k.rows) * row, k.rest * row));
    // When the overlay ends exactly at the area's end, the row below it must keep its pattern: no
    // base row may follow. The second condition leaves out overlays that run on into the strip.
    if (k.rest == 0 && after + row <= g.strip) {
      EXPECT_TRUE(this->untouched(after, row));
    }
    EXPECT_TRUE(this->holds_picture(g.strip, strip_picture, 0, g.strip_bytes));
    // For 30 + 20 in low resolution the overlay ends at 5856, one row past the strip's end at
    // 5808, so the bytes there have been written and cannot be checked as untouched.
    if (after <= g.strip + g.strip_bytes) {
      EXPECT_TRUE(this->untouched(g.strip + g.strip_bytes, 4));
    }
  }
}

// A strip number of 0 suppresses the base and the overlay as well, though the entry names an
// overlay with five rows. The drawn flag is set all the same.
TYPED_TEST(SubjectPicture, AnEntryWithoutAStripDrawsNothing) {
  using L = TypeParam;
  this->entry(0, 0, overlay_picture, 10, 5);
  this->put(L::subject_picture_drawn, 0);
  this->t.c.ebp = this->script();
  this->t.c.esi = TestFixture::picture(114);
  this->t.c.eax = 114;
  this->t.c.edx = 0;
  this->run(L::compose_subject_picture);
  EXPECT_EQ(this->get(L::subject_picture_drawn), 1);
  EXPECT_TRUE(this->untouched(0, TestFixture::side_panel_size));
}

TYPED_TEST(SubjectPicture, AKindOtherThanFourIsComposedOnceFromPicture114) {
  using L = TypeParam;
  this->stub_callees();
  for (const bool high : {false, true}) {
    SCOPED_TRACE(high);
    this->resolution(high);
    this->t.forget_calls();
    // Only the first key byte is reset. For kinds other than 4 the update leaves the second one
    // alone, which is why the key reads {3, 255} below.
    this->set_byte(L::shown_subject_key, 255);
    this->subject(3);
    this->update();
    const auto composed = this->calls_of(L::compose_subject_picture);
    ASSERT_EQ(composed.size(), 1u);
    // Kind 3 selects script entry 3, four bytes per entry, hence 12.
    EXPECT_EQ(composed[0].ebp, this->script() + 12);
    EXPECT_EQ(composed[0].esi, TestFixture::picture(114));
    EXPECT_EQ(composed[0].eax, 114u);
    EXPECT_EQ(composed[0].edx, 0u);
    EXPECT_EQ(this->refresh(panel_area::subject_picture), 3);
    EXPECT_EQ(this->key(), (std::vector<u8>{3, 255}));
    // The same kind again: nothing.
    this->update();
    EXPECT_EQ(this->calls_of(L::compose_subject_picture).size(), 1u);
    EXPECT_EQ(this->refresh(panel_area::subject_picture), 0);
    EXPECT_EQ(this->get(L::subject_picture_drawn), 1);
  }
}

TYPED_TEST(SubjectPicture, TheCompositionEndsTheUpdateItIsJumpedTo) {
  using L = TypeParam;
  this->entry(3, strip_picture, overlay_picture, 10, 5);
  this->put(L::subject_picture_drawn, 0);
  this->subject(3);
  // The composition is not stubbed here: its return must serve as the update's return. In low
  // resolution ten rows of base are 480 bytes, and the five overlay rows after them 240.
  this->update();  // back at the caller with the stack balanced
  EXPECT_TRUE(this->holds_picture(3456, 114, 0, 480));
  EXPECT_TRUE(this->holds_picture(3456 + 480, overlay_picture, 0, 240));
  EXPECT_TRUE(this->holds_picture(5472, strip_picture, 0, 336));
  EXPECT_EQ(this->get(L::subject_picture_drawn), 1);
}

TYPED_TEST(SubjectPicture, LosingTheSubjectPutsTheEmptyPictureBackOnce) {
  using L = TypeParam;
  for (const bool high : {false, true}) {
    SCOPED_TRACE(high);
    this->resolution(high);
    const auto& g = this->layout();
    this->set_byte(L::shown_subject_key, 3);
    this->put(L::subject_picture_drawn, 1);
    this->subject(0);
    this->update();
    EXPECT_TRUE(this->holds_picture(g.area, 115, 0, g.area_rows * g.stride));
    EXPECT_TRUE(this->holds_picture(g.strip, 46, 0, g.strip_bytes));
    EXPECT_EQ(this->refresh(panel_area::subject_picture), 3);
    EXPECT_EQ(this->key(), (std::vector<u8>{255, 255}));
    EXPECT_EQ(this->get(L::subject_picture_drawn), 0);
    // Again without a subject: nothing.
    this->set_byte(this->side_panel + g.area, 0x11);
    this->update();
    EXPECT_EQ(this->byte(this->side_panel + g.area), 0x11);
    EXPECT_EQ(this->refresh(panel_area::subject_picture), 0);
    EXPECT_EQ(this->key(), (std::vector<u8>{255, 255}));
  }
}

TYPED_TEST(SubjectPicture, TheRestoresKeepTheirRegisters) {
  using L = TypeParam;
  this->t.poison_registers();
  CpuState before = this->t.c;
  // The picture restore keeps the registers, while the strip restore leaves its source in EAX and
  // ESI and EDI just past the copied bytes. A caller may rely on the first but has to reload after
  // the second.
  this->run(L::restore_subject_picture);
  this->expect_registers_kept(before);
  EXPECT_TRUE(this->holds_picture(3456, 115, 0, 1872));
  EXPECT_TRUE(this->untouched(3456 + 1872, 4));
  this->t.poison_registers();
  before = this->t.c;
  this->run(L::restore_subject_strip);
  EXPECT_EQ(this->t.c.eax, TestFixture::picture(46));
  EXPECT_EQ(this->t.c.esi, TestFixture::picture(46) + 336);
  EXPECT_EQ(this->t.c.edi, this->side_panel + 5472 + 336);
  this->expect_registers_kept(before, kept::eax | kept::esi | kept::edi);
}

TYPED_TEST(SubjectPicture, KindFourDrawsItsPictureIconAndCount) {
  using L = TypeParam;
  this->stub_callees();
  for (const bool high : {false, true}) {
    SCOPED_TRACE(high);
    this->resolution(high);
    const auto& g = this->layout();
    this->t.forget_calls();
    this->set_byte(L::shown_subject_key, 255);
    this->set_byte(L::shown_subject_key + 1, 255);
    // For kind 4 the script entry is 40 plus the subject's second byte, here 40 + 2, which lies
    // 168 bytes into the table. The base is picture 115 instead of 114.
    this->entry(42, strip_picture, overlay_picture, 10, 5);
    this->subject(4, 2, 7);
    this->update();
    const auto composed = this->calls_of(L::compose_subject_picture);
    ASSERT_EQ(composed.size(), 1u);
    EXPECT_EQ(composed[0].ebp, this->script() + 168);
    EXPECT_EQ(composed[0].esi, TestFixture::picture(115));
    EXPECT_EQ(composed[0].eax, 115u);
    // A count changed: the kind is the first key byte.
    EXPECT_EQ(this->key(), (std::vector<u8>{4, 7}));
    EXPECT_EQ(this->refresh(panel_area::subject_picture), 3);
    // The icon is picture 6, 12 by 10 pixels in low resolution and 24 by 20 in high. Its rows lie
    // packed in the picture but a panel stride apart on the panel.
    const u32 icon_rows = high ? 20 : 10, icon_width = high ? 24 : 12;
    for (u32 r = 0; r < icon_rows; ++r)
      ASSERT_TRUE(this->holds_picture(g.icon + g.stride * r, 6, icon_width * r, icon_width));
    EXPECT_TRUE(this->untouched(g.icon + icon_width, 1));
    const auto numbers = this->calls_of(L::draw_two_digit_number);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].eax, 7u);
    EXPECT_EQ(numbers[0].edi, this->side_panel + g.count);
    EXPECT_EQ(numbers[0].ecx, g.stride);
    EXPECT_EQ(this->get(L::digit_colour), 87);
    EXPECT_EQ(this->get(L::subject_picture_drawn), 1);
    // The next call stores the whole key and composes once more; then
    // nothing until the count changes.
    this->update();
    // 0x82 is 0x80 with the picture byte 2. A changed count stores the plain kind 4 first, which
    // does not match this form, so the following update composes again. Each change of the count
    // therefore costs two compositions, which makes four after the step from 7 to 8.
    EXPECT_EQ(this->key(), (std::vector<u8>{0x82, 7}));
    this->update();
    EXPECT_EQ(this->calls_of(L::compose_subject_picture).size(), 2u);
    EXPECT_EQ(this->refresh(panel_area::subject_picture), 0);
    this->put(L::subject_count, 8);
    this->update();
    this->update();
    this->update();
    EXPECT_EQ(this->calls_of(L::compose_subject_picture).size(), 4u);
    EXPECT_EQ(this->key(), (std::vector<u8>{0x82, 8}));
    EXPECT_EQ(this->calls_of(L::draw_two_digit_number).size(), 4u);
  }
}

TYPED_TEST(SubjectPicture, OverlayRowsOf19Or38LeaveOutTheIconAndCount) {
  using L = TypeParam;
  this->stub_callees();
  struct Case {
    bool high;
    u8 rows;
    bool drawn;
  };
  // 19 overlay rows leave out the icon and count in both resolutions, 38 only in high resolution.
  // 38 in low and 37 in high are drawn, so the test is for exact values and not for a limit.
  for (const Case& k : {Case{false, 19, false}, Case{true, 19, false}, Case{false, 38, true}, Case{true, 38, false},
                        Case{true, 37, true}}) {
    SCOPED_TRACE(::testing::Message() << int{k.rows} << " high " << k.high);
    this->resolution(k.high);
    this->t.forget_calls();
    // Makes the stored count differ from 3, so that the update does its work again in each case.
    this->set_byte(L::shown_subject_key + 1, 255);
    this->entry(41, strip_picture, overlay_picture, 0, k.rows);
    this->subject(4, 1, 3);
    this->update();
    EXPECT_EQ(this->calls_of(L::draw_two_digit_number).size(), k.drawn ? 1u : 0u);
    EXPECT_EQ(this->untouched(this->layout().icon, 4), !k.drawn);
    for (u32 i = 0; i < TestFixture::side_panel_size; ++i) this->set_byte(this->side_panel + i, this->panel_byte(i));
  }
}

TYPED_TEST(SubjectPicture, AKindFourEntryWithoutAStripStillGetsItsIconAndCount) {
  using L = TypeParam;
  // Only the number is stubbed. The real composition draws nothing for strip 0, yet the update
  // goes on to the icon, the count, the key and the refresh counter.
  this->stub(L::draw_two_digit_number, keeping(kept::none));
  this->entry(40, 0, overlay_picture, 10, 5);
  this->subject(4, 0, 12);
  this->update();
  EXPECT_EQ(this->key(), (std::vector<u8>{4, 12}));
  EXPECT_EQ(this->refresh(panel_area::subject_picture), 3);
  EXPECT_TRUE(this->untouched(3456, 4477 - 3456));
  EXPECT_TRUE(this->holds_picture(4477, 6, 0, 12));
  EXPECT_EQ(this->calls_of(L::draw_two_digit_number).size(), 1u);
  EXPECT_EQ(this->get(L::subject_picture_drawn), 1);
}

}  // namespace
}  // namespace kolv
