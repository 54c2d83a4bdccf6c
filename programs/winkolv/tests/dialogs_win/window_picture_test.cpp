/*
 * Runs the routines that load, paint and release the window's picture, with the file loader,
 * DrawDib, GDI and DirectDraw replaced by stubs that record their calls. The fixture plants a DIB
 * header at picture_block, which the loader stub hands back, and builds fake COM objects so that
 * the making and attaching of the palette can be observed. The tests read the outcome from the
 * call trace, from the arguments of single calls, and from the record at L::DrawDibPicture. That
 * record carries state between calls: the DrawDib handle is at offset 0 and the loaded picture at
 * offset 4.
 */
#include "network_setup_fixture.h"

#include <array>

namespace kolv::testing {
namespace {

constexpr u32 picture_block = 0x00640000;  // the loaded DIB: its header first
constexpr u32 direct_draw = 0x00300000, first_surface = 0x00310000, second_surface = 0x00320000;
constexpr u32 created_palette = 0x00330000, drawdib_handle = 0x88, device_context = 32;
constexpr u32 window = 0x108;

class WindowPictureTest : public NetworkSetupTest {
 protected:
  WindowPictureTest() {
    stub(L::build_first_category_path, "build_first_category_path");
    stub(L::append_file_name_to_path, "append_file_name_to_path");
    // The lambda reads file_present when it is called, so a test can make the file vanish or
    // appear between two paints. A 0 in eax stands for a failed load.
    stub(L::open_dib_file, "load_dib_file", [this](CpuState& c) { c.eax = file_present ? picture_block : 0; });
    stub(L::empty_hook, "empty_hook");
    answer_import(L::import_DrawDibOpen, "DrawDibOpen", 0, drawdib_handle);
    // The colour count is copied at the moment of the call, which proves that it was filled in
    // before DrawDibBegin saw the header and not just by the time the load returned.
    stub_import(L::import_DrawDibBegin, "DrawDibBegin", 8, [this](CpuState& c) {
      colours_at_begin = rd32(c, picture_block + 32);
      c.eax = begin_result;
    });
    answer_import(L::import_DrawDibDraw, "DrawDibDraw", 13, 1);
    answer_import(L::import_DrawDibClose, "DrawDibClose", 1, 1);
    // Locking gives back the handle itself, so offsets 4 and 8 of the picture record both come out
    // as picture_block.
    stub_import(L::import_GlobalLock, "GlobalLock", 1, [](CpuState& c) { c.eax = recomp::stack_argument(c, 1); });
    answer_import(L::import_GlobalFree, "GlobalFree", 1, 0);
    answer_import(L::import_InvalidateRect, "InvalidateRect", 3, 1);
    answer_import(L::import_BeginPaint, "BeginPaint", 2, device_context);
    answer_import(L::import_EndPaint, "EndPaint", 2, 1);
    answer_import(L::import_GetSystemPaletteEntries, "GetSystemPaletteEntries", 4, 0);
    dd_ = std::make_unique<recomp::testing::GuestComInterface>(
        t, recomp::testing::ComInterfaceLayout{.table = direct_draw + 0x100, .code = 0x00380000});
    // Argument 0 is the object itself, so argument 3 is the address that receives the new palette.
    // The stub has to store a value there, because the test expects the surfaces to be given it.
    dd_->method(0x14, 5, [](CpuState& c, const recomp::testing::ComCall& call) {
      wr32(c, call.argument(3), created_palette);
      return 0u;
    });
    surfaces_ = std::make_unique<recomp::testing::GuestComInterface>(
        t, recomp::testing::ComInterfaceLayout{.table = first_surface + 0x100, .code = 0x00390000});
    surfaces_->method(0x7c, 2);
    put(t.c, L::direct_draw_object, dd_->object(direct_draw));
    put(t.c, L::primary_surface, surfaces_->object(first_surface));
    // A COM object is reached through the method table pointer in its first dword. Pointing the
    // second surface at the same table puts the calls on both surfaces in one list, told apart by
    // argument 0.
    wr32(t.c, second_surface, surfaces_->table());
    put(t.c, L::screen_surface, second_surface);
    header(8, 0, 0);
  }
  // Fills in header fields at their BITMAPINFOHEADER offsets: size, width, height, bit count,
  // compression and colours used. The bit count is a 16-bit field, hence wr16.
  void header(u32 bits, u32 compression, u32 colours) {
    wr32(t.c, picture_block + 0, 40);
    wr32(t.c, picture_block + 4, 320);
    wr32(t.c, picture_block + 8, 200);
    wr16(t.c, picture_block + 14, static_cast<u16>(bits));
    wr32(t.c, picture_block + 16, compression);
    wr32(t.c, picture_block + 32, colours);
  }
  u32 field(u32 offset) { return rd32(t.c, L::DrawDibPicture + offset); }
  std::vector<u32> arguments(const StubCall& call, unsigned n) {
    return std::vector<u32>(call.arguments, call.arguments + n);
  }

  bool file_present = true;
  u32 begin_result = 1, colours_at_begin = 0;
  std::unique_ptr<recomp::testing::GuestComInterface> dd_, surfaces_;
};

TEST_F(WindowPictureTest, TheFirstPaintLoadsAndDrawsThePictureAndMakesThePalette) {
  EXPECT_EQ(call(L::paint_window_picture, {window}), 1u);
  // Each "?" is a call through a COM method table: one creates the palette and two attach it. The
  // second paint below shows just two, as the palette already exists by then.
  EXPECT_EQ(trace(), (std::vector<std::string>{"InvalidateRect", "BeginPaint", "build_first_category_path",
                                               "append_file_name_to_path", "load_dib_file", "DrawDibOpen",
                                               "GlobalLock", "DrawDibBegin", "DrawDibDraw",
                                               "GetSystemPaletteEntries", "?", "?", "?", "EndPaint"}));
  const StubCall invalidate = calls_to("InvalidateRect")[0];
  EXPECT_EQ(invalidate.arguments[0], window);
  EXPECT_EQ(invalidate.arguments[2], 0u);
  for (u32 i = 0; i < 4; ++i)
    EXPECT_EQ(rd32(t.c, invalidate.arguments[1] + 4 * i), (std::array<u32, 4>{0, 0, 640, 480}[i]));
  EXPECT_EQ(calls_to("append_file_name_to_path")[0].arguments[0], L::window_picture_file_name);
  EXPECT_EQ(calls_to("load_dib_file")[0].arguments[0], L::data_file_path);
  EXPECT_EQ(field(0), drawdib_handle);
  EXPECT_EQ(field(4), picture_block);
  EXPECT_EQ(field(8), picture_block);
  EXPECT_EQ(field(52), 0u);
  EXPECT_EQ(field(56), 1u);
  // The fixture's header has 8 bits and 0 colours, so the load had to store 1 << 8 = 256 in it.
  EXPECT_EQ(colours_at_begin, 256u);
  EXPECT_EQ(arguments(calls_to("DrawDibBegin")[0], 8),
            (std::vector<u32>{drawdib_handle, 0, 0xFFFFFFFF, 0xFFFFFFFF, picture_block, 0xFFFFFFFF, 0xFFFFFFFF, 0}));
  // The source is the top-left 640 x 480 whatever the picture's size.
  EXPECT_EQ(arguments(calls_to("DrawDibDraw")[0], 12),  // the flags, the 13th, lie past the recorded dwords
            (std::vector<u32>{drawdib_handle, device_context, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, picture_block, 0, 0, 0,
                              640, 480}));
  EXPECT_EQ(arguments(calls_to("GetSystemPaletteEntries")[0], 4),
            (std::vector<u32>{device_context, 0, 256, L::system_palette_entries}));
  EXPECT_EQ(get(t.c, L::system_palette_pointer), L::system_palette_entries);
  const recomp::testing::ComCall create = dd_->calls_to(0x14).at(0);
  EXPECT_EQ(create.arguments, (std::vector<u32>{direct_draw, 0x44, L::system_palette_entries,
                                                L::direct_draw_palette.address, 0}));
  ASSERT_EQ(surfaces_->calls_to(0x7c).size(), 2u);
  EXPECT_EQ(surfaces_->calls_to(0x7c)[0].arguments, (std::vector<u32>{first_surface, created_palette}));
  EXPECT_EQ(surfaces_->calls_to(0x7c)[1].arguments, (std::vector<u32>{second_surface, created_palette}));
  EXPECT_EQ(calls_to("EndPaint")[0].arguments[1], calls_to("BeginPaint")[0].arguments[1]);

  // The second paint draws the loaded picture and only attaches the palette.
  t.forget_calls();
  EXPECT_EQ(call(L::paint_window_picture, {window}), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"InvalidateRect", "BeginPaint", "DrawDibDraw", "?", "?", "EndPaint"}));
}

TEST_F(WindowPictureTest, TheColourCountIsFilledInOnlyForPalettePictures) {
  struct Case {
    u32 bits, compression, colours, expected, compressed;
  };
  // A zero count becomes 1 << bits, so 4 bits give 16, while a given count of 20 is kept and a
  // 24-bit picture stays at 0. Compression 1 still gets its 256 colours but swaps the two flags at
  // offsets 52 and 56.
  const Case cases[] = {{8, 0, 0, 256, 0}, {4, 0, 0, 16, 0}, {8, 1, 0, 256, 1}, {8, 0, 20, 20, 0}, {24, 0, 0, 0, 0}};
  for (const Case& k : cases) {
    // The header is written afresh for each case because the routine stores its count there; the
    // 256 left by the first case would otherwise pass for a given count.
    header(k.bits, k.compression, k.colours);
    EXPECT_EQ(call(L::open_dib_picture, {0x4abda8, L::DrawDibPicture}), 1u);
    EXPECT_EQ(colours_at_begin, k.expected) << k.bits;
    EXPECT_EQ(field(52), k.compressed);
    EXPECT_EQ(field(56), 1 - k.compressed);
  }
}

TEST_F(WindowPictureTest, AMissingFileIsTriedAgainAtTheNextPaint) {
  file_present = false;
  wr32(t.c, L::DrawDibPicture, 0x1111);
  EXPECT_EQ(call(L::draw_window_picture, {device_context}), 1u);  // an old DrawDib handle still draws
  EXPECT_EQ(field(4), 0u);
  t.forget_calls();
  wr32(t.c, L::DrawDibPicture, 0);
  EXPECT_EQ(call(L::draw_window_picture, {device_context}), 0u);
  EXPECT_EQ(calls_to("load_dib_file").size(), 1u);
  EXPECT_TRUE(calls_to("DrawDibDraw").empty());
  file_present = true;
  EXPECT_EQ(call(L::draw_window_picture, {device_context}), 1u);
  // Both the failed try and this one are counted, since the calls were not forgotten in between.
  EXPECT_EQ(calls_to("load_dib_file").size(), 2u);
  EXPECT_EQ(calls_to("DrawDibDraw").size(), 1u);
}

TEST_F(WindowPictureTest, AFailedBeginIsTracedAndThePictureStillDraws) {
  begin_result = 0;
  EXPECT_EQ(call(L::load_window_picture), 0u);
  ASSERT_EQ(calls_to("empty_hook").size(), 1u);
  EXPECT_EQ(calls_to("empty_hook")[0].arguments[0], L::draw_dib_begin_failed_text);
  // The handle and the picture stay in the record although the load returned 0, which is why the
  // next draw goes straight to DrawDibDraw without loading again.
  EXPECT_EQ(field(0), drawdib_handle);
  EXPECT_EQ(field(4), picture_block);
  t.forget_calls();
  EXPECT_EQ(call(L::draw_window_picture, {device_context}), 1u);
  EXPECT_EQ(trace(), std::vector<std::string>{"DrawDibDraw"});
}

TEST_F(WindowPictureTest, ReleaseFreesOnlyALoadedPicture) {
  // A handle with no picture at offset 4: the release makes no call and leaves the handle as it
  // was.
  wr32(t.c, L::DrawDibPicture, drawdib_handle);
  call(L::release_window_picture);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(field(0), drawdib_handle);

  call(L::load_window_picture);
  t.forget_calls();
  call(L::release_window_picture);
  EXPECT_EQ(trace(), (std::vector<std::string>{"GlobalFree", "DrawDibClose"}));
  EXPECT_EQ(calls_to("GlobalFree")[0].arguments[0], picture_block);
  EXPECT_EQ(calls_to("DrawDibClose")[0].arguments[0], drawdib_handle);
  // Both fields are cleared along with the release, so neither the freed block nor the closed
  // handle is left in the record.
  EXPECT_EQ(field(0), 0u);
  EXPECT_EQ(field(4), 0u);
}

}  // namespace
}  // namespace kolv::testing
