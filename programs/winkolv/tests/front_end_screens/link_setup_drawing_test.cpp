// The DOS link set-up screen's drawing: the images per working byte (rows,
// buttons, connected or not, the local side), the row texts with their
// looks, the cursor and the indicators; the reply panel and its one-frame
// highlight; the status line's cut texts.
#include <string>
#include <tuple>
#include <vector>

#include "../core_services/release_harness.h"
#include "front_end_screens/link_screen.h"

namespace kolv::testing {
namespace {

using L = Dos;

// Checks the DOS link set-up drawing by running its routines on a simulated machine where the
// image, show-screen and text routines are recording stubs. A test case makes its own LinkDrawing,
// writes the working bytes it cares about, runs one drawing routine and turns the registers logged
// at the stub calls back into lists of images and texts. The lists keep call order, so a
// comparison also checks what is drawn over what. The stubs supply the text pen position too, on
// which the cursor's expected place depends.
constexpr u32 slot_base = 0x00F00000;
constexpr u32 draw_image_slot = slot_base + slot::draw_image;
constexpr u32 show_screen_slot = slot_base + slot::show_screen;
constexpr u32 map_list_base = 0x1200000;  // the list for k + 2 players at base + 16 k
constexpr u32 type_name = 0x1210000, count_name = 0x1211000;  // + 16 per entry

using Image = std::tuple<u32, u32, u32>;  // number, x, y
// A text drawn: address, x, y, plain look.
using Text = std::tuple<u32, u32, u32, bool>;

// Made as a plain local object instead of through TEST_F, so a loop over cases gets a new machine
// and an empty call log each time round.
class LinkDrawing : public ReleaseHarness<Dos> {
 public:
  // GoogleTest's test class cannot be instantiated without a TestBody; nothing is tested through
  // this one.
  void TestBody() override {}
  LinkDrawing() {
    // The drawing code reaches the driver through this table of four-byte addresses, so the
    // made-up slot addresses must stand here and have stubs before a drawing routine runs.
    set_dword(L::render_driver_table + 4 * slot::draw_image, draw_image_slot);
    set_dword(L::render_driver_table + 4 * slot::show_screen, show_screen_slot);
    t.stub(draw_image_slot, {.body = {}, .kept = kept_registers::none});
    t.stub(show_screen_slot, {.body = {}, .kept = kept_registers::none});
    // Both text stubs leave the pen at (250, 113), whatever the text. The cursor is drawn at the
    // pen, so the cursor test expects it at exactly this place.
    for (bool plain : {true, false})
      stub(plain ? L::draw_text_plain : L::draw_text_accent,
           {.body =
                [this](CpuState&) {
                  put(L::clipped_text_pen_x, 250);
                  put(L::clipped_text_pen_y, 113);
                },
            .kept = kept_registers::none});
    // Names lie 16 bytes apart, so the address logged for a drawn text tells which entry was
    // picked: type_name + 32 is kind 2.
    for (u32 k = 0; k < 4; ++k) {
      set_dword(L::link_type_names + 4 * k, type_name + 16 * k);
      set_dword(L::player_count_names + 4 * k, count_name + 16 * k);
    }
    for (u32 k = 0; k < 3; ++k) {
      set_dword(L::link_map_lists + 4 * k, map_list_base + 16 * k);
      // The level number is in the low six bits, and the two top bits are set to show that the
      // drawing masks them off. List 1, map 7 holds 0xC0 | 17 = 0xD1 and must give level 17.
      for (u32 m = 0; m < 8; ++m) set_byte(map_list_base + 16 * k + m, 0xC0 | (10 * k + m));
    }
    // Two is the lowest player count with a map list and a name here, so a case that sets no count
    // starts from entry 0 of both.
    put(L::link_setup_player_count, 2);
  }
  // The image number comes from CX and x from AX, with the upper register halves cut off; y is
  // taken from the whole of EBX, so stray upper bits there would fail a comparison.
  std::vector<Image> images() const {
    std::vector<Image> out;
    for (const StubCall& s : t.calls())
      if (s.address == draw_image_slot) out.emplace_back(s.ecx & 0xFFFF, s.eax & 0xFFFF, s.ebx);
    return out;
  }
  void rows(u8 a, u8 b, u8 c, u8 d) {
    for (u32 k = 0; const u8 v : {a, b, c, d}) set_byte(L::link_row_states + k++, v);
  }
  // The texts drawn, from the registers at the calls.
  std::vector<Text> texts() const {
    std::vector<Text> out;
    // Both text routines take the same registers, so only the address called tells the plain look
    // from the accent one.
    for (const StubCall& s : t.calls())
      if (s.address == Dos::draw_text_plain.address || s.address == Dos::draw_text_accent.address)
        out.emplace_back(s.esi, s.eax & 0xFFFF, s.ebx, s.address == Dos::draw_text_plain.address);
    return out;
  }
};

// These twelve images come first in whatever state the screen is; the expected lists below hold
// just what follows them.
const std::vector<Image> background{{3591, 24, 24},   {3592, 144, 24},  {3597, 0, 152},   {3768, 80, 136},
                                    {3769, 80, 256},  {6647, 168, 120}, {6648, 288, 120}, {3762, 168, 144},
                                    {3763, 288, 144}, {6644, 96, 104},  {3598, 264, 48},  {6653, 197, 59}};
// The first two images repeat background images at the same places, and the connected looks of the
// reply and connect buttons are then drawn over this panel.
const std::vector<Image> connected_panel{{6647, 168, 120}, {6648, 288, 120}, {6912, 176, 144}, {6913, 296, 144}};

// The left list is taken by value, so the constants used as operands stay unchanged. Argument
// lookup alone would not find this operator for std::vector, so it has to stay visible in the
// tests' own namespace.
std::vector<Image> operator+(std::vector<Image> a, const std::vector<Image>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(LinkSetupDrawing, TheImagesFollowTheWorkingBytes) {
  struct Case {
    const char* name;
    u8 connected, side;
    u8 rows[4];
    u8 cancel, settings, connect, reply;
    std::vector<Image> after_background;
  };
  // A row byte of 0 adds nothing and 1 adds the row's highlight. In the first three rows 2 also
  // adds an arrow at x 288 and 3 one at x 280: row 0 at 2 gives 3038, 3039, 3599 and then 3600 at
  // (288, 56). The buttons look different at 1 than at higher values, as with cancel, 3595 at 1
  // and 3596 at 7. Once connected, only side 0 still gets the map row's highlight, and the reply
  // button is drawn before the connect button.
  const Case cases[] = {
      {"idle", 0, 0, {0, 0, 0, 0}, 0, 0, 0, 0, {}},
      {"not connected, every row and button looked at",
       0,
       0,
       {2, 3, 1, 1},
       1,
       5,
       1,
       1,
       {{3038, 24, 24}, {3039, 144, 24}, {3599, 264, 48}, {3600, 288, 56},
        {3040, 24, 32}, {3041, 144, 32}, {3602, 264, 64}, {3604, 280, 72},
        {3042, 24, 48}, {3043, 144, 48}, {3605, 264, 80}, {3044, 24, 72},
        {3595, 0, 152}, {3760, 80, 136}, {3761, 200, 136}, {3764, 184, 144}, {3765, 304, 144}}},
      {"not connected, pressed looks",
       0,
       0,
       {3, 2, 3, 0},
       7,
       1,
       200,
       0,
       {{3038, 24, 24}, {3039, 144, 24}, {3599, 264, 48}, {3601, 280, 56},
        {3040, 24, 32}, {3041, 144, 32}, {3602, 264, 64}, {3603, 288, 72},
        {3042, 24, 48}, {3043, 144, 48}, {3605, 264, 80}, {3607, 280, 88},
        {3596, 0, 152}, {3608, 80, 144}, {3766, 184, 144}, {3767, 304, 144}}},
      {"row 2 next", 0, 0, {0, 0, 2, 0}, 0, 0, 0, 0, {{3042, 24, 48}, {3043, 144, 48}, {3605, 264, 80}, {3606, 288, 88}}},
      {"connected, side 1: no map highlight, no rows 2 and 3",
       1,
       1,
       {3, 2, 2, 1},
       0,
       0,
       200,
       1,
       std::vector<Image>{{6914, 264, 48}, {3038, 24, 24}, {3039, 144, 24}, {3599, 264, 48}, {3601, 280, 56}} +
           connected_panel + std::vector<Image>{{6649, 168, 120}, {6650, 288, 120}, {6642, 176, 144}, {6643, 296, 144}}},
      {"connected, side 0, map next",
       1,
       0,
       {0, 2, 0, 0},
       0,
       0,
       1,
       7,
       std::vector<Image>{{6914, 264, 48}, {6918, 264, 48}, {3040, 24, 32}, {3041, 144, 32}, {6915, 280, 72}, {6916, 288, 72}} +
           connected_panel + std::vector<Image>{{6651, 168, 120}, {6652, 288, 120}, {6640, 176, 144}, {6641, 296, 144}}},
      {"connected, side 0, map previous",
       1,
       0,
       {0, 3, 0, 0},
       0,
       0,
       0,
       0,
       std::vector<Image>{{6914, 264, 48}, {6918, 264, 48}, {3040, 24, 32}, {3041, 144, 32}, {6915, 280, 72}, {6917, 280, 72}} +
           connected_panel},
      {"connected, side 0, map idle", 1, 0, {0, 0, 0, 0}, 0, 0, 0, 0,
       std::vector<Image>{{6914, 264, 48}, {6918, 264, 48}} + connected_panel},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LinkDrawing h;
    h.put(L::link_connected_flag, k.connected);
    h.put(L::local_player_side, k.side);
    h.rows(k.rows[0], k.rows[1], k.rows[2], k.rows[3]);
    h.put(L::cancel_button_state, k.cancel);
    h.put(L::link_settings_button_state, k.settings);
    h.put(L::connect_button_state, k.connect);
    h.put(L::reply_button_state, k.reply);
    h.run(L::draw_link_setup_screen);
    // Equality covers order and count, so an extra image or two swapped ones fail the case even if
    // the picture would look the same.
    EXPECT_EQ(h.images(), background + k.after_background);
    // The row texts are drawn whatever the link's state.
    EXPECT_EQ(h.texts().size(), 4u);
    // A return address lies after its call instruction, hence strictly above the routine's start.
    // The upper limit requires that the stubs were called from the routine's first 128 bytes and
    // not from some other place.
    for (const StubCall& call : h.t.calls()) {
      EXPECT_GT(call.return_address, L::draw_link_setup_screen.address);
      EXPECT_LT(call.return_address, L::draw_link_setup_screen.address + 128);
    }
  }
}

TEST(LinkSetupDrawing, TheRowTextsAndTheCursor) {
  struct Case {
    const char* name;
    u8 type, count, map, text_entry, blink;
    u8 rows[4];
    u8 stored_type;
    u32 list;  // map list index used
    u32 count_text;
    bool cursor;
  };
  // The cases cover the kind being brought down to its stored value (5 to 1, 6 to 2), the choice
  // of map list, and the three conditions for the cursor: this field being edited, not another
  // one, and a blink count below 8.
  const Case cases[] = {
      {"kind 5 is stored as 1", 5, 2, 0, 0, 0, {1, 0, 0, 0}, 1, 0, 0, false},
      {"kinds below 2 take the two-player list", 1, 4, 3, 0, 0, {0, 1, 0, 0}, 1, 0, 0, false},
      {"kind 2 takes the list of its count", 2, 3, 7, 0, 0, {0, 0, 1, 0}, 2, 1, 1, false},
      {"kind 2 with four players", 6, 4, 1, 0, 0, {0, 0, 0, 2}, 2, 2, 2, false},
      {"editing: plain text and the cursor", 0, 2, 0, 1, 7, {0, 0, 0, 0}, 0, 0, 0, true},
      {"editing: the cursor off from 8", 0, 2, 0, 1, 8, {0, 0, 0, 0}, 0, 0, 0, false},
      {"another field editing: no cursor", 0, 2, 0, 2, 0, {0, 0, 0, 0}, 0, 0, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LinkDrawing h;
    h.put(L::link_type, k.type);
    h.put(L::link_setup_player_count, k.count);
    h.put(L::link_map_choice, k.map);
    h.put(L::text_entry_flag, k.text_entry);
    h.put(L::screen_blink_counter, k.blink);
    h.rows(k.rows[0], k.rows[1], k.rows[2], k.rows[3]);
    // Some cases expect level 0, so the word starts at a value no case expects; a drawing that
    // never wrote it would be noticed.
    h.put(L::current_level_word, 0xFFFF);
    h.run(L::draw_link_setup_screen);
    EXPECT_EQ(h.get(L::link_type), k.stored_type);
    // With kind 2, three players and map 7 the list is 3 - 2 = 1 and the level 10 + 7 = 17, so the
    // map's name is read at level_records + 240 * 17, which is 4080 bytes in.
    const u32 level = 10 * k.list + k.map;
    EXPECT_EQ(h.get(L::current_level_word), level);
    // A row byte other than 0 turns its text plain. The edited text is also plain while text_entry
    // is 1, even with its row at 0; a value of 2 means another field and changes nothing here.
    const std::vector<Text> expected{
        {type_name + 16 * k.stored_type, 200, 63, k.rows[0] != 0},
        {L::level_records + 240 * level, 200, 79, k.rows[1] != 0},
        {count_name + 16 * k.count_text, 200, 97, k.rows[2] != 0},
        {L::link_text_edit, 200, 112, k.text_entry == 1 || k.rows[3] != 0},
    };
    EXPECT_EQ(h.texts(), expected);
    const std::vector<Image> images = h.images();
    // The cursor must be the last image, drawn after the texts have set the pen. Comparing with
    // the flag also checks that it is not last when it should be off.
    EXPECT_EQ(images.back() == Image(57, 250, 113), k.cursor);
  }
}

TEST(LinkSetupDrawing, IndicatorsCountDownOnePerFrame) {
  struct Case {
    u16 first, second;
    std::vector<Image> drawn;
  };
  // The two countdowns are neighbouring words that work independently. 0xFFFF counts as a positive
  // number still running, so its image is drawn and 0xFFFE is left.
  const Case cases[] = {
      {0, 0, {}},
      {2, 0, {{6645, 96, 104}}},
      {0, 1, {{6646, 96, 104}}},
      {1, 0xFFFF, {{6645, 96, 104}, {6646, 96, 104}}},
  };
  for (const Case& k : cases) {
    LinkDrawing h;
    h.set_word(L::indicator_countdowns, k.first);
    h.set_word(L::indicator_countdowns + 2, k.second);
    h.run(L::draw_link_setup_screen);
    const std::vector<Image> images = h.images();
    EXPECT_EQ(std::vector<Image>(images.begin() + background.size(), images.end()), k.drawn);
    // A countdown of 1 is drawn a last time and becomes 0; one already at 0 must stay there and
    // not wrap round to 0xFFFF.
    EXPECT_EQ(h.word(L::indicator_countdowns), k.first == 0 ? 0 : k.first - 1);
    EXPECT_EQ(h.word(L::indicator_countdowns + 2), k.second == 0 ? 0 : k.second - 1);
  }
}

TEST(LinkSetupDrawing, TheReplyPanelShowsAHighlightForOneFrame) {
  const std::vector<Image> frame{{6647, 168, 120}, {6648, 288, 120}, {3762, 168, 144}, {3763, 288, 144}};
  struct Case {
    u8 before, after;
    std::vector<Image> look;
  };
  // Only 1 gives the highlight look; the other values above 0 give the pressed one. Afterwards a
  // signed value below 2 is cleared: 200 is -56 as a signed byte, so it looks pressed but ends at
  // 0, while 2 and 6 stay.
  const Case cases[] = {
      {0, 0, {{3766, 184, 144}, {3767, 304, 144}}},
      {1, 0, {{6919, 168, 120}, {6920, 288, 120}}},
      {2, 2, {{6921, 168, 120}, {6922, 288, 120}}},
      {6, 6, {{6921, 168, 120}, {6922, 288, 120}}},
      {200, 0, {{6921, 168, 120}, {6922, 288, 120}}},  // negative as a signed byte
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.before));
    LinkDrawing h;
    h.put(L::reply_button_state, k.before);
    h.run(L::present_reply_panel);
    const std::vector<Image> panel = frame + k.look;
    // The panel is drawn once before and once after the screen is shown, with the same look both
    // times. The byte may therefore be cleared only after the second drawing, or that one would
    // show the look for 0.
    EXPECT_EQ(h.images(), panel + panel);
    // With four frame images and two for the look this makes 6 + 1 + 6 = 13 calls, the show-screen
    // call in the middle.
    std::vector<u32> log(panel.size(), draw_image_slot);
    log.push_back(show_screen_slot);
    log.insert(log.end(), panel.size(), draw_image_slot);
    EXPECT_EQ(h.calls(), log);
    EXPECT_EQ(h.calls_of(recomp::Routine{show_screen_slot})[0].eax, 1u);
    EXPECT_EQ(h.get(L::reply_button_state), k.after);
  }
  // The four quarters join at x 296 and y 176, being 120 apart across and 128 apart down.
  LinkDrawing h;
  h.run(L::draw_panel_quadrants);
  EXPECT_EQ(h.images(), (std::vector<Image>{{2859, 176, 48}, {2860, 296, 48}, {2861, 176, 176}, {2862, 296, 176}}));
}

TEST(LinkSetupDrawing, TheStatusLineCutsEachTextAtItsLimit) {
  struct Case {
    const char* name;
    std::string heading, name_text, closing;
    std::string line;
  };
  // The limits are 80 characters for the heading, 64 for the name and 80 for the closing. The
  // space after the heading is written even when all three texts are empty.
  const Case cases[] = {
      {"short texts", "Waiting for", "Anna", ".", "Waiting for Anna."},
      {"empty texts", "", "", "", " "},
      {"long texts", std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c'),
       std::string(80, 'a').append(" ").append(64, 'b').append(80, 'c')},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LinkDrawing h;
    // The stub leaves the registers alone, so a register found changed at the end was changed by
    // the tested routine itself.
    h.stub(L::show_message_line, {.body = {}, .kept = kept_registers::all});
    const u32 texts[] = {0x1220000, 0x1221000, 0x1222000};
    const std::string* sources[] = {&k.heading, &k.name_text, &k.closing};
    for (u32 i = 0; i < 3; ++i) {
      for (u32 j = 0; j < sources[i]->size(); ++j) h.set_byte(texts[i] + j, (*sources[i])[j]);
      h.set_byte(texts[i] + sources[i]->size(), 0);
    }
    h.put(L::link_status_heading_text, texts[0]);
    h.set_dword(L::link_status_name_texts, texts[1]);
    h.put(L::link_status_closing_text, texts[2]);
    // The longest line takes 80 + 1 + 64 + 80 = 225 characters and a zero, so 240 filler bytes
    // leave room to notice a write past the end.
    for (u32 j = 0; j < 240; ++j) h.set_byte(L::link_status_buffer + j, 0xEE);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(L::show_link_status_text);
    std::string line;
    // The limit of 240 ends the loop even if the routine wrote no zero; the line then comes out
    // too long and the comparison fails.
    for (u32 j = 0; h.byte(L::link_status_buffer + j) != 0 && j < 240; ++j) line += char(h.byte(L::link_status_buffer + j));
    EXPECT_EQ(line, k.line);
    EXPECT_EQ(h.byte(L::link_status_buffer + k.line.size() + 1), 0xEE);  // nothing beyond the zero
    ASSERT_EQ(h.calls(), (std::vector<u32>{L::show_message_line.address}));
    EXPECT_EQ(h.t.calls()[0].esi, L::link_status_buffer);
    h.expect_registers_kept(before, kept_registers::esi | kept_registers::edi | kept_registers::ecx);
  }
}

}  // namespace
}  // namespace kolv::testing
