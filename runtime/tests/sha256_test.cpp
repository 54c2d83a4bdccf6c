/*
 * Checks sha256_digest against fixed digests written as lowercase hex text. Each test builds a
 * message in memory, passes it as a span of bytes and compares the result through hex(). Between
 * them the tests vary the message's length, its alignment in memory and, in the last one, its
 * passage through a file on disk.
 */
#include "host/launcher/sha256.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

// Writes the high half of each byte first, so 0xBA becomes "ba". The letters must stay lowercase,
// since the expected digests are compared as text.
std::string hex(const Sha256Digest& digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (u8 byte : digest) text += digits[byte >> 4], text += digits[byte & 15];
  return text;
}

// The span only borrows the text. A temporary string may be passed if the digest is taken in the
// same full expression, as the padding test does.
std::span<const u8> bytes_of(std::string_view text) {
  return {reinterpret_cast<const u8*>(text.data()), text.size()};
}

TEST(Sha256, GivesThePublishedVectors) {
  struct Vector {
    const char* name;
    std::string message;
    const char* digest;
  };
  const Vector vectors[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
       "nopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Vector& v : vectors) EXPECT_EQ(hex(sha256_digest(bytes_of(v.message))), v.digest) << v.name;
}

// Lengths on both sides of the padding boundaries: up to 55 bytes the marker
// and length fit the last block, from 56 to 63 they need a second one, 64 has
// a final block of padding alone. Digests of runs of 'a' from a reference tool.
TEST(Sha256, PaddingBoundaries) {
  // The marker takes one byte and the length eight, so 55 + 9 fills a block exactly. 119 and 120
  // repeat the 55 and 56 cases one block later (64 + 55, 64 + 56).
  const std::pair<std::size_t, const char*> cases[] = {
      {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {57, "f13b2d724659eb3bf47f2dd6af1accc87b81f09f59f2b75e5c0bed6589dfe8c6"},
      {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {119, "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {120, "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
  };
  for (auto [length, expected] : cases)
    EXPECT_EQ(hex(sha256_digest(bytes_of(std::string(length, 'a')))), expected) << length << " bytes";
}

TEST(Sha256, HashesInPlaceFromAnyAlignment) {
  std::vector<u8> buffer(300, 0x5A);
  const std::string expected = hex(sha256_digest(std::span<const u8>(buffer.data(), 200)));
  // The zero bytes in front push the message off the buffer's start and stay outside the hashed
  // span, so every offset must give the same digest.
  for (std::size_t offset = 1; offset < 8; ++offset) {
    std::vector<u8> shifted(offset, 0);
    shifted.insert(shifted.end(), buffer.begin(), buffer.begin() + 200);
    EXPECT_EQ(hex(sha256_digest(std::span<const u8>(shifted.data() + offset, 200))), expected) << offset;
  }
}

// A file of an executable's size, written out and read back: the digest a
// reference tool gives for it.
TEST(Sha256, AFileOfSomeMegabytes) {
  testing::TempFolder folder;
  const fs::path path = folder.path / "file.bin";
  {
    // 3 MiB is a whole number of 64-byte blocks; the 5 extra bytes leave a partial one at the end.
    std::vector<u8> bytes((std::size_t{3} << 20) + 5);
    // i * 131 alone repeats every 256 bytes in its low byte; the shifted term changes the pattern
    // every 2048, so byte 2048 is 1 where byte 0 is 0.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(i * 131 + (i >> 11));
    // The temporary stream closes at the end of this statement, which flushes the data before the
    // file is read back.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<u8> read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(read.size(), (std::size_t{3} << 20) + 5);
  EXPECT_EQ(hex(sha256_digest(read)), "a92ecca108d6f905c752f26abf1a40bac64e2161d040a4caa9fe5ace87e285e0");
}

}  // namespace
}  // namespace recomp
