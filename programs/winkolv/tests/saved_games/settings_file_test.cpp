// The DOS release's settings file over the runtime's own DOS file layer: the
// platform file routines are recording stubs that reach it through the
// int 21h file functions, and the message print reaches its DOS service.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "cpu/guest_strings.h"
#include "host/dos/dos.h"
#include "saved_games/settings_file.h"
#include "temp_game_folder.h"

namespace kolv::testing {
namespace {

namespace fs = std::filesystem;
using recomp::testing::TempGameFolder;
namespace kept = kept_registers;

constexpr char file_name[] = "SETUP.CFG";
constexpr u32 message_text = 0x00600000;
constexpr char message[] = "No settings file\r\n";
constexpr char message_in_memory[] = "No settings file\r\n$";

std::string host_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SettingsFile : public ReleaseHarness<Dos> {
 public:
  SettingsFile() {
    t.machine.game_folder = folder.game;
    t.machine.dos_drives.program_running = true;
    recomp::write_guest_string(t.c, Dos::settings_file_name, file_name);
    recomp::write_guest_string(t.c, message_text, message_in_memory);
    put(Dos::settings_message, message_text);
    put(Dos::settings_file_enabled, 1);
    serve_files();
    stub(Dos::init_mouse_dos, {.body = {}, .kept = kept::none});
    stub(Dos::select_next_com_port, {.body = {}, .kept = kept::none});
    t.interrupt(0x21, {.body = [this](CpuState& c) {
      const StubCall call = t.calls().back();
      ASSERT_EQ(call.eax >> 8 & 0xFF, 0x09u);
      EXPECT_TRUE(recomp::dos_int21(c, 0x09));
    }});
  }

  fs::path host() { return folder.game / file_name; }

  // The bytes of every field as the game holds them now, in file order.
  std::string fields() {
    std::string out;
    for (const SettingsField& f : settings_fields)
      for (u32 i = 0; i < f.size; ++i) out += static_cast<char>(byte(f.address + i));
    return out;
  }
  // Writes `bytes` over the fields in file order (as far as they go).
  void set_fields(const std::string& bytes) {
    std::size_t at = 0;
    for (const SettingsField& f : settings_fields)
      for (u32 i = 0; i < f.size && at < bytes.size(); ++i) set_byte(f.address + i, static_cast<u8>(bytes[at++]));
  }
  static std::string varied_bytes(u32 seed) {
    std::mt19937 random(seed);
    std::string out(SETTINGS_FILE_SIZE, '\0');
    for (char& b : out) b = static_cast<char>(random() & 0xFF);
    return out;
  }
  // The file offset of field i.
  static u32 offset(std::size_t i) {
    u32 at = 0;
    for (std::size_t k = 0; k < i; ++k) at += settings_fields[k].size;
    return at;
  }

  // Runs a routine and gives its carry flag, with what it printed.
  bool call(recomp::Routine r) {
    ::testing::internal::CaptureStdout();
    run(r);
    printed = ::testing::internal::GetCapturedStdout();
    return t.c.cf != 0;
  }

  std::size_t prints() const {
    const std::vector<u32> called = t.called_addresses();
    return static_cast<std::size_t>(std::count(called.begin(), called.end(), 0x21u));
  }
  std::size_t count(recomp::Routine r) const { return calls_of(r).size(); }

  std::string printed;
  bool fail_closes = false;  // every close reports an error
  TempGameFolder folder;

 private:
  // One int 21h file function with the given registers; false on carry.
  bool int21(u8 function, u32 ebx, u32 ecx, u32 edx) {
    CpuState& c = t.c;
    c.eax = u32{function} << 8;
    c.ebx = ebx;
    c.ecx = ecx;
    c.edx = edx;
    c.cf = 0;
    EXPECT_TRUE(recomp::dos_int21(c, function));
    return !c.cf;
  }

  void serve_files() {
    // The exists test is called with every register saved.
    stub(Dos::data_file_exists_dos, {.body = [this](CpuState& c) {
                                       if (!int21(0x3D, 0, 0, t.calls().back().eax)) return void(c.eax = 0xFFFFFFFFu);
                                       const u32 handle = c.eax & 0xFFFF;
                                       int21(0x3E, handle, 0, 0);
                                       c.eax = handle;
                                     },
                                     .kept = kept::none});
    stub(Dos::open_data_file_dos, {.body = [this](CpuState& c) {
                                     c.eax = int21(0x3D, 0, 0, t.calls().back().eax) ? c.eax & 0xFFFF : 0xFFFFFFFFu;
                                   },
                                   .kept = kept::none});
    stub(Dos::read_open_data_file_dos, {.body = [this](CpuState& c) {
                                          const StubCall call = t.calls().back();
                                          const bool read = int21(0x3F, get(Dos::dos_read_handle), call.ecx, call.edx);
                                          put(Dos::bytes_read, read ? c.eax : 0xFFFFFFFFu);
                                          restore(c, call);
                                        }});
    stub(Dos::create_file_dos, {.body = [this](CpuState& c) {
                                  const StubCall call = t.calls().back();
                                  c.eax = int21(0x3C, 0, 0, call.eax) ? c.eax & 0xFFFF : 0xFFFFFFFFu;
                                  c.ebx = call.ebx, c.ecx = call.ecx;
                                },
                                .kept = kept::callee_saved | kept::ecx});
    stub(Dos::write_open_file_dos, {.body = [this](CpuState& c) {
                                      const StubCall call = t.calls().back();
                                      int21(0x40, get(Dos::dos_write_handle), call.ecx, call.edx);
                                      put(Dos::bytes_written, c.eax);
                                      restore(c, call);
                                    }});
    stub(Dos::close_file_dos, {.body = [this](CpuState& c) {
                                 const StubCall call = t.calls().back();
                                 const bool closed = int21(0x3E, call.eax, 0, 0);
                                 c.eax = closed && !fail_closes ? 0 : 1;
                                 c.ebx = call.ebx, c.ecx = call.ecx;
                               },
                               .kept = kept::callee_saved | kept::ecx});
  }

  static void restore(CpuState& c, const StubCall& call) {
    c.eax = call.eax, c.ebx = call.ebx, c.ecx = call.ecx, c.edx = call.edx;
  }
};

// With the file switched off neither routine reaches the disk; the reader
// still resets the mouse (keeping every register around it) and clears the
// missing mark.
TEST_F(SettingsFile, SwitchedOffTouchesNoFile) {
  put(Dos::settings_file_enabled, 0);
  put(Dos::settings_missing, 1);
  set_fields(varied_bytes(1));
  const std::string before = fields();
  t.poison_registers();
  const CpuState registers = t.c;
  EXPECT_FALSE(call(Dos::read_settings_file));
  expect_registers_kept(registers);
  EXPECT_EQ(calls(), std::vector<u32>{Dos::init_mouse_dos.address});
  EXPECT_EQ(get(Dos::settings_missing), 0);

  EXPECT_FALSE(call(Dos::write_settings_file));
  EXPECT_EQ(calls(), std::vector<u32>{Dos::init_mouse_dos.address});
  EXPECT_EQ(fields(), before);
  EXPECT_TRUE(folder_names(folder.game).empty());
  EXPECT_EQ(printed, "");
}

// The writer stores 50 and the 34 fields, each by its own call from its own
// global, in file order; the reader puts every field back, takes the detail
// setting of the stored display mode, drops bit 7 of the two volumes and
// sets the mode choice to 27.
TEST_F(SettingsFile, WrittenValuesReadBack) {
  for (const u8 high_resolution : {0, 1}) {
    SCOPED_TRACE(int{high_resolution});
    std::string values = varied_bytes(7 + high_resolution);
    values[offset(settings_field::music_volume)] = '\x93';
    values[offset(settings_field::sound_effects_volume)] = '\x7F';
    values[offset(29)] = static_cast<char>(high_resolution);  // the high-resolution flag
    set_fields(values);
    t.forget_calls();
    EXPECT_FALSE(call(Dos::write_settings_file));

    const std::string written = host_bytes(host());
    ASSERT_EQ(written.size(), SETTINGS_FILE_SIZE);
    EXPECT_EQ(written[0], 50);
    EXPECT_EQ(written.substr(1), values.substr(1));
    EXPECT_EQ(written, fields());
    const StubCall create = calls_of(Dos::create_file_dos).at(0);
    EXPECT_EQ(create.eax, Dos::settings_file_name);
    EXPECT_EQ(create.edx, 0u);
    const auto writes = calls_of(Dos::write_open_file_dos);
    ASSERT_EQ(writes.size(), settings_fields.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
      EXPECT_EQ(writes[i].edx, settings_fields[i].address) << i;
      EXPECT_EQ(writes[i].ecx, settings_fields[i].size) << i;
      EXPECT_EQ(writes[i].ebx, settings_fields[i].size) << i;
    }
    // Each write from its own call site.
    for (std::size_t i = 1; i < writes.size(); ++i) EXPECT_NE(writes[i].return_address, writes[i - 1].return_address);
    EXPECT_EQ(count(Dos::close_file_dos), 1u);
    EXPECT_EQ(calls_of(Dos::close_file_dos)[0].eax, get(Dos::save_file_handle));
    EXPECT_TRUE(t.machine.dos.dos_handles.empty());
    EXPECT_EQ(folder_names(folder.game), std::vector<std::string>{file_name});

    set_fields(std::string(SETTINGS_FILE_SIZE, '\xA5'));
    put(Dos::screen_mode_choice, 3);
    put(Dos::settings_missing, 1);
    t.forget_calls();
    EXPECT_FALSE(call(Dos::read_settings_file));
    std::string expected = written;
    expected[offset(settings_field::music_volume)] = '\x13';
    expected[offset(25)] = written[offset(high_resolution ? 28 : 27)];
    EXPECT_EQ(fields(), expected);
    EXPECT_EQ(get(Dos::screen_mode_choice), 27u);
    EXPECT_EQ(get(Dos::settings_missing), 0);
    EXPECT_EQ(printed, "");
    const auto reads = calls_of(Dos::read_open_data_file_dos);
    ASSERT_EQ(reads.size(), settings_fields.size());
    for (std::size_t i = 0; i < reads.size(); ++i) {
      EXPECT_EQ(reads[i].edx, settings_fields[i].address) << i;
      EXPECT_EQ(reads[i].ecx, settings_fields[i].size) << i;
      EXPECT_EQ(reads[i].ebx, settings_fields[i].size) << i;
      EXPECT_EQ(reads[i].eax, get(Dos::slot_file_handle)) << i;
    }
    EXPECT_EQ(calls_of(Dos::open_data_file_dos).at(0).eax, Dos::settings_file_name);
    EXPECT_EQ(calls_of(Dos::open_data_file_dos).at(0).edx, 0u);
    EXPECT_EQ(calls_of(Dos::data_file_exists_dos).at(0).edx, 0u);
    EXPECT_EQ(count(Dos::close_file_dos), 1u);
    EXPECT_TRUE(t.machine.dos.dos_handles.empty());
  }
}

// The file's layout, field by field from the globals the other routines
// name: where each one's bytes stand in the file.
TEST_F(SettingsFile, NamedGlobalsStandAtTheirOffsets) {
  set_fields(std::string(SETTINGS_FILE_SIZE, '\0'));
  const struct {
    u32 address, offset;
  } places[] = {{Dos::settings_option_block, 1},
                {Dos::link_mode.address, 53},
                {Dos::player_count.address, 55},
                {Dos::network_game_number.address, 56},
                {Dos::network_game_number.address + 1, 57},
                {Dos::com_port_irq.address, 58},
                {Dos::com_port_index.address, 59},
                {Dos::music_volume.address, 61},
                {Dos::sound_effects_volume.address, 62},
                {Dos::music_on_flag.address, 63},
                {Dos::scroll_speed.address, 66},
                {Dos::current_world_type.address, 68},
                {Dos::link_setup_text, 123},
                {Dos::brightness_level.address + 3, 176},
                {Dos::effects_detail_level.address, 177},
                {Dos::detail_level_low_resolution.address, 194},
                {Dos::detail_level_high_resolution.address, 195},
                {Dos::high_resolution_flag.address, 196},
                {Dos::low_resolution_grade_copy.address, 197},
                {Dos::overview_terrain_off.address, 199},
                {Dos::overview_territory_on.address, 200},
                {Dos::overview_labels_on.address, 201}};
  for (u32 i = 0; i < std::size(places); ++i) set_byte(places[i].address, 0x40 + i);
  EXPECT_FALSE(call(Dos::write_settings_file));
  const std::string written = host_bytes(host());
  ASSERT_EQ(written.size(), SETTINGS_FILE_SIZE);
  for (u32 i = 0; i < std::size(places); ++i) EXPECT_EQ(static_cast<u8>(written[places[i].offset]), 0x40 + i) << i;
}

// A file of another format is read no further than its first byte: the
// message is printed, the file closed, and the values stay, but for bit 7 of
// the volumes; the outcome is still a success.
TEST_F(SettingsFile, AnotherFormatLeavesTheValues) {
  std::string other_format = varied_bytes(3);
  other_format[0] = '\x31';
  recomp::testing::write_host_file(host(), other_format);
  std::string values = varied_bytes(4);
  values[offset(settings_field::music_volume)] = '\x8A';
  values[offset(settings_field::sound_effects_volume)] = '\xC0';
  set_fields(values);
  put(Dos::screen_mode_choice, 3);

  EXPECT_FALSE(call(Dos::read_settings_file));
  std::string expected = values;
  expected[0] = '\x31';
  expected[offset(settings_field::music_volume)] = '\x0A';
  expected[offset(settings_field::sound_effects_volume)] = '\x40';
  EXPECT_EQ(fields(), expected);
  EXPECT_EQ(get(Dos::settings_missing), 1);
  EXPECT_EQ(printed, message);
  EXPECT_EQ(count(Dos::read_open_data_file_dos), 1u);
  EXPECT_EQ(count(Dos::close_file_dos), 1u);
  EXPECT_EQ(get(Dos::screen_mode_choice), 3u);
  EXPECT_TRUE(t.machine.dos.dos_handles.empty());
}

// A missing file prints the message and fails without opening or closing
// anything; the values stay, but for bit 7 of the volumes. A message with no
// '$' is printed up to the DOS service's bound and the routine goes on.
TEST_F(SettingsFile, AMissingFileIsReported) {
  std::string values = varied_bytes(5);
  values[offset(settings_field::music_volume)] = '\xFF';
  values[offset(settings_field::sound_effects_volume)] = '\x81';
  set_fields(values);
  put(Dos::slot_file_handle, 0x1234);
  EXPECT_TRUE(call(Dos::read_settings_file));
  std::string expected = values;
  expected[offset(settings_field::music_volume)] = '\x7F';
  expected[offset(settings_field::sound_effects_volume)] = '\x01';
  EXPECT_EQ(fields(), expected);
  EXPECT_EQ(get(Dos::settings_missing), 1);
  EXPECT_EQ(printed, message);
  EXPECT_EQ(prints(), 1u);
  EXPECT_EQ(calls_of(Dos::data_file_exists_dos).at(0).eax, Dos::settings_file_name);
  EXPECT_EQ(count(Dos::open_data_file_dos), 0u);
  EXPECT_EQ(count(Dos::close_file_dos), 0u);
  EXPECT_EQ(get(Dos::slot_file_handle), 0x1234u);

  const u32 unterminated = 0x00700000;
  for (u32 i = 0; i < 20000; ++i) set_byte(unterminated + i, 'A');
  put(Dos::settings_message, unterminated);
  EXPECT_TRUE(call(Dos::read_settings_file));
  EXPECT_GT(printed.size(), 0u);
  EXPECT_LT(printed.size(), 20000u);
  EXPECT_EQ(printed.find_first_not_of('A'), std::string::npos);
}

// A file that ends early fails; every field the reads reached holds what
// the file gave (a field cut short holds the bytes that came), the others
// keep their values, nothing of a completed read is applied, and the file
// is closed once. Bit 7 of a volume read from the file is dropped here too.
TEST_F(SettingsFile, AShortFileChangesOnlyTheFieldsItReaches) {
  std::string file = varied_bytes(11);
  file[0] = 50;
  file[offset(settings_field::music_volume)] = '\x9C';
  file[offset(settings_field::sound_effects_volume)] = '\xB3';
  std::string old = varied_bytes(12);
  old[offset(settings_field::music_volume)] = '\x85';
  old[offset(settings_field::sound_effects_volume)] = '\x86';
  struct Case {
    u32 length;
    std::size_t short_field;  // the field whose read came up short
  } cases[] = {{0, 0}, {1, 1}, {30, 1}, {53, 2}, {61, 9}, {62, 10}, {63, 11}, {120, 19}, {201, 34}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.length);
    recomp::testing::write_host_file(host(), file.substr(0, k.length));
    set_fields(old);
    put(Dos::screen_mode_choice, 3);
    t.forget_calls();
    EXPECT_TRUE(call(Dos::read_settings_file));
    std::string expected = file.substr(0, k.length) + old.substr(k.length);
    if (k.short_field > settings_field::music_volume) expected[offset(settings_field::music_volume)] = '\x1C';
    if (k.short_field > settings_field::sound_effects_volume)
      expected[offset(settings_field::sound_effects_volume)] = '\x33';
    EXPECT_EQ(fields(), expected);
    EXPECT_EQ(count(Dos::read_open_data_file_dos), k.short_field + 1);
    EXPECT_EQ(count(Dos::close_file_dos), 1u);
    EXPECT_EQ(get(Dos::screen_mode_choice), 3u);
    EXPECT_EQ(get(Dos::settings_missing), 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(count(Dos::select_next_com_port), 0u);
    EXPECT_TRUE(t.machine.dos.dos_handles.empty());
  }
  // A longer file is read as far as the settings go.
  recomp::testing::write_host_file(host(), file + std::string(40, 'x'));
  t.forget_calls();
  EXPECT_FALSE(call(Dos::read_settings_file));
  EXPECT_EQ(fields().substr(1, 20), file.substr(1, 20));
  EXPECT_EQ(count(Dos::read_open_data_file_dos), settings_fields.size());
}

// The stored interrupt line of the serial port (its low four bits) is looked
// up among the lines other devices hold: a held line moves the port on, after
// the file is closed, also when the file was of another format.
TEST_F(SettingsFile, AHeldPortLineMovesThePortOn) {
  struct Case {
    u8 stored_line, held_line;
    bool right_format, moves;
  } cases[] = {{0x03, 3, true, true}, {0x13, 3, true, true}, {0x04, 3, true, false},
               {0x05, 5, false, true}, {0x05, 6, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.stored_line});
    for (u32 line = 0; line < 16; ++line) set_byte(Dos::irq_claimed_table + line, line == k.held_line ? 0xFF : 0);
    std::string file = varied_bytes(20);
    file[0] = k.right_format ? 50 : 0;
    file[offset(settings_field::com_port_irq)] = static_cast<char>(k.stored_line);
    recomp::testing::write_host_file(host(), file);
    put(Dos::com_port_irq, k.stored_line);
    t.forget_calls();
    EXPECT_FALSE(call(Dos::read_settings_file));
    EXPECT_EQ(count(Dos::select_next_com_port), k.moves ? 1u : 0u);
    if (k.moves) {
      EXPECT_EQ(calls().back(), Dos::select_next_com_port.address);
    }
  }
}

// The writer fails when the file can't be made (nothing written, nothing
// closed) and when a close reports an error: the failure path closes the
// handle a second time. A failing close of the reader fails it the same way.
TEST_F(SettingsFile, FailedCreatesAndClosesFail) {
  recomp::write_guest_string(t.c, Dos::settings_file_name, "SET?.CFG");
  EXPECT_TRUE(call(Dos::write_settings_file));
  EXPECT_EQ(count(Dos::write_open_file_dos), 0u);
  EXPECT_EQ(count(Dos::close_file_dos), 0u);
  EXPECT_EQ(get(Dos::save_file_handle), 0xFFFFFFFFu);
  EXPECT_TRUE(folder_names(folder.game).empty());

  recomp::write_guest_string(t.c, Dos::settings_file_name, file_name);
  fail_closes = true;
  t.forget_calls();
  EXPECT_TRUE(call(Dos::write_settings_file));
  EXPECT_EQ(count(Dos::write_open_file_dos), settings_fields.size());
  ASSERT_EQ(count(Dos::close_file_dos), 2u);
  EXPECT_EQ(calls_of(Dos::close_file_dos)[1].eax, calls_of(Dos::close_file_dos)[0].eax);

  t.forget_calls();
  EXPECT_TRUE(call(Dos::read_settings_file));
  EXPECT_EQ(count(Dos::read_open_data_file_dos), settings_fields.size());
  EXPECT_EQ(count(Dos::close_file_dos), 2u);
  EXPECT_EQ(count(Dos::select_next_com_port), 0u);
  // A file that can't be opened, though it exists, fails with nothing to close.
  fail_closes = false;
  stub(Dos::open_data_file_dos, {.body = [](CpuState& c) { c.eax = 0xFFFFu; }, .kept = kept::none});
  t.forget_calls();
  EXPECT_TRUE(call(Dos::read_settings_file));
  EXPECT_EQ(count(Dos::close_file_dos), 0u);
  EXPECT_EQ(count(Dos::read_open_data_file_dos), 0u);
  EXPECT_EQ(get(Dos::dos_read_handle), 0xFFFF);
  EXPECT_EQ(get(Dos::slot_file_handle), 0xFFFFFFFFu);
  EXPECT_EQ(printed, "");
}

// The disk fills up while the settings are written over an older file: the
// write fails, the old file is still there whole, and nothing stands beside.
TEST_F(SettingsFile, AFullDiskLeavesTheOldFile) {
  std::string old_file = varied_bytes(30);
  old_file[0] = 50;
  recomp::testing::write_host_file(host(), old_file);
  set_fields(varied_bytes(31));

  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto old_signal = signal(SIGXFSZ, SIG_IGN);
  const rlimit small{100, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool failed = call(Dos::write_settings_file);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, old_signal);

  EXPECT_TRUE(failed);
  // The write across the 100th byte came up short; the failure path closed.
  const auto writes = calls_of(Dos::write_open_file_dos);
  ASSERT_FALSE(writes.empty());
  EXPECT_LT(writes.size(), settings_fields.size());
  EXPECT_NE(get(Dos::bytes_written), writes.back().ecx);
  EXPECT_EQ(count(Dos::close_file_dos), 1u);
  EXPECT_EQ(host_bytes(host()), old_file);
  EXPECT_EQ(folder_names(folder.game), std::vector<std::string>{file_name});
  EXPECT_TRUE(t.machine.dos.dos_handles.empty());
  EXPECT_FALSE(t.machine.replace_created_files);

  // With room again the file is replaced.
  EXPECT_FALSE(call(Dos::write_settings_file));
  EXPECT_EQ(host_bytes(host()), fields());
}

}  // namespace
}  // namespace kolv::testing
