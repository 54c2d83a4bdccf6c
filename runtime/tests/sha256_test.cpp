#include "host/launcher/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace recomp {
namespace {

std::string hex(const Sha256Digest& digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (u8 byte : digest) text += digits[byte >> 4], text += digits[byte & 15];
  return text;
}

std::span<const u8> bytes_of(std::string_view text) {
  return {reinterpret_cast<const u8*>(text.data()), text.size()};
}

// Runs the test body's hashing on one path and restores the probe afterwards.
struct PortableOnly {
  PortableOnly() { sha256_force_portable(true); }
  ~PortableOnly() { sha256_force_portable(false); }
};

bool processor_has_sha() {
  static const bool has = sha_extensions_available();
  return has;
}

// The whole-message digest on one path, so that either can be checked
// against the published vectors on its own.
std::string digest_on_path(bool portable, std::span<const u8> message) {
  sha256_force_portable(portable);
  if (!portable) {
    EXPECT_TRUE(sha_extensions_available());  // the probe chose the SHA extensions
  }
  const std::string digest = hex(sha256_digest(message));
  sha256_force_portable(false);
  return digest;
}

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

std::vector<Vector> fips_vectors() {
  return {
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
}

TEST(Sha256, PortablePathGivesThePublishedVectors) {
  for (const Vector& v : fips_vectors())
    EXPECT_EQ(digest_on_path(true, bytes_of(v.message)), v.digest) << v.name;
}

TEST(Sha256, ShaExtensionPathGivesThePublishedVectors) {
  if (!processor_has_sha()) GTEST_SKIP() << "this processor has no SHA extensions";
  for (const Vector& v : fips_vectors())
    EXPECT_EQ(digest_on_path(false, bytes_of(v.message)), v.digest) << v.name;
}

// Lengths on both sides of the padding boundaries: up to 55 bytes the marker
// and length fit the last block, from 56 to 63 they need a second one, 64 has
// a final block of padding alone. Digests of runs of 'a' from a reference tool.
TEST(Sha256, PaddingBoundaries) {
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
  for (auto [length, expected] : cases) {
    const std::string message(length, 'a');
    {
      PortableOnly portable;
      EXPECT_EQ(hex(sha256_digest(bytes_of(message))), expected) << "portable, " << length << " bytes";
    }
    if (processor_has_sha()) {
      EXPECT_EQ(hex(sha256_digest(bytes_of(message))), expected) << "SHA extensions, " << length << " bytes";
    }
  }
}

TEST(Sha256, BothCompressionsAgreeOnRandomBlocks) {
  if (!processor_has_sha()) GTEST_SKIP() << "this processor has no SHA extensions: nothing to compare";
  std::mt19937 rng(20240611);
  for (std::size_t blocks : {1, 2, 3, 17, 64}) {
    std::vector<u8> data(blocks * 64);
    for (u8& b : data) b = static_cast<u8>(rng());
    Sha256State start;
    for (u32& word : start) word = static_cast<u32>(rng());
    Sha256State portable = start, extension = start;
    sha256_compress_portable(portable, data.data(), blocks);
    sha256_compress_sha_ext(extension, data.data(), blocks);
    EXPECT_EQ(portable, extension) << blocks << " blocks";
  }
  // Whole digests of every length up to three blocks, and a few long ones.
  std::vector<u8> data(1 << 20);
  for (u8& b : data) b = static_cast<u8>(rng());
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 192; ++n) lengths.push_back(n);
  for (std::size_t n : {4095, 4096, 100003, 1 << 20}) lengths.push_back(n);
  for (std::size_t n : lengths) {
    const std::span<const u8> message(data.data(), n);
    std::string portable;
    {
      PortableOnly only;
      portable = hex(sha256_digest(message));
    }
    EXPECT_EQ(hex(sha256_digest(message)), portable) << n << " bytes";
  }
}

TEST(Sha256, HashesInPlaceFromAnyAlignment) {
  std::vector<u8> buffer(300, 0x5A);
  const std::string expected = hex(sha256_digest(std::span<const u8>(buffer.data(), 200)));
  for (std::size_t offset = 1; offset < 8; ++offset) {
    std::vector<u8> shifted(offset, 0);
    shifted.insert(shifted.end(), buffer.begin(), buffer.begin() + 200);
    EXPECT_EQ(hex(sha256_digest(std::span<const u8>(shifted.data() + offset, 200))), expected) << offset;
  }
}

TEST(Sha256, PathNeedsShaSse2Ssse3AndSse41) {
  CpuidRegisters leaf1, leaf7;
  leaf1.edx = 1u << 26;                 // SSE2
  leaf1.ecx = (1u << 9) | (1u << 19);  // SSSE3, SSE4.1
  leaf7.ebx = 1u << 29;                 // SHA
  EXPECT_TRUE(sha_features_reported(leaf1, leaf7));
  EXPECT_FALSE(sha_features_reported(leaf1, CpuidRegisters{}));  // no SHA
  CpuidRegisters no_sse41 = leaf1;
  no_sse41.ecx &= ~(1u << 19);
  EXPECT_FALSE(sha_features_reported(no_sse41, leaf7));
  CpuidRegisters no_ssse3 = leaf1;
  no_ssse3.ecx &= ~(1u << 9);
  EXPECT_FALSE(sha_features_reported(no_ssse3, leaf7));
  CpuidRegisters no_sse2 = leaf1;
  no_sse2.edx = 0;
  EXPECT_FALSE(sha_features_reported(no_sse2, leaf7));
}

TEST(Sha256, ProbeAgreesWithTheProcessor) {
  EXPECT_EQ(sha_extensions_available(), sha_features_reported(cpuid_leaf1(), cpuid_leaf7()));
  if (!processor_has_sha()) std::printf("note: this processor has no SHA extensions; only the portable path ran\n");
}

}  // namespace
}  // namespace recomp
