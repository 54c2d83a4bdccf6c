// The text fields of the link set-up screens: each press routine's start of
// an entry (the count of the text already there, the state it records, the
// pointer's hand-off), the hover routines of the modem strings, and the DOS
// key editors on every key they take or refuse.
#include <string>

#include "front_end_screens/screen_loop.h"
#include "front_end_screens/text_entry.h"
#include "link_screen_fixture.h"

namespace kolv::testing {
namespace {

// Checks how a text field is opened, hovered and edited. The typed tests run the press and hover
// routines on LinkScreen, walking a table of Member rows that gives each field's buffers, limits
// and side effects. The DOS tests use Editor, which writes the entry's state directly, hands over
// one key at a time and runs a key editor on it. Both halves rest on the same shared state: the
// entry flag, the text and saved-copy addresses, the length, the cursor and the capacity. The
// cursor has to equal the text address plus the length.
template <class L>
class TextEntryTest : public ::testing::Test {};
TYPED_TEST_SUITE(TextEntryTest, Releases);

// One row per press routine. `saved` is the address the entry records for Esc to restore from,
// `link_guard` says that the press is refused while the link is connected, and `sound` that it
// plays the pair 29, 30.
struct Member {
  recomp::Routine routine;
  u32 text, saved;
  u8 capacity, field_number, allow_empty;
  bool link_guard, sound;
  int modem_hover;  // the modem strings' look it sets, -1 none
  bool link_row_hover;
};

template <class L>
std::vector<Member> members() {
  // The three modem strings share one snapshot block, with their saved copies at offsets 0, 35 and
  // 52. The link text is edited in a buffer of its own and has link_text as its saved copy. Only
  // the first modem string may be left empty.
  return {
      {L::begin_telephone_number_entry, L::telephone_number, L::telephone_number_snapshot, 14, 1, 0, false, false, -1,
       false},
      {L::begin_link_text_entry, L::link_text_edit, L::link_text, 5, 1, 0, true, true, -1, true},
      {L::begin_modem_text_1_entry, L::modem_text_1, L::modem_strings_snapshot, 32, 1, 1, false, false, 0, false},
      {L::begin_modem_text_2_entry, L::modem_text_2, L::modem_strings_snapshot + 35, 12, 2, 0, false, false, 1, false},
      {L::begin_modem_text_3_entry, L::modem_text_3, L::modem_strings_snapshot + 52, 12, 3, 0, false, false, 2, false},
  };
}

TYPED_TEST(TextEntryTest, EachFieldStartsItsEntryAfterTheTextAlreadyThere) {
  using L = TypeParam;
  using H = LinkScreen<L>;
  for (const Member& m : members<L>()) {
    for (const std::string& content : {std::string("12"), std::string()}) {
      H h;
      h.set_text(m.text, content);
      // 7 is neither 0 nor 1, so both kinds of field have to write this byte. The two flags below
      // likewise start opposite to what the press should leave.
      h.put(L::text_entry_allow_empty, 7);
      h.put(L::pointer_enable_flag, 1);
      h.put(L::hotkeys_disabled_flag, 0);
      h.put(L::hotspot_hit_flag, 0);
      h.t.poison_registers();
      h.run(m.routine);
      SCOPED_TRACE(::testing::Message() << std::hex << m.routine.address << " '" << content << "'");
      EXPECT_EQ(h.get(L::text_entry_flag), m.field_number);
      EXPECT_EQ(h.get(L::text_entry_text), m.text);
      EXPECT_EQ(h.get(L::text_entry_saved_text), m.saved);
      EXPECT_EQ(h.get(L::text_entry_max_length), m.capacity);
      EXPECT_EQ(h.get(L::text_entry_allow_empty), m.allow_empty);
      // The length comes from the text already in the field: "12" gives 2 and a cursor two bytes
      // into the text, and an empty field gives 0 with the cursor on its first byte.
      EXPECT_EQ(h.get(L::text_entry_length), content.size());
      EXPECT_EQ(h.get(L::text_entry_cursor), m.text + content.size());
      EXPECT_EQ(h.get(L::hotkeys_disabled_flag), 1);
      EXPECT_EQ(h.get(L::pointer_enable_flag), 0);
      EXPECT_EQ(h.text(m.text), content);
      EXPECT_EQ(h.effects(), (m.sound ? std::vector<u32>{29, 30} : std::vector<u32>{}));
      // What the field's hover marks.
      for (u32 n = 0; n < 4; ++n) EXPECT_EQ(h.byte(L::modem_strings_states + n), int(n) == m.modem_hover ? 1 : 0);
      const std::array<u8, 4> row_looks = m.link_row_hover ? std::array<u8, 4>{0, 0, 0, 1} : std::array<u8, 4>{};
      EXPECT_EQ(h.looks(), row_looks);
      // The hit flag tells which hover ran as part of the press: 2 for a modem string, 1 for the
      // link row, 0 for the telephone number, which marks nothing.
      EXPECT_EQ(h.get(L::hotspot_hit_flag), m.modem_hover >= 0 ? 2 : m.link_row_hover ? 1 : 0);
      // The keys dropped, then the pointer's hand-off.
      std::vector<u32> tail;
      // Only the end of the call log is compared, since the link text entry makes its sound calls
      // earlier. DOS waits 3 display frames before the page control call; Windows clears the mouse
      // flag and presents twice instead.
      if constexpr (L::is_dos) {
        tail = {H::flush.address, L::wait_display_frames.address, H::page_control_slot};
        EXPECT_EQ(h.calls_of(L::wait_display_frames).at(0).ecx & 0xFFFF, 3u);
        EXPECT_EQ(h.get(L::pointer_drawn_flag), 0);
      } else {
        tail = {H::flush.address, L::clear_mouse_flag.address, L::present_frame_twice.address};
      }
      const std::vector<u32> calls = h.calls();
      // Has to stop the test on a short log, because end() minus the tail's size would otherwise
      // point before the first call.
      ASSERT_GE(calls.size(), tail.size());
      EXPECT_EQ(std::vector<u32>(calls.end() - tail.size(), calls.end()), tail);
    }
  }
}

TYPED_TEST(TextEntryTest, AFieldWithNoZeroInItsRoomCountsAsFull) {
  using L = TypeParam;
  for (const Member& m : members<L>()) {
    LinkScreen<L> h;
    // The text runs six characters past the room, so no zero lies within it. For the telephone
    // number that is 20 sevens in a room of 14: the count has to stop at 14, not run on to 20.
    h.set_text(m.text, std::string(m.capacity + 6, '7'));
    h.run(m.routine);
    EXPECT_EQ(h.get(L::text_entry_length), m.capacity);
    EXPECT_EQ(h.get(L::text_entry_cursor), m.text + m.capacity);
  }
}

TYPED_TEST(TextEntryTest, APressDoesNothingWhileAnEntryRunsOrTheLinkTextWhileLinked) {
  using L = TypeParam;
  for (const Member& m : members<L>()) {
    // Two separate reasons to refuse a press: an entry already running applies to all five fields,
    // a connected link only to rows with link_guard. The other rows are skipped on the linked
    // pass.
    for (const bool linked : {false, true}) {
      LinkScreen<L> h;
      if (linked) {
        h.put(L::link_connected_flag, 1);
      } else {
        h.put(L::text_entry_flag, 4);
      }
      if (linked && !m.link_guard) continue;
      // A recognisable cursor value. A press that began to set up the entry before testing its
      // guards would overwrite it.
      h.put(L::text_entry_cursor, 0x1234);
      h.set_text(m.text, "55");
      h.t.poison_registers();
      const CpuState before = h.t.c;
      h.run(m.routine);
      EXPECT_TRUE(h.calls().empty()) << std::hex << m.routine.address;
      EXPECT_EQ(h.get(L::text_entry_flag), linked ? 0 : 4);
      EXPECT_EQ(h.get(L::text_entry_cursor), 0x1234u);
      EXPECT_EQ(h.looks(), (std::array<u8, 4>{0, 0, 0, 0}));
      h.expect_registers_kept(before);
    }
  }
}

TYPED_TEST(TextEntryTest, TheLinkTextEntryStartsSilentlyWithTheSoundsOff) {
  using L = TypeParam;
  LinkScreen<L> h;
  h.put(L::menu_sounds_on, 0);
  h.run(L::begin_link_text_entry);
  // Not even the stop of the running effects is called, yet the entry itself has to open.
  EXPECT_TRUE(h.calls_of(LinkScreen<L>::stop_all).empty());
  EXPECT_EQ(h.get(L::text_entry_flag), 1);
}

TYPED_TEST(TextEntryTest, ModemStringHoversMarkTheirFieldUnlessAnEntryRuns) {
  using L = TypeParam;
  // There are four hover routines but only three modem rows among the members, so the fourth
  // field's hover is checked here alone.
  const recomp::Routine hovers[] = {L::hover_modem_text_1, L::hover_modem_text_2, L::hover_modem_text_3,
                                    L::hover_modem_text_4};
  for (u32 n = 0; n < 4; ++n) {
    for (const u8 entry : {0, 2}) {
      LinkScreen<L> h;
      h.put(L::text_entry_flag, entry);
      h.t.poison_registers();
      const CpuState before = h.t.c;
      h.run(hovers[n]);
      for (u32 k = 0; k < 4; ++k) EXPECT_EQ(h.byte(L::modem_strings_states + k), entry == 0 && k == n ? 1 : 0);
      EXPECT_EQ(h.get(L::hotspot_hit_flag), entry == 0 ? 2 : 0);
      h.expect_registers_kept(before);
    }
  }
}

// The key editors, on a field of our own.
struct Editor : LinkScreen<Dos> {
  // The two buffers lie 0x100 bytes apart, so the longest texts used here, 40 characters, can't
  // run from one into the other.
  static constexpr u32 field = 0x10fe400, saved = 0x10fe500;
  static constexpr u32 block_offset = 0x2000;
  Editor() {
    // The editors find the keyboard bytes through this offset: a key's byte lies at block_offset
    // plus its own constant. ctrl() writes to the same place, so the two have to agree.
    put(Dos::interrupt_data_offset, block_offset);
    set_list({'.', ' ', '^'});
  }
  // Sets up by hand what a press routine would record, so that an editor can be tested with any
  // text, room and saved copy. The hotkey and pointer flags start at their values for a running
  // entry, which lets a test see the end of the entry restore them.
  void open(const std::string& content, u8 room, u8 allow_empty = 0, const std::string& saved_text = "SAVED") {
    set_text(field, content);
    set_text(saved, saved_text);
    put(Dos::text_entry_flag, 1);
    put(Dos::text_entry_text, field);
    put(Dos::text_entry_saved_text, saved);
    put(Dos::text_entry_length, content.size());
    put(Dos::text_entry_cursor, field + static_cast<u32>(content.size()));
    put(Dos::text_entry_max_length, room);
    put(Dos::text_entry_allow_empty, allow_empty);
    put(Dos::hotkeys_disabled_flag, 1);
    put(Dos::pointer_enable_flag, 0);
  }
  // Writes the characters and then 255 as the end mark. An empty vector therefore leaves a list
  // whose first byte is the end mark.
  void set_list(const std::vector<u8>& chars) {
    for (u32 k = 0; k < chars.size(); ++k) set_byte(Dos::extra_text_chars + k, chars[k]);
    set_byte(Dos::extra_text_chars + static_cast<u32>(chars.size()), 255);
  }
  void ctrl(bool held) { set_byte(block_offset + Dos::keyboard_ctrl_key, held ? 1 : 0); }
  void press(recomp::Routine editor, u8 key) {
    put(Dos::screen_key_char, key);
    run(editor);
  }
  bool ended() { return get(Dos::text_entry_flag) == 0; }
  // The state tells the same text as the bytes.
  void expect_consistent() {
    // Holds after each key taken or refused: the length, the cursor and the position of the text's
    // zero all describe the same string.
    EXPECT_EQ(get(Dos::text_entry_cursor), field + get(Dos::text_entry_length));
    EXPECT_EQ(text(field).size(), get(Dos::text_entry_length));
  }
};

struct KeyCase {
  std::string before;
  u8 key;
  std::string after;
  std::vector<u32> effects;
  bool ends;
};

TEST(TextEntryDos, TheTelephoneNumberTakesDigitsAndCommasUpToFourteen) {
  // A taken key plays 53, 54 and a Backspace that removes something plays 33, 34; a refused key is
  // silent. Enter ends the entry only when there is text, so on an empty field it does nothing and
  // the entry goes on.
  const KeyCase cases[] = {
      {"12", '7', "127", {53, 54}, false},
      {"12", ',', "12,", {53, 54}, false},
      {"", '0', "0", {53, 54}, false},
      {"12", 'a', "12", {}, false},
      {"12", '+', "12", {}, false},
      {"12", 0xB5, "12", {}, false},  // negative as a signed byte
      {"12345678901234", '5', "12345678901234", {}, false},  // full: a 15th digit is ignored silently
      {"12", key_backspace, "1", {33, 34}, false},
      {"", key_backspace, "", {}, false},
      {"12", key_enter, "12", {}, true},
      {"", key_enter, "", {}, false},
  };
  for (const KeyCase& k : cases) {
    Editor h;
    h.open(k.before, telephone_number_capacity);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.press(Dos::edit_telephone_number_key, k.key);
    SCOPED_TRACE(::testing::Message() << "'" << k.before << "' key " << int(k.key));
    EXPECT_EQ(h.text(Editor::field), k.after);
    EXPECT_EQ(h.effects(), k.effects);
    EXPECT_EQ(h.ended(), k.ends);
    EXPECT_EQ(h.get(Dos::hotkeys_disabled_flag), k.ends ? 0 : 1);
    EXPECT_EQ(h.get(Dos::pointer_enable_flag), k.ends ? 1 : 0);
    h.expect_consistent();
    // The editor may change only the lowest byte of EAX, and that byte has to hold the key when it
    // returns.
    EXPECT_EQ(h.t.c.eax & 0xFFFFFF00u, before.eax & 0xFFFFFF00u);
    EXPECT_EQ(recomp::al(h.t.c), k.key);
    EXPECT_EQ(h.t.c.edx, before.edx);
  }
}

TEST(TextEntryDos, TheTelephoneNumberIgnoresKeysWithNoEntryButEscStillPutsTheCopyBack) {
  Editor h;
  h.open("12", telephone_number_capacity);
  // Closes the entry but leaves the recorded addresses in place. That is enough for Esc, which
  // doesn't look at the flag here and copies "SAVED" over "12".
  h.put(Dos::text_entry_flag, 0);
  h.press(Dos::edit_telephone_number_key, '5');
  EXPECT_EQ(h.text(Editor::field), "12");
  EXPECT_TRUE(h.effects().empty());
  h.press(Dos::edit_telephone_number_key, key_escape);
  EXPECT_EQ(h.text(Editor::field), "SAVED");
}

TEST(TextEntryDos, TheModemStringsTakeCapitalsControlCodesDigitsAndTheListedCharacters) {
  struct Case {
    std::string before;
    u8 key;
    bool ctrl;
    std::string after;
    bool taken;
  };
  // Lower-case letters are stored as capitals. With Ctrl a letter becomes its place in the
  // alphabet: 'm' is 109, less 96 gives 13, and 'y' gives 25. The 26th is refused, as are digits
  // and listed characters while Ctrl is held. The last row has 12 characters in a room of 12, so
  // nothing more fits.
  const Case cases[] = {
      {"AT", 'm', false, "ATM", true},
      {"AT", 'z', false, "ATZ", true},
      {"AT", '7', false, "AT7", true},
      {"AT", '.', false, "AT.", true},
      {"AT", ' ', false, "AT ", true},
      {"AT", 'M', false, "AT", false},  // capitals are not typed as such
      {"AT", '#', false, "AT", false},
      {"AT", 0xE1, false, "AT", false},
      {"AT", 'm', true, std::string("AT") + char(13), true},
      {"AT", 'a', true, std::string("AT") + char(1), true},
      {"AT", 'y', true, std::string("AT") + char(25), true},
      {"AT", 'z', true, "AT", false},  // the 26th letter
      {"AT", '5', true, "AT", false},
      {"AT", '.', true, "AT", false},
      {"ABCDEFGHIJKL", 'm', false, "ABCDEFGHIJKL", false},  // full
  };
  for (const Case& k : cases) {
    Editor h;
    h.open(k.before, modem_text_2_capacity);
    h.ctrl(k.ctrl);
    h.set_byte(Editor::block_offset + Dos::keyboard_left_shift, 1);  // Shift changes nothing
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.press(Dos::edit_text_field_key, k.key);
    SCOPED_TRACE(::testing::Message() << "key " << int(k.key) << (k.ctrl ? " with Ctrl" : ""));
    // Looks at the byte right after the old text. A taken key puts its character there; a refused
    // one has to leave the old terminating zero.
    EXPECT_EQ(h.byte(Editor::field + static_cast<u32>(k.before.size())), k.taken ? u8(k.after.back()) : 0);
    EXPECT_EQ(h.get(Dos::text_entry_length), k.after.size());
    EXPECT_EQ(h.get(Dos::text_entry_cursor), Editor::field + k.after.size());
    EXPECT_EQ(h.effects(), (k.taken ? std::vector<u32>{53, 54} : std::vector<u32>{}));
    EXPECT_FALSE(h.ended());
    EXPECT_EQ(h.t.c.edx, before.edx);
  }
}

TEST(TextEntryDos, ModemStringBackspaceEnterAndTheNoKeyCode) {
  // A caret and the character after it stand for one control code, so Backspace on "AT^M" removes
  // both and leaves "AT", while "ATD" loses one character. An empty field lets Enter through only
  // when allow_empty is set.
  const struct Case {
    std::string before;
    u8 key, allow_empty;
    std::string after;
    std::vector<u32> effects;
    bool ends;
  } cases[] = {
      {"ATD", key_backspace, 0, "AT", {33, 34}, false},
      {"AT^M", key_backspace, 0, "AT", {33, 34}, false},  // the caret goes with its character
      {"^M", key_backspace, 0, "", {33, 34}, false},
      {"M", key_backspace, 0, "", {33, 34}, false},
      {"", key_backspace, 0, "", {}, false},  // not a character of its own either
      {"AT", key_enter, 0, "AT", {}, true},
      {"", key_enter, 0, "", {}, false},
      {"", key_enter, 1, "", {}, true},  // the first modem string may be left empty
      {"AT", no_screen_key, 0, "AT", {}, false},
  };
  for (const Case& k : cases) {
    Editor h;
    h.open(k.before, modem_text_1_capacity, k.allow_empty);
    h.press(Dos::edit_text_field_key, k.key);
    SCOPED_TRACE(::testing::Message() << "'" << k.before << "' key " << int(k.key));
    EXPECT_EQ(h.text(Editor::field), k.after);
    EXPECT_EQ(h.effects(), k.effects);
    EXPECT_EQ(h.ended(), k.ends);
    EXPECT_EQ(h.get(Dos::pointer_enable_flag), k.ends ? 1 : 0);
    h.expect_consistent();
  }
}

// Esc puts back the copy the start named, cut to the field's room when the
// copy (from the settings file) is longer.
TEST(TextEntryDos, EscRestoresTheSavedCopyAndCutsAnOverlongOneToTheFieldsRoom) {
  struct Case {
    recomp::Routine editor;
    std::string saved;
    u8 room;
    std::string restored;
  };
  // The fourth row has 19 saved characters for a room of 5 and the last has 40 for a room of 14;
  // both have to be cut so that the zero follows the last character that fits.
  const Case cases[] = {
      {Dos::edit_telephone_number_key, "555", 14, "555"},
      {Dos::edit_text_field_key, "ATZ", 32, "ATZ"},
      {Dos::edit_text_field_key, "", 12, ""},
      {Dos::edit_text_field_key, "ABCDEFGHIJKLMNOPQRS", 5, "ABCDE"},
      {Dos::edit_telephone_number_key, std::string(40, '9'), 14, std::string(14, '9')},
  };
  for (const Case& k : cases) {
    Editor h;
    h.open("12", k.room, 0, k.saved);
    h.press(k.editor, '4');  // typed, then thrown away
    // The field now holds "124" and its zero in bytes 0 to 3, so the filling starts at byte 4 and
    // leaves the typed text whole. It reaches far enough to catch an uncut copy.
    for (u32 i = 0; i < 48; ++i) h.set_byte(Editor::field + 4 + i, 0x66);
    h.press(k.editor, key_escape);
    EXPECT_EQ(h.text(Editor::field), k.restored);
    const u32 past_zero = Editor::field + static_cast<u32>(k.restored.size()) + 1;
    // An empty restored text ends at byte 0, which puts the next byte inside the typed text where
    // no 0x66 was written, so there is nothing to compare. "555" gives byte 4, the first one
    // filled.
    if (past_zero >= Editor::field + 4) {
      EXPECT_EQ(h.byte(past_zero), 0x66) << "nothing written past the zero";
    }
    EXPECT_TRUE(h.ended());
    EXPECT_EQ(h.get(Dos::hotkeys_disabled_flag), 0);
    EXPECT_EQ(h.get(Dos::pointer_enable_flag), 1);
    // The single pair comes from typing '4' before the Esc.
    EXPECT_EQ(h.effects(), (std::vector<u32>{53, 54})) << "Esc is silent";
  }
}

TEST(TextEntryDos, TheListTestFindsOnlyTheListedCharactersAndStopsOnAListWithNoEnd) {
  Editor h;
  h.set_list({'.', ',', '/'});
  for (const auto& [key, listed] : {std::pair{'.', true}, {'/', true}, {',', true}, {'x', false}, {'\0', false}}) {
    h.t.poison_registers();
    const CpuState before = h.t.c;
    recomp::set_al(h.t.c, static_cast<u8>(key));
    // Taken after AL is loaded, so the comparison covers the key as well: the test answers through
    // carry and leaves all registers as they were.
    const CpuState entry = h.t.c;
    h.run(Dos::is_extra_text_char);
    EXPECT_EQ(h.t.c.cf != 0, listed) << key;
    h.expect_registers_kept(entry);
    (void)before;
  }
  // A list that starts with its end still compares its first byte.
  h.set_list({});
  // The end mark itself is the character sought. It is found because the byte is compared before
  // it is recognised as the end, so carry is set.
  recomp::set_al(h.t.c, 255);
  h.run(Dos::is_extra_text_char);
  EXPECT_TRUE(h.t.c.cf);
  // A list with no end byte: the test gives up after 256 bytes.
  for (u32 k = 0; k < 1024; ++k) h.set_byte(Dos::extra_text_chars + k, 1);
  // All 1024 bytes hold 1, so a search for 2 meets neither a match nor an end mark and has to
  // finish by its own count, with carry clear.
  recomp::set_al(h.t.c, 2);
  h.run(Dos::is_extra_text_char);
  EXPECT_FALSE(h.t.c.cf);
}

}  // namespace
}  // namespace kolv::testing
