// The DOS run-time library's streams over a temporary game folder through
// the runtime's DOS services, and its text routines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cpu/guest_strings.h"
#include "cpu/instructions.h"
#include "layout/layout.h"  // before the release table
#include "../data_files/release_table.h"
#include "dos_library/file_calls.h"
#include "dos_library/streams.h"
#include "guest_harness.h"
#include "temp_game_folder.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::read_host_file;
using recomp::testing::write_host_file;
namespace fs = std::filesystem;
namespace field = dos_library::stream_field;

constexpr u32 texts = 0x00600000;
constexpr u32 buffers = 0x00680000;
constexpr u32 failed = 0xFFFFFFFFu;

class DosLibraryRoutineFixture : public ::testing::Test {
 protected:
  DosLibraryRoutineFixture() {
    t.machine.game_folder = folder.game;
    t.machine.dos_drives.program_running = true;
    fs::create_directory(folder.game / "KOLV");
    t.machine.dos_drives.current_folders[2] = "KOLV";
  }

  // A test text, 256 bytes apart from the others.
  u32 text(const std::string& s) {
    const u32 at = texts + 256 * next_text_++;
    recomp::write_guest_string(t.c, at, s);
    return at;
  }
  std::string text_at(u32 address) { return recomp::read_guest_string(t.c, address); }
  fs::path game() { return folder.game / "KOLV"; }
  std::size_t open_handles() { return t.machine.dos.dos_handles.size(); }

  // Runs a routine with register arguments (EAX, EDX, EBX, ECX); every
  // general register but EAX must come back as it went in, and the stack
  // balanced after `popped` bytes.
  u32 call(recomp::Routine r, std::vector<u32> arguments, u32 popped = 0) {
    t.poison_registers();
    u32* const registers[] = {&t.c.eax, &t.c.edx, &t.c.ebx, &t.c.ecx};
    for (std::size_t i = 0; i < arguments.size(); ++i) *registers[i] = arguments[i];
    const u32 before[] = {t.c.ebx, t.c.ecx, t.c.edx, t.c.esi, t.c.edi, t.c.ebp};
    const u32 esp = t.c.esp;
    EXPECT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, esp + popped);
    const u32 after[] = {t.c.ebx, t.c.ecx, t.c.edx, t.c.esi, t.c.edi, t.c.ebp};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(after[i], before[i]) << "register " << i << " of " << std::hex << r.address;
    return t.c.eax;
  }

  u32 open(const std::string& name, const std::string& mode) {
    return dos_library::file_calls().stream_open(t.c, text(name), text(mode));
  }
  u32 seek(u32 s, i32 offset, u32 origin) { return call(Dos::fseek, {s, static_cast<u32>(offset), origin}); }
  u32 tell(u32 s) { return call(Dos::ftell, {s}); }
  u32 read(u32 destination, u32 size, u32 items, u32 s) { return call(Dos::fread, {destination, size, items, s}); }
  u32 close(u32 s) { return call(Dos::fclose, {s}); }
  u32 put(u32 byte, u32 s) { return call(Dos::fputc, {byte, s}); }
  // The next line, or "<none>" when fgets gives 0.
  std::string line(u32 s, u32 size = 128) {
    const u32 got = call(Dos::fgets, {buffers, size, s});
    if (got == 0) return "<none>";
    EXPECT_EQ(got, buffers);
    return text_at(buffers);
  }

  recomp::testing::GuestHarness t;
  testing::InstalledRelease release{t, true};
  recomp::testing::TempGameFolder folder;

 private:
  u32 next_text_ = 0;
};

// ---- Streams ----

class DosLibraryStreams : public DosLibraryRoutineFixture {};

TEST_F(DosLibraryStreams, OpenRefusesMissingFilesAndUnknownModes) {
  write_host_file(game() / "THERE.DAT", "x");
  struct Case {
    const char* name;
    const char* mode;
    bool opens;
  };
  const Case cases[] = {
      {"MISSING.RAW", "rb", false}, {"MISSING.LST", "r", false}, {"THERE.DAT", "", false},
      {"THERE.DAT", "x", false},    {"THERE.DAT", "rq", false},  {"THERE.DAT", "rb", true},
      {"THERE.DAT", "rt", true},    {"THERE.DAT", "r+b", true},  {"NEW.DAT", "wb", true},
  };
  for (const Case& k : cases) {
    const u32 s = open(k.name, k.mode);
    EXPECT_EQ(s != 0, k.opens) << k.name << " " << k.mode;
    if (s != 0) {
      EXPECT_EQ(close(s), 0u);
    }
  }
  EXPECT_EQ(open_handles(), 0u);
  EXPECT_FALSE(fs::exists(game() / "MISSING.RAW"));
  EXPECT_TRUE(fs::exists(game() / "NEW.DAT"));
}

// The sound file's load: the seek to the end, the tell as the length, the
// seek back and one read of the whole file, larger than the buffer.
TEST_F(DosLibraryStreams, WholeFileBySeekTellAndRead) {
  std::string content;
  for (int i = 0; i < 1500; ++i) content.push_back(static_cast<char>(i * 7 + (i >> 8)));
  write_host_file(game() / "SHOT.RAW", content);
  const u32 s = open("SHOT.RAW", "rb");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(tell(s), 0u);
  EXPECT_EQ(seek(s, 0, 2), 0u);
  EXPECT_EQ(tell(s), 1500u);
  EXPECT_EQ(seek(s, 0, 0), 0u);
  EXPECT_EQ(read(buffers, 1, 1500, s), 1500u);
  std::string got(1500, '\0');
  recomp::copy_from_guest(t.c, buffers, got.data(), 1500);
  EXPECT_EQ(got, content);
  EXPECT_EQ(tell(s), 1500u);
  EXPECT_EQ(read(buffers, 1, 10, s), 0u);  // at the end of the file
  EXPECT_NE(rd16(t.c, s + field::flags) & dos_library::stream_end_of_file, 0);
  EXPECT_EQ(seek(s, -5, 2), 0u);  // a seek clears the end
  EXPECT_EQ(rd16(t.c, s + field::flags) & dos_library::stream_end_of_file, 0);
  EXPECT_EQ(tell(s), 1495u);
  EXPECT_EQ(read(buffers, 4, 3, s), 1u);  // 5 bytes left: one whole item of 4
  EXPECT_EQ(seek(s, 0, 0), 0u);
  EXPECT_EQ(read(buffers, 0, 10, s), 0u);
  EXPECT_EQ(close(s), 0u);
  EXPECT_EQ(open_handles(), 0u);
}

// Reads through the buffer (line reads) and around it (reads, seeks from the
// current position) keep one position.
TEST_F(DosLibraryStreams, PositionsAgreeAcrossBufferedReads) {
  std::string content = "0123456789\n";
  for (int i = 0; i < 100; ++i) content += "abcdefghi\n";
  write_host_file(game() / "MIX.DAT", content);
  const u32 s = open("MIX.DAT", "rb");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(line(s), "0123456789\n");
  EXPECT_EQ(tell(s), 11u);
  EXPECT_EQ(read(buffers, 1, 3, s), 3u);
  EXPECT_EQ(text_at(buffers).substr(0, 3), "abc");
  EXPECT_EQ(tell(s), 14u);
  EXPECT_EQ(seek(s, 3, 1), 0u);
  EXPECT_EQ(tell(s), 17u);
  EXPECT_EQ(line(s), "ghi\n");
  EXPECT_EQ(seek(s, 10, 0), 0u);
  EXPECT_EQ(line(s), "\n");
  EXPECT_EQ(seek(s, -1, 0), failed);  // DOS refuses a position before the start
  EXPECT_EQ(tell(s), 11u);             // and the stream stays where it was
  EXPECT_EQ(line(s), "abcdefghi\n");
  EXPECT_EQ(seek(s, 0, 3), failed);
  EXPECT_EQ(close(s), 0u);
}

// A text stream drops the carriage returns; a line longer than the buffer
// comes in pieces of size - 1 characters; the last line needs no line feed;
// the end gives 0 and leaves the buffer alone.
TEST_F(DosLibraryStreams, LineReads) {
  const std::string long_line(300, 'L');
  write_host_file(game() / "SOUND.LST", "0 SHOT.RAW # gun\r\n\r\n" + long_line + "\r\nlast");
  const u32 s = open("SOUND.LST", "r");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(line(s), "0 SHOT.RAW # gun\n");
  EXPECT_EQ(line(s), "\n");
  EXPECT_EQ(line(s), std::string(127, 'L'));
  EXPECT_EQ(line(s), std::string(127, 'L'));
  EXPECT_EQ(line(s), std::string(46, 'L').append("\n"));
  EXPECT_EQ(line(s), "last");
  recomp::write_guest_string(t.c, buffers, "kept");
  EXPECT_EQ(line(s), "<none>");
  EXPECT_EQ(line(s), "<none>");
  EXPECT_EQ(text_at(buffers), "kept");
  EXPECT_EQ(close(s), 0u);

  const u32 binary = open("SOUND.LST", "rb");
  EXPECT_EQ(line(binary), "0 SHOT.RAW # gun\r\n");
  EXPECT_EQ(line(binary, 1), "");  // room for the zero only
  EXPECT_EQ(line(binary, 0), "<none>");
  EXPECT_EQ(close(binary), 0u);
}

TEST_F(DosLibraryStreams, CharacterOutputAndClose) {
  struct Case {
    const char* mode;
    const char* expected;
  };
  const Case cases[] = {{"w", "A\r\nB"}, {"wb", "A\nB"}};
  for (const Case& k : cases) {
    const std::string before = read_host_file(game() / "OUT.TXT");
    const u32 s = open("OUT.TXT", k.mode);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(put('A', s), u32{'A'});
    EXPECT_EQ(put('\n', s), u32{'\n'});
    EXPECT_EQ(put(0x142, s), 0x42u);  // the byte of EAX
    EXPECT_EQ(read_host_file(game() / "OUT.TXT"), before);  // still in the buffer, the old file standing
    EXPECT_EQ(tell(s), static_cast<u32>(std::string(k.expected).size()));
    EXPECT_EQ(close(s), 0u);
    EXPECT_EQ(read_host_file(game() / "OUT.TXT"), k.expected) << k.mode;
  }

  // More than a buffer's worth, then an append.
  u32 s = open("BIG.DAT", "wb");
  std::string expected;
  for (int i = 0; i < 1300; ++i) {
    expected.push_back(static_cast<char>('a' + i % 26));
    put(static_cast<u32>(expected.back()), s);
  }
  EXPECT_EQ(close(s), 0u);
  EXPECT_EQ(read_host_file(game() / "BIG.DAT"), expected);
  s = open("BIG.DAT", "ab");
  put('!', s);
  EXPECT_EQ(close(s), 0u);
  EXPECT_EQ(read_host_file(game() / "BIG.DAT"), expected + "!");
  EXPECT_EQ(open_handles(), 0u);
}

// The formatted print to a stream: its arguments on the stack, left for the
// caller; the text through the stream's buffer, or straight to the handle of
// a record without one; -1 for a stream it can't write.
TEST_F(DosLibraryStreams, FormattedPrintToAStream) {
  const auto print = [&](u32 s, const std::string& format, u32 value) {
    const u32 esp = t.c.esp;
    recomp::push_arguments(t.c, {s, text(format), value});
    const u32 result = call(Dos::print_formatted_to_stream, {}, 0);
    t.c.esp = esp;
    return result;
  };
  const u32 s = open("REPORT.TXT", "w");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(print(s, "record %d\n", 7), 9u);
  EXPECT_EQ(print(s, "%s", text("end")), 3u);
  EXPECT_EQ(close(s), 0u);
  EXPECT_EQ(read_host_file(game() / "REPORT.TXT"), "record 7\r\nend");

  // A standard stream of the image's data before it has a buffer.
  constexpr u32 record = buffers + 0x1000;
  recomp::fill_guest(t.c, record, 0, dos_library::stream_record_bytes);
  wr16(t.c, record + field::flags, dos_library::stream_write);
  wr32(t.c, record + field::handle, 1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(print(record, "line %u\n", 2), 7u);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "line 2\r\n");
  EXPECT_EQ(rd32(t.c, record + field::count), 0u);

  write_host_file(game() / "IN.DAT", "data");
  const u32 in = open("IN.DAT", "rb");
  EXPECT_EQ(print(in, "x", 0), failed);
  EXPECT_EQ(print(0, "x", 0), failed);
  EXPECT_EQ(close(in), 0u);
}

// The game's big-endian writer stores bytes straight into the record's
// buffer as the inline putc does and passes line feeds to the character
// output; both end up in the file in order.
TEST_F(DosLibraryStreams, InlinePutcSharesTheRecord) {
  const u32 s = open("LONGS.DAT", "wb");
  ASSERT_NE(s, 0u);
  t.c.eax = 0x120A5678;
  t.c.edx = s;
  ASSERT_TRUE(t.run(Dos::write_long_big_endian.address));
  EXPECT_EQ(t.c.eax, 0x78u);
  EXPECT_EQ(rd32(t.c, s + field::count), 4u);
  EXPECT_EQ(close(s), 0u);
  EXPECT_EQ(read_host_file(game() / "LONGS.DAT"), std::string("\x12\x0A\x56\x78", 4));
}

TEST_F(DosLibraryStreams, StreamsOfZeroClosedOrOfTheWrongDirection) {
  write_host_file(game() / "IN.DAT", "data");
  const u32 in = open("IN.DAT", "rb");
  const u32 out = open("OUT.DAT", "wb");
  ASSERT_NE(in, 0u);
  ASSERT_NE(out, 0u);
  EXPECT_EQ(put('x', in), failed);
  EXPECT_EQ(read(buffers, 1, 4, out), 0u);
  EXPECT_EQ(line(out), "<none>");
  EXPECT_EQ(close(out), 0u);
  EXPECT_EQ(close(in), 0u);
  for (const u32 s : {0u, in, out, 0xFFFFFFF8u}) {
    EXPECT_EQ(seek(s, 0, 0), failed) << s;
    EXPECT_EQ(tell(s), failed) << s;
    EXPECT_EQ(read(buffers, 1, 4, s), 0u) << s;
    EXPECT_EQ(line(s), "<none>") << s;
    EXPECT_EQ(put('x', s), failed) << s;
    EXPECT_EQ(close(s), failed) << s;
  }
  EXPECT_EQ(open_handles(), 0u);
}

// A stream opened for both reads and writes switches between them at one
// position.
TEST_F(DosLibraryStreams, ReadsAndWritesOnOneStream) {
  write_host_file(game() / "BOTH.DAT", "abcdefgh");
  const u32 s = open("BOTH.DAT", "r+b");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(line(s, 3), "ab");  // the rest of the file is read ahead
  EXPECT_EQ(put('X', s), u32{'X'});
  EXPECT_EQ(tell(s), 3u);
  EXPECT_EQ(line(s), "defgh");
  EXPECT_EQ(close(s), 0u);
  EXPECT_EQ(read_host_file(game() / "BOTH.DAT"), "abXdefgh");
}

// ---- Text routines ----

class DosLibraryTexts : public DosLibraryRoutineFixture {
 protected:
  // sscanf with the text, the format and `fields` receiving words of 128
  // bytes each (filled with 0xEE first): the result.
  i32 scan(const std::string& input, const std::string& format, u32 fields) {
    std::vector<u32> arguments{text(input), text(format)};
    for (u32 i = 0; i < fields; ++i) {
      recomp::fill_guest(t.c, field_at(i), 0xEE, 128);
      arguments.push_back(field_at(i));
    }
    const u32 esp = t.c.esp;
    t.c.esp -= 4 * static_cast<u32>(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) wr32(t.c, t.c.esp + 4 * static_cast<u32>(i), arguments[i]);
    const u32 result = call(Dos::sscanf, {});
    t.c.esp = esp;
    return static_cast<i32>(result);
  }
  static u32 field_at(u32 i) { return buffers + 0x1000 + 128 * i; }
  i32 number(u32 i) { return static_cast<i32>(rd32(t.c, field_at(i))); }
  std::string word(u32 i) { return text_at(field_at(i)); }
};

TEST_F(DosLibraryTexts, LengthAndBoundedCompares) {
  EXPECT_EQ(call(Dos::strlen, {text("")}), 0u);
  EXPECT_EQ(call(Dos::strlen, {text("SHOT____")}), 8u);
  struct Case {
    const char* a;
    const char* b;
    u32 count;
    i32 exact, without_case;
  };
  const Case cases[] = {
      {"SHOT____", "SHOT____", 8, 0, 0},  {"SHOT", "SHOTGUN", 4, 0, 0},   {"SHOT", "SHOTGUN", 8, -1, -1},
      {"abc", "abd", 3, -1, -1},          {"abd", "abc", 2, 0, 0},        {"abd", "abc", 3, 1, 1},
      {"eng", "ENGLISH", 3, 1, 0},        {"ENG_", "eng", 4, -1, 1},      {"x", "y", 0, 0, 0},
      {"\xE9", "a", 1, 1, 1},  // bytes compare unsigned
  };
  for (const Case& k : cases) {
    EXPECT_EQ(static_cast<i32>(call(Dos::strncmp, {text(k.a), text(k.b), k.count})), k.exact) << k.a << " " << k.b;
    EXPECT_EQ(static_cast<i32>(call(Dos::strnicmp, {text(k.a), text(k.b), k.count})), k.without_case)
        << k.a << " " << k.b;
  }
}

TEST_F(DosLibraryTexts, PathSplitter) {
  struct Case {
    const char* path;
    const char* drive;
    const char* folder;
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"DIR1\\SHOT.RAW", "", "DIR1\\", "SHOT", ".RAW"},
      {"C:\\KOLV\\SOUND\\GUN.WAV", "C:", "\\KOLV\\SOUND\\", "GUN", ".WAV"},
      {"SHOT", "", "", "SHOT", ""},
      {"D:NAME.X", "D:", "", "NAME", ".X"},
      {"DIR.X/FILE", "", "DIR.X/", "FILE", ""},
      {"LONGFILENAME.WAVES", "", "", "LONGFILE", ".WAV"},  // cut to the library's lengths
      {"", "", "", "", ""},
  };
  const u32 parts[] = {buffers, buffers + 0x200, buffers + 0x400, buffers + 0x600};
  for (const Case& k : cases) {
    for (const u32 p : parts) recomp::fill_guest(t.c, p, 0xEE, 0x200);
    t.c.esp -= 4;
    wr32(t.c, t.c.esp, parts[3]);
    call(Dos::_splitpath, {text(k.path), parts[0], parts[1], parts[2]}, 4);
    EXPECT_EQ(text_at(parts[0]), k.drive) << k.path;
    EXPECT_EQ(text_at(parts[1]), k.folder) << k.path;
    EXPECT_EQ(text_at(parts[2]), k.name) << k.path;
    EXPECT_EQ(text_at(parts[3]), k.extension) << k.path;
  }
  // Parts without a buffer are left out; the sound layer asks for the name only.
  recomp::fill_guest(t.c, parts[2], 0xEE, 0x200);
  t.c.esp -= 4;
  wr32(t.c, t.c.esp, 0);
  call(Dos::_splitpath, {text("SND\\BOOM.RAW"), 0, 0, parts[2]}, 4);
  EXPECT_EQ(text_at(parts[2]), "BOOM");
}

// A sound list line's fields: number, name, priority, letter, repeat count,
// rate, volume; the count of the fields converted decides the line.
TEST_F(DosLibraryTexts, ScanOfSoundListLines) {
  const std::string format = "%d %s %d %c %d %d %d";
  EXPECT_EQ(scan("12 SND\\SHOT.RAW 5 s 2 22050 100\n", format, 7), 7);
  EXPECT_EQ(number(0), 12);
  EXPECT_EQ(word(1), "SND\\SHOT.RAW");
  EXPECT_EQ(number(2), 5);
  EXPECT_EQ(static_cast<char>(recomp::rd8(t.c, field_at(3))), 's');
  EXPECT_EQ(recomp::rd8(t.c, field_at(3) + 1), 0xEE);  // %c writes no zero
  EXPECT_EQ(number(4), 2);
  EXPECT_EQ(number(5), 22050);
  EXPECT_EQ(number(6), 100);

  EXPECT_EQ(scan("  -3\tBOOM.RAW  \n", format, 7), 2);
  EXPECT_EQ(number(0), -3);
  EXPECT_EQ(word(1), "BOOM.RAW");
  EXPECT_EQ(rd32(t.c, field_at(2)), 0xEEEEEEEEu);  // fields not given keep their values
  EXPECT_EQ(scan("7", format, 7), 1);
  EXPECT_EQ(scan("7 \n", format, 7), 1);
  EXPECT_EQ(scan("SHOT.RAW 7", format, 7), 0);
  EXPECT_EQ(scan("", format, 7), -1);
  EXPECT_EQ(scan(" \n", format, 7), -1);
}

TEST_F(DosLibraryTexts, ScanConversions) {
  struct Case {
    const char* input;
    const char* format;
    i32 result;
    std::vector<i32> numbers;  // of the fields 0, 1, ... that hold numbers
  };
  const Case cases[] = {
      {"12345x", "%3d%d", 2, {123, 45}},
      {"1f 0x1F FF", "%x %x %X", 3, {0x1F, 0x1F, 0xFF}},
      {"-1 42", "%u %i", 2, {-1, 42}},
      {"0x10 010 10", "%i %i %i", 3, {16, 8, 10}},
      {"17 77", "%o %d", 2, {15, 77}},
      {"3,4", "%d,%d", 2, {3, 4}},
      {"3;4", "%d,%d", 1, {3}},
      {"3,", "%d,%d", 1, {3}},
      {"1 2 3", "%*d %d %d", 2, {2, 3}},
      {"50%", "%d%%", 1, {50}},
      {"+8 -", "%d %d", 1, {8}},
      {"9", "%d%n", 1, {9, 1}},
      {"5 6", "%d %y %d", 1, {5}},  // an unknown conversion ends the scan
  };
  for (const Case& k : cases) {
    EXPECT_EQ(scan(k.input, k.format, 4), k.result) << k.input << " / " << k.format;
    for (std::size_t i = 0; i < k.numbers.size(); ++i)
      EXPECT_EQ(number(static_cast<u32>(i)), k.numbers[i]) << k.input << " / " << k.format << " field " << i;
  }

  // Half-word stores, widths of texts and characters, sets.
  EXPECT_EQ(scan("70000", "%hd", 1), 1);
  EXPECT_EQ(rd16(t.c, field_at(0)), 70000 & 0xFFFF);
  EXPECT_EQ(rd16(t.c, field_at(0) + 2), 0xEEEE);
  EXPECT_EQ(scan("ABCDEFG HI", "%3s%s %c", 3), 3);
  EXPECT_EQ(word(0), "ABC");
  EXPECT_EQ(word(1), "DEFG");
  EXPECT_EQ(recomp::rd8(t.c, field_at(2)), 'H');
  EXPECT_EQ(scan("a bc", "%c%c%2c", 3), 3);
  EXPECT_EQ(recomp::rd8(t.c, field_at(1)), ' ');
  EXPECT_EQ(recomp::rd8(t.c, field_at(2)), 'b');
  EXPECT_EQ(recomp::rd8(t.c, field_at(2) + 1), 'c');
  EXPECT_EQ(scan("ab", "%3c", 1), 0);  // fewer characters than the width
  EXPECT_EQ(scan("name,rest of it", "%[^,],%[a-z ]", 2), 2);
  EXPECT_EQ(word(0), "name");
  EXPECT_EQ(word(1), "rest of it");
  EXPECT_EQ(scan(",x", "%[^,]", 1), 0);
}

}  // namespace
}  // namespace kolv
