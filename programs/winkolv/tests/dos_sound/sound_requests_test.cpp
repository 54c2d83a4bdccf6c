/*
 * Loads sound files into numbered request records in guest memory, singly or from a text list, and
 * checks the records and data blocks that result. A test adds files, runs a load or release
 * routine, and reads the record back as a Request or field by field. Requests whose files have the
 * same base name can share one data block, which a release of all requests frees once. Records and
 * files outlive a single load, so a test that loads list after list releases everything and drops
 * the old list file first.
 */
#include "sound_data_fixture.h"

namespace kolv::testing {
namespace {

using namespace sound_data_test;
namespace field = dos_sound::sound_request;

struct Request {
  std::string name;
  u32 data, shared, length;
  i32 priority;
  u32 stereo;
  i32 repeat_count, rate, volume;
  bool operator==(const Request&) const = default;
};

void PrintTo(const Request& r, std::ostream* os) {
  *os << "{" << r.name << " data " << r.data << " shared " << r.shared << " length " << r.length << " priority "
      << r.priority << " stereo " << r.stereo << " repeat " << r.repeat_count << " rate " << r.rate << " volume "
      << r.volume << "}";
}

class SoundRequestTest : public SoundDataFixture {
 public:
  SoundRequestTest() { put(t.c, Dos::sound_data_area_size, 400000); }

  u32 word(u32 n, u32 offset) { return recomp::rd32(t.c, dos_sound::sound_request_address(n) + offset); }
  Request request(u32 n) {
    return {text(dos_sound::sound_request_address(n)),
            word(n, field::data),
            word(n, field::shared),
            word(n, field::length),
            static_cast<i32>(word(n, field::priority)),
            word(n, field::stereo),
            static_cast<i32>(word(n, field::repeat_count)),
            static_cast<i32>(word(n, field::rate)),
            static_cast<i32>(word(n, field::volume))};
  }
  u32 load_list(const std::string& content) {
    add_file("LIST.TXT", content);
    return run(Dos::load_sound_list_dos, name(9, "LIST.TXT"));
  }
  u32 load_request(u32 number, const std::string& file, u32 priority = 255, u32 stereo = 0, u32 repeat = 0,
                   u32 rate = 11025, u32 volume = 127) {
    return run(Dos::load_sound_request_dos, number, name(8, file), priority, stereo, {repeat, rate, volume});
  }
};

TEST_F(SoundRequestTest, SameBaseNameInOtherFoldersSharesTheFirstOnesData) {
  add_file("DIR1\\SHOT.RAW", "shot-1");
  add_file("DIR2\\SHOT.WAV", "shot-two");
  EXPECT_EQ(load_list("3 DIR1\\SHOT.RAW\n4 DIR2\\SHOT.WAV 7\n"), 0u);
  EXPECT_FALSE(any_open());
  const Request first = request(3), second = request(4);
  EXPECT_EQ(first.name, "SHOT    ");
  EXPECT_EQ(first.data, area);
  EXPECT_EQ(first.shared, 0u);
  EXPECT_EQ(first.length, 6u);
  EXPECT_EQ(second.data, area);
  EXPECT_EQ(second.shared, 1u);
  // The second file has 8 bytes; a length of 6 shows that its own data wasn't loaded.
  EXPECT_EQ(second.length, 6u);
  EXPECT_EQ(second.priority, 7);
  EXPECT_EQ(blocks().size(), 1u);

  t.forget_calls();
  // The stub replaces the free routine so that its calls can be counted: two requests hold the
  // block, and one free must come for it, with its address in EAX.
  t.stub(Dos::free_sound_block_dos.address, {.body = {}, .kept = kept::all & ~kept::eax});
  run(Dos::release_all_sound_requests);
  ASSERT_EQ(calls_of(Dos::free_sound_block_dos), 1u);
  EXPECT_EQ(t.calls().back().eax, area);
  for (u32 n : {3u, 4u}) {
    EXPECT_EQ(word(n, field::data), 0u);
    EXPECT_EQ(word(n, field::shared), 0u);
    EXPECT_EQ(word(n, field::length), 0u);
    EXPECT_EQ(word(n, field::release_mark), 0xFFFFFFFFu);
  }
  EXPECT_EQ(request(4).priority, 7);  // the settings stay
}

TEST_F(SoundRequestTest, NumberZeroTakesSharedDataButNeverGivesIt) {
  add_file("A.RAW", "aaaa");
  add_file("B.RAW", "bbbbbb");
  ASSERT_EQ(load_request(3, "A.RAW"), 0u);
  ASSERT_EQ(load_request(0, "A.RAW"), 0u);
  EXPECT_EQ(request(0).data, request(3).data);
  EXPECT_EQ(request(0).shared, 1u);
  // Reloading number 0 gives it a block of its own, and request 5 then finds the same base name in
  // number 0 but still loads a second copy. That makes three blocks: one of A.RAW, two of B.RAW.
  ASSERT_EQ(load_request(0, "B.RAW"), 0u);
  EXPECT_EQ(request(0).shared, 0u);
  ASSERT_EQ(load_request(5, "B.RAW"), 0u);
  EXPECT_EQ(request(5).shared, 0u);
  EXPECT_NE(request(5).data, request(0).data);
  EXPECT_EQ(blocks().size(), 3u);
}

TEST_F(SoundRequestTest, ARequestKeepsOnlyEsiEdiEbpAndRemovesItsStackWords) {
  add_file("SND\\A.RAW", "aaaa");
  t.c.esi = 0x51;
  t.c.edi = 0x52;
  t.c.ebp = 0x53;
  EXPECT_EQ(load_request(249, "SND\\A.RAW", 9, 1, 2, 22050, 100), 0u);
  EXPECT_EQ((std::vector<u32>{t.c.esi, t.c.edi, t.c.ebp}), (std::vector<u32>{0x51, 0x52, 0x53}));
  EXPECT_EQ(request(249), (Request{"A       ", area, 0, 4, 9, 1, 2, 22050, 100}));
}

TEST_F(SoundRequestTest, BadNumbersAndMissingFilesFailWithTheirCodes) {
  add_file("A.RAW", "aaaa");
  EXPECT_EQ(load_request(250, "A.RAW"), 0xFFFFFFFFu);
  EXPECT_EQ(load_request(0xFFFFFFFFu, "A.RAW"), 0xFFFFFFFFu);
  EXPECT_TRUE(t.calls().empty());
  ASSERT_EQ(load_request(7, "A.RAW"), 0u);
  EXPECT_EQ(load_request(7, "GONE.RAW"), 0xFFFFFFFCu);  // reloading released the old block first
  EXPECT_EQ(request(7).data, 0u);
  // The name is stored before the file is found missing, so the failed load leaves it behind with
  // no data.
  EXPECT_EQ(request(7).name, "GONE    ");
  EXPECT_TRUE(blocks().empty());
}

TEST_F(SoundRequestTest, NothingHappensWhileDigitalSoundIsOff) {
  add_file("A.RAW", "aaaa");
  put(t.c, Dos::digital_sound_on, 0);
  EXPECT_EQ(load_list("1 A.RAW\n"), 0u);
  EXPECT_EQ(load_request(1, "A.RAW"), 0u);
  EXPECT_TRUE(t.calls().empty());
  put(t.c, Dos::digital_sound_on, 1);
  ASSERT_EQ(load_request(1, "A.RAW"), 0u);
  put(t.c, Dos::digital_sound_on, 0);
  run(Dos::release_sound_request_dos, 1);
  run(Dos::release_all_sound_requests);
  // The releases did nothing either, so the data address is still there.
  EXPECT_EQ(request(1).data, area);
}

struct PaddingCase {
  const char* padding;
  const char* file;
  const char* name;
};

TEST_F(SoundRequestTest, BaseNamesArePaddedWithoutEverOutgrowingTheField) {
  // Padding is appended until the name has 8 characters: "ABC" + "_PAD_" reaches 8 and stops. It
  // isn't appended where the result would pass 11: 7 + 5 = 12 leaves "ABCDEFG" as it is.
  const PaddingCase cases[] = {
      {" ", "AB.RAW", "AB      "},
      {"-", "C:\\X\\LONGNAME1.RAW", "LONGNAME"},  // the splitter keeps 8 characters
      {"", "AB.RAW", "AB"},                       // an empty padding adds nothing and stops
      {"_PAD_", "ABC.RAW", "ABC_PAD_"},
      {"12345", "ABCDEFG.RAW", "ABCDEFG"},        // the next padding would pass 11 characters
  };
  for (const PaddingCase& k : cases) {
    SCOPED_TRACE(k.file);
    text(Dos::sound_name_padding_text, k.padding);
    load_request(1, k.file);
    EXPECT_EQ(request(1).name, k.name);
    EXPECT_EQ(request(1).data, 0u);
  }
}

TEST_F(SoundRequestTest, ListLinesGetTheirDefaultsAndTheirStereoLetter) {
  for (const char* f : {"A.RAW", "B.RAW", "C.RAW", "D.RAW"}) add_file(f, "data");
  EXPECT_EQ(load_list("# a comment line\n"
                      "\n"
                      "1 A.RAW\n"
                      "2 B.RAW 5 s 2 22050 100 # trailing words\n"
                      "3 C.RAW 6 S\n"
                      "#4 D.RAW\n"
                      "5 D.RAW 1 m 1\n"),
            0u);
  // The files have 4 bytes each, and their blocks follow one another without gaps: area, area + 4,
  // area + 8, area + 12.
  EXPECT_EQ(request(1), (Request{"A       ", area, 0, 4, 0, 0, 0, 11025, 127}));
  EXPECT_EQ(request(2), (Request{"B       ", area + 4, 0, 4, 5, 1, 2, 22050, 100}));
  EXPECT_EQ(request(3), (Request{"C       ", area + 8, 0, 4, 6, 1, 0, 11025, 127}));
  EXPECT_EQ(request(4).data, 0u);
  // Of the letters in this list s and S mean stereo; m gives 0 and still takes its place, so the 1
  // behind it is the repeat count.
  EXPECT_EQ(request(5), (Request{"D       ", area + 12, 0, 4, 1, 0, 1, 11025, 127}));
  EXPECT_FALSE(any_open());
}

struct ListEndCase {
  const char* what;
  std::string list;
  u32 result;
  std::vector<u32> loaded;
};

TEST_F(SoundRequestTest, AListEndsAtItsFirstBadLineKeepingTheEarlierOnes) {
  // As signed numbers the results are -5 for a line that can't be parsed, -1 for a number out of
  // range and -4 for a missing sound file; a list file that can't be found gives -2. A line of
  // spaces ends the list, while the empty line in the test above is skipped.
  const ListEndCase cases[] = {
      {"a number alone", "1 A.RAW\n2\n3 A.RAW\n", 0xFFFFFFFBu, {1}},
      {"nothing parsable", "1 A.RAW\n  \n3 A.RAW\n", 0xFFFFFFFBu, {1}},
      {"number 250", "1 A.RAW\n250 A.RAW\n3 A.RAW\n", 0xFFFFFFFFu, {1}},
      {"number -1", "1 A.RAW\n-1 A.RAW\n3 A.RAW\n", 0xFFFFFFFFu, {1}},
      {"a missing sound file", "1 A.RAW\n2 NONE.RAW\n3 A.RAW\n", 0xFFFFFFFCu, {1}},
  };
  add_file("A.RAW", "aaaa");
  for (const ListEndCase& k : cases) {
    SCOPED_TRACE(k.what);
    run(Dos::release_all_sound_requests);
    // Keeps A.RAW and drops the list file that the previous case added.
    files.resize(1);
    EXPECT_EQ(load_list(k.list), k.result);
    EXPECT_FALSE(any_open());
    std::vector<u32> loaded;
    for (u32 n = 0; n < 250; ++n)
      if (word(n, field::data) != 0) loaded.push_back(n);
    EXPECT_EQ(loaded, k.loaded);
  }
  files.clear();
  EXPECT_EQ(run(Dos::load_sound_list_dos, name(9, "NOLIST.TXT")), 0xFFFFFFFEu);
}

TEST_F(SoundRequestTest, FileNamesLongerThanTheFieldAreCut) {
  const std::string long_name = std::string(79, 'N');
  add_file(long_name, "x");
  // The listed name has 80 characters and is cut to 79, which is the name of the file, so the load
  // succeeds.
  EXPECT_EQ(load_list("1 " + long_name + "X\n"), 0u);
  EXPECT_EQ(request(1).data, area);
  EXPECT_EQ(request(1).name, "NNNNNNNN");
}

struct LanguageCase {
  u8 language;
  const char* listed;
  const char* opened;
};

TEST_F(SoundRequestTest, LanguageNamesTakeTheirFirstLetterFromTheLanguage) {
  // Codes 2 to 5 put f, g, s and i in place of the first letter; 0, 1 and 6 leave the name alone.
  // The new letter is lower case whatever the case of the old one.
  const LanguageCase cases[] = {
      {3, "EV_12.RAW", "gV_12.RAW"},   {2, "ev_12.raw", "fv_12.raw"},   {4, "EVX_12.RAW", "sVX_12.RAW"},
      {5, "EVX_12.RAW", "iVX_12.RAW"},   {0, "EV_12.RAW", "EV_12.RAW"},   {1, "EV_12.RAW", "EV_12.RAW"},
      {6, "EV_12.RAW", "EV_12.RAW"},   {3, "EV_123.RAW", "EV_123.RAW"},  // 10 characters, 3-character prefix
      {3, "EVX_12.RAW", "gVX_12.RAW"},
  };
  for (const LanguageCase& k : cases) {
    SCOPED_TRACE(std::string(k.listed) + " language " + std::to_string(k.language));
    run(Dos::release_all_sound_requests);
    files.clear();
    // Just the expected name exists, so a load that asks for another one fails.
    add_file(k.opened, "voice");
    put(t.c, Dos::language_code, k.language);
    EXPECT_EQ(load_list(std::string("1 ") + k.listed + "\n"), 0u);
    EXPECT_NE(request(1).data, 0u);
  }
}

TEST_F(SoundRequestTest, HighNumbersStopTheListWhenLessThan100000BytesStayFree) {
  for (const u32 free_after : {99999u, 100000u}) {
    SCOPED_TRACE(free_after);
    run(Dos::release_all_sound_requests);
    files.clear();
    // For 99999 the file has 300001 bytes and request 131 is not loaded; with 100000 free it is.
    // Stopping this way isn't an error: the list's result is 0 in both cases.
    add_file("BIG.RAW", std::string(400000 - free_after, 'b'));
    add_file("NEXT.RAW", "n");
    EXPECT_EQ(load_list("130 BIG.RAW\n131 NEXT.RAW\n"), 0u);
    EXPECT_NE(request(130).data, 0u);
    EXPECT_EQ(request(131).data != 0, free_after == 100000u);
    EXPECT_FALSE(any_open());
  }
  // Below 128 nothing is checked.
  run(Dos::release_all_sound_requests);
  files.clear();
  add_file("BIG.RAW", std::string(400000 - 10, 'b'));
  add_file("NEXT.RAW", "n");
  EXPECT_EQ(load_list("127 BIG.RAW\n126 NEXT.RAW\n"), 0u);
  EXPECT_NE(request(126).data, 0u);
}

}  // namespace
}  // namespace kolv::testing
