/*
 * Takes a game folder to a running guest program on one thread. The build's files are loaded as
 * modules, the guest space is reserved, and a processor state is tied to both the machine state
 * and that memory. Images are then copied in, imports bound and switches written, before the
 * machine receives its settings and module list. Library entry points run first and the main
 * module's last. The steps depend on each other's results, so their order matters: guest writes
 * need `c.memory`, and the loaded modules are dropped once the machine has what it needs of them.
 */
#include "start/game_thread.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "host/dos/dos.h"
#include "host/kernel32/process.h"
#include "host/registry/registry_store.h"
#include "host/script/script_state.h"
#include "base/find_file.h"
#include "loader/import_binding.h"
#include "loader/load_module.h"
#include "start/builds.h"
#include "start/launch_options.h"
#include "host/machine_state.h"
#include "base/panic.h"
#include "base/run_log.h"

namespace recomp {
namespace {

constexpr u32 thread_information_block = 0x7FFD0000u;
// 0x100 bytes below the stack base 0x70000000 that the thread information block reports.
constexpr u32 initial_stack_pointer = 0x6FFFFF00u;

std::optional<std::string> valid_environment(const char* name) {
  const char* value = std::getenv(name);
  // A value that isn't valid UTF-8 counts as unset.
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::string lowercase(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, which a plain char above 0x7F
  // may be, hence the cast.
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// A guest address in hexadecimal: an optional "+", digits in either case,
// leading zeros allowed, the value within 32 bits.
std::optional<u32> parse_hex_address(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  u64 value = 0;
  for (char ch : text) {
    const int digit = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                      : (ch >= 'a' && ch <= 'f')                   ? ch - 'a' + 10
                      : (ch >= 'A' && ch <= 'F')                   ? ch - 'A' + 10
                                                                   : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<u64>(digit);
    // Checked after each digit, so the 64-bit value can't overflow however long the text is:
    // "FFFFFFFF" passes, and one more digit fails unless the leading ones are zeros.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<u32>(value);
}

// The script's head steps "errors:<address>" and "watch:<module>" set up the
// traces and never reach the script player.
void take_script_head(CpuState& c, ScriptState& script, std::span<const LoadedModule> modules) {
  constexpr std::string_view errors = "errors:", watch = "watch:";
  // Both steps are optional but their order is fixed: "errors:" is looked for only at the front,
  // then "watch:" at the new front. An "errors:" step behind a "watch:" step stays in the script.
  if (!script.steps.empty() && script.steps.front().starts_with(errors)) {
    c.entry_trace = true;
    // Tracing is on even when the address doesn't parse; the watch address is then empty. The step
    // is read before pop_front destroys its text.
    c.watch_address = parse_hex_address(std::string_view(script.steps.front()).substr(errors.size()));
    script.steps.pop_front();
  }
  if (!script.steps.empty() && script.steps.front().starts_with(watch)) {
    const std::string name = lowercase(std::string_view(script.steps.front()).substr(watch.size()));
    for (const LoadedModule& module : modules)
      if (module.name == name)
        for (const ImageExport& e : module.image.exports) c.call_trace_names[e.address] = e.name.value_or("");
    script.steps.pop_front();
  }
}

void lay_out_thread_information_block(CpuState& c) {
  wr32(c, thread_information_block + 0x00, 0xFFFFFFFFu);  // end of the exception-handler chain
  wr32(c, thread_information_block + 0x04, 0x70000000u);  // stack base
  // 0x70000000 - 0x6FC00000 = 0x400000, a stack of 4 MiB.
  wr32(c, thread_information_block + 0x08, 0x6FC00000u);  // stack limit
  // Offset 0x18 holds the block's own address, through which Windows code reaches it without a
  // segment prefix.
  wr32(c, thread_information_block + 0x18, thread_information_block);
}

// The DOS release's arguments: `RECOMP_DOS_ARGUMENTS`, else the CD drive and
// the language the disc's cut-scenes are in.
std::string dos_arguments(const GameThreadInputs& in) {
  if (auto given = valid_environment("RECOMP_DOS_ARGUMENTS")) return *given;
  const std::filesystem::path& disc = in.disc_folder ? *in.disc_folder : in.game_folder;
  const bool german = find_file_case_insensitive(disc, "CUTS/G_LOGO.JV").has_value();
  return std::string("/CD:E ") + (german ? "/ger" : "/eng");
}

std::string uppercase(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace

void game_thread_main(const GameThreadInputs& in) {
  const ProgramDescription& description = *in.description;

  std::size_t function_count = 0;
  // Counts the tables of every build, not just the chosen one, because all of them go into the
  // function table below.
  for (const auto& table : description.function_tables) function_count += table.size();

  const auto build = pick_build(description.builds, in.game_folder);
  if (build.empty()) panic("the program describes no build to run");
  std::vector<LoadedModule> modules;
  // List order is kept, so the build's first file ends up in front and serves as the main module.
  for (const BuildDescriptor& file : build) modules.push_back(load_guest_module(in.game_folder, file));

  u8* memory = reserve_guest_space();
  if (!memory) panic("couldn't reserve the game's memory");

  // The machine and the processor live for the rest of the thread; the guest
  // space is never unmapped.
  auto machine = std::make_unique<MachineState>();
  machine->game_folder = in.game_folder;
  machine->script = create_script_state();
  auto cpu = std::make_unique<CpuState>();
  CpuState& c = *cpu;
  reserve_functions(c.function_table, function_count);
  for (const auto& table : description.function_tables)
    for (const FunctionEntry& entry : table) insert_function(c.function_table, static_cast<u32>(entry.address), entry.function);
  c.machine = machine.get();
  c.memory = memory;
  c.esp = initial_stack_pointer;
  // The variable's presence alone turns the trace on; "1" means no filter, and other valid text
  // becomes the filter.
  if (std::getenv("RECOMP_TRACE")) {
    c.import_trace = true;
    if (auto filter = valid_environment("RECOMP_TRACE"); filter && *filter != "1") c.import_trace_filter = *filter;
  }

  take_script_head(c, machine->script, modules);

  // Copied before the switches are written, or an image's own bytes could overwrite a switch's 1.
  for (const LoadedModule& module : modules) copy_image_to_fresh_memory(memory, module.image);

  bind_imports(c, modules);

  for (std::size_t i = 0; i < description.switches.size() && i < in.switches.size(); ++i)
    if (in.switches[i]) wr32(c, description.switches[i].guest_address, 1);

  lay_out_thread_information_block(c);

  std::printf("%zu modules loaded, %zu functions, %zu imports for the runtime\n", modules.size(), function_count,
              c.imports.size());
  std::fflush(stdout);
  if (auto path = valid_environment("RECOMP_IMPORTS")) write_unbound_imports_file(c, *path);

  machine->title = description.title;
  machine->command_line = in.command_line;
  machine->icon_rgba = description.icon_rgba;
  machine->audio_tracks = description.audio_tracks;
  machine->cd_volume_label = description.cd_volume_label;
  machine->registry = load_registry_store(in.game_folder, description.registry_defaults);
  // Only an explicit false turns a mod off; one without a flag stays on.
  for (std::size_t i = 0; i < description.mods.size(); ++i)
    if (i < in.mods.size() && !in.mods[i]) machine->mods_off.emplace_back(description.mods[i].name);

  const LoadedModule& main_module = modules.front();
  // An initial stack pointer of 0 selects the Windows path, and any other value the DOS path.
  if (main_module.image.initial_esp == 0) {
    write_run_log_line("command: " + guest_command_line(*machine));
  } else {
    const std::string program = "C:\\" + uppercase(main_module.name);
    const std::string arguments = dos_arguments(in);
    machine->disc_folder = in.disc_folder;
    write_run_log_line("command: " + program + " " + arguments);
    start_dos_program(c, main_module.image, program, arguments);
  }

  for (const LoadedModule& module : modules)
    machine->modules.push_back({module.name, module.image.exports, module.image.base, module.image.entry,
                                !module.image.is_dll});
  // `main_module` refers into `modules`, so the entry address is saved before clear() leaves that
  // reference dangling. The machine's list above keeps the names, exports, bases and entries that
  // are still needed.
  const u32 entry = main_module.image.entry;
  modules.clear();

  // These libraries run their entry points before the program's, in this order whatever their
  // place in the build. One that isn't loaded is skipped, and the break stops at the first module
  // of that name.
  for (const char* library : {"msvcrt.dll", "msvcirt.dll", "quillkitr.dll"}) {
    for (std::size_t i = 0; i < machine->modules.size(); ++i)
      if (machine->modules[i].name == library) {
        run_module_entry(c, i);
        break;
      }
  }

  // An x86 call leaves a return address on the stack; the zero takes that place, as no guest code
  // calls the entry point.
  push32(c, 0);
  call_guest_address(c, entry);
  std::printf("the game's entry point returned, to 0x%x, with esp 0x%x and eax 0x%x\n", c.return_check, c.esp,
              c.eax);
  std::fflush(stdout);
}

}  // namespace recomp
