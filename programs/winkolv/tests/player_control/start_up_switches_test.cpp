// The DOS release's start-up switches and its choice of the detail level.
#include <gtest/gtest.h>

#include <string>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using L = Dos;

// The constructor stores each switch word at the address where the release keeps it, so a test has
// only to supply a command line and the variables it checks.
class StartUpSwitches : public ReleaseHarness<Dos> {
 protected:
  StartUpSwitches() {
    const char* words[] = {"/ENG", "/GER", "/FRA", "/ITA", "/SPA"};
    // The language words lie 5 bytes apart, four characters and an end zero, so k = 2 puts /FRA at
    // offset 10. The other keys are stored as four characters without an end byte.
    for (u32 k = 0; k < 5; ++k) write(L::language_switch_words + 5 * k, std::string(words[k]) + '\0');
    write(L::pointer_off_switch_key, "/NOM");
    write(L::cd_drive_switch_key, "/CD:");
    write(L::sound_path_switch_key, "/SND");
    write(L::session_option_switch_key, "/TIM");
    write(L::no_intro_switch_key, "/NOI");
    write(L::detail_switch_key, "/DET");
    write(L::character_map_switch_key, "/KEY");
  }
  // No end byte is added: a caller that needs one must append it to the string.
  void write(u32 address, const std::string& s) {
    for (u32 k = 0; k < s.size(); ++k) set_byte(address + k, static_cast<u8>(s[k]));
  }
  // The command line, then zeros to well past the 252 examined bytes.
  void command_line(const std::string& s) {
    // Clearing first removes the rest of an earlier, longer line, which could otherwise still be
    // found by a later search in the same test.
    for (u32 k = 0; k < 300; ++k) set_byte(L::command_line_text + k, 0);
    write(L::command_line_text, s);
  }
  // The length is given instead of stopping at a zero, so end bytes and the bytes behind them can
  // be compared too.
  std::string text(u32 address, u32 length) {
    std::string s;
    for (u32 k = 0; k < length; ++k) s += static_cast<char>(byte(address + k));
    return s;
  }
  // The word goes to a scratch address with an end zero, ESI points at it, and the carry flag is
  // the answer: set means found.
  bool found(const std::string& word) {
    write(0x3000000, word + '\0');
    t.c.esi = 0x3000000;
    run(L::find_text_in_command_line);
    return t.c.cf;
  }
};

TEST_F(StartUpSwitches, TheFirstLanguageWordFoundSetsTheLanguageAndTheCharacterMap) {
  struct Case {
    const char* line;
    u8 language;
  };
  // The order of the stored words decides, not their order on the line: /SPA /GER gives 2 because
  // /GER is the earlier word. With no word found the language is 1. /FR is incomplete, so /ITA
  // gives 4. In //GER the second slash breaks the match begun by the first and is not tried again,
  // so that also ends at 1.
  for (const Case k : {Case{"/cd:e /ger", 2}, Case{"", 1}, Case{"/SPA /GER", 2}, Case{"/Spa", 5},
                       Case{"//GER", 1}, Case{"/FR /ITA", 4}}) {
    SCOPED_TRACE(k.line);
    command_line(k.line);
    // 9 is no language number, so a variable left unwritten would fail the comparison below.
    put(L::language_number, 9);
    put(L::character_map_number, 9);
    run(L::read_language_switches);
    EXPECT_EQ(get(L::language_number), k.language);
    EXPECT_EQ(get(L::character_map_number), k.language);
  }
  // The line is upper-cased in place, its first 252 bytes only.
  command_line("/cd:e /ger {z}");
  set_byte(L::command_line_text + 251, 'q');
  set_byte(L::command_line_text + 252, 'q');
  run(L::read_language_switches);
  EXPECT_EQ(text(L::command_line_text, 14), "/CD:E /GER {Z}");
  EXPECT_EQ(byte(L::command_line_text + 251), 'Q');
  EXPECT_EQ(byte(L::command_line_text + 252), 'q');
}

TEST_F(StartUpSwitches, AWordMustLieWhollyInTheExaminedBytes) {
  command_line("");
  write(L::command_line_text + 248, "/GER");  // ends at byte 251
  EXPECT_TRUE(found("/GER"));
  command_line("");
  write(L::command_line_text + 249, "/GER");  // its last byte is byte 252
  EXPECT_FALSE(found("/GER"));
  // The byte that breaks a partial match is not tried as a new start.
  command_line("AAB");
  // The first A matches, the second A breaks the match and is used up, and B is then compared with
  // A. In XAB the X breaks nothing, so the match can start at the A.
  EXPECT_FALSE(found("AB"));
  command_line("XAB");
  EXPECT_TRUE(found("AB"));
}

TEST_F(StartUpSwitches, EachTesterSetsWhatBelongsToItsSwitch) {
  command_line("/CD:E /NOM /TIM /NOI /KEY3");
  put(L::keyboard_option_flag, 0);
  put(L::pointer_input_disabled, 0);
  put(L::cycle_counter, 4);
  put(L::play_intro, 0);
  // With /NOM present this tester also clears cycle_counter and sets play_intro to 1, even though
  // /NOI is on the line. The no-intro tester therefore has to run after it to have its effect.
  run(L::apply_pointer_off_switch);
  EXPECT_EQ(get(L::keyboard_option_flag), 1);
  EXPECT_EQ(get(L::pointer_input_disabled), 1);
  EXPECT_EQ(get(L::cycle_counter), 0);
  EXPECT_EQ(get(L::play_intro), 1);
  run(L::apply_no_intro_switch);
  EXPECT_EQ(get(L::play_intro), 0);
  put(L::session_option_flag, 0);
  run(L::apply_session_option_switch);
  EXPECT_EQ(get(L::session_option_flag), 1);
  put(L::cd_drive_given, 0);
  run(L::apply_cd_drive_switch);
  EXPECT_EQ(get(L::cd_drive_given), 1);
  // The character behind /CD: replaces the first byte of both paths, the drive letter.
  EXPECT_EQ(byte(L::cd_path_text), 'E');
  EXPECT_EQ(byte(L::cd_movie_path_text), 'E');
  run(L::apply_character_map_switch);
  EXPECT_EQ(get(L::character_map_number), 3);
  // '9' is 0x39 and AND 7 leaves 1, while the '3' above is 0x33 and leaves 3. No check rejects
  // digits above 7.
  command_line("/KEY9");  // '9' AND 7
  run(L::apply_character_map_switch);
  EXPECT_EQ(get(L::character_map_number), 1);

  // Without their switch the testers change nothing.
  command_line("/CD /NO /TI");
  put(L::cd_drive_given, 0);
  put(L::session_option_flag, 0);
  put(L::play_intro, 1);
  put(L::cycle_counter, 4);
  // The detail tester is not in this list because it does write a variable without its switch, as
  // its own test shows.
  for (const recomp::Routine r : {L::apply_pointer_off_switch, L::apply_cd_drive_switch, L::apply_sound_path_switch,
                                  L::apply_session_option_switch, L::apply_no_intro_switch,
                                  L::apply_character_map_switch})
    run(r);
  EXPECT_EQ(get(L::cd_drive_given), 0);
  EXPECT_EQ(get(L::session_option_flag), 0);
  EXPECT_EQ(get(L::play_intro), 1);
  EXPECT_EQ(get(L::cycle_counter), 4);
  EXPECT_EQ(get(L::character_map_number), 1);
  EXPECT_TRUE(calls().empty());

  // A key is found at any of the 252 positions, also where its dword runs
  // past them, and at none beyond.
  command_line("");
  // Unlike find_text_in_command_line, a key tester limits only where the match starts: at 251 the
  // letters TIM already lie at 252 to 254 and still count.
  write(L::command_line_text + 251, "/TIM");
  run(L::apply_session_option_switch);
  EXPECT_EQ(get(L::session_option_flag), 1);
  put(L::session_option_flag, 0);
  command_line("");
  write(L::command_line_text + 252, "/TIM");
  run(L::apply_session_option_switch);
  EXPECT_EQ(get(L::session_option_flag), 0);
}

TEST_F(StartUpSwitches, TheSoundPathIsCopiedWithItsEndByteAndAtMost64Bytes) {
  // The filler shows where a copy stopped.
  for (u32 k = 0; k < 70; ++k) set_byte(L::sound_path_text + k, '#');
  command_line("/SNDC:\\SOUND /NOI");
  run(L::apply_sound_path_switch);
  // The space ends the path and is copied as its ninth byte; the filler follows directly.
  EXPECT_EQ(text(L::sound_path_text, 11), "C:\\SOUND ##");
  command_line("/SNDD:\\X");
  run(L::apply_sound_path_switch);
  // The zero at offset 4 is copied as the end byte, and the U behind it is left over from
  // C:\SOUND. The explicit length 6 is needed because the expected text contains a zero.
  EXPECT_EQ(text(L::sound_path_text, 6), std::string("D:\\X\0U", 6));
  const std::string long_path(70, 'P');
  command_line("/SND" + long_path);
  run(L::apply_sound_path_switch);
  // A path that fills all 64 bytes gets no end byte: offsets 64 and 65 still hold the filler.
  EXPECT_EQ(text(L::sound_path_text, 66), std::string(64, 'P').append("##"));
}

TEST_F(StartUpSwitches, TheDetailSwitchGivesLevelsZeroToThree) {
  // The level is the digit less one for '1' to '4'; '5' goes back to 0 instead of giving a level
  // 4.
  for (const auto& [value, level] : std::vector<std::pair<char, u8>>{{'1', 0}, {'2', 1}, {'3', 2}, {'4', 3}, {'5', 0}}) {
    SCOPED_TRACE(value);
    command_line(std::string("/NOI /DET") + value);
    put(L::detail_switch_given, 0);
    put(L::detail_level, 9);
    run(L::apply_detail_switch);
    EXPECT_EQ(get(L::detail_level), level);
    EXPECT_EQ(get(L::detail_switch_given), 1);
  }
  // Without the switch the flag is cleared and the level stays.
  command_line("/NOI");
  put(L::detail_switch_given, 1);
  run(L::apply_detail_switch);
  EXPECT_EQ(get(L::detail_switch_given), 0);
  // The 0 is what the loop's last case, '5', left behind.
  EXPECT_EQ(get(L::detail_level), 0);
}

TEST_F(StartUpSwitches, WithoutASwitchTheDetailLevelFollowsTheSpeedTests) {
  struct Case {
    u8 family;
    u16 timing;
    u8 display;
    u8 level;
  };
  // The cases fit a start at 3 that loses one for a family below 4, one for a timing below 30, and
  // more as the display result grows: 2 costs one, 5 costs two. The level stops at 0. Family 0x80
  // loses one as well, as it would when compared as a signed byte.
  for (const Case k : {Case{3, 30, 0, 2}, Case{4, 30, 0, 3}, Case{5, 29, 0, 2}, Case{3, 29, 0, 1}, Case{5, 40, 2, 2},
                       Case{5, 40, 5, 1}, Case{3, 10, 3, 0}, Case{5, 100, 255, 0}, Case{0x80, 100, 0, 2}}) {
    SCOPED_TRACE(::testing::Message() << int{k.family} << ' ' << k.timing << ' ' << int{k.display});
    put(L::detail_switch_given, 0);
    put(L::processor_family, k.family);
    put(L::processor_timing, k.timing);
    put(L::display_timing_result, k.display);
    put(L::effect_update_count, 7);
    run(L::choose_detail_level);
    EXPECT_EQ(get(L::detail_level), k.level);
    // The limit follows the level in steps of 500, so level 0 gives 500 and level 3 gives 2000.
    // The 7 stored before is none of these.
    EXPECT_EQ(get(L::effect_update_count), 500u * (k.level + 1));
  }
  // A level given by the switch stays, and so does the limit.
  put(L::detail_switch_given, 1);
  put(L::detail_level, 1);
  put(L::effect_update_count, 7);
  run(L::choose_detail_level);
  EXPECT_EQ(get(L::detail_level), 1);
  EXPECT_EQ(get(L::effect_update_count), 7u);
}

TEST_F(StartUpSwitches, TheDetailLevelCallsTheLimitRoutine) {
  // With the limit routine stubbed, the level 3 checked below can only come from
  // choose_detail_level itself.
  stub(L::limit_from_setting_byte);
  put(L::detail_switch_given, 0);
  put(L::processor_family, 5);
  put(L::processor_timing, 50);
  put(L::display_timing_result, 0);
  run(L::choose_detail_level);
  ASSERT_EQ(calls(), (std::vector<u32>{L::limit_from_setting_byte.address}));
  EXPECT_EQ(get(L::detail_level), 3);
}

}  // namespace
}  // namespace kolv
