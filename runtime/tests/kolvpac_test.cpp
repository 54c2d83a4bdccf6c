/*
 * Checks the KOLV.PAC reader in layers: the directory, one entry's blocks, writing an archive's
 * files to disk, and finding the archive in a folder. The tests describe archives as KolvpacFile
 * values, have write_kolvpac_archive turn them into bytes in memory, and feed those to the code
 * under test. Setting fields such as size, offset or a block's last mark by hand gives damaged
 * archives. An unpacked entry is either bytes or an error text, while the functions that write
 * files give an error text or nullopt for success. Tests that touch the disk work inside a
 * TempFolder.
 */
#include "host/kolvpac/kolvpac.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kolvpac_writer.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using namespace recomp::testing;
using namespace std::string_literals;

// Goes by the view's length, so zeros inside a std::string are kept, and chars above 0x7F become
// the bytes 0x80 to 0xFF.
std::vector<u8> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The standard fixes mt19937's output for a given seed, so the same call gives the same bytes in
// each run.
std::vector<u8> random_bytes(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<u8> bytes(count);
  for (u8& b : bytes) b = static_cast<u8>(rng());
  return bytes;
}

// What a list of codes gives after `before`: the format's meaning, written
// plainly, for checking the decoder on hand-made streams.
std::vector<u8> apply_codes(std::vector<u8> out, const std::vector<KolvpacCode>& codes) {
  // Each distance must lie between 1 and the bytes already in `out`. Raw KolvpacBits are passed
  // over, and neither the 65000-byte cut nor an entry's size is applied, so callers have to allow
  // for those themselves.
  for (const KolvpacCode& code : codes) {
    if (const auto* literal = std::get_if<KolvpacLiteral>(&code)) out.push_back(literal->byte);
    // Copies one byte at a time and counts the distance back from the growing end, so a reference
    // can read bytes it has itself just added.
    if (const auto* reference = std::get_if<KolvpacReference>(&code))
      for (u64 i = 0; i < reference->length; ++i) out.push_back(out[out.size() - reference->distance]);
  }
  return out;
}

// The one entry of a one-file archive, unpacked.
KolvpacEntryBytes unpack_only(const KolvpacFile& file) {
  const std::vector<u8> archive = write_kolvpac_archive({file});
  const auto entries = parse_kolvpac_directory(archive);
  // A directory failure is handed on as an entry error, so it shows up in whichever helper below
  // takes the result.
  if (!entries || entries->size() != 1) return std::string("no directory");
  return unpack_kolvpac_entry(archive, entries->front());
}

// An error is recorded as a test failure before the empty vector is returned, so it can't pass for
// an entry that is really empty.
std::vector<u8> unpacked_bytes(const KolvpacEntryBytes& result) {
  if (const auto* error = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << *error;
    return {};
  }
  return std::get<std::vector<u8>>(result);
}

// Success gives a text of its own, so a test that expects an error fails with a readable message.
std::string error_of(const KolvpacEntryBytes& result) {
  const auto* error = std::get_if<std::string>(&result);
  return error ? *error : "unpacked without error";
}

// A fresh folder under the system's temporary folder, removed afterwards.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::random_device random;
    // Two random numbers in the name keep test processes running side by side out of each other's
    // folders.
    path = fs::temp_directory_path() / ("kolv-pac-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path);
  }
  ~TempFolder() {
    // The overload with an error code is used because an exception must not leave a destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// A file that can't be opened reads as an empty string, so comparing with the expected text fails
// instead of throwing.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<u8>& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the caller goes on to read it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// --- The directory ---

TEST(KolvpacDirectory, ReadsNamesKindsOffsetsAndSizes) {
  KolvpacFile audio = kolvpac_stored_file("THEME", "WAV", bytes_of("riff"));
  // Kind 1 puts the entry under AUDIO/, as the expected name below shows.
  audio.kind = 1;
  const std::vector<u8> archive = write_kolvpac_archive({
      kolvpac_stored_file("DRAV", "EXE", bytes_of("MZ")),
      audio,
      kolvpac_stored_file("README", "", bytes_of("hello")),
      kolvpac_stored_file("\xC9T\xC9\t", "A\xA0", bytes_of("x")),  // ISO 8859-1, trailing white space
  });
  const auto entries = parse_kolvpac_directory(archive);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 4u);
  EXPECT_EQ((*entries)[0].name, "DRAV.EXE");
  EXPECT_EQ((*entries)[1].name, "AUDIO/THEME.WAV");
  EXPECT_EQ((*entries)[2].name, "README");  // all-space extension: no dot
  // 0xC9 becomes the two UTF-8 bytes C3 89. The tab after the name and the 0xA0 after the
  // extension are trimmed.
  EXPECT_EQ((*entries)[3].name, "\xC3\x89T\xC3\x89.A");
  // The directory starts at byte 120 and takes 29 bytes for each entry; the first file's data
  // follows at once, here at 236.
  EXPECT_EQ((*entries)[0].offset, 120u + 4 * 29);
  EXPECT_EQ((*entries)[0].size, 2u);
  // A stored block has 5 bytes in front of its data, so the 2-byte file takes 7 and the next one
  // starts at 243.
  EXPECT_EQ((*entries)[1].offset, (*entries)[0].offset + 2 + 5);
  EXPECT_EQ((*entries)[2].size, 5u);
}

TEST(KolvpacDirectory, RefusesWhatIsNotAnArchive) {
  std::vector<u8> archive = write_kolvpac_archive({kolvpac_stored_file("A", "B", bytes_of("x"))});
  ASSERT_TRUE(parse_kolvpac_directory(archive));
  // With one entry the directory ends at 120 + 29 = 149. Cut at 124 it is incomplete; cut at 149
  // it can be read, because parsing doesn't need the files' data.
  EXPECT_FALSE(parse_kolvpac_directory(std::vector<u8>(archive.begin(), archive.begin() + 124)));
  EXPECT_TRUE(parse_kolvpac_directory(std::vector<u8>(archive.begin(), archive.begin() + 149)));

  std::vector<u8> end_148 = archive;
  // Bytes 121 to 124 are the first entry's offset, lowest byte first, and that offset is also
  // where the directory ends. 148 leaves 28 bytes for a 29-byte entry.
  end_148[121] = 148;  // no room for one entry
  EXPECT_FALSE(parse_kolvpac_directory(end_148));
  std::vector<u8> end_past_file = archive;
  // The archive is 149 + 5 + 1 = 155 bytes long, so one more still fits in the offset's low byte.
  end_past_file[121] = static_cast<u8>(archive.size() + 1);
  EXPECT_FALSE(parse_kolvpac_directory(end_past_file));
  std::vector<u8> end_huge = archive;
  // This is the offset's highest byte, which puts the directory's end near 4 GiB.
  end_huge[124] = 0xFF;
  EXPECT_FALSE(parse_kolvpac_directory(end_huge));
}

TEST(KolvpacDirectory, RefusesNamesThatCouldLeaveTheFolder) {
  // Covers empty and all-space names, dots, both path separators and control characters, those
  // from 0x7F to 0x9F included. The s suffix keeps the zero bytes, which would otherwise end the
  // string. The line feed stands inside the name because white space at the end is trimmed.
  const std::pair<std::string, std::string> bad[] = {
      {"", "TXT"},     {"        ", "TXT"}, {"..", ""},       {"A.B", "TXT"},  {"A", "T.T"},   {"A/B", "TXT"},
      {"A\\B", "TXT"}, {"A", "/"},          {"A\0B"s, "TXT"}, {"\0"s, ""},      {"A", "\x01"},  {"A\x1B", "TXT"},
      {"A\x7F", ""},   {"A\x85Z", ""},      {"A\nZ", "TXT"},
  };
  for (const auto& [name, extension] : bad) {
    const std::vector<u8> archive =
        write_kolvpac_archive({kolvpac_stored_file("GOOD", "EXE", bytes_of("x")), kolvpac_stored_file(name, extension, {})});
    // One bad name refuses the whole directory, the good entry before it included.
    EXPECT_FALSE(parse_kolvpac_directory(archive)) << "name \"" << name << "\", extension \"" << extension << "\"";
  }
}

// --- Unpacking one entry ---

TEST(KolvpacEntry, OverlappingReferenceRepeatsTheLastByte) {
  KolvpacFile file{.name = "A"};
  // The reference is longer than its distance: each copied 'A' is the source of the next, so 1 + 5
  // bytes come out.
  file.blocks.push_back({.packed = true, .codes = {KolvpacLiteral{'A'}, KolvpacReference{5, 1}}});
  EXPECT_EQ(unpacked_bytes(unpack_only(file)), bytes_of("AAAAAA"));
}

// A packed block runs on to 65000 bytes or to the entry's end, whatever its
// codes, so only the last one of an entry gives fewer (see the cut below).
TEST(KolvpacEntry, StoredAndPackedBlocksAreJoined) {
  KolvpacFile file{.name = "JOINED"};
  file.blocks.push_back({.stored = bytes_of("stored,")});
  // References reach back across blocks. After "stored,p" there are 8 bytes of output, so distance
  // 8 points at the first byte and length 4 gives "stor".
  file.blocks.push_back({.packed = true, .codes = {KolvpacLiteral{'p'}, KolvpacReference{4, 8}}});
  EXPECT_EQ(unpacked_bytes(unpack_only(file)), bytes_of("stored,pstor"));
}

// Each form of back reference: the short one (length 2, 8-bit distance) and
// the long one with lengths and distance high parts of every number width.
TEST(KolvpacEntry, EveryReferenceFormDecodes) {
  // 1.1 MB of history in stored blocks, so distances up to 2^20 and beyond reach it.
  const std::vector<u8> history = random_bytes(1100000, 3);
  KolvpacFile file = kolvpac_stored_file("FORMS", "", history);
  // The chain has to run on into the packed block added below; a last mark before the entry's size
  // is reached counts as damage.
  for (KolvpacBlock& block : file.blocks) block.last = false;

  std::vector<KolvpacCode> codes;
  for (u64 distance : {1, 2, 7, 128, 255}) codes.push_back(KolvpacReference{2, distance});  // short form
  // Runs through 3, 7, 15 and so on to 16383, thirteen lengths that come to 32751 bytes together.
  for (u64 length = 3; length < 20000; length = length * 2 + 1)  // numbers n of 1 to 13 value bits
    codes.push_back(KolvpacReference{length, 3});
  // The long form splits a distance into a high part times 256 and a low byte. 257 is 1 and 1;
  // 1048831 is 4096 and 255, still inside the 1100000 bytes of history.
  for (u64 distance : {1, 255, 256, 257, 511, 512, 768, 65535, 65536, 65537, 300000, 1048576, 1048831})
    codes.push_back(KolvpacReference{3, distance});  // distance high parts of 0 to 12 value bits
  codes.push_back(KolvpacLiteral{0x00});
  codes.push_back(KolvpacLiteral{0xFF});
  const std::vector<u8> expected = apply_codes(history, codes);
  const u64 packed_size = expected.size() - history.size();
  // apply_codes doesn't cut at 65000, so the comparison holds only while the codes' output fits in
  // one block.
  ASSERT_LE(packed_size, 65000u);
  file.blocks.push_back({.packed = true, .codes = codes});
  EXPECT_EQ(unpacked_bytes(unpack_only(file)), expected);
}

TEST(KolvpacEntry, PackedBlockIsCutAt65000Bytes) {
  // One reference asks for far more than a block may give (a length number
  // with all 24 value bits); the next block follows on at 65000.
  KolvpacFile file{.name = "CUT", .size = 65000 + 3};
  // The literal gives one byte and the reference asks for 33554432; only 64999 of them are taken.
  file.blocks.push_back({.packed = true, .codes = {KolvpacLiteral{'x'}, KolvpacReference{u64{1} << 25, 1}}});
  file.blocks.push_back({.stored = bytes_of("end")});
  EXPECT_EQ(unpacked_bytes(unpack_only(file)), bytes_of(std::string(65000, 'x') + "end"));

  // The entry's size cuts as well.
  KolvpacFile short_file{.name = "SHORT", .size = 10};
  short_file.blocks.push_back({.packed = true, .codes = {KolvpacLiteral{'y'}, KolvpacReference{100, 1}}});
  // One literal and 9 of the reference's 100 bytes make up the 10 the entry claims.
  EXPECT_EQ(unpacked_bytes(unpack_only(short_file)), std::vector<u8>(10, 'y'));
}

TEST(KolvpacEntry, EmptyEntry) {
  // An entry of size 0 gives an empty vector and no error, whether it was made as stored or as
  // packed.
  EXPECT_EQ(unpacked_bytes(unpack_only(kolvpac_stored_file("EMPTY", "", {}))), std::vector<u8>{});
  EXPECT_EQ(unpacked_bytes(unpack_only(kolvpac_packed_file("EMPTY", "", {}))), std::vector<u8>{});
}

TEST(KolvpacEntry, WriterRoundTripsPackedAndIncompressibleData) {
  // Text-like data with repeats near and far, over several packed blocks.
  std::mt19937 rng(11);
  const char* words[] = {"kolv ", "drav ", "unit ", "tower ", "the ", "of ", "\n", "mine ", "castle "};
  std::string text;
  while (text.size() < 200000) text += words[rng() % std::size(words)];
  const std::vector<u8> data = bytes_of(text);
  const KolvpacFile packed = kolvpac_packed_file("TEXT", "TXT", data);
  // The text is at least 200000 bytes and at most a word longer, so blocks of 65000 bytes need
  // three full ones and a short fourth.
  ASSERT_EQ(packed.blocks.size(), 4u);
  EXPECT_TRUE(packed.blocks[0].packed);
  EXPECT_EQ(unpacked_bytes(unpack_only(packed)), data);

  const std::vector<u8> noise = random_bytes(70000, 5);  // doesn't pack: stored
  const KolvpacFile stored = kolvpac_packed_file("NOISE", "", noise);
  // The writer falls back to stored blocks when packing doesn't pay, so this round trip takes the
  // stored path.
  EXPECT_FALSE(stored.blocks[0].packed);
  EXPECT_EQ(unpacked_bytes(unpack_only(stored)), noise);
}

TEST(KolvpacEntry, DamagedDataIsReportedByName) {
  // Each damaged file follows a sound one, whose offset is the directory's end.
  struct Case {
    const char* what;
    KolvpacFile file;
    std::size_t cut = 0;                     // bytes removed from the archive's end
    std::optional<std::size_t> offset_back = {};  // the entry's offset, this far before the archive's end
  };
  // Makes an entry of one packed block from the given codes. A size is given where the test needs
  // the entry to claim more than its codes yield.
  const auto packed = [](std::vector<KolvpacCode> codes, std::optional<u32> size = {}) {
    KolvpacFile file{.name = "BAD", .extension = "BIN", .size = size};
    file.blocks.push_back({.packed = true, .codes = std::move(codes)});
    return file;
  };
  // The 3 splits the data into the blocks "abc" and "def". With the first marked as last, the
  // chain stops at 3 of the 6 bytes claimed.
  KolvpacFile early_last = kolvpac_stored_file("BAD", "BIN", bytes_of("abcdef"), 3);
  early_last.blocks[0].last = true;
  // The blocks give 3 + 3 bytes against a size of 4. Stored data past the size is damage, whereas
  // a packed block is simply cut there.
  KolvpacFile too_much = kolvpac_stored_file("BAD", "BIN", bytes_of("abcdef"), 3);
  too_much.size = 4;
  // With no last mark and a size of 100, the reader looks for a third block where the archive has
  // already ended.
  KolvpacFile chain_runs_out = kolvpac_stored_file("BAD", "BIN", bytes_of("abcdef"), 3);
  chain_runs_out.blocks[1].last = false;
  chain_runs_out.size = 100;
  KolvpacFile offset_past_end = kolvpac_stored_file("BAD", "BIN", bytes_of("abc"));
  offset_past_end.offset = 1000;
  KolvpacFile huge_size = kolvpac_stored_file("BAD", "BIN", bytes_of("abc"));
  huge_size.size = 0xFFFFFFFF;

  // In "block header cut" the entry starts 3 bytes before the archive's end, too few for the 5
  // bytes in front of a block's data. The distance 2^32 + 1 would become 1 in 32-bit arithmetic
  // and decode as a valid reference, so it must be refused at full width.
  const Case cases[] = {
      {"last block before the size", early_last},
      {"stored blocks give more than the size", too_much},
      {"chain runs past the file", chain_runs_out},
      {"first block past the file", offset_past_end},
      {"block header cut", kolvpac_stored_file("BAD", "BIN", bytes_of("abc")), 0, 3},
      {"size beyond any disc file", huge_size},
      {"stored data past the file", kolvpac_stored_file("BAD", "BIN", bytes_of("abcdef")), 4},
      {"distance 0", packed({KolvpacLiteral{'a'}, KolvpacReference{2, 0}})},
      {"distance 0, long form", packed({KolvpacLiteral{'a'}, KolvpacReference{3, 0}})},
      {"distance past the output", packed({KolvpacLiteral{'a'}, KolvpacReference{2, 2}})},
      {"reference first", packed({KolvpacReference{3, 1}})},
      // The largest distance the code can hold: 64-bit arithmetic, no wrap to a small one.
      {"largest distance", packed({KolvpacLiteral{'a'}, KolvpacReference{3, ((u64{1} << 25) - 2) * 256 + 255}})},
      {"distance wrapping 32 bits to 1", packed({KolvpacLiteral{'a'}, KolvpacReference{3, (u64{1} << 32) + 1}})},
      {"25 zero bits", packed({KolvpacLiteral{'a'}, KolvpacBits{1, 1}, KolvpacBits{0, 25}, KolvpacBits{1, 1}}, 5)},
      {"bit stream runs out", packed({KolvpacLiteral{'a'}}, 2), 1},
  };
  for (const Case& c : cases) {
    std::vector<u8> archive = write_kolvpac_archive({kolvpac_stored_file("SOUND", "", bytes_of("ok")), c.file});
    // BAD's data comes last in the archive, so bytes cut from the end are its own and the sound
    // entry stays whole.
    archive.resize(archive.size() - c.cut);
    if (c.offset_back) {
      const u32 offset = static_cast<u32>(archive.size() - *c.offset_back);
      // Overwrites the second entry's offset, lowest byte first: 120 for the start, 29 for the
      // first entry and 1 for the byte before the offset.
      for (int i = 0; i < 4; ++i) archive[120 + 29 + 1 + i] = static_cast<u8>(offset >> (8 * i));
    }
    const auto entries = parse_kolvpac_directory(archive);
    ASSERT_TRUE(entries && entries->size() == 2) << c.what;
    // Damage in one entry must not keep another from unpacking.
    EXPECT_EQ(unpacked_bytes(unpack_kolvpac_entry(archive, entries->front())), bytes_of("ok")) << c.what;
    EXPECT_EQ(error_of(unpack_kolvpac_entry(archive, entries->back())), "KOLV.PAC is damaged at BAD.BIN") << c.what;
  }

  KolvpacFile audio = kolvpac_stored_file("BAD", "WAV", bytes_of("abc"));
  audio.kind = 1;
  // Three stored bytes against a size of 2. The message has to give the name with its AUDIO/
  // folder.
  audio.size = 2;
  EXPECT_EQ(error_of(unpack_only(audio)), "KOLV.PAC is damaged at AUDIO/BAD.WAV");
}

// --- Writing the files ---

TEST(KolvpacArchive, WritesEveryEntryUnderTheFolder) {
  TempFolder t;
  KolvpacFile audio = kolvpac_packed_file("THEME", "WAV", bytes_of("la la la la la"));
  audio.kind = 1;
  const std::vector<u8> archive = write_kolvpac_archive({
      kolvpac_stored_file("DRAV", "EXE", bytes_of("MZ program")),
      audio,
      kolvpac_stored_file("README", "", bytes_of("read me")),
  });
  // Longer than the new content, so a file overwritten without being cut short would keep a tail
  // of the old text.
  std::ofstream(t.path / "DRAV.EXE") << "an older file, longer than the new one";

  EXPECT_EQ(unpack_kolvpac_archive(archive, t.path / "target"), std::nullopt);  // the folder is made too
  EXPECT_EQ(read_text(t.path / "target" / "DRAV.EXE"), "MZ program");
  EXPECT_EQ(read_text(t.path / "target" / "AUDIO" / "THEME.WAV"), "la la la la la");
  EXPECT_EQ(read_text(t.path / "target" / "README"), "read me");

  EXPECT_EQ(unpack_kolvpac_archive(archive, t.path), std::nullopt);
  EXPECT_EQ(read_text(t.path / "DRAV.EXE"), "MZ program");  // replaced

  // The mask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat((t.path / "README").c_str(), &info), 0);
  // Files must get the usual permissions, for example 0644 under a mask of 022, and not the
  // narrower ones a temporary file may be created with.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  ASSERT_EQ(::stat((t.path / "AUDIO").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0777 & ~mask);
}

TEST(KolvpacArchive, StopsAtTheFirstError) {
  TempFolder t;
  EXPECT_EQ(unpack_kolvpac_archive(bytes_of("not an archive"), t.path), "KOLV.PAC isn't an archive this can read");

  KolvpacFile damaged = kolvpac_stored_file("BROKEN", "DAT", bytes_of("abc"));
  // Claims 9 bytes where 3 are stored. The directory is still readable, so the damage is found
  // only when this entry is unpacked, after FIRST.DAT has been written.
  damaged.size = 9;
  const std::vector<u8> archive = write_kolvpac_archive({
      kolvpac_stored_file("FIRST", "DAT", bytes_of("1")),
      damaged,
      kolvpac_stored_file("THIRD", "DAT", bytes_of("3")),
  });
  EXPECT_EQ(unpack_kolvpac_archive(archive, t.path), "KOLV.PAC is damaged at BROKEN.DAT");
  EXPECT_TRUE(fs::exists(t.path / "FIRST.DAT"));  // written before stays
  EXPECT_FALSE(fs::exists(t.path / "THIRD.DAT"));
}

TEST(KolvpacArchive, NeverWritesThroughSymbolicLinks) {
  TempFolder t;
  const fs::path target = t.path / "game", outside = t.path / "outside";
  fs::create_directories(target);
  fs::create_directories(outside);
  std::ofstream(outside / "DRAV.EXE") << "not to be touched";
  // The link's target exists and has content, so writing through the link would change a file
  // outside the folder.
  fs::create_symlink(outside / "DRAV.EXE", target / "DRAV.EXE");

  KolvpacFile audio = kolvpac_stored_file("THEME", "WAV", bytes_of("music"));
  audio.kind = 1;
  const std::vector<u8> exe_only = write_kolvpac_archive({kolvpac_stored_file("DRAV", "EXE", bytes_of("MZ"))});
  // A link in the file's place is replaced by the file; its target keeps its bytes.
  EXPECT_EQ(unpack_kolvpac_archive(exe_only, target), std::nullopt);
  EXPECT_FALSE(fs::is_symlink(target / "DRAV.EXE"));
  EXPECT_EQ(read_text(target / "DRAV.EXE"), "MZ");
  EXPECT_EQ(read_text(outside / "DRAV.EXE"), "not to be touched");

  // A link in a folder's place is not followed.
  fs::create_directory_symlink(outside, target / "AUDIO");
  // The entry needs the folder AUDIO, which is now a link to `outside`. The call has to fail;
  // following the link would create THEME.WAV there.
  const auto error = unpack_kolvpac_archive(write_kolvpac_archive({audio}), target);
  ASSERT_TRUE(error);
  // Only the start is compared; the system's reason after the colon is left open.
  EXPECT_TRUE(error->starts_with((target / "AUDIO" / "THEME.WAV").string() + " couldn't be written: ")) << *error;
  EXPECT_FALSE(fs::exists(outside / "THEME.WAV"));
}

TEST(KolvpacArchive, WriteFailuresNameTheFile) {
  TempFolder t;
  // The folder can't be made because a file has its name, yet the message names the entry's file
  // and not the folder.
  std::ofstream(t.path / "AUDIO") << "a file where the folder should be";
  KolvpacFile audio = kolvpac_stored_file("THEME", "WAV", bytes_of("music"));
  audio.kind = 1;
  EXPECT_EQ(unpack_kolvpac_archive(write_kolvpac_archive({audio}), t.path),
            (t.path / "AUDIO" / "THEME.WAV").string() + " couldn't be written: Not a directory");

  // Here the file's own place is taken by a folder, which must be reported and not replaced as a
  // file or link would be.
  fs::create_directory(t.path / "README");  // a folder where the file should be
  EXPECT_EQ(unpack_kolvpac_archive(write_kolvpac_archive({kolvpac_stored_file("README", "", bytes_of("x"))}), t.path),
            (t.path / "README").string() + " couldn't be written: Is a directory");

  EXPECT_EQ(written_error_text("/x/y", std::make_error_code(std::errc::no_space_on_device)),
            "/x/y couldn't be written: No space left on device");
}

TEST(KolvpacArchive, ArchivesThatUnpackPastTheBoundWriteNothing) {
  TempFolder t;
  // 1,000 entries of 1.3 MB each from one 20-block chain: past the bound
  // before the first byte is written.
  const std::vector<u8> bomb = write_kolvpac_shared_chain(1000, 20);
  // Sharing one chain keeps the archive small: the directory takes 120 + 1000 * 29 = 29120 bytes,
  // while the output would be 1.3 GB.
  ASSERT_LT(bomb.size(), 32u * 1024);
  const auto entries = parse_kolvpac_directory(bomb);
  ASSERT_TRUE(entries && entries->size() == 1000);
  // Index 0 is the alternative that holds bytes, so the last entry unpacks without error.
  EXPECT_EQ(unpack_kolvpac_entry(bomb, (*entries)[999]).index(), 0u);  // each entry alone is sound
  EXPECT_EQ(unpack_kolvpac_archive(bomb, t.path / "target"), "KOLV.PAC is damaged at E825.DAT");
  // The total is checked before the target folder is made, so not even that is left behind.
  EXPECT_FALSE(fs::exists(t.path / "target"));

  // The bound counts the sizes the directory claims, in order: a sound first
  // entry is not written either.
  KolvpacFile big = kolvpac_stored_file("BIG", "DAT", bytes_of("short"));
  // 700 MiB claimed for 5 stored bytes. BIG alone stays within the bound, and BIGGER takes the
  // total to 1400 MiB and past it. The error names BIGGER although BIG's data is short as well,
  // because the sizes are added up before an entry is unpacked.
  big.size = 700u << 20;
  KolvpacFile bigger = big;
  bigger.name = "BIGGER";
  const std::vector<u8> archive =
      write_kolvpac_archive({kolvpac_stored_file("FIRST", "DAT", bytes_of("1")), big, bigger});
  EXPECT_EQ(unpack_kolvpac_archive(archive, t.path), "KOLV.PAC is damaged at BIGGER.DAT");
  EXPECT_FALSE(fs::exists(t.path / "FIRST.DAT"));
}

TEST(KolvpacArchive, TheOutputMustFitTheBoundAndTheFreeSpace) {
  // The sizes add up to 100, 300 and 600 bytes; the cases below are set around these sums.
  const std::vector<KolvpacEntry> entries{{"A.DAT", 0, 100}, {"AUDIO/B.WAV", 0, 200}, {"C", 0, 300}};
  const auto no_space = [](std::string_view name) {
    return written_error_text(fs::path("/game") / name, std::make_error_code(std::errc::no_space_on_device));
  };
  struct Case {
    std::vector<KolvpacEntry> entries;
    u64 free_bytes;
    std::optional<std::string> expected;
  };
  // The entry named is the first whose running total doesn't fit: 599 bytes hold the first two but
  // not C, and exactly 600 hold all three. A total equal to the bound still passes. In the last
  // case the free space already fails at ALL, before ONE breaks the bound. ~u64{0} takes free
  // space out of the question.
  const std::vector<Case> cases = {
      {entries, 600, std::nullopt},
      {entries, 599, no_space("C")},
      {entries, 299, no_space("AUDIO/B.WAV")},
      {entries, 0, no_space("A.DAT")},
      {{}, 0, std::nullopt},
      {{{"ZERO", 0, 0}}, 0, std::nullopt},
      {{{"ALL", 0, max_kolvpac_total_size}}, ~u64{0}, std::nullopt},
      {{{"ALL", 0, max_kolvpac_total_size}, {"ONE", 0, 1}}, ~u64{0}, "KOLV.PAC is damaged at ONE"},
      {{{"ALL", 0, max_kolvpac_total_size}, {"ONE", 0, 1}}, 10, no_space("ALL")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(check_kolvpac_output(c.entries, "/game", c.free_bytes), c.expected) << c.entries.size() << " " << c.free_bytes;
}

TEST(KolvpacArchive, UnpacksLongRunsOfOverlappingReferences) {
  // Distances of 1, 3 and 7 repeat what they copy; the copy is cut at the
  // block's 65,000 bytes.
  KolvpacFile file{.name = "RUNS", .extension = "DAT"};
  // Ten 'a' bytes, then 'b' and 'c' make 12. Distance 3 repeats "abc" for 20 bytes, which makes
  // 32, and of the 70000 bytes at distance 7 the block has room for 64968.
  file.blocks.push_back({.packed = true,
                         .codes = {KolvpacLiteral{'a'}, KolvpacReference{9, 1}, KolvpacLiteral{'b'},
                                   KolvpacLiteral{'c'}, KolvpacReference{20, 3}, KolvpacReference{70000, 7}}});
  file.size = 65000;
  const std::vector<u8> expected = apply_codes({}, file.blocks[0].codes);
  const std::vector<u8> got = unpacked_bytes(unpack_only(file));
  // The size is settled first because the comparison below runs over `got`. `expected` is uncut
  // and has 70032 bytes, so only its first 65000 are compared.
  ASSERT_EQ(got.size(), 65000u);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()));
}

// --- The finishing step ---

TEST(KolvpacInFolder, FindsTheArchiveInAnyLetterCase) {
  TempFolder t;
  // The name is in lower case, which must be matched on file systems that tell letter cases apart
  // too.
  write_bytes(t.path / "kolv.pac", write_kolvpac_archive({kolvpac_stored_file("DRAV", "EXE", bytes_of("MZ"))}));
  EXPECT_EQ(unpack_kolvpac_in_folder(t.path), std::nullopt);
  EXPECT_EQ(read_text(t.path / "DRAV.EXE"), "MZ");
  EXPECT_TRUE(fs::exists(t.path / "kolv.pac"));  // the archive stays
}

TEST(KolvpacInFolder, LooksOnlyAtTheTopLevel) {
  TempFolder t;
  fs::create_directories(t.path / "DATA");
  write_bytes(t.path / "DATA" / "KOLV.PAC", write_kolvpac_archive({kolvpac_stored_file("DRAV", "EXE", bytes_of("MZ"))}));
  // Finding no archive gives nullopt, just as success does, so only the missing files below show
  // that nothing was unpacked.
  EXPECT_EQ(unpack_kolvpac_in_folder(t.path), std::nullopt);
  EXPECT_FALSE(fs::exists(t.path / "DRAV.EXE"));
  EXPECT_FALSE(fs::exists(t.path / "DATA" / "DRAV.EXE"));
  EXPECT_EQ(unpack_kolvpac_in_folder(t.path / "missing"), std::nullopt);  // can't be listed: nothing to do
}

TEST(KolvpacInFolder, PassesOnReadAndArchiveErrors) {
  TempFolder t;
  write_bytes(t.path / "KOLV.PAC", bytes_of("too short"));
  EXPECT_EQ(unpack_kolvpac_in_folder(t.path), "KOLV.PAC isn't an archive this can read");

  TempFolder u;
  // A folder with the archive's name is taken as the archive and fails on reading. The message
  // spells the name as it stands on the disk.
  fs::create_directory(u.path / "Kolv.Pac");
  EXPECT_EQ(unpack_kolvpac_in_folder(u.path), (u.path / "Kolv.Pac").string() + " can't be read: Is a directory");
}

}  // namespace
}  // namespace recomp
