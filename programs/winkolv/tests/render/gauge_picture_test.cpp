#include <vector>

#include "render_fixture.h"

namespace kolv {
namespace {

// The gauge over images 62 and 63 of a level block: image 62's colour bytes
// are 0x10 + k / 0x30 + k, image 63's 0x60 + k / 0x90 + k at step k.
class GaugePicture : public RenderHarness<Win> {
 public:
  static constexpr u32 picture = 0x2100000;
  GaugePicture() {
    std::vector<Image> images(64, {1, 1});
    images[62] = images[63] = {4, 37};
    level_block(images, [](u32 n, u32 i) -> u8 {
      const u8 upper = n == 62 ? 0x10 : 0x60, lower = n == 62 ? 0x30 : 0x90;
      if (i >= 78 && i < 78 + 30) return static_cast<u8>(upper + i - 78);
      if (i >= 115 && i < 115 + 30) return static_cast<u8>(lower + i - 115);
      return 0xEE;
    });
    put(Win::gauge_image_address, picture);
    for (u32 i = 0; i < 140; ++i) set_byte(picture + i, 0x77);
  }
  // Builds the gauge; returns the pixel rows as text: F frame, 1 and 2 the
  // segments' colours (checked against the step), . empty.
  std::vector<std::string> build(u32 first, u32 second, u32 total) {
    t.c.ebx = first;
    t.c.ecx = second;
    t.c.edx = total;
    t.c.eax = 1;
    run(Win::build_gauge_image);
    EXPECT_EQ(bytes(picture, 8), (std::vector<u8>{4, 4, 2, 2, 2, 2, 0, 0}));
    EXPECT_EQ(byte(picture + 136), 0x77);
    std::vector<std::string> rows;
    for (u32 r = 0; r < 4; ++r) {
      std::string row;
      for (u32 x = 0; x < 32; ++x) {
        const u8 v = byte(picture + 8 + 32 * r + x);
        const u32 k = x - 1;
        if (v == 80) row += 'F';
        else if (v == 0) row += '.';
        else if (v == (r == 1 ? 0x10 : 0x30) + k) row += '1';
        else if (v == (r == 1 ? 0x60 : 0x90) + k) row += '2';
        else row += '?';
      }
      rows.push_back(row);
    }
    return rows;
  }
  static std::vector<std::string> gauge(const std::string& middle) {
    std::string frame;
    for (const char ch : middle) frame += ch == '.' ? '.' : 'F';
    return {frame, middle, middle, frame};
  }
};

TEST_F(GaugePicture, TheSegmentsFollowTheScaledAmounts) {
  const std::string full1 = "F" + std::string(30, '1') + "F";
  struct Case {
    const char* name;
    u32 first, second, total;
    i32 first_end, second_end;
    std::string middle;
  };
  const Case cases[] = {
      {"nothing", 0, 0, 100, 1, -1, "F11F" + std::string(28, '.')},
      {"first full", 30, 0, 30, 30, -1, full1},
      {"two segments", 10, 20, 30, 10, 20, "F" + std::string(11, '1') + std::string(10, '2') + "F" + std::string(9, '.')},
      {"second below first", 20, 10, 30, 20, 10, "F" + std::string(21, '1') + "F" + std::string(9, '.')},
      {"above the total", 500, 900, 100, 150, 270, full1},
      {"second scales to 0", 3, 1, 100, 1, 0, "F11F" + std::string(28, '.')},
      {"first scales to 0", 1, 0, 100, 1, -1, "F11F" + std::string(28, '.')},
      // A total of 0 (as a saved game may hold) fills the gauge.
      {"total 0", 5, 0, 0, 30, -1, full1},
      {"total 0, second only", 0, 5, 0, 1, 30, "F11" + std::string(28, '2') + "F"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(build(k.first, k.second, k.total), gauge(k.middle));
    EXPECT_EQ(get(Win::gauge_first_end), k.first_end);
    EXPECT_EQ(get(Win::gauge_second_end), k.second_end);
  }
}

}  // namespace
}  // namespace kolv
