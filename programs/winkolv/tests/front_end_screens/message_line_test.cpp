// The status message line: starting a text (measured once, the same text
// only restarting its lead-in), and frame by frame the box's drawing, its
// lead-in of blanks, the characters that enter every 8th frame, the text
// that fits and stands, the ticker that runs on, the empty text, and the
// drawing that happens only with the standard drivers installed.
#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

constexpr u32 text_a = 0x00700000;
constexpr u32 text_b = 0x00700100;

template <class L>
class MessageLine : public ReleaseHarness<L> {
 public:
  void TestBody() override {}

  // The measure gives the width that the test chooses; it keeps ECX, EDX
  // and ESI.
  void stub_measure(u32 width) {
    this->stub(L::measure_text_font_b,
               keeping(kept::ecx | kept::edx | kept::esi, [width](CpuState& c) { c.eax = width; }));
  }
  void write_text(u32 address, const std::string& text) {
    for (std::size_t k = 0; k <= text.size(); ++k) this->set_byte(address + k, k < text.size() ? text[k] : 0);
  }
  void show(u32 text) {
    this->t.poison_registers();
    this->t.c.esi = text;
    const CpuState before = this->t.c;
    this->run(L::show_message_line);
    this->expect_registers_kept(before);
  }
};

template <class L>
class MessageLineTest : public ::testing::Test {};
TYPED_TEST_SUITE(MessageLineTest, Releases);

TYPED_TEST(MessageLineTest, ANewTextIsMeasuredAndStartsItsLeadIn) {
  using L = TypeParam;
  struct Case {
    u32 width;
    u8 fit;
  };
  // Narrower than 90 scrolls in once; 90 and more runs as a ticker; the
  // width is read as signed.
  for (const Case k : {Case{0, 1}, Case{89, 1}, Case{90, 0}, Case{300, 0}, Case{0xFFFFFFFFu, 1}}) {
    SCOPED_TRACE(::testing::Message() << "width " << k.width);
    MessageLine<L> h;
    h.stub_measure(k.width);
    h.put(L::message_text, text_b);
    h.put(L::message_char_index, 7);
    h.put(L::message_delay, 3);
    h.put(L::message_fit_state, 2);
    h.show(text_a);
    ASSERT_EQ(h.calls_of(L::measure_text_font_b).size(), 1u);
    EXPECT_EQ(h.calls_of(L::measure_text_font_b)[0].esi, text_a);
    EXPECT_EQ(h.get(L::message_fit_state), k.fit);
    EXPECT_EQ(h.get(L::message_text), text_a);
    EXPECT_EQ(h.get(L::message_char_index), 0u);
    EXPECT_EQ(h.get(L::message_delay), 40);
    EXPECT_EQ(h.get(L::message_line_active), 1);
  }
}

TYPED_TEST(MessageLineTest, TheSameTextAgainOnlyRestartsTheLeadIn) {
  using L = TypeParam;
  struct Case {
    u8 fit_before, fit_after;
  };
  // A standing text scrolls in once more; a ticker stays a ticker.
  for (const Case k : {Case{0, 0}, Case{1, 1}, Case{2, 1}}) {
    SCOPED_TRACE(::testing::Message() << "fit state " << int{k.fit_before});
    MessageLine<L> h;
    h.stub_measure(10);
    h.put(L::message_text, text_a);
    h.put(L::message_char_index, 5);
    h.put(L::message_delay, 0);
    h.put(L::message_line_active, 0);
    h.put(L::message_fit_state, k.fit_before);
    h.show(text_a);
    EXPECT_TRUE(h.t.calls().empty());
    EXPECT_EQ(h.get(L::message_fit_state), k.fit_after);
    EXPECT_EQ(h.get(L::message_char_index), 0u);
    EXPECT_EQ(h.get(L::message_delay), 40);
    EXPECT_EQ(h.get(L::message_line_active), 1);
  }
}

TEST(MessageLineWindows, TheWindowsCopyChangesOnlyItsOwnGlobals) {
  MessageLine<Win> h;
  h.stub_measure(10);
  h.show(text_a);
  EXPECT_EQ(h.get(Win::message_text), text_a);
  EXPECT_EQ(h.get(Win::message_line_active), 1);
  for (const u32 a : {Dos::message_text.address, Dos::message_char_index.address})
    EXPECT_EQ(h.dword(a), 0u);
  for (const u32 a : {Dos::message_delay.address, Dos::message_line_active.address, Dos::message_fit_state.address})
    EXPECT_EQ(h.byte(a), 0u);
}

using L = Dos;
constexpr u32 draw_image_stub = 0x00680000;

// The drawing state the line saves and puts back, with the values the test
// leaves there.
struct Saved {
  u32 address, size, value;
};
const Saved drawing_state[] = {
    {L::image_clip_left.address, 2, 0x1111},       {L::image_clip_top.address, 2, 0x2222},
    {L::image_clip_right.address, 2, 0x3333},      {L::image_clip_bottom.address, 2, 0x4444},
    {L::image_draw_dword_1.address, 4, 0x55555555}, {L::image_draw_dword_2.address, 4, 0x66666666},
    {L::draw_page_address.address, 4, 0x77777777},  {L::transfer_reload_count.address, 2, 0x8888},
    {L::drawing_setup_word.address, 2, 0x9999},    {L::draw_page_segment.address, 2, 0xAAAA},
    {L::image_draw_word_1.address, 2, 0xBBBB},     {L::image_draw_word_2.address, 2, 0xCCCC},
    {L::image_draw_word_3.address, 2, 0xDDDD},
};

class MessageBox : public MessageLine<Dos> {
 public:
  MessageBox() {
    set_dword(L::render_driver_table, draw_image_stub);
    t.stub(draw_image_stub, keeping(kept::none));
    stub(L::save_vga_write_state, keeping(kept::all));
    stub(L::restore_vga_write_state, keeping(kept::all));
    // The text routine records the clip rectangle and pen it was called
    // with.
    stub(L::draw_text_font_a, keeping(kept::none, [this](CpuState& c) {
           clip_at_text = {get(L::image_clip_left), get(L::image_clip_top), get(L::image_clip_right),
                           get(L::image_clip_bottom)};
           pen_at_text = {static_cast<u32>(get(L::clipped_text_pen_x)), static_cast<u32>(get(L::clipped_text_pen_y))};
           page_at_text = get(L::draw_page_address);
         }));
    put(L::standard_drivers_installed, 1);
    for (const Saved& s : drawing_state)
      s.size == 2 ? set_word(s.address, s.value) : set_dword(s.address, s.value);
    put(L::shown_page_segment, 0xA400);
    for (u32 k = 0; k < 26; ++k) set_byte(L::message_window + k, 0);
  }

  // Starts `text` (narrower than the box when `fits`) as a caller would.
  void start(u32 address, const std::string& text, bool fits) {
    write_text(address, text);
    t.forget_calls();
    stub_measure(fits ? 40 : 200);
    show(address);
  }

  // One frame of the DOS layer; all registers and the drawing state must
  // come back.
  void frame() {
    t.poison_registers();
    const CpuState before = t.c;
    run(L::draw_status_message_line);
    expect_registers_kept(before);
    for (const Saved& s : drawing_state)
      EXPECT_EQ(s.size == 2 ? word(s.address) : dword(s.address), s.value) << std::hex << s.address;
  }
  void frames(u32 n) {
    for (u32 k = 0; k < n; ++k) frame();
  }

  std::string box() {
    std::string out;
    for (u32 k = 0; k < 25; ++k) {
      const u8 ch = byte(L::message_window + k);
      out += ch == 0 ? '.' : static_cast<char>(ch);
    }
    return out;
  }

  std::vector<u32> clip_at_text, pen_at_text;
  u32 page_at_text = 0;
};

TEST(MessageLineDrawing, OneFrameDrawsTheBoxAndTheTextInsideTheClipRectangle) {
  MessageBox h;
  h.start(text_a, "READY", true);
  h.t.forget_calls();
  h.frame();
  const std::vector<u32> expected = {L::save_vga_write_state.address, draw_image_stub, L::draw_text_font_a.address,
                                     L::restore_vga_write_state.address};
  EXPECT_EQ(h.calls(), expected);
  const std::vector<StubCall>& calls = h.t.calls();
  EXPECT_EQ(calls[1].ecx & 0xFFFF, 1257u);
  EXPECT_EQ(calls[1].eax & 0xFFFF, 25u);
  EXPECT_EQ(calls[1].ebx & 0xFFFF, 136u);
  EXPECT_EQ(calls[2].esi, L::message_window);
  EXPECT_EQ(calls[2].eax, 29u);
  EXPECT_EQ(calls[2].ebx, 140u);
  EXPECT_EQ(h.clip_at_text, (std::vector<u32>{26, 138, 120, 160}));
  EXPECT_EQ(h.pen_at_text, (std::vector<u32>{29, 140}));
  // The drawing goes to the shown page.
  EXPECT_EQ(h.page_at_text, 0xA4000u);
  for (const StubCall& call : calls) {
    EXPECT_GT(call.return_address, L::draw_status_message_line.address);
    EXPECT_LT(call.return_address, L::draw_status_message_line.address + 0x10);
  }
}

TEST(MessageLineDrawing, OnlyTheStandardDriversShowTheLine) {
  for (const u8 installed : {u8{0}, u8{2}, u8{255}}) {
    SCOPED_TRACE(::testing::Message() << "drivers flag " << int{installed});
    MessageBox h;
    h.start(text_a, "READY", true);
    h.put(L::standard_drivers_installed, installed);
    h.put(L::ticker_phase, 3);
    h.t.forget_calls();
    h.frames(50);
    EXPECT_TRUE(h.t.calls().empty());
    // Nothing moves and the line stays active.
    EXPECT_EQ(h.get(L::message_delay), 40);
    EXPECT_EQ(h.get(L::ticker_phase), 3);
    EXPECT_EQ(h.get(L::message_line_active), 1);
    EXPECT_EQ(h.box(), std::string(25, '.'));
    // Back on the standard drivers the line goes on where it was.
    h.put(L::standard_drivers_installed, 1);
    h.frame();
    EXPECT_EQ(h.get(L::message_delay), 39);
  }
}

TEST(MessageLineDrawing, AFittingTextEntersAfterTheLeadInAndThenStands) {
  MessageBox h;
  h.put(L::ticker_phase, 0);
  h.set_byte(L::message_window + 3, 'X');
  h.start(text_a, "HI", true);
  // 39 frames of blanks clear the box.
  h.frames(39);
  EXPECT_EQ(h.box(), std::string(25, ' '));
  EXPECT_EQ(h.get(L::message_delay), 1);
  EXPECT_EQ(h.get(L::ticker_phase), 39 % 8);
  // The lead-in ends; characters enter on frames where the phase comes
  // round to 0.
  h.frame();  // phase 0: 'H' enters
  EXPECT_EQ(h.box(), std::string(24, ' ') + "H");
  h.frames(7);
  EXPECT_EQ(h.box(), std::string(24, ' ') + "H");
  h.frame();  // 'I' enters: the end of the text
  EXPECT_EQ(h.box(), std::string(23, ' ') + "HI");
  EXPECT_EQ(h.get(L::message_fit_state), 2);
  EXPECT_EQ(h.get(L::message_char_index), 0u);
  const u8 phase = h.get(L::ticker_phase);
  h.frames(40);
  EXPECT_EQ(h.box(), std::string(23, ' ') + "HI");
  EXPECT_EQ(h.get(L::ticker_phase), phase);
}

TEST(MessageLineDrawing, AWideTextRunsThroughTheBoxOverAndOver) {
  MessageBox h;
  h.put(L::ticker_phase, 0);
  h.start(text_a, "ABC", false);
  h.frames(40);  // the lead-in, then 'A'
  EXPECT_EQ(h.box().substr(24), "A");
  h.frames(16);  // 'B', 'C'
  EXPECT_EQ(h.box().substr(22), "ABC");
  EXPECT_EQ(h.get(L::message_char_index), 0u);
  h.frames(8);  // 'A' again, right after 'C'
  EXPECT_EQ(h.box().substr(21), "ABCA");
  EXPECT_EQ(h.get(L::message_fit_state), 0);
}

TEST(MessageLineDrawing, AnEmptyTextEndsAtItsTerminator) {
  MessageBox h;
  h.put(L::ticker_phase, 0);
  h.set_byte(text_a + 1, 'Z');  // beyond the terminator: never shown
  h.set_byte(text_a, 0);
  h.t.forget_calls();
  h.stub_measure(0);
  h.show(text_a);
  EXPECT_EQ(h.get(L::message_fit_state), 1);
  h.frames(40);
  EXPECT_EQ(h.get(L::message_char_index), 0u);
  EXPECT_EQ(h.get(L::message_fit_state), 2);
  EXPECT_EQ(h.box(), std::string(24, ' ') + ".");
  h.frames(40);
  EXPECT_EQ(h.box(), std::string(24, ' ') + ".");
}

TEST(MessageLineDrawing, TheSameTextAgainScrollsAStandingTextInOnceMore) {
  MessageBox h;
  h.put(L::ticker_phase, 0);
  h.start(text_a, "OK", true);
  h.frames(48);
  ASSERT_EQ(h.get(L::message_fit_state), 2);
  ASSERT_EQ(h.box(), std::string(23, ' ') + "OK");
  h.t.forget_calls();
  h.show(text_a);
  EXPECT_TRUE(h.calls_of(L::measure_text_font_b).empty());
  h.frames(25);  // the lead-in's blanks push the text out
  EXPECT_EQ(h.box(), std::string(25, ' '));
  h.frames(14 + 8);
  EXPECT_EQ(h.box(), std::string(24, ' ') + "O");
  h.frames(8);
  EXPECT_EQ(h.box(), std::string(23, ' ') + "OK");
  EXPECT_EQ(h.get(L::message_fit_state), 2);
}

TEST(MessageLineDrawing, ANewTextStartsOverWhileTheOldOneRuns) {
  MessageBox h;
  h.put(L::ticker_phase, 0);
  h.start(text_a, "FIRST TEXT THAT RUNS", false);
  h.frames(60);
  h.start(text_b, "GO", true);
  EXPECT_EQ(h.get(L::message_char_index), 0u);
  EXPECT_EQ(h.get(L::message_delay), 40);
  h.frames(39);
  EXPECT_EQ(h.box(), std::string(25, ' '));
}

}  // namespace
}  // namespace kolv::testing
