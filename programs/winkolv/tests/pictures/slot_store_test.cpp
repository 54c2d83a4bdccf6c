// The DOS slot store screen and its file move, and the front end's two
// request handlers. The move runs over the runtime's own DOS file layer in
// a temporary game folder; the whole-file load and write are stubs that
// carry out their contracts through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "cpu/guest_strings.h"
#include "display_driver/driver.h"
#include "host/dos/dos.h"
#include "pictures/slot_store.h"
#include "temp_game_folder.h"

namespace kolv::testing {
namespace {

namespace fs = std::filesystem;
namespace kept = kept_registers;
using recomp::testing::TempGameFolder;

// Runs the DOS slot store screen, its file move and two small menu handlers, and checks files,
// registers and call order. The move tests use real files in a temporary folder: move() supplies
// slot and description, and the load and write stubs reach the DOS file functions through int21().
// The screen fixture builds on that one but stubs the move itself and drives the loop by frame
// number: the key stub counts the frame, `keys` gives its key and `pointer` an action at the poll.
// These fields last for a whole test, so a second run needs `frames` set back to 0.
constexpr u32 work_buffer = 0x00800000;
// Size of the work buffer and of each file the move writes: a temporary file of 5000 bytes still
// gives a slot file of 600000.
constexpr u32 block = 600000;
constexpr u32 description_at = 0x00700000;
constexpr u32 replacement_text = 0x00710000;
constexpr u32 slot_base = 0x00F00000;
// Made-up routine addresses, one per driver slot; the screen fixture enters them in the driver
// table at four times the slot number, here offset 80.
constexpr u32 page_control_stub = slot_base + 20;
constexpr u32 show_screen_stub = slot_base + slot::show_screen;

// The template: a folder of temporary files, the final files' name from its
// ninth character on, the slot digit its thirteenth.
const std::string name_template = "TEMPSAV\\GAME0.SAV";

// A file that does not open gives an empty string, so the tests check the size before they take
// parts of it.
std::string host_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists folders as well as files, relative to `folder`. Sorted, because directory iteration has no
// fixed order and two listings are compared for equality.
std::vector<std::string> files_under(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

class SlotFileMove : public ReleaseHarness<Dos> {
 public:
  using L = Dos;

  SlotFileMove() {
    t.machine.game_folder = folder.game;
    t.machine.dos_drives.program_running = true;
    fs::create_directory(folder.game / "TEMPSAV");
    recomp::write_guest_string(t.c, L::temp_slot_file_name, name_template);
    put(L::slot_file_work_buffer, work_buffer);
    // The whole-file load: the whole file into EBX, or (the game's fatal
    // error path) nothing when it doesn't open.
    stub(L::load_whole_data_file_dos, {.body = [this](CpuState& c) {
                                         // Copied first, because each int21() below overwrites the
                                         // registers the caller passed.
                                         const StubCall call = t.calls().back();
                                         if (!int21(0x3D, 0, 0, call.edx)) return;
                                         const u32 handle = c.eax & 0xFFFF;
                                         // The count is above the size of the files that reach
                                         // this stub, so the read stops at the end of the file;
                                         // the caller's ECX is not used.
                                         int21(0x3F, handle, 0x100000, call.ebx);
                                         int21(0x3E, handle, 0, 0);
                                         c.cf = 0;
                                       },
                                       .kept = kept::none});
    stub(L::write_whole_file_dos, {.body = [this](CpuState& c) {
                                     const StubCall call = t.calls().back();
                                     if (!int21(0x3C, 0, 0, call.eax)) return;
                                     const u32 handle = c.eax & 0xFFFF;
                                     int21(0x40, handle, call.ecx, call.ebx);
                                     int21(0x3E, handle, 0, 0);
                                   },
                                   .kept = kept::none});
  }

  // Puts the function number in AH, where DOS expects it, and returns true when the carry comes
  // back clear. The error code from AX goes into dos_errors, which therefore holds errors of the
  // stubs' calls but none of the move routine's own.
  bool int21(u8 function, u32 ebx, u32 ecx, u32 edx) {
    CpuState& c = t.c;
    c.eax = u32{function} << 8;
    c.ebx = ebx, c.ecx = ecx, c.edx = edx;
    c.cf = 0;
    EXPECT_TRUE(recomp::dos_int21(c, function));
    if (c.cf) dos_errors.push_back(static_cast<u16>(c.eax));
    return !c.cf;
  }

  fs::path temp_file(char digit) { return folder.game / "TEMPSAV" / (std::string("GAME") + digit + ".SAV"); }
  fs::path final_file(char digit) { return folder.game / (std::string("GAME") + digit + ".SAV"); }

  // Moves slot AL with ESI = a 40-byte description, the other registers
  // poisoned; expects them back but AL.
  void move(u32 al, const std::string& description) {
    // Text shorter than 40 bytes is padded with spaces and longer text is cut: "Cut" is followed
    // by 37 spaces.
    for (u32 i = 0; i < 40; ++i) set_byte(description_at + i, i < description.size() ? description[i] : ' ');
    t.poison_registers();
    // The pattern in the upper 24 bits shows whether more than AL is changed. The register check
    // below leaves EAX out, so those bits are compared apart.
    t.c.eax = 0xABCDEF00u | al;
    t.c.esi = description_at;
    const CpuState before = t.c;
    run(L::move_game_file_into_slot);
    expect_registers_kept(before, kept::eax);
    EXPECT_EQ(t.c.eax & 0xFFFFFF00u, 0xABCDEF00u);
  }

  std::vector<u16> dos_errors;
  TempGameFolder folder;
};

// A saved game: format byte, 40 description bytes, then its data.
std::string saved_game(std::size_t length) {
  // The letters start at byte 1 and begin again after z, so bytes 39 and 40 are 'm' and 'n'. The
  // data bytes go up by 7 modulo 256, which makes a shifted or missing byte visible.
  std::string bytes(length, '\0');
  bytes[0] = 0x21;
  for (std::size_t i = 1; i < 41 && i < length; ++i) bytes[i] = static_cast<char>('a' + (i - 1) % 26);
  for (std::size_t i = 41; i < length; ++i) bytes[i] = static_cast<char>(i * 7);
  return bytes;
}

TEST_F(SlotFileMove, TheTemporaryFileBecomesTheSlotFileWithTheNewDescription) {
  const std::string old = saved_game(5000);
  recomp::testing::write_host_file(temp_file('3'), old);
  // Fills the buffer beforehand, so that bytes past the 5000 of the file can be told from file
  // data in the result.
  for (u32 i = 0; i < block; i += 4) set_dword(work_buffer + i, 0xC5C5C5C5);
  move(3, "The new description, forty bytes long!XY");
  // The text's last two characters, X and Y, would land in file bytes 39 and 40. The move copies
  // just 38, so the old file's 'm' and 'n' remain there.
  EXPECT_EQ(t.c.eax & 0xFF, u32{'3'});
  EXPECT_EQ(get(L::temp_slot_file_digit), '3');

  const std::string moved = host_bytes(final_file('3'));
  ASSERT_EQ(moved.size(), block) << "always the whole block";
  EXPECT_EQ(moved[0], old[0]);
  EXPECT_EQ(moved.substr(1, 38), "The new description, forty bytes long!");
  EXPECT_EQ(moved.substr(39, 2), old.substr(39, 2)) << "description bytes 39 and 40 stay";
  EXPECT_EQ(moved.substr(41, old.size() - 41), old.substr(41));
  EXPECT_EQ(static_cast<u8>(moved[old.size()]), 0xC5) << "the buffer's own bytes past the file";
  EXPECT_FALSE(fs::exists(temp_file('3')));

  ASSERT_EQ(calls_of(L::load_whole_data_file_dos).size(), 1u);
  const StubCall load = calls_of(L::load_whole_data_file_dos)[0];
  EXPECT_EQ(load.eax, 0u);
  EXPECT_EQ(load.edx, L::temp_slot_file_name);
  EXPECT_EQ(load.ebx, work_buffer);
  EXPECT_EQ(load.ecx, block);
  const StubCall write = calls_of(L::write_whole_file_dos)[0];
  EXPECT_EQ(write.eax, L::final_slot_file_name);
  EXPECT_EQ(write.ebx, work_buffer);
  EXPECT_EQ(write.ecx, block);
  // The final name is the template from its ninth character on, without the folder and with the
  // digit 0 replaced by 3.
  EXPECT_EQ(recomp::read_guest_string(t.c, L::final_slot_file_name), "GAME3.SAV");
}

// A temporary file longer than the work buffer fills the buffer and no more.
TEST_F(SlotFileMove, ALongerFileIsCutAtTheBuffer) {
  const std::string old = saved_game(block + 100);
  recomp::testing::write_host_file(temp_file('7'), old);
  // A guard in the four bytes after the buffer: the file is 100 bytes too long, and reading those
  // in would overwrite it.
  set_dword(work_buffer + block, 0x5EA5EA5E);
  // The low four bits of the slot choose the file, so 0x27 works on file 7.
  move(0x27, "Cut");
  // A file longer than the buffer does not go through the whole-file loader, whose stub would read
  // all 600100 bytes.
  EXPECT_TRUE(calls_of(L::load_whole_data_file_dos).empty());
  EXPECT_EQ(dword(work_buffer + block), 0x5EA5EA5Eu);
  const std::string moved = host_bytes(final_file('7'));
  ASSERT_EQ(moved.size(), block);
  EXPECT_EQ(moved.substr(41), old.substr(41, block - 41));
  EXPECT_FALSE(fs::exists(temp_file('7')));
}

// Slots past 9 keep their low four bits: 10-15 give the digits ':' to '?',
// which DOS takes in no file name. The file functions refuse them with
// "path not found"; no host file of such a name is opened, made or removed.
TEST_F(SlotFileMove, SlotsPastNineGiveNamesDosRefuses) {
  recomp::testing::write_host_file(temp_file('2'), saved_game(100));
  const std::vector<std::string> before = files_under(folder.outer);
  // The last two show the masking: 0x1A leaves 0x0A and gives ':', 0xFC leaves 0x0C and gives '<'.
  for (u32 slot : {10u, 11u, 12u, 13u, 14u, 15u, 0x1Au, 0xFCu}) {
    SCOPED_TRACE(slot);
    dos_errors.clear();
    t.forget_calls();
    move(slot, "Refused");
    const char digit = static_cast<char>((slot & 0x0F) | 0x30);
    EXPECT_EQ(t.c.eax & 0xFF, static_cast<u32>(digit));
    EXPECT_EQ(get(L::temp_slot_file_digit), digit);
    // The load is reached (its own error path ends the game there).
    EXPECT_EQ(calls_of(L::load_whole_data_file_dos).size(), 1u);
    // With no error recorded the loop below would pass without checking anything.
    ASSERT_FALSE(dos_errors.empty());
    for (u16 e : dos_errors) EXPECT_EQ(e, 3);
    EXPECT_EQ(files_under(folder.outer), before);
  }
  // Slot 12 is digit 0x3C.
  EXPECT_EQ((12u & 0x0F) | 0x30, 0x3Cu);
}

// ---- The screen ----

class SlotStoreScreen : public SlotFileMove {
 public:
  // Stubs what the screen calls, the file move included, so these tests record moves instead of
  // touching slot files.
  SlotStoreScreen() {
    set_dword(L::render_driver_table + 4 * 20, page_control_stub);
    set_dword(L::render_driver_table + 4 * slot::show_screen, show_screen_stub);
    t.stub(page_control_stub, {.kept = kept::none});
    t.stub(show_screen_stub, {.kept = kept::none});
    stub(L::wait_display_frames, {.kept = kept::all & ~kept::ecx});
    for (recomp::Routine r :
         {L::copy_page_through_driver, L::blit_to_banked_svga, L::scan_temp_save_slots, L::load_chooser_entry_text,
          L::draw_menu_highlight, L::run_palette_fade_step, L::draw_menu_page_107e46c, L::draw_menu_item_text,
          L::draw_menu_page_107ea19, L::draw_menu_page_107eb06, L::menu_select_previous, L::menu_select_next,
          L::stop_all_music_sequences_dos, L::stop_all_sound_effects_dos, L::release_all_music_sequences_dos,
          L::release_all_sound_requests, L::write_event_log_file, L::play_level_sound, L::start_level_music,
          L::start_selected_music, L::select_music_section_dos})
      stub(r, {.kept = kept::none});
    // The two hot-spot installers keep the registers the screen gives back.
    stub(L::set_hotspot_list);
    stub(L::set_game_screen_hotspots);
    // Notes the text and both flags at the moment of the move, since the screen clears the flags
    // before it returns.
    stub(L::move_game_file_into_slot, {.body = [this](CpuState&) {
                                         moved_with.push_back(recomp::read_guest_string(t.c, t.calls().back().esi));
                                         temp_set_during_move = get(L::use_temp_slot_set);
                                         active_during_move = get(L::slot_store_screen_active);
                                       },
                                       .kept = kept::none});
    // Counts down, so `refusals` = 1 refuses the first choice and accepts the second.
    stub(L::check_slot_choice, {.body = [this](CpuState& c) {
                                  c.cf = refusals > 0;
                                  if (refusals > 0) --refusals;
                                },
                                .kept = kept::none});
    stub(L::take_key_press, {.body = [this](CpuState& c) {
                               ++frames;
                               // Past frame 100 Esc is supplied, which ends the loop when a test's
                               // own keys did not. A key planned for the frame replaces it.
                               u16 key = frames > 100 ? 0x011B : 0;
                               if (auto it = keys.find(frames); it != keys.end()) key = it->second;
                               // The upper half is filler: the key code is in AX, and a comparison
                               // of the whole EAX with it would fail.
                               c.eax = 0x5A5A0000u | key;
                               c.cf = key != 0;
                             },
                             .kept = kept::none});
    stub(L::poll_hotspots, {.body = [this](CpuState&) {
                              if (auto it = pointer.find(frames); it != pointer.end()) it->second();
                            },
                            .kept = kept::none});
    put(L::empty_label_replacement, replacement_text);
    recomp::write_guest_string(t.c, replacement_text, "Replacement");
    put(L::keyboard_block_offset, 0x40);
    set_word(L::last_key_state_word + 0x40, 0x1C0D);
  }

  void set_entry_text(const std::string& text) { recomp::write_guest_string(t.c, L::chooser_entry_text, text); }

  // Runs the screen with poisoned registers and expects every one back.
  void run_screen() {
    // No register is left out of the check, EAX included; the screen's answer is the carry, set
    // for cancelled and clear for stored.
    t.poison_registers();
    const CpuState before = t.c;
    run(L::run_slot_store_screen);
    expect_registers_kept(before);
  }

  // Filters the recorded calls down to `among`, in call order and with repeats kept, so that
  // unrelated drawing calls do not disturb a comparison.
  std::vector<u32> routines_called(std::initializer_list<recomp::Routine> among) const {
    std::vector<u32> out;
    for (u32 a : calls())
      for (recomp::Routine r : among)
        if (a == r.address) out.push_back(a);
    return out;
  }

  u32 frames = 0;
  int refusals = 0;
  std::map<u32, u16> keys;
  std::map<u32, std::function<void()>> pointer;
  std::vector<std::string> moved_with;
  // 0xEE is neither 0 nor 1, so a move that did not run is told from one that saw a flag clear.
  u8 temp_set_during_move = 0xEE, active_during_move = 0xEE;
};

TEST_F(SlotStoreScreen, EnterMovesTheSelectedSlotAndRestartsTheLevelsSound) {
  set_entry_text("My game");
  put(L::music_on_flag, 1);
  put(L::level_music_section, 0x1234);
  // The selection is 5 when the screen opens and 6 from the first frame's poll on. Enter on frame
  // 2 must therefore store slot 6, the selection at the time of the choice.
  put(L::chooser_selected, 5);
  put(L::chooser_top_row, 4);
  pointer[1] = [this] { put(L::chooser_selected, 6); };  // the menu's selection moves
  keys[2] = 0x1C0D;
  run_screen();
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(moved_with, (std::vector<std::string>{"My game"}));
  EXPECT_EQ(calls_of(L::move_game_file_into_slot)[0].eax & 0xFFFF, 6u);
  EXPECT_EQ(calls_of(L::write_event_log_file)[0].eax & 0xFF, 6u);
  EXPECT_EQ(calls_of(L::check_slot_choice)[0].eax & 0xFF, 6u);
  EXPECT_EQ(temp_set_during_move, 1);
  EXPECT_EQ(active_during_move, 1);
  EXPECT_EQ(get(L::use_temp_slot_set), 0);
  EXPECT_EQ(get(L::slot_store_screen_active), 0);
  EXPECT_EQ(word(L::last_key_state_word + 0x40), 0);
  EXPECT_EQ(get(L::chooser_selected), 6) << "the screen leaves the selection where it is";
  EXPECT_EQ(calls_of(L::set_hotspot_list)[0].esi, L::slot_store_hotspots);
  EXPECT_EQ(calls_of(L::wait_display_frames)[0].ecx & 0xFFFF, 3u);
  const StubCall highlight = calls_of(L::draw_menu_highlight)[0];
  EXPECT_EQ(highlight.eax, 72u);
  EXPECT_EQ(highlight.ebx, 41u);
  EXPECT_EQ(highlight.ecx, 6353u);
  // Enter skips the frame's poll and presentation.
  EXPECT_EQ(calls_of(L::poll_hotspots).size(), 1u);

  const std::vector<u32> sound = routines_called(
      {L::stop_all_music_sequences_dos, L::stop_all_sound_effects_dos, L::release_all_music_sequences_dos,
       L::release_all_sound_requests, L::move_game_file_into_slot, L::write_event_log_file, L::play_level_sound,
       L::start_level_music, L::start_selected_music, L::select_music_section_dos, L::set_game_screen_hotspots});
  // Sounds are stopped and released before the file is moved, and the level's sound and music
  // start after the event log is written. The section is requested twice, first with 0xFFFFFFFF
  // and then with the level's 0x1234.
  const std::vector<u32> expected = {
      L::stop_all_music_sequences_dos.address, L::stop_all_sound_effects_dos.address,
      L::release_all_music_sequences_dos.address, L::release_all_sound_requests.address,
      L::move_game_file_into_slot.address, L::write_event_log_file.address, L::play_level_sound.address,
      L::start_level_music.address, L::start_selected_music.address, L::select_music_section_dos.address,
      L::select_music_section_dos.address, L::set_game_screen_hotspots.address};
  EXPECT_EQ(sound, expected);
  const auto sections = calls_of(L::select_music_section_dos);
  EXPECT_EQ(sections[0].eax, 0u);
  EXPECT_EQ(sections[0].edx, 0xFFFFFFFFu);
  EXPECT_EQ(sections[1].eax, 0u);
  EXPECT_EQ(sections[1].ebx, 1u);
  EXPECT_EQ(sections[1].edx, 0x1234u);
  EXPECT_EQ(calls_of(L::start_level_music)[0].eax, 0u);
}

TEST_F(SlotStoreScreen, WithoutMusicOnlyTheLevelsSoundAndMusicRequests) {
  set_entry_text("Quiet");
  put(L::music_on_flag, 0);
  keys[1] = 0x1C0D;
  run_screen();
  const std::vector<u32> sound = routines_called(
      {L::stop_all_music_sequences_dos, L::stop_all_sound_effects_dos, L::release_all_music_sequences_dos,
       L::release_all_sound_requests, L::play_level_sound, L::start_level_music, L::start_selected_music,
       L::select_music_section_dos});
  EXPECT_EQ(sound, (std::vector<u32>{L::play_level_sound.address, L::start_level_music.address}));

  // With music but no second section: one section request.
  t.forget_calls();
  // Needed for the Enter planned for frame 1 to come again; without it the second run would go on
  // to the Esc after frame 100.
  frames = 0;
  put(L::music_on_flag, 1);
  put(L::level_music_section, 0);
  run_screen();
  EXPECT_EQ(calls_of(L::select_music_section_dos).size(), 1u);
}

TEST_F(SlotStoreScreen, AnEntryLikeTheEmptyLabelIsReplaced) {
  // The match covers the first eight characters with their case: "Empty Sl" is replaced, "Empty S"
  // and "Empty sl" are stored as typed. A `kept_switch` of 1 turns the replacement off.
  struct Case {
    std::string text;
    u8 kept_switch;
    std::string stored;
  } cases[] = {
      {"Empty Slot", 0, "Replacement"}, {"Empty Slot", 1, "Empty Slot"}, {"Empty Sl", 0, "Replacement"},
      {"Empty sl", 0, "Empty sl"},       {"Empty S", 0, "Empty S"},       {"Emptier", 0, "Emptier"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text + " " + std::to_string(k.kept_switch));
    moved_with.clear();
    frames = 0;
    keys = {{1, 0x1C0D}};
    // Clears what a longer entry of an earlier case could leave behind a shorter one.
    for (u32 i = 0; i < 16; ++i) set_byte(L::chooser_entry_text + i, 0);
    set_entry_text(k.text);
    put(L::empty_label_kept, k.kept_switch);
    run_screen();
    EXPECT_EQ(moved_with, (std::vector<std::string>{k.stored}));
  }
}

TEST_F(SlotStoreScreen, ARefusedChoiceOnlyClearsTheOkState) {
  set_entry_text("Again");
  refusals = 1;
  // Frame 1's OK press is refused and its state cleared, the loop goes on, and Enter on frame 3
  // leads to the second check, which accepts.
  pointer[1] = [this] { put(L::chooser_ok_state, 1); };  // a press the check refuses
  keys[3] = 0x1C0D;
  run_screen();
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(calls_of(L::check_slot_choice).size(), 2u);
  EXPECT_EQ(frames, 3u);
  EXPECT_EQ(get(L::chooser_ok_state), 0);
  EXPECT_EQ(moved_with.size(), 1u);
}

// The buttons: a Cancel state with none of the bits 1-3 ends the screen, an
// OK state with none of them takes the choice; states with one of them set
// run on.
TEST_F(SlotStoreScreen, ButtonStatesAndEscape) {
  struct Case {
    u8 cancel, ok;
    // Cancel 0x11 has bits 0 and 4 and ends the screen. Cancel 2 has bit 1 and runs on, so the OK
    // state 1 beside it takes the choice; 8 has bit 3 and runs on until Esc on frame 3. A state of
    // 0 does nothing.
    bool cancelled;  // else: a move after frame 1
  } cases[] = {{1, 0, true}, {0x11, 0, true}, {2, 1, false}, {0, 1, false}, {0, 0x21, false}, {8, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.cancel} << " " << int{k.ok});
    moved_with.clear();
    frames = 0;
    keys = {{3, 0x011B}};
    pointer = {{1, [this, k] { put(L::chooser_cancel_state, k.cancel), put(L::chooser_ok_state, k.ok); }}};
    run_screen();
    EXPECT_EQ(t.c.cf, k.cancelled || k.ok == 0 ? 1 : 0);
    EXPECT_EQ(moved_with.size(), k.cancelled || k.ok == 0 ? 0u : 1u);
    EXPECT_EQ(frames, k.cancelled || k.ok != 0 ? 1u : 3u);
    EXPECT_EQ(get(L::use_temp_slot_set), 0);
    EXPECT_EQ(get(L::slot_store_screen_active), 0);
  }
  // Esc at once: nothing is checked or moved.
  t.forget_calls();
  frames = 0;
  pointer.clear();
  keys = {{1, 0x011B}};
  run_screen();
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_TRUE(calls_of(L::check_slot_choice).empty());
  // The game screen's hot spots are put back after a cancel as well.
  EXPECT_EQ(calls_of(L::set_game_screen_hotspots).size(), 1u);
}

TEST_F(SlotStoreScreen, TheBasePictureFollowsTheDisplayMode) {
  for (u8 high : {0, 1}) {
    SCOPED_TRACE(int{high});
    t.forget_calls();
    frames = 0;
    keys = {{1, 0x011B}};
    put(L::high_resolution_flag, high);
    run_screen();
    // The two ways of drawing exclude each other: flag 0 copies the page through the driver, flag
    // 1 blits the base picture to banked SVGA.
    EXPECT_EQ(calls_of(L::copy_page_through_driver).size(), high ? 0u : 1u);
    ASSERT_EQ(calls_of(L::blit_to_banked_svga).size(), high ? 1u : 0u);
    if (high) {
      EXPECT_EQ(calls_of(L::blit_to_banked_svga)[0].eax, L::slot_store_base_picture);
    }
  }
}

TEST_F(SlotStoreScreen, CursorKeysMoveTheMenuSelection) {
  // 0x4800 on frame 1 moves to the previous entry and 0x5000 on frame 2 to the next; Esc on frame
  // 3 ends the run.
  keys = {{1, 0x4800}, {2, 0x5000}, {3, 0x011B}};
  run_screen();
  EXPECT_EQ(routines_called({L::menu_select_previous, L::menu_select_next}),
            (std::vector<u32>{L::menu_select_previous.address, L::menu_select_next.address}));
}

// ---- The request handlers (both releases) ----

template <class L>
class MenuRequests : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(MenuRequests, Releases);

TYPED_TEST(MenuRequests, TheRequestIsSetOnlyWhenNoKeyWasTaken) {
  using L = TypeParam;
  // With 0 the request is raised, with 1 it stays 0; the pass flag itself is left as it was in
  // both cases.
  for (u8 taken : {0, 1}) {
    this->put(L::menu_pass_flag, taken);
    this->put(L::menu_request_flag, 0);
    this->run(L::set_menu_request_if_clear);
    EXPECT_EQ(this->get(L::menu_request_flag), taken ? 0 : 1);
    EXPECT_EQ(this->get(L::menu_pass_flag), taken);
  }
}

// The Windows copy marks the key as taken only while its two dwords are 0;
// the DOS copy always.
TYPED_TEST(MenuRequests, TheKeyTakenHandlerAndItsTests) {
  using L = TypeParam;
  // In the last two rows `stored` comes to L::is_dos: either dword alone, when not 0, holds the
  // Windows copy back. 0x100 has a zero low byte, so a test of that byte alone would miss it.
  struct Case {
    u32 first, second;
    bool stored;
  } cases[] = {{0, 0, true}, {1, 0, !L::is_dos ? false : true}, {0, 0x100, !L::is_dos ? false : true}};
  for (const Case& k : cases) {
    if constexpr (!L::is_dos) {
      this->put(L::map_input_pair_dword, k.first);
      this->put(L::pause_block_58c4e5, k.second);
    }
    // Both start opposite to what the handler stores, so a write shows and so does its absence.
    this->put(L::pointer_press_latch, 1);
    this->put(L::menu_pass_flag, 0);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::arm_menu_key_flag);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->get(L::pointer_press_latch), k.stored ? 0 : 1);
    EXPECT_EQ(this->get(L::menu_pass_flag), k.stored ? 1 : 0);
  }
  // Both names stand for one address, so the cases above cover the handler under either name.
  EXPECT_EQ(L::arm_menu_key_flag.address, L::end_menu_press.address);
}

}  // namespace
}  // namespace kolv::testing
