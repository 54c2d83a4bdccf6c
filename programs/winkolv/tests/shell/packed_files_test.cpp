/*
 * Checks the reader of data files that are stored plain or LZSS-packed. The fixture writes a host
 * file into a temporary game folder, opens it through the guest's fopen and passes the stream to
 * the loader or straight to the unpacker; data_error_entry is stubbed so that a failed load
 * returns and can be counted. The loader goes by file size: a file of the plain or the full size
 * is read as it is, one of another size is unpacked and must give the full size. The last two
 * tests call the stream's setup and refill directly on a hand-made record.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "temp_game_folder.h"

namespace kolv::testing {
namespace {

using recomp::testing::TempGameFolder;
using recomp::testing::write_host_file;

constexpr u32 plain_size = 56433, full_size = 98202;
constexpr u32 buffer = 0x10000000;

class PackedFileTest : public ShellTest {
 protected:
  PackedFileTest() {
    t.machine.game_folder = folder.game;
    stub(L::data_error_entry, "data_error_entry");
  }
  // Loads `packed` as the data file into the buffer; gives the result.
  u32 load(const std::string& content, u32 plain = plain_size, u32 full = full_size) {
    write_host_file(folder.game / "packed.dat", content);
    text(0x100000, "C:\\GAME\\PACKED.DAT");
    text(0x100040, "rb");
    const u32 stream = call(L::fopen, {0x100000, 0x100040});
    EXPECT_NE(stream, 0u);
    const u32 result = call(L::load_sized_data_file, {stream, buffer, plain, full});
    call(L::fclose, {stream});
    return result;
  }
  // Unpacks `packed` and gives the bytes written.
  std::string unpack(const std::string& packed) {
    write_host_file(folder.game / "packed.dat", packed);
    text(0x100000, "C:\\GAME\\PACKED.DAT");
    text(0x100040, "rb");
    const u32 stream = call(L::fopen, {0x100000, 0x100040});
    const u32 written = call(L::unpack_data_file, {stream, buffer, static_cast<u32>(packed.size())});
    call(L::fclose, {stream});
    std::string out(written, '\0');
    recomp::copy_from_guest(t.c, buffer, out.data(), std::min<u32>(written, full_size));
    return out;
  }
  TempGameFolder folder;
};

TEST_F(PackedFileTest, TheLibrarysVectors) {
  // The literal is split because \xFF followed by a letter from a to f would be read as a longer
  // hex escape.
  const std::string literals =
      "\xFF"
      "abcdefgh";
  // Flag bits are used from the lowest up, 1 for a literal. Here A goes to ring position 0xFEE,
  // and the match EE F3 means position 0xFEE, length 3 + 3 = 6, copying the bytes it is writing:
  // seven A in all.
  const std::string repeat = std::string("\x01\x41\xEE\xF3", 4);
  // A match can point at ring bytes not yet written, which hold spaces. The explicit length keeps
  // the zero bytes in the string.
  const std::string spaces = std::string("\x00\x10\x00", 3);       // a match of 3 at ring position 16
  const std::string long_spaces = std::string("\x00\x00\xFF", 3);  // 18 from 0xF00
  EXPECT_EQ(unpack(literals), "abcdefgh");
  EXPECT_EQ(unpack(repeat), "AAAAAAA");
  EXPECT_EQ(unpack(spaces), "   ");
  EXPECT_EQ(unpack(long_spaces), std::string(18, ' '));
  // Input that ends after a flag byte, or inside a match, ends the output there.
  EXPECT_EQ(unpack("\x03"
                   "ab"),
            "ab");
  EXPECT_EQ(unpack(std::string("\x01"
                               "a"
                               "\x10",
                               3)),
            "a");
  EXPECT_EQ(unpack(std::string("\xFF", 1)), "");
  EXPECT_EQ(unpack(""), "");
}

TEST_F(PackedFileTest, MoreThanOneBufferOfInputIsRefilled) {
  std::string packed, expected;
  // With 16384 bytes to a buffer, the first one ends inside group 1820, after its flag byte and
  // three literals (1820 * 9 + 4), so the place within a group must survive the refill.
  for (u32 group = 0; group < 2500; ++group) {  // 22,500 input bytes
    packed.push_back('\xFF');
    for (u32 k = 0; k < 8; ++k) {
      const char ch = static_cast<char>('a' + (group * 8 + k) % 26);
      packed.push_back(ch);
      expected.push_back(ch);
    }
  }
  EXPECT_EQ(unpack(packed), expected);
}

TEST_F(PackedFileTest, PlainSizesAreReadAsTheyAre) {
  EXPECT_EQ(load(std::string(plain_size, 'p')), plain_size);
  EXPECT_EQ(rd8(t.c, buffer + plain_size - 1), 'p');
  EXPECT_EQ(load(std::string(full_size, 'f')), full_size);
  EXPECT_EQ(rd8(t.c, buffer + full_size - 1), 'f');
  EXPECT_TRUE(calls_to("data_error_entry").empty());
}

TEST_F(PackedFileTest, APackedFileMustUnpackToTheFullSize) {
  // Matches of 18 spaces: 98,202 = 5,455 * 18 + 12.
  std::string packed;
  std::string group;
  u32 flags = 0, count = 0;
  const auto flush = [&] {
    packed.push_back(static_cast<char>(flags));
    packed += group;
    group.clear();
    flags = 0;
    count = 0;
  };
  const auto item = [&](const std::string& bytes, bool literal) {
    if (literal) flags |= 1u << count;
    group += bytes;
    if (++count == 8) flush();
  };
  // Each match is position 0, length 18. The 5467 items leave three for a last, partial group,
  // which is why the rest is flushed. The file is 10910 + 12 + 684 = 11606 bytes, neither of the
  // two sizes, and so gets unpacked.
  for (u32 i = 0; i < 5455; ++i) item(std::string("\x00\x0F", 2), false);
  for (u32 i = 0; i < 12; ++i) item("z", true);
  if (count) flush();
  EXPECT_EQ(load(packed), full_size);
  EXPECT_TRUE(calls_to("data_error_entry").empty());
  EXPECT_EQ(rd8(t.c, buffer), ' ');
  EXPECT_EQ(rd8(t.c, buffer + full_size - 1), 'z');

  // An empty file unpacks to nothing: the data error.
  EXPECT_EQ(load(""), full_size);
  EXPECT_EQ(calls_to("data_error_entry").size(), 1u);
}

TEST_F(PackedFileTest, ADamagedStreamNeverWritesPastTheBuffer) {
  recomp::fill_guest(t.c, buffer + full_size, 0x5A, 4096);
  std::string packed;
  for (u32 group = 0; group < 1000; ++group) {  // 144,000 bytes of matches
    packed.push_back('\0');
    for (u32 k = 0; k < 8; ++k) packed += std::string("\x00\x0F", 2);
  }
  // 5455 matches fill 98190 bytes; the next 18 do not fit in the remaining 12, so that match is
  // dropped whole and the error raised. The result is the full size even so.
  EXPECT_EQ(load(packed), full_size);
  EXPECT_EQ(calls_to("data_error_entry").size(), 1u);
  for (u32 i = 0; i < 4096; ++i) ASSERT_EQ(rd8(t.c, buffer + full_size + i), 0x5A) << i;
  EXPECT_EQ(rd8(t.c, buffer + 5455 * 18 - 1), ' ') << "the matches that fit";
  // Literals past the end are stopped the same way.
  std::string literals;
  for (u32 group = 0; group < 13000; ++group)
    literals +=
        "\xFF"
        "12345678";
  EXPECT_EQ(load(literals), full_size);
  EXPECT_EQ(calls_to("data_error_entry").size(), 2u);
  EXPECT_EQ(rd8(t.c, buffer + full_size), 0x5A);
}

// Packed items, eight to a flag byte: a string of one byte is a literal, of
// two a match.
std::string packed_items(const std::vector<std::string>& items) {
  std::string packed;
  for (std::size_t first = 0; first < items.size(); first += 8) {
    u8 flags = 0;
    std::string group;
    for (std::size_t k = first; k < std::min(items.size(), first + 8); ++k) {
      // The first item of a group takes bit 0. In a last group of fewer than eight the unused bits
      // read as matches, but the input ends before them.
      if (items[k].size() == 1) flags |= static_cast<u8>(1u << (k - first));
      group += items[k];
    }
    packed.push_back(static_cast<char>(flags));
    packed += group;
  }
  return packed;
}

TEST_F(PackedFileTest, TheOutputStopsAtTheCallersFullSize) {
  const std::string literal = "q", match18 = std::string("\x00\x0F", 2);  // 18 spaces
  const auto times = [](u32 n, const std::string& item) { return std::vector<std::string>(n, item); };
  std::vector<std::string> literals_then_match = times(2, literal);
  literals_then_match.push_back(match18);
  struct Case {
    const char* what;
    u32 full;
    std::vector<std::string> items;
    std::string written;  // what the buffer begins with afterwards
    bool error;
  };
  // A match is written whole or not at all. In the last case 2 + 18 = 20 exceeds 19, so only "qq"
  // is there and the other 17 bytes keep the fill.
  const Case cases[] = {
      {"exactly the full size in literals", 16, times(16, literal), std::string(16, 'q'), false},
      {"a match that ends at the full size", 20, literals_then_match, "qq" + std::string(18, ' '), false},
      {"one literal more", 16, times(17, literal), std::string(16, 'q'), true},
      {"288 bytes of literals", 16, times(288, literal), std::string(16, 'q'), true},
      {"matches, the first across the end", 16, times(16, match18), "", true},
      {"literals, then a match across the end", 19, literals_then_match, "qq", true},
  };
  constexpr u32 guard = 512;
  for (const Case& k : cases) {
    t.forget_calls();
    recomp::fill_guest(t.c, buffer - guard, 0x5A, guard);
    recomp::fill_guest(t.c, buffer, 0xEE, k.full);
    recomp::fill_guest(t.c, buffer + k.full, 0x5A, guard);
    // A plain size of 1 matches none of these files, nor does the full size: sixteen literals pack
    // to 18 bytes. The result is the full size with or without an error, so the error call has to
    // be checked too.
    EXPECT_EQ(load(packed_items(k.items), 1, k.full), k.full) << k.what;
    EXPECT_EQ(calls_to("data_error_entry").size(), k.error ? 1u : 0u) << k.what;
    for (u32 i = 0; i < k.full; ++i)
      ASSERT_EQ(rd8(t.c, buffer + i), i < k.written.size() ? static_cast<u8>(k.written[i]) : 0xEE)
          << k.what << ": byte " << i;
    for (u32 i = 0; i < guard; ++i) {
      ASSERT_EQ(rd8(t.c, buffer - guard + i), 0x5A) << k.what << ": before the buffer, byte " << i;
      ASSERT_EQ(rd8(t.c, buffer + k.full + i), 0x5A) << k.what << ": after the buffer, byte " << i;
    }
  }
  // An unpacking on its own keeps to the room of the game's buffer, also
  // after a load with a smaller full size.
  EXPECT_EQ(unpack(packed_items(times(40, literal))), std::string(40, 'q'));
}

TEST_F(ShellTest, TheStreamsInitialFields) {
  const u32 s = 0x20000000;
  // The fill makes a zero in the checks mean a written zero; the fields at +0 and +40 must keep
  // it, as the setup does not write them.
  recomp::fill_guest(t.c, s, 0xEE, 66425);
  call(L::init_lzss_stream, {s});
  for (u32 offset : {8u, 12u, 48u, 52u}) EXPECT_EQ(rd32(t.c, s + offset), 0u) << offset;
  const std::pair<u32, u32> tail[] = {{54411, 0},       {54415, 0}, {54419, 128}, {54423, 0},
                                      {54427, 0x20000}, {54431, 0}, {54435, 0}};
  for (const auto& [offset, value] : tail) EXPECT_EQ(rd32(t.c, s + offset), value) << offset;
  EXPECT_EQ(rd32(t.c, s), 0xEEEEEEEEu);
  EXPECT_EQ(rd32(t.c, s + 40), 0xEEEEEEEEu);
}

TEST_F(ShellTest, TheRefillAsksForAtMostOneBuffer) {
  stub(L::read_data_file, "read_data_file", [](CpuState& c) { c.eax = 1; });
  const u32 s = 0x20000000;
  wr32(t.c, s, 0x20100000);
  wr32(t.c, s + 20, 0x20200000);
  // Each case gives the fields at +8 and +16, then the request, which is their difference capped
  // at 16384. The difference is unsigned: 200 - 300 wraps to a huge number and asks for a full
  // buffer.
  const std::pair<u32, u32> cases[][2] = {{{100, 200}, {100, 0}}, {{0, 20000}, {16384, 0}}, {{300, 200}, {16384, 0}}};
  for (const auto& k : cases) {
    wr32(t.c, s + 8, k[0].first);
    wr32(t.c, s + 16, k[0].second);
    call(L::refill_stream_buffer, {s});
    // The stub answers 1, yet +40 must hold the amount asked for.
    EXPECT_EQ(rd32(t.c, s + 40), k[1].first);
    const StubCall read = t.calls().back();
    EXPECT_EQ(read.arguments[0], 0x20200000u);
    EXPECT_EQ(read.arguments[1], 0x20100000u);
    EXPECT_EQ(read.arguments[2], k[1].first);
  }
}

}  // namespace
}  // namespace kolv::testing
