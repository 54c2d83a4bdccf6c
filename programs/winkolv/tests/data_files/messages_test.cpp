/*
 * Runs the guest routines for on-screen messages, the input line, the player-button row and the
 * panel button, and checks what they draw and how they treat clicks. Stubs for the image driver
 * and the string routines turn register arguments into Drawn entries, so a test can compare a
 * whole picture in drawing order; message records, timer and index are read straight from guest
 * memory. The fixture ends its setup by clearing the messages, so a test starts from an empty
 * table. Messages and buttons share the current index and the compose flag, which is why button
 * tests also add messages. Windows-only routines get a harness of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_log.h"
#include "data_files/messages.h"
#include "fake_files.h"
#include "release_table.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::CallLog;
using testing::guest_text;
using testing::LoggedCall;
using testing::put_text;
namespace kept = recomp::testing::kept_registers;

// Scratch area for guest strings and tables. In the fixture, add() writes at +0, player labels
// start at +0x100, the recipient text is at +0x200 and button positions start at +0x300.
constexpr u32 texts = 0x00680000;

// What was drawn: an image or a string, where, and how.
struct Drawn {
  std::string what;  // "image N" or the text
  // Font and width stay 0 for images, as do the variant and bottom below, since the image stub
  // does not record them.
  u32 x, y, font, width;
  u8 variant;
  // The view's bottom at the moment of drawing; the routines put the old one back, so it cannot be
  // read afterwards.
  u16 bottom;
  bool operator==(const Drawn&) const = default;
};
// Lets a failed comparison print readable entries. The variant is converted to int because a u8
// would be printed as a character.
std::ostream& operator<<(std::ostream& os, const Drawn& d) {
  return os << d.what << " @" << d.x << "," << d.y << " font " << d.font << " width " << d.width << " variant "
            << int{d.variant} << " bottom " << d.bottom;
}

template <class L>
class Messages : public ::testing::Test {
 protected:
  static constexpr u32 image_driver = L::is_dos ? 0x1070000u : 0x470000u;
  static constexpr u32 player_routine = L::is_dos ? 0x1070100u : 0x470100u;

  Messages() : log(t) {
    testing::install_release(t, L::is_dos);
    wr32(t.c, L::render_driver_table, image_driver);
    // The call is already in the log when the body runs, so back() is the current one. The image
    // number is in the low half of ECX, x and y in the low halves of EAX and EBX.
    log.stub(image_driver, 0, {.body = [this](CpuState&) {
                                 const LoggedCall& k = log.calls().back();
                                 drawn.push_back({"image " + std::to_string(k.ecx & 0xFFFF), k.eax & 0xFFFF,
                                                  k.ebx & 0xFFFF, 0, 0, 0, 0});
                               },
                               .kept = kept::none});
    // Both string routines are recorded alike, so the tests do not tell which of the two drew a
    // text.
    for (recomp::Routine r : {L::draw_string, L::draw_capitals_string})
      log.stub(r.address, 0, {.body = [this](CpuState& c) {
                                const LoggedCall& k = log.calls().back();
                                const std::string text = guest_text(c, k.esi);
                                drawn.push_back({text, k.eax, k.ebx, k.ecx, k.edx, get(c, L::font_variant_flag),
                                                 get(c, L::view_height)});
                                // Moves the pen as if each character were 6 wide. The routines
                                // place the cursor and further labels from this pen, so the
                                // expected positions depend on the 6.
                                put(c, L::text_pen_x, k.eax + 6 * static_cast<u32>(text.size()));
                                put(c, L::text_pen_y, k.ebx);
                              },
                              .kept = kept::none});
    log.stub(L::point_in_rectangle.address, 0, {.body = [](CpuState& c) {
                                                  // Compares as signed numbers with both edges inside:
                                                  // EAX <= ESI <= ECX for x and EBX <= EDI <= EDX for
                                                  // y. The result goes back in the carry flag, and the
                                                  // click limits in the tests rest on it.
                                                  const auto s = [](u32 v) { return static_cast<recomp::i32>(v); };
                                                  c.cf = s(c.eax) <= s(c.esi) && s(c.esi) <= s(c.ecx) &&
                                                         s(c.ebx) <= s(c.edi) && s(c.edi) <= s(c.edx);
                                                }});
    log.stub(L::begin_message_to_player.address);
    log.stub(player_routine, 0, {.body = nullptr, .kept = kept::none});
    // All four players share one stub routine but have labels of their own, P0 to P3, so a drawn
    // label names its player.
    for (u32 p = 0; p < 4; ++p) {
      wr32(t.c, L::player_routine_table + 4 * p, player_routine);
      put_text(t.c, texts + 0x100 + 16 * p, "P" + std::to_string(p));
      wr32(t.c, L::player_label_table + 4 * p, texts + 0x100 + 16 * p);
    }
    if constexpr (!L::is_dos) {
      log.stub(Win::select_alliance_side.address);
      // Returns a recipient mask in CL and a text in ESI with carry clear; both registers are
      // results and so are not in the kept mask.
      log.stub(Win::compose_recipient_line.address, 0,
               {.body =
                    [](CpuState& c) {
                      recomp::set_cl(c, 0x85);
                      c.esi = texts + 0x200;
                      c.cf = 0;
                    },
                .kept = kept::eax | kept::ebx | kept::edx | kept::ebp});
      put_text(t.c, texts + 0x200, "to:");
      put_text(t.c, Win::recipient_separator_text, ",");
    }
    // A value no routine would set by itself, so finding 777 later means the view's bottom was
    // restored.
    put(t.c, L::view_height, 777);
    put(t.c, L::screen_height, 480);
    // Has to come before a test adds anything: a free record is marked by 0xFFFF, and zeroed
    // memory would not look free.
    run(L::clear_screen_messages);
  }

  void run(recomp::Routine r) { ASSERT_TRUE(t.run(r.address)); }
  // Records are 73 bytes: x at 0, y at 2, the text pointer at 4, the sender at 8 and the text
  // itself from 12. Records 0 to 4 hold messages, record 5 the input line.
  u32 record(u32 k) { return L::screen_message_table + 73 * k; }
  // Adds a message at (64, 64) and checks on each use that the listed registers come back
  // unchanged.
  void add(const std::string& text, u8 sender = 1) {
    put_text(t.c, texts, text);
    t.poison_registers();
    // The upper halves hold junk, because only the low word of a position and the low byte of the
    // sender count.
    t.c.eax = 0x11110000u | 64, t.c.ebx = 0x11110000u | 64, t.c.ecx = 0x11110000u | sender, t.c.esi = texts;
    const recomp::CpuState before = t.c;
    run(L::add_screen_message);
    EXPECT_EQ(t.c.eax, before.eax);
    EXPECT_EQ(t.c.ecx, before.ecx);
    EXPECT_EQ(t.c.edx, before.edx);
    EXPECT_EQ(t.c.edi, before.edi);
    EXPECT_EQ(t.c.esp, before.esp);
  }
  // Follows the record's pointer, so a pointer to the wrong record shows up as a wrong text.
  std::string text_of(u32 k) { return guest_text(t.c, rd32(t.c, record(k) + 4)); }
  bool free(u32 k) { return rd16(t.c, record(k)) == 0xFFFF; }
  u32 timer() { return get(t.c, L::message_display_timer); }
  u32 index() { return get(t.c, L::current_message_index); }

  GuestHarness t;
  CallLog log;
  std::vector<Drawn> drawn;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(Messages, Releases);

TYPED_TEST(Messages, SixMessagesScrollTheOldestOut) {
  using L = TypeParam;
  for (int k = 1; k <= 6; ++k) this->add("message " + std::to_string(k));
  // The sixth message pushes out the first, so record k holds message k + 2. The pointer must lead
  // to the record's own text after the move, and y stays with the slot: 64, 80, up to 128.
  for (u32 k = 0; k < 5; ++k) {
    EXPECT_EQ(this->text_of(k), "message " + std::to_string(k + 2)) << k;
    EXPECT_EQ(rd32(this->t.c, this->record(k) + 4), this->record(k) + 12) << "own text";
    EXPECT_EQ(rd16(this->t.c, this->record(k) + 2), 64 + 16 * k);
  }
  // The newest message becomes the current one and restarts the timer.
  EXPECT_EQ(this->index(), 4u);
  EXPECT_EQ(this->timer(), 170u);
  EXPECT_EQ(get(this->t.c, L::shared_scratch_dword), this->record(4));
  // Scrolling stops at record 4 and leaves the input line's record free.
  EXPECT_TRUE(this->free(5));
}

TYPED_TEST(Messages, TextsAreCutAtFiftyNineCharacters) {
  // The second text is one character too long, so that the cut can be seen exactly between the
  // last 'b' and the 'c'.
  const std::string s59(59, 'a'), s60 = std::string(59, 'b') + "c";
  this->add(s59);
  EXPECT_EQ(this->text_of(0), s59);
  // The text starts at 12, so 59 characters end at 70 and the closing zero is at 71.
  EXPECT_EQ(rd8(this->t.c, this->record(0) + 71), 0);
  this->add(s60 + "more");
  EXPECT_EQ(this->text_of(1), std::string(59, 'b'));
  EXPECT_EQ(rd8(this->t.c, this->record(1) + 71), 0);
  wr8(this->t.c, this->record(2) + 13, 0x77);
  this->add("");
  EXPECT_EQ(this->text_of(2), "");
  EXPECT_EQ(rd8(this->t.c, this->record(2) + 13), 0x77) << "only the zero byte is stored";
}

TYPED_TEST(Messages, SteppingThroughTheMessages) {
  using L = TypeParam;
  // Hidden: only the timer restarts, even with no message.
  put(this->t.c, L::message_display_timer, 0);
  this->run(L::show_previous_message);
  EXPECT_EQ(this->timer(), 170u);
  // Shown with no message: nothing changes.
  put(this->t.c, L::message_display_timer, 9);
  this->run(L::show_previous_message);
  EXPECT_EQ(this->timer(), 9u);
  // One message: the timer restarts, the index stays.
  this->add("one");
  // Any nonzero timer means that messages are shown; 9 is also easy to tell from a restart at 170.
  put(this->t.c, L::message_display_timer, 9);
  this->run(L::show_next_message);
  EXPECT_EQ(this->timer(), 170u);
  EXPECT_EQ(this->index(), 0u);
  // From record 0 backwards: record 5 is free, so record 4.
  for (int k = 0; k < 4; ++k) this->add("m");
  put(this->t.c, L::current_message_index, 0);
  this->run(L::show_previous_message);
  EXPECT_EQ(this->index(), 4u);
  this->run(L::show_next_message);
  EXPECT_EQ(this->index(), 0u) << "past the free record 5";
  // The input line in use is a record like the others.
  wr16(this->t.c, this->record(5), 56);
  put(this->t.c, L::current_message_index, 4);
  this->run(L::show_next_message);
  EXPECT_EQ(this->index(), 5u);
}

TYPED_TEST(Messages, FindingAFreeSlot) {
  using L = TypeParam;
  this->add("a");
  this->add("b");
  this->t.c.ecx = 0x1234;
  this->run(L::find_free_message_slot);
  EXPECT_EQ(this->t.c.cf, 0);
  // With two messages, record 2 is the first free one and EDX holds its line offset, 2 * 16 = 32.
  EXPECT_EQ(this->t.c.edi, this->record(2));
  EXPECT_EQ(this->t.c.edx, 32u);
  EXPECT_EQ(this->t.c.ecx, 0x1234u);
  for (int k = 0; k < 3; ++k) this->add("c");
  this->run(L::find_free_message_slot);
  // With five messages the search fails with carry set, yet EDI and EDX still point past the last
  // message: record 5 and 5 * 16 = 80.
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.edi, this->record(5));
  EXPECT_EQ(this->t.c.edx, 80u);
  this->run(L::count_screen_messages);
  EXPECT_EQ(this->t.c.eax, 5u);
}

TYPED_TEST(Messages, ANewMessageShowsOnOneHundredAndSeventyCalls) {
  using L = TypeParam;
  this->add("hello", 2);
  int lines = 0;
  // The drawing routine counts the timer down itself. Running past 170 calls shows that the text
  // also stops appearing.
  for (int call = 0; call < 200; ++call) {
    this->drawn.clear();
    this->run(L::draw_message_area);
    for (const Drawn& d : this->drawn) lines += d.what == "hello";
  }
  EXPECT_EQ(lines, 170);
  EXPECT_EQ(get(this->t.c, L::view_height), 777) << "the view's bottom comes back";
}

TYPED_TEST(Messages, AShownMessageLine) {
  using L = TypeParam;
  this->add("hi there", 2);
  this->run(L::draw_message_area);
  const u32 bg = L::message_background_image, separator = L::message_separator_image;
  // From the message's corner at (64, 64): three background pieces side by side, then the label at
  // +3, the separator at +35 and the text at +39. Label and text are clipped 12 below their top.
  std::vector<Drawn> expected = {
      {"image " + std::to_string(bg), 64, 64, 0, 0, 0, 0},
      {"image " + std::to_string(bg + 1), 64 + 104, 64, 0, 0, 0, 0},
      {"image " + std::to_string(bg + 2), 64 + 164, 64, 0, 0, 0, 0},
      {"P2", 67, 67, L::label_font, 128, 0, 67 + 12},
      {"image " + std::to_string(separator), 99, 67, 0, 0, 0, 0},
      {"hi there", 103, 67, L::message_font, 128, 0, 67 + 12},
  };
  EXPECT_EQ(this->drawn, expected);
  EXPECT_EQ(this->log.calls_to(this->player_routine).size(), 1u);
  // Sender 0xFF: no label and no player routine.
  this->drawn.clear();
  // This second message becomes the current one, so only it is drawn: three background pieces, the
  // separator and the text.
  this->add("anonymous", 0xFF);
  this->run(L::draw_message_area);
  ASSERT_EQ(this->drawn.size(), 5u);
  EXPECT_EQ(this->drawn[3].what, "image " + std::to_string(separator));
  EXPECT_EQ(this->drawn[4].what, "anonymous");
  EXPECT_EQ(this->drawn[4].bottom, 200) << "the area's own bottom";
}

TYPED_TEST(Messages, TheInputLineBlinksItsCursor) {
  using L = TypeParam;
  // The input line is set up by hand in record 5 with its x, text pointer and sender byte, and the
  // compose flag makes it visible.
  put_text(this->t.c, this->record(5) + 12, "abc");
  wr16(this->t.c, this->record(5), 56);
  wr32(this->t.c, this->record(5) + 4, this->record(5) + 12);
  wr8(this->t.c, this->record(5) + 8, 0);
  put(this->t.c, L::message_compose_flag, 1);
  int cursors = 0;
  // Eight ticks cover the blink: the cursor is expected in two of them.
  for (u32 tick = 0; tick < 8; ++tick) {
    put(this->t.c, L::game_tick_counter, tick);
    this->drawn.clear();
    this->run(L::draw_message_area);
    for (const Drawn& d : this->drawn)
      if (d.what == "image " + std::to_string(L::cursor_image)) {
        ++cursors;
        // x is the line's 56, plus 39 to the text, plus three characters of 6 from the stub's pen:
        // 113.
        EXPECT_EQ(d.x, 56 + 39 + 6 * 3u) << "right after the text";
        EXPECT_EQ(d.y, 186 + 3u);
      }
  }
  EXPECT_EQ(cursors, 2);
  // An empty line puts it at the text's start.
  put_text(this->t.c, this->record(5) + 12, "");
  // Tick 4 is one at which the cursor is shown; with no characters it stands at 56 + 39 = 95.
  put(this->t.c, L::game_tick_counter, 4);
  this->drawn.clear();
  this->run(L::draw_message_area);
  EXPECT_EQ(this->drawn.back().what, "image " + std::to_string(L::cursor_image));
  EXPECT_EQ(this->drawn.back().x, 56u + 39);
  // Not composing: nothing drawn.
  put(this->t.c, L::message_compose_flag, 0);
  this->drawn.clear();
  this->run(L::draw_message_area);
  EXPECT_TRUE(this->drawn.empty());
}

TYPED_TEST(Messages, HighResolutionUsesTheAlternateGlyphsOnlyForTheInputLine) {
  using L = TypeParam;
  put(this->t.c, L::high_resolution_flag, 1);
  put(this->t.c, L::button_row_offset, 80);
  this->add("shown", 1);
  put_text(this->t.c, this->record(5) + 12, "");
  wr16(this->t.c, this->record(5), 56);
  wr32(this->t.c, this->record(5) + 4, this->record(5) + 12);
  // With 0xFF as the sender the input line has no label, so its first drawing is the separator.
  wr8(this->t.c, this->record(5) + 8, 0xFF);
  put(this->t.c, L::message_compose_flag, 1);
  put(this->t.c, L::game_tick_counter, 0);
  this->run(L::draw_message_area);
  // The input line: x 112, y 377 + 80; separator at x + 70, y - 1; text at
  // x + 78 with the width 256; two cursors at x + 77.
  const u32 x = 112, y = 377 + 80;
  // The input line is drawn before the message, so its four drawings open the list. The text's
  // bottom is the screen height, 480, and its variant is 1.
  std::vector<Drawn> input(this->drawn.begin(), this->drawn.begin() + 4);
  std::vector<Drawn> expected = {
      {"image " + std::to_string(L::input_separator_image), x + 70, y - 1, 0, 0, 0, 0},
      {"", x + 78, y - 1, L::message_font, 256, 1, 480},
      {"image " + std::to_string(L::cursor_image), x + 77, y - 1 + 2, 0, 0, 0, 0},
      {"image " + std::to_string(L::cursor_image), x + 77, y - 1 + 10, 0, 0, 0, 0},
  };
  EXPECT_EQ(input, expected);
  // The flag must be cleared after the input line, or the message drawn next would get the
  // alternate glyphs too.
  EXPECT_EQ(get(this->t.c, L::font_variant_flag), 0);
  // The shown message: normal glyphs, width 128, at (192, 128).
  const Drawn& text = this->drawn.back();
  EXPECT_EQ(text.what, "shown");
  EXPECT_EQ(text.x, 192u + 39);
  EXPECT_EQ(text.width, 128u);
  EXPECT_EQ(text.variant, 0);
}

TYPED_TEST(Messages, ClicksOnTheMessageAndOnItsCloseBox) {
  using L = TypeParam;
  put(this->t.c, L::linked_game_flag, 1);
  this->add("reply to me", 3);
  struct Case {
    u16 x, y;
    bool taken, reply;
  };
  // At y 70, x 228 falls on the message and opens a reply, 236 falls on the close box, and 245 is
  // past the right edge. The last case has a good x but lies below the line.
  for (const Case& k : {Case{228, 70, true, true}, Case{236, 70, true, false}, Case{245, 70, false, false},
                        Case{100, 79, false, false}}) {
    this->log.clear();
    // Restored for each case, because a taken click hides the message by setting the timer to 0,
    // for a reply as well as for closing.
    put(this->t.c, L::message_display_timer, 50);
    put(this->t.c, L::pointer_x, k.x);
    put(this->t.c, L::pointer_y, k.y);
    this->t.c.ebx = 0x4321;
    this->run(L::handle_message_area_click);
    EXPECT_EQ(this->t.c.cf, k.taken ? 1 : 0) << k.x;
    EXPECT_EQ(this->timer(), k.taken ? 0u : 50u) << k.x;
    const std::vector<LoggedCall> replies = this->log.calls_to(L::begin_message_to_player.address);
    ASSERT_EQ(replies.size(), k.reply ? 1u : 0u) << k.x;
    if (k.reply) {
      // The reply goes to the sender stored with the message, passed in CL.
      EXPECT_EQ(replies[0].ecx & 0xFF, 3u);
    }
    EXPECT_EQ(this->t.c.ebx, 0x4321u);
    // The click position is stored before the hit is decided, so it is there for misses too.
    EXPECT_EQ(get(this->t.c, L::message_click_x), k.x);
  }
  // Hidden messages take no click.
  put(this->t.c, L::message_display_timer, 0);
  put(this->t.c, L::pointer_x, 100);
  this->run(L::handle_message_area_click);
  EXPECT_EQ(this->t.c.cf, 0);
}

TEST(MessagesWin, ARecipientLineListsItsPlayers) {
  GuestHarness t;
  CallLog log(t);
  testing::install_release(t, false);
  std::vector<std::pair<std::string, u32>> strings;
  wr32(t.c, Win::render_driver_table, 0x470000);
  log.stub(0x470000, 0, {.body = nullptr, .kept = kept::none});
  log.stub(0x470100, 0, {.body = nullptr, .kept = kept::none});
  log.stub(Win::draw_string.address, 0, {.body = [&](CpuState& c) {
                                          const LoggedCall& k = log.calls().back();
                                          const std::string text = guest_text(c, k.esi);
                                          strings.push_back({text, k.eax});
                                          // The positions of the labels below come from this pen,
                                          // so the stub has to advance it.
                                          put(c, Win::text_pen_x, k.eax + 6 * static_cast<u32>(text.size()));
                                          put(c, Win::text_pen_y, k.ebx);
                                        },
                                        .kept = kept::none});
  for (u32 p = 0; p < 4; ++p) {
    wr32(t.c, Win::player_routine_table + 4 * p, 0x470100);
    put_text(t.c, texts + 16 * p, "P" + std::to_string(p));
    wr32(t.c, Win::player_label_table + 4 * p, texts + 16 * p);
  }
  put_text(t.c, Win::recipient_separator_text, ",");
  put_text(t.c, texts + 0x100, "hey");
  // The low four bits name players: 0x85 has bits 0 and 2 set and lists P0 and P2. 0x8F has all
  // four set, and then no labels follow the text.
  for (u8 sender : {u8{0x85}, u8{0x8F}}) {
    strings.clear();
    t.c.eax = 64, t.c.ebx = 64, t.c.ecx = sender, t.c.esi = texts + 0x100, t.c.ebp = 0;
    ASSERT_TRUE(t.run(Win::draw_message_line.address));
    if (sender == 0x85) {
      // The text from x + 4, then player 0's label, the separator and
      // player 2's label, each after the text drawn before it.
      const std::vector<std::pair<std::string, u32>> expected = {
          {"hey", 68}, {"P0", 68 + 18 + 3}, {",", 89 + 12}, {"P2", 101 + 6 + 3}};
      EXPECT_EQ(strings, expected);
    } else {
      EXPECT_EQ(strings, (std::vector<std::pair<std::string, u32>>{{"hey", 68}}));
    }
  }
}

// The player-button row ------------------------------------------------------

template <class L>
void write_buttons(CpuState& c) {
  // Three players: buttons at 10, 110, 210 (low resolution) and 20, 220,
  // 420 (high), hit widths 40 / 80, label widths 30 / 60.
  for (u32 k = 0; k < 3; ++k) {
    // Positions are 16-bit words in a list of their own, one list for each resolution.
    wr16(c, texts + 0x300 + 2 * k, 10 + 100 * k);
    wr16(c, texts + 0x340 + 2 * k, 20 + 200 * k);
  }
  // The tables are indexed by the number of players, not by the player, so entry 3 is the one used
  // for a three-player game.
  wr32(c, L::button_positions_low + 4 * 3, texts + 0x300);
  wr32(c, L::button_positions_high + 4 * 3, texts + 0x340);
  wr8(c, L::button_hit_widths_low + 3, 40);
  wr8(c, L::button_hit_widths_high + 3, 80);
  wr8(c, L::button_label_widths_low + 3, 30);
  wr8(c, L::button_label_widths_high + 3, 60);
  put(c, L::player_count, 3);
  put(c, L::linked_game_flag, 1);
  // Makes button 1 the local player's own, which steps back through the messages instead of
  // starting one.
  put(c, L::local_player_side, 1);
}

TYPED_TEST(Messages, ButtonClicksReplyOrStepBack) {
  using L = TypeParam;
  write_buttons<L>(this->t.c);
  // Two messages are needed for a step back from index 1 to index 0 to be possible.
  this->add("earlier");
  this->add("later");
  struct Case {
    u16 x, y;
    int player;  // -1: no hit
  };
  // The hit area starts 8 to the right of the button's position and includes both edges: button 0
  // from 18, button 2 up to 210 + 8 + 40 = 258. Rows 189 to 199 count, 200 does not, and 70 lies
  // between two buttons.
  for (const Case& k : {Case{18, 189, 0}, Case{118, 199, 1}, Case{258, 195, 2}, Case{70, 195, -1},
                        Case{17, 195, -1}, Case{118, 200, -1}}) {
    this->log.clear();
    // Reset for each case, because the local player's button changes it.
    put(this->t.c, L::current_message_index, 1);
    put(this->t.c, L::pointer_x, k.x);
    put(this->t.c, L::pointer_y, k.y);
    // Set beforehand so that a miss has to clear the carry flag, not merely leave it.
    this->t.c.cf = 1;
    this->run(L::handle_player_button_click);
    const std::vector<LoggedCall> starts = this->log.calls_to(L::begin_message_to_player.address);
    if (k.player < 0) {
      EXPECT_EQ(this->t.c.cf, 0) << k.x;
      EXPECT_TRUE(starts.empty());
      EXPECT_EQ(this->index(), 1u);
    } else if (k.player == 1) {
      EXPECT_TRUE(starts.empty());
      EXPECT_EQ(this->index(), 0u) << "one's own button steps back";
    } else {
      ASSERT_EQ(starts.size(), 1u) << k.x;
      EXPECT_EQ(starts[0].ecx & 0xFF, static_cast<u32>(k.player));
    }
  }
  // While a message is composed the row takes no click.
  put(this->t.c, L::message_compose_flag, 1);
  put(this->t.c, L::pointer_x, 18);
  put(this->t.c, L::pointer_y, 189);
  this->log.clear();
  this->run(L::handle_player_button_click);
  EXPECT_EQ(this->t.c.cf, 0);
  // Not even the rectangle test is called, so the flag is checked before anything else.
  EXPECT_TRUE(this->log.calls().empty());
}

TEST(MessagesWin, TheSecondEntrySelectsARecipient) {
  GuestHarness t;
  CallLog log(t);
  testing::install_release(t, false);
  // Looks at x only, which is enough here because the pointer is on the row.
  log.stub(Win::point_in_rectangle.address, 0, {.body = [](CpuState& c) { c.cf = c.eax <= c.esi && c.esi <= c.ecx; }});
  log.stub(Win::select_alliance_side.address);
  log.stub(Win::begin_message_to_player.address);
  write_buttons<Win>(t.c);
  put(t.c, Win::pointer_x, 118);
  put(t.c, Win::pointer_y, 190);
  ASSERT_TRUE(t.run(Win::handle_player_button_click_for_recipient.address));
  // The last entry, since rectangle tests are logged before it. The player found is the local one,
  // yet this entry selects it as a recipient and does not step back.
  EXPECT_EQ(log.addresses().back(), Win::select_alliance_side.address);
  EXPECT_EQ(log.calls().back().ecx & 0xFF, 1u);
  EXPECT_EQ(get(t.c, Win::player_button_entry_flag), 0);
  ASSERT_TRUE(t.run(Win::handle_player_button_click.address));
  // The two entries leave different values in the flag: 0 for choosing a recipient, 1 for the
  // ordinary click.
  EXPECT_EQ(get(t.c, Win::player_button_entry_flag), 1);
}

TYPED_TEST(Messages, OneButtonPerPlayerOfTheGame) {
  using L = TypeParam;
  write_buttons<L>(this->t.c);
  // The last button must belong to another player, or its click would step back and start no
  // message.
  put(this->t.c, L::local_player_side, 0);
  for (u16 players : {2, 3, 4}) {
    // Fills the table entries for this player count, with buttons 70 apart, replacing the
    // three-player ones from write_buttons when the count is 3.
    for (u32 k = 0; k < players; ++k) wr16(this->t.c, texts + 0x380 + 2 * k, 10 + 70 * k);
    wr32(this->t.c, L::button_positions_low + 4 * players, texts + 0x380);
    wr8(this->t.c, L::button_label_widths_low + players, 20);
    wr8(this->t.c, L::button_hit_widths_low + players, 20);
    put(this->t.c, L::player_count, players);
    this->drawn.clear();
    this->run(L::draw_player_button_labels);
    ASSERT_EQ(this->drawn.size(), players);
    // The label is 11 to the right of the button's position; for four players that is 10 + 210 +
    // 11 = 231. Its width comes from the table entry for the count.
    EXPECT_EQ(this->drawn.back(), (Drawn{"P" + std::to_string(players - 1), 10 + 70u * (players - 1) + 11, 189,
                                         L::button_label_font, 20, 0, 198}));
    // The last button takes its click.
    this->log.clear();
    // Exactly the left edge of the last button's hit area, 8 from its position.
    put(this->t.c, L::pointer_x, 10 + 70 * (players - 1) + 8);
    put(this->t.c, L::pointer_y, 190);
    this->run(L::handle_player_button_click);
    ASSERT_EQ(this->log.calls_to(L::begin_message_to_player.address).size(), 1u);
    EXPECT_EQ(this->log.calls_to(L::begin_message_to_player.address)[0].ecx & 0xFF, players - 1u);
  }
}

TYPED_TEST(Messages, ButtonLabelsInBothResolutions) {
  using L = TypeParam;
  write_buttons<L>(this->t.c);
  this->run(L::draw_player_button_labels);
  std::vector<Drawn> expected;
  for (u32 k = 0; k < 3; ++k)
    expected.push_back({"P" + std::to_string(k), 10 + 100 * k + 11, 189, L::button_label_font, 30, 0, 198});
  EXPECT_EQ(this->drawn, expected);
  EXPECT_EQ(get(this->t.c, L::view_height), 777);
  // High resolution on 480 lines: the row 80 lower.
  this->drawn.clear();
  put(this->t.c, L::high_resolution_flag, 1);
  this->run(L::draw_player_button_labels);
  // The drawing routine works the offset out and stores it; the click test further down relies on
  // it.
  EXPECT_EQ(get(this->t.c, L::button_row_offset), 80u);
  ASSERT_EQ(this->drawn.size(), 3u);
  // The label's inset doubles to 22, the width comes from the high-resolution table, and the
  // alternate glyphs are used. The row is at 459 and is clipped at 476.
  EXPECT_EQ(this->drawn[1], (Drawn{"P1", 220 + 22, 459, L::button_label_font, 60, 1, 476}));
  EXPECT_EQ(get(this->t.c, L::font_variant_flag), 0);
  // High resolution clicks: y from 458 to 478.
  this->add("earlier");
  this->add("later");
  put(this->t.c, L::current_message_index, 1);
  this->log.clear();
  // The right edge of button 1: its area starts at 220 + 16 = 236 and is 80 wide, so 316 still
  // counts.
  put(this->t.c, L::pointer_x, 236 + 80);
  put(this->t.c, L::pointer_y, 478);
  this->run(L::handle_player_button_click);
  // Button 1 is the local player's, so the hit shows as a step back from index 1.
  EXPECT_EQ(this->index(), 0u) << "button 1 hit";
  put(this->t.c, L::pointer_y, 479);
  this->run(L::handle_player_button_click);
  EXPECT_EQ(this->t.c.cf, 0);
  // Composing: no labels.
  put(this->t.c, L::message_compose_flag, 1);
  this->drawn.clear();
  this->run(L::draw_player_button_labels);
  EXPECT_TRUE(this->drawn.empty());
}

TYPED_TEST(Messages, ThePanelButtonShowsAPlayersLabel) {
  using L = TypeParam;
  struct Case {
    u8 linked, player;
    u32 image;
    bool label;
  };
  // The player images are used only in a linked game with a player set; a player byte of 0xFF
  // gives the plain images, as an unlinked game does.
  for (const Case& k : {Case{0, 2, 7 + L::panel_button_images, false}, Case{1, 0xFF, 7 + L::panel_button_images, false},
                        Case{1, 2, 7 + L::panel_button_player_images, true}}) {
    this->drawn.clear();
    put(this->t.c, L::linked_game_flag, k.linked);
    put(this->t.c, L::panel_player_byte, k.player);
    this->t.c.eax = 40, this->t.c.ebx = 50, this->t.c.ecx = 7;
    this->run(L::draw_player_panel_button);
    // ECX goes in as 7, an offset into the image group, and comes back as the full image number.
    EXPECT_EQ(this->t.c.ecx, k.image);
    EXPECT_EQ(this->t.c.eax, 40u);
    EXPECT_EQ(this->t.c.ebx, 50u);
    ASSERT_EQ(this->drawn.size(), k.label ? 2u : 1u);
    EXPECT_EQ(this->drawn[0].what, "image " + std::to_string(k.image));
    if (k.label) {
      // The label is drawn after the button, 22 right and 5 down from its corner. Its bottom of
      // 777 shows that this routine leaves the view's bottom alone.
      EXPECT_EQ(this->drawn[1], (Drawn{"P2", 62, 55, L::label_font, 128, 0, 777}));
    }
  }
}

}  // namespace
}  // namespace kolv
