#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/gdi32/gdi32_names.h"
#include "host/user32/user32_names.h"
#include "loader/import_binding.h"
#include "user32_test_support.h"

namespace recomp {
namespace {

using testing::GuestHarness;

enum class Dll { user32, gdi32 };
// Who serves a name: the handlers of these tables, the window functions
// (windows, messages, menus, resources, accelerators) or the dialog
// functions. The last two are skipped while their lookup gives none.
enum class Server { here, windows, dialogs };

// What the tables promise of one name: the arguments its handler removes and,
// for a constant stub, its answer.
struct NameRow {
  Dll dll;
  const char* name;
  unsigned pops;
  std::optional<u32> constant = std::nullopt;
  Server server = Server::here;
  const char* skipped = nullptr;
};

constexpr Dll U = Dll::user32;
constexpr Dll G = Dll::gdi32;
constexpr Server W = Server::windows;
constexpr Server D = Server::dialogs;
constexpr std::nullopt_t no = std::nullopt;

// Every user32 and gdi32 name the game imports.
const NameRow rows[] = {
    // Windows and the message queue.
    {U, "CreateWindowExA", 12, no, W}, {U, "DestroyWindow", 1, no, W}, {U, "ShowWindow", 2, no, W},
    {U, "UpdateWindow", 1, no, W}, {U, "RegisterClassA", 1, no, W}, {U, "PeekMessageA", 5, no, W},
    {U, "GetMessageA", 4, no, W, "waits until a message comes"}, {U, "DispatchMessageA", 1, no, W},
    {U, "SendMessageA", 4, no, W}, {U, "PostQuitMessage", 1, no, W}, {U, "WaitMessage", 0, no, W},
    {U, "SetTimer", 4, no, W}, {U, "KillTimer", 2, no, W}, {U, "BeginPaint", 2, no, W},
    // Menus, resources and accelerators.
    {U, "LoadMenuA", 2, no, W}, {U, "SetMenu", 2, no, W}, {U, "GetMenu", 1, no, W}, {U, "DestroyMenu", 1, no, W},
    {U, "EnableMenuItem", 3, no, W}, {U, "CheckMenuRadioItem", 5, no, W}, {U, "SetMenuItemInfoA", 4, no, W},
    {U, "LoadAcceleratorsA", 2, no, W}, {U, "TranslateAcceleratorA", 3, no, W},
    // Formatted text: wsprintfA is variadic, its caller removes the arguments.
    {U, "wvsprintfA", 3}, {U, "wsprintfA", 0},
    // Dialogs.
    {U, "DialogBoxParamA", 5, no, D}, {U, "EndDialog", 2, no, D}, {U, "GetDlgItem", 2, no, D},
    {U, "SendDlgItemMessageA", 5, no, D}, {U, "SetDlgItemTextA", 3, no, D}, {U, "GetDlgItemTextA", 4, no, D},
    {U, "CheckRadioButton", 4, no, D},
    // Handlers of their own.
    {U, "OemKeyScan", 1}, {U, "GetSystemMetrics", 1}, {U, "GetCursorPos", 1}, {U, "SetCursorPos", 2},
    {U, "GetClipCursor", 1}, {U, "GetWindowRect", 2}, {U, "SetRect", 5}, {U, "SetFocus", 1},
    {U, "GetActiveWindow", 0}, {U, "GetForegroundWindow", 0}, {U, "EnableWindow", 2}, {U, "MessageBoxA", 4},
    {G, "GetDeviceCaps", 2},
    // Constant stubs.
    {U, "FillRect", 3, 1}, {U, "InvalidateRect", 3, 1}, {U, "GetDC", 1, 32}, {U, "GetWindowDC", 1, 32},
    {U, "ClipCursor", 1, 1}, {G, "DeleteDC", 1, 1}, {G, "DeleteObject", 1, 1}, {U, "SetClassLongA", 3, 0},
    {U, "GetDialogBaseUnits", 0, 0x100008}, {U, "EndPaint", 2, 1}, {U, "ReleaseDC", 2, 1},
    {U, "SetWindowTextA", 2, 1}, {U, "ClientToScreen", 2, 1}, {G, "SetBkMode", 2, 1}, {U, "LoadCursorA", 2, 16},
    {U, "RegisterWindowMessageA", 1, 0xC000}, {U, "FindWindowA", 2, 0}, {U, "GetWindowLongA", 2, 0},
    {G, "SetBkColor", 2, 0}, {G, "SetTextColor", 2, 0}, {G, "SetTextAlign", 2, 0}, {U, "SetWindowPos", 7, 1},
    {U, "DefWindowProcA", 4, 0}, {G, "SetDIBColorTable", 4, 0}, {G, "GetSystemPaletteEntries", 4, 0},
    {U, "LoadIconA", 2, 20}, {U, "IsIconic", 1, 0}, {U, "SetCursor", 1, 0}, {U, "ShowCursor", 1, 0},
    {U, "TranslateMessage", 1, 0}, {G, "RealizePalette", 1, 0}, {G, "BitBlt", 9, 1}, {G, "TextOutA", 5, 1},
    {G, "StretchBlt", 11, 1}, {G, "CreateFontA", 14, 48}, {G, "SelectObject", 2, 40}, {G, "GetStockObject", 1, 40},
    {G, "CreatePalette", 1, 52}, {G, "SelectPalette", 3, 52}, {G, "CreateSolidBrush", 1, 44},
    {G, "CreateCompatibleDC", 1, 36},
};

HostFunction lookup(const NameRow& row) {
  return row.dll == Dll::user32 ? match_user32_name(row.name) : match_gdi32_name(row.name);
}

TEST(User32Gdi32Names, TheTablesHoldExactlyTheGamesNames) {
  std::set<std::string> user32_expected, gdi32_expected, user32_listed, gdi32_listed;
  for (const NameRow& row : rows) (row.dll == Dll::user32 ? user32_expected : gdi32_expected).insert(row.name);
  for (std::string_view name : user32_function_names()) user32_listed.insert(std::string(name));
  for (std::string_view name : gdi32_function_names()) gdi32_listed.insert(std::string(name));
  EXPECT_EQ(user32_function_names().size(), 66u);
  EXPECT_EQ(gdi32_function_names().size(), 20u);
  EXPECT_EQ(user32_listed, user32_expected);
  EXPECT_EQ(gdi32_listed, gdi32_expected);
}

TEST(User32Gdi32Names, NamesMatchExactlyAndOnlyInTheirOwnDll) {
  EXPECT_NE(match_user32_name("MessageBoxA"), nullptr);
  EXPECT_NE(match_gdi32_name("BitBlt"), nullptr);
  for (const char* near_miss : {"messageboxa", "MessageBoxA ", "MessageBoxW", "_MessageBoxA@16", "MessageBox", "",
                                "wsprintfW", "DrawTextA", "BitBlt", "GetDeviceCaps"})
    EXPECT_EQ(match_user32_name(near_miss), nullptr) << near_miss;
  for (const char* near_miss : {"bitblt", "BitBlt2", "MessageBoxA", "GetDC", "TextOutW", ""})
    EXPECT_EQ(match_gdi32_name(near_miss), nullptr) << near_miss;

  // Import binding asks these tables by the DLL's lowercase name; a name they
  // lack binds without a handler.
  EXPECT_EQ(bind_import("user32.dll", "MessageBoxA"), match_user32_name("MessageBoxA"));
  EXPECT_EQ(bind_import("gdi32.dll", "GetDeviceCaps"), match_gdi32_name("GetDeviceCaps"));
  EXPECT_EQ(bind_import("user32.dll", "DrawTextA"), nullptr);
  EXPECT_EQ(bind_import("gdi32.dll", "Ellipse"), nullptr);
}

TEST(User32Gdi32Names, StubsWithTheSameAnswerShareOneHandler) {
  std::set<HostFunction> stubs;
  for (const NameRow& row : rows)
    if (row.constant) stubs.insert(lookup(row));
  // 41 names, 23 distinct (answer, pops) pairs, across both DLLs.
  EXPECT_EQ(stubs.size(), 23u);
  EXPECT_EQ(match_user32_name("ClipCursor"), match_gdi32_name("DeleteObject"));
  EXPECT_EQ(match_user32_name("DefWindowProcA"), match_gdi32_name("GetSystemPaletteEntries"));
  EXPECT_EQ(match_user32_name("TranslateMessage"), match_gdi32_name("RealizePalette"));
  EXPECT_NE(match_gdi32_name("SelectObject"), match_gdi32_name("GetStockObject"));
}

// Each handler, given zero arguments below marker words, removes exactly its
// arguments and the return address, keeps the return address in
// `return_check` and leaves the words above alone; a constant stub also gives
// its answer.
TEST(User32Gdi32Names, EveryHandlerRemovesItsArguments) {
  ::testing::internal::CaptureStdout();  // MessageBoxA's line
  for (const NameRow& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.skipped) continue;
    const HostFunction handler = lookup(row);
    if (!handler) {
      EXPECT_NE(row.server, Server::here) << "no handler";
      continue;  // served by functions that aren't there yet
    }
    GuestHarness t;
    constexpr unsigned words_above = 12;
    for (unsigned i = words_above; i-- > 0;) push32(t.c, 0x5EED0000u + i);
    for (unsigned i = 0; i < row.pops; ++i) push32(t.c, 0);
    push32(t.c, testing::user32_return_address);
    const u32 esp = t.c.esp;

    handler(t.c);

    EXPECT_EQ(t.c.esp, esp + 4 + 4 * row.pops);
    EXPECT_EQ(t.c.return_check, testing::user32_return_address);
    for (unsigned i = 0; i < words_above; ++i)
      EXPECT_EQ(rd32(t.c, esp + 4 + 4 * (row.pops + i)), 0x5EED0000u + i) << "word " << i;
    if (row.constant) {
      EXPECT_EQ(t.c.eax, *row.constant);
    }
  }
  ::testing::internal::GetCapturedStdout();
}

// The constant stubs read and write nothing the game gave them: a point stays
// where it is, no palette entry is written, nothing is drawn.
TEST(User32Gdi32Names, StubsLeaveGuestMemoryAlone) {
  constexpr u32 area = 0x00300000u, area_size = 0x1000;
  for (const NameRow& row : rows) {
    if (!row.constant) continue;
    SCOPED_TRACE(row.name);
    GuestHarness t;
    std::memset(t.c.memory + area, 0xA5, area_size);
    std::vector<u32> arguments;
    for (unsigned i = 0; i < row.pops; ++i) arguments.push_back(area + 0x100 * i);
    EXPECT_EQ(testing::call_handler(t, lookup(row), arguments), *row.constant);
    for (u32 i = 0; i < area_size; ++i) ASSERT_EQ(t.c.memory[area + i], 0xA5) << "byte " << i;
  }
}

}  // namespace
}  // namespace recomp
