// The typing of a slot's description: the keys it takes (letters with and
// without Shift, digits, the three punctuation keys), Backspace, Enter, the
// room left in the box at both resolutions, the end of the buffer, and the
// blinking cursor behind the text.
#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

constexpr u32 keyboard_offset = 0x40;

template <class L>
class DescriptionEntry : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  static constexpr u32 draw_image_stub = 0x00680000;

  DescriptionEntry() {
    if constexpr (L::is_dos) {
      this->put(L::keyboard_block_offset, keyboard_offset);
    } else {
      // The platform's answer comes in EAX; the rest is clobbered.
      this->stub(L::is_shift_down, keeping(kept::none, [this](CpuState& c) { c.eax = shift_ ? 1 : 0; }));
    }
    this->set_dword(L::render_driver_table, draw_image_stub);
    this->t.stub(draw_image_stub, keeping(kept::none));
    this->put(L::description_entry_active, 1);
  }
  void hold_shift(bool down, bool right_key = false) {
    shift_ = down;
    if constexpr (L::is_dos) {
      this->set_byte(L::keyboard_left_shift + keyboard_offset, down && !right_key ? 1 : 0);
      this->set_byte(L::keyboard_right_shift + keyboard_offset, down && right_key ? 0x80 : 0);
    }
  }
  // The description as the last drawing left it: the text, its count and
  // the pen behind it.
  void shown(const std::string& text, u16 pen_x) {
    for (u32 i = 0; i < 64; ++i) this->set_byte(L::description_buffer + i, i < text.size() ? text[i] : 0);
    this->put(L::text_char_count, static_cast<u16>(text.size()));
    this->put(L::text_pen_x, pen_x);
  }
  std::string text() {
    std::string s;
    for (u32 i = 0; i < 64 && this->byte(L::description_buffer + i) != 0; ++i)
      s += static_cast<char>(this->byte(L::description_buffer + i));
    return s;
  }
  // One key of the frame, with poisoned registers; returns them as on entry.
  CpuState type(u8 key) {
    this->put(L::menu_key_char, key);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::edit_slot_description_key);
    return before;
  }

 private:
  bool shift_ = false;
};
TYPED_TEST_SUITE(DescriptionEntry, Releases);

TYPED_TEST(DescriptionEntry, KeysTypedIntoTheDescription) {
  using L = TypeParam;
  struct Case {
    const char* before;
    u16 pen_x;
    u8 high_resolution;
    u8 key;
    bool shift;
    const char* after;
    u8 key_after;    // menu_key_char
    bool edited;     // description_edited set
    bool asks_shift; // the Windows release asks for Shift
  };
  const Case cases[] = {
      {"ab", 140, 0, 'c', false, "abc", 0, true, true},
      {"ab", 140, 0, 'c', true, "abC", 0, true, true},
      {"", 120, 0, 'z', true, "Z", 0, true, true},
      {"ab", 140, 0, '7', true, "ab7", 0, true, false},
      {"ab", 140, 0, '0', false, "ab0", 0, true, false},
      {"ab", 140, 0, '.', true, "ab.", 0, true, false},
      {"ab", 140, 0, ' ', false, "ab ", 0, true, false},
      {"ab", 140, 0, ',', false, "ab,", 0, true, false},
      // A typed "q" is taken out of the menu's key: no quit question.
      {"ab", 140, 0, 'q', false, "abq", 0, true, true},
      // Keys outside the set stay for the menu, the text as it was.
      {"ab", 140, 0, 'A', false, "ab", 'A', false, false},
      {"ab", 140, 0, '-', false, "ab", '-', false, false},
      {"ab", 140, 0, 27, false, "ab", 27, false, false},
      {"ab", 140, 0, 0xE1, false, "ab", 0xE1, false, false},
      // Room: more than 7 pixels up to x 178, or 338 at 640 x 480.
      {"abcdefghi", 170, 0, 'j', false, "abcdefghij", 0, true, true},
      {"abcdefghi", 171, 0, 'q', false, "abcdefghi", 'q', false, false},
      {"abcdefghi", 200, 0, 'j', false, "abcdefghi", 'j', false, false},
      {"abcdefghi", 330, 1, 'j', false, "abcdefghij", 0, true, true},
      {"abcdefghi", 331, 1, 'j', false, "abcdefghi", 'j', false, false},
      // An empty text's pen is still relative to the menu.
      {"", 120, 1, 'j', false, "j", 0, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "\"" << k.before << "\" pen " << k.pen_x << " key " << int(k.key)
                                      << (k.shift ? " with Shift" : "") << " high resolution "
                                      << int(k.high_resolution));
    DescriptionEntry<L> h;
    h.shown(k.before, k.pen_x);
    h.put(L::high_resolution_flag, k.high_resolution);
    h.hold_shift(k.shift);
    const CpuState before = h.type(k.key);
    EXPECT_EQ(h.text(), k.after);
    EXPECT_EQ(h.get(L::menu_key_char), k.key_after);
    EXPECT_EQ(h.get(L::description_edited), k.edited ? 1 : 0);
    EXPECT_EQ(h.get(L::description_entry_active), 1);
    std::vector<u32> asked;
    if (!L::is_dos && k.asks_shift) asked.push_back(L::is_shift_down.address);
    EXPECT_EQ(h.calls(), asked);
    // The character is followed by a 0 inside the buffer.
    EXPECT_EQ(h.byte(L::description_buffer + std::string(k.after).size()), 0);
    h.expect_registers_kept(before, kept::ebx | kept::ecx | kept::edi);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(h.t.c.edi, before.edi);
    }
  }
}

TYPED_TEST(DescriptionEntry, EitherShiftKeyMakesACapital) {
  for (const bool right_key : {false, true}) {
    this->shown("x", 130);
    this->hold_shift(true, right_key);
    this->type('k');
    EXPECT_EQ(this->text(), "xK");
  }
}

TYPED_TEST(DescriptionEntry, BackspaceAndEnter) {
  using L = TypeParam;
  // Backspace cuts the last character shown; the next drawing then counts
  // one less.
  this->shown("abc", 150);
  this->put(L::description_edited, 0);
  this->type(8);
  EXPECT_EQ(this->text(), "ab");
  EXPECT_EQ(this->get(L::description_edited), 0);
  EXPECT_EQ(this->get(L::menu_key_char), 8);
  this->put(L::text_char_count, 2);
  this->type(8);
  EXPECT_EQ(this->text(), "a");
  // On an empty text it does nothing, even with the pen out of room.
  this->shown("", 200);
  this->set_byte(L::description_buffer - 1, 0x55);
  this->type(8);
  EXPECT_EQ(this->byte(L::description_buffer - 1), 0x55);
  // Enter ends the typing and stays for the menu to act on.
  this->shown("abc", 150);
  this->type(13);
  EXPECT_EQ(this->get(L::description_entry_active), 0);
  EXPECT_EQ(this->get(L::menu_key_char), 13);
  EXPECT_EQ(this->text(), "abc");
  // No longer typing: every key is left alone.
  for (const u8 key : {u8{'d'}, u8{8}, u8{13}}) {
    this->type(key);
    EXPECT_EQ(this->text(), "abc");
    EXPECT_EQ(this->get(L::menu_key_char), key);
  }
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(DescriptionEntry, NothingIsWrittenBeyondTheBuffer) {
  using L = TypeParam;
  // A count at or past the buffer's end (which the description's drawing
  // never leaves, the box being full long before) neither stores nor cuts
  // outside the buffer; the key is taken all the same, so that a "q" still
  // doesn't reach the menu.
  const u32 after = L::description_buffer + 64;
  for (u32 i = 0; i < 300; ++i) this->set_byte(after + i, 0x55);
  this->put(L::text_pen_x, 130);
  struct Case {
    u16 count;
    bool stored;  // the character lands on the buffer's last byte
  };
  for (const Case k : {Case{63, true}, Case{64, false}, Case{200, false}}) {
    SCOPED_TRACE(::testing::Message() << "count " << k.count);
    this->set_byte(L::description_buffer + 63, '-');
    this->put(L::description_edited, 0);
    this->put(L::text_char_count, k.count);
    this->type('q');
    EXPECT_EQ(this->byte(L::description_buffer + 63), k.stored ? 'q' : '-');
    EXPECT_EQ(this->byte(after), 0x55);
    EXPECT_EQ(this->get(L::menu_key_char), 0);
    EXPECT_EQ(this->get(L::description_edited), 1);
  }
  this->put(L::text_char_count, 62);
  this->type('a');
  EXPECT_EQ(this->byte(L::description_buffer + 62), 'a');
  EXPECT_EQ(this->byte(L::description_buffer + 63), 0);
  this->put(L::text_char_count, 200);
  this->type(8);
  this->put(L::text_char_count, 65);
  this->type(8);
  for (u32 i = 0; i < 300; ++i) EXPECT_EQ(this->byte(after + i), 0x55) << i;
  this->put(L::text_char_count, 64);
  this->type(8);
  EXPECT_EQ(this->byte(L::description_buffer + 63), 0);
}

TYPED_TEST(DescriptionEntry, CursorBlinksBehindTheText) {
  using L = TypeParam;
  const u32 image = L::is_dos ? 6344 : 6430;
  this->put(L::menu_origin_x, 160);
  this->put(L::menu_origin_y, 100);
  this->put(L::text_pen_y, 64);
  this->put(L::text_cursor_blink, 0);
  // Behind a text the pen is absolute: drawn where it stands.
  this->shown("abc", 301);
  std::vector<u8> blinks;
  for (int frame = 0; frame < 16; ++frame) {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    const std::size_t drawn = this->t.calls().size();
    this->run(L::draw_text_cursor);
    blinks.push_back(this->get(L::text_cursor_blink));
    const u8 blink = blinks.back();
    if (blink <= 7) {
      EXPECT_EQ(this->t.calls().size(), drawn) << frame;
      this->expect_registers_kept(before);
      continue;
    }
    ASSERT_EQ(this->t.calls().size(), drawn + 1) << frame;
    const StubCall& call = this->t.calls().back();
    EXPECT_EQ(call.eax, (before.eax & 0xFFFF0000u) | 301);
    EXPECT_EQ(call.ebx, (before.ebx & 0xFFFF0000u) | 64);
    EXPECT_EQ(call.ecx, image);
    EXPECT_GT(call.return_address, L::draw_text_cursor.address);
    // The drawing's registers are restored; the position and the picture
    // are left in EAX, EBX and ECX.
    EXPECT_EQ(this->t.c.eax, call.eax);
    EXPECT_EQ(this->t.c.ebx, call.ebx);
    EXPECT_EQ(this->t.c.ecx, image);
    this->expect_registers_kept(before, kept::eax | kept::ebx | kept::ecx);
  }
  EXPECT_EQ(blinks, (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}));
  // An empty text's pen is still relative: the origin is added for the
  // drawing only.
  this->shown("", 120);
  this->put(L::text_cursor_blink, 9);
  this->t.poison_registers();
  this->run(L::draw_text_cursor);
  ASSERT_FALSE(this->t.calls().empty());
  EXPECT_EQ(this->t.calls().back().eax & 0xFFFF, 120u + 160);
  EXPECT_EQ(this->t.calls().back().ebx & 0xFFFF, 64u + 100);
  EXPECT_EQ(recomp::ax(this->t.c), 120);
  // Not typing: no cursor and no count.
  const std::size_t drawn = this->t.calls().size();
  this->put(L::description_entry_active, 0);
  this->run(L::draw_text_cursor);
  EXPECT_EQ(this->get(L::text_cursor_blink), 10);
  EXPECT_EQ(this->t.calls().size(), drawn);
}

}  // namespace
}  // namespace kolv::testing
