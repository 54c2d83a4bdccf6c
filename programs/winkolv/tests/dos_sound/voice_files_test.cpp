/*
 * Runs the two guest routines that play a numbered voice recording, with the request routines
 * below them replaced by stubs that record their calls. Both routines follow one path: leave if
 * sound or effects are off, play request 0 at once if it already holds the wanted voice, otherwise
 * release it, build a file name from the language's format, load the file and play it. One table
 * describes the differences between the routines, so most tests loop over it. The fixture first
 * installs the release data, then writes the jump tables, formats and match values that the
 * routines read from guest memory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/guest_strings.h"
#include "dos_sound/sound_data.h"
#include "guest_harness.h"
#include "layout/layout.h"
// After the layout, whose types it uses.
#include "../data_files/release_table.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

// What tells the two routines apart for a test.
struct VoiceKind {
  const char* what;
  recomp::Routine routine;
  u32 table;
  // Addresses of the switch blocks for languages 2 to 5, in the order in which the jump table
  // holds them.
  u32 blocks[4];
  u32 formats[5];  // languages 2..5, then every other
  const char* letters;
  // True for the routine that takes the number alone; its names also have a "C" after the letter.
  bool cue;
};

const VoiceKind voice_kinds[] = {
    {"file",
     Dos::play_voice_file,
     Dos::voice_file_language_table,
     {Dos::voice_file_language_2.address, Dos::voice_file_language_3.address, Dos::voice_file_language_4.address,
      Dos::voice_file_language_5.address},
     {Dos::voice_file_format_2, Dos::voice_file_format_3, Dos::voice_file_format_4, Dos::voice_file_format_5,
      Dos::voice_file_format_other},
     "FGSIE",
     false},
    {"cue",
     Dos::play_voice_cue,
     Dos::voice_cue_language_table,
     {Dos::voice_cue_language_2.address, Dos::voice_cue_language_3.address, Dos::voice_cue_language_4.address,
      Dos::voice_cue_language_5.address},
     {Dos::voice_cue_format_2, Dos::voice_cue_format_3, Dos::voice_cue_format_4, Dos::voice_cue_format_5,
      Dos::voice_cue_format_other},
     "fgsie",
     true},
};

// Guest address of request 0's data pointer. Nonzero counts as loaded, and the tests never read
// through it.
constexpr u32 request_0_data = 0x11d1028;

class VoiceFileTest : public ::testing::Test {
 public:
  VoiceFileTest() {
    put(t.c, Dos::sound_on_flag, 1);
    put(t.c, Dos::sound_effects_option, 1);
    put(t.c, Dos::game_language, 1);
    for (const VoiceKind& v : voice_kinds) {
      // Entry 0 belongs to language 2, so language 4 is looked up at table + 8.
      for (u32 i = 0; i < 4; ++i) recomp::wr32(t.c, v.table + 4 * i, v.blocks[i]);
      for (u32 i = 0; i < 5; ++i)
        recomp::write_guest_string(t.c, v.formats[i], std::string(1, v.letters[i]) + (v.cue ? "C%03d.VOC" : "%03d.VOC"));
    }
    // Request 0 counts as the wanted voice only against these values. The file and cue numbers
    // differ, so a test can tell which of the two a routine compares.
    put(t.c, Dos::voice_file_match_key, 0x44);
    put(t.c, Dos::voice_file_match_number, 0x55);
    put(t.c, Dos::voice_cue_match_number, 0x66);
    t.stub(Dos::release_sound_request.address, {.body = {}, .kept = kept::all & ~kept::eax});
    t.stub(Dos::load_sound_request.address,
           {.body = [this](CpuState& c) {
              // The name lies in the calling routine's stack frame, so it has to be copied during
              // the call; after the return that memory is no longer the routine's.
              loaded_names.push_back(recomp::read_guest_string(c, t.calls().back().edx));
              c.eax = load_result;
            },
            .kept = kept::esi | kept::edi | kept::ebp,
            .popped_bytes = 12});
    // Answers 3, yet the tests expect 0 from the voice routines: the result of the play call is
    // not passed on.
    t.stub(Dos::play_sound_effect_dos.address, {.body = [](CpuState& c) { c.eax = 3; }, .kept = kept::all & ~kept::eax});
  }

  recomp::testing::GuestHarness t;
  // Must stay below t, since members are built in the order of declaration and this one needs the
  // harness.
  InstalledRelease release{t, true};
  std::vector<std::string> loaded_names;
  u32 load_result = 0;

  // Runs the routine with the key and number (the cue takes the number in
  // EAX alone); checks the registers it keeps and the stack.
  u32 play(const VoiceKind& v, u32 key, u32 number) {
    // Every register gets a known junk value first, so a routine that reads an input it was not
    // given, or loses a register it should keep, shows up.
    t.poison_registers();
    if (v.cue) {
      t.c.eax = number;
    } else {
      t.c.eax = key;
      t.c.edx = number;
    }
    const u32 esp = t.c.esp, ebx = t.c.ebx, ecx = t.c.ecx, edx = t.c.edx, esi = t.c.esi, edi = t.c.edi,
              ebp = t.c.ebp;
    EXPECT_TRUE(t.run(v.routine.address));
    EXPECT_EQ(t.c.esp, esp);
    EXPECT_EQ((std::vector<u32>{t.c.ebx, t.c.ecx, t.c.esi, t.c.edi, t.c.ebp}),
              (std::vector<u32>{ebx, ecx, esi, edi, ebp}));
    // EDX carries the file routine's number and may change there. The cue routine has no use for
    // it and must keep it.
    if (v.cue) {
      EXPECT_EQ(t.c.edx, edx);
    }
    return t.c.eax;
  }
  std::vector<u32> called() const { return t.called_addresses(); }
};

std::vector<u32> load_and_play() {
  return {Dos::release_sound_request.address, Dos::load_sound_request.address, Dos::play_sound_effect_dos.address};
}

TEST_F(VoiceFileTest, TheLanguageChoosesTheNameFormat) {
  struct Case {
    u8 language;
    u32 format;  // index into the kind's formats
  };
  // Only 2 to 5 have a block. The values on both sides of that range, and the ends of the byte,
  // take the last format: language 3 with number 7 gives G007.VOC, language 6 gives E007.VOC.
  const Case cases[] = {{2, 0}, {3, 1}, {4, 2}, {5, 3}, {1, 4}, {0, 4}, {6, 4}, {255, 4}};
  for (const VoiceKind& v : voice_kinds) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(v.what) + " language " + std::to_string(k.language));
      put(t.c, Dos::game_language, k.language);
      t.forget_calls();
      loaded_names.clear();
      EXPECT_EQ(play(v, 1, 7), 0u);
      ASSERT_EQ(called(), load_and_play());
      const StubCall& release = t.calls()[0];
      const StubCall& load = t.calls()[1];
      const StubCall& start = t.calls()[2];
      EXPECT_EQ(release.eax, 0u);
      EXPECT_EQ(load.eax, 0u);
      EXPECT_EQ(load.ebx, 255u);
      EXPECT_EQ(load.ecx, 0u);
      EXPECT_EQ((std::vector<u32>{load.arguments[0], load.arguments[1], load.arguments[2]}),
                (std::vector<u32>{0, 11025, 127}));
      EXPECT_EQ(start.eax, 0u);
      ASSERT_EQ(loaded_names.size(), 1u);
      EXPECT_EQ(loaded_names[0], std::string(1, v.letters[k.format]) + (v.cue ? "C007.VOC" : "007.VOC"));
    }
  }
}

TEST_F(VoiceFileTest, NothingHappensWhileSoundOrTheEffectsOptionIsOff) {
  for (const VoiceKind& v : voice_kinds) {
    SCOPED_TRACE(v.what);
    for (const bool sound : {false, true}) {
      put(t.c, Dos::sound_on_flag, sound ? 1 : 0);
      // Exactly one of the two switches is off in each pass, so each is shown to be enough by
      // itself.
      put(t.c, Dos::sound_effects_option, sound ? 0 : 1);
      t.forget_calls();
      EXPECT_EQ(play(v, 1, 7), 0u);
      EXPECT_TRUE(t.calls().empty());
    }
  }
}

TEST_F(VoiceFileTest, AMatchingLoadedRequestIsPlayedWithoutLoading) {
  struct Case {
    const char* what;
    bool loaded;
    u32 key, number;
    bool loads_for_file, loads_for_cue;
  };
  // The file routine needs both key and number to match; the cue routine compares its number
  // alone, with its own stored value. Number 0x66 therefore spares the cue a load but not the
  // file. The second row also relies on the cue routine not storing the number 0x55 that it loaded
  // for the first row.
  const Case cases[] = {
      {"loaded, key and number match", true, 0x44, 0x55, false, true},
      {"loaded, the cue's number matches", true, 0x44, 0x66, true, false},
      {"request 0 empty", false, 0x44, 0x55, true, true},
      {"request 0 empty, the cue matches", false, 0x44, 0x66, true, true},
      {"only the key matches", true, 0x44, 0x56, true, true},
      {"only the number matches", true, 0x45, 0x55, true, true},
  };
  for (const VoiceKind& v : voice_kinds) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(v.what) + ": " + k.what);
      recomp::wr32(t.c, request_0_data, k.loaded ? 0x00800000 : 0);
      t.forget_calls();
      EXPECT_EQ(play(v, k.key, k.number), 0u);
      const bool loads = v.cue ? k.loads_for_cue : k.loads_for_file;
      EXPECT_EQ(called(), loads ? load_and_play() : std::vector<u32>{Dos::play_sound_effect_dos.address});
    }
  }
}

TEST_F(VoiceFileTest, AFailedLoadIsReturnedAndNothingPlays) {
  load_result = 0xFFFFFFFCu;
  for (const VoiceKind& v : voice_kinds) {
    SCOPED_TRACE(v.what);
    t.forget_calls();
    EXPECT_EQ(play(v, 1, 7), 0xFFFFFFFCu);
    // The release comes before the load, so it has already happened when the load fails with -4.
    EXPECT_EQ(called(), (std::vector<u32>{Dos::release_sound_request.address, Dos::load_sound_request.address}));
  }
}

// A format of the game's data that makes a name longer than the 20-byte
// buffer: the name is cut to 19 characters, and the frame above the buffer,
// the saved registers and the caller's stack stay as they were.
TEST_F(VoiceFileTest, ANameLongerThanItsBufferIsCutAndTheFrameKept) {
  struct Case {
    const char* format;
    const char* name;  // as loaded
  };
  // The first row fits exactly: F and 18 digits make 19 characters, and the closing zero fills the
  // 20th byte. From the second row on, the final 7 falls beyond the cut and only zeros are left.
  const Case cases[] = {
      {"F%018d", "F000000000000000007"},
      {"F%019d", "F000000000000000000"},
      {"F%026d", "F000000000000000000"},
      {"F%0299d", "F000000000000000000"},
  };
  constexpr u32 caller_bytes = 512;
  for (const VoiceKind& v : voice_kinds) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(v.what) + " " + k.format);
      // The constructor sets language 1, which uses the last format, so this is the one to
      // replace.
      recomp::write_guest_string(t.c, v.formats[4], k.format);
      t.forget_calls();
      loaded_names.clear();
      const u32 esp = t.c.esp;
      // A pattern that changes from byte to byte, laid from ESP upwards, shows a write that runs
      // past the frame into the caller's stack.
      for (u32 n = 0; n < caller_bytes; ++n) recomp::wr8(t.c, esp + n, static_cast<u8>(0xC3 ^ n));
      EXPECT_EQ(play(v, 0x44, 7), 0u);
      EXPECT_EQ(loaded_names, (std::vector<std::string>{k.name}));
      bool caller_kept = true;
      for (u32 n = 0; n < caller_bytes; ++n) caller_kept = caller_kept && recomp::rd8(t.c, esp + n) == static_cast<u8>(0xC3 ^ n);
      EXPECT_TRUE(caller_kept);
      // The locals above the buffer: the result, the load's result, the key
      // and the number (the cue has no key).
      const u32 ebp = esp - 4 - 4 * (v.cue ? 6 : 5);
      EXPECT_EQ(recomp::rd32(t.c, ebp - 4), 0u);
      EXPECT_EQ(recomp::rd32(t.c, ebp - 8), 0u);
      EXPECT_EQ(recomp::rd32(t.c, ebp - 12), v.cue ? 7u : 0x44u);
      if (!v.cue) {
        EXPECT_EQ(recomp::rd32(t.c, ebp - 16), 7u);
      }
    }
  }
}

TEST_F(VoiceFileTest, ABlockOfTheSwitchEnteredOnItsOwnUsesTheFrameAtEbp) {
  // The frame of the file routine as its entry leaves it: the saved
  // registers, then the locals, the file number at EBP-16.
  const u32 esp = t.c.esp;
  recomp::push32(t.c, 0x01234567);  // the return address
  for (const u32 saved : {0xB0u, 0xC0u, 0xE0u, 0xF0u, 0xA0u}) recomp::push32(t.c, saved);
  t.c.ebp = t.c.esp;
  t.c.esp -= 40;
  recomp::wr32(t.c, t.c.ebp - 16, 42);
  // Called directly, without the routine's entry. The block must find the number through EBP,
  // build the name, load, play, and then undo the whole frame, including the return address pushed
  // above.
  dos_sound::voice_file_language_3(t.c);
  EXPECT_EQ(t.c.return_check, 0x01234567u);
  EXPECT_EQ(t.c.esp, esp);
  EXPECT_EQ((std::vector<u32>{t.c.ebx, t.c.ecx, t.c.esi, t.c.edi, t.c.ebp}),
            (std::vector<u32>{0xB0, 0xC0, 0xE0, 0xF0, 0xA0}));
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(loaded_names, (std::vector<std::string>{"G042.VOC"}));
  // No release here: the entry does that before the switch, so a block begins after it.
  EXPECT_EQ(called(), (std::vector<u32>{Dos::load_sound_request.address, Dos::play_sound_effect_dos.address}));
}

}  // namespace
}  // namespace kolv::testing
