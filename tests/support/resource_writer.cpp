#include "resource_writer.h"

#include <cstring>
#include <stdexcept>

#include "pe/pe_loader.h"
#include "pe_writer.h"

namespace recomp::testing {
namespace {

constexpr u32 rsrc_rva = 0x2000;

struct Node {
  ResourceKey key;
  std::vector<std::size_t> children;  // indices into the next level, or resources for languages
};

std::size_t find_or_add(std::vector<Node>& level, std::vector<std::size_t>& children, const ResourceKey& key) {
  for (std::size_t child : children)
    if (level[child].key == key) return child;
  level.push_back({key, {}});
  children.push_back(level.size() - 1);
  return level.size() - 1;
}

bool is_named(const ResourceKey& key) { return std::holds_alternative<std::u16string>(key); }

std::size_t directory_size(std::size_t entries) { return 16 + 8 * entries; }

u32 align(u32 value, u32 to) { return (value + to - 1) / to * to; }

void write_units(std::vector<u8>& bytes, std::size_t at, const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) put16(bytes, at + 2 * i, text[i]);
}

void append_items(std::vector<u8>& out, const std::vector<MenuTemplateItem>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuTemplateItem& item = items[i];
    const bool popup = item.popup || !item.sub_items.empty();
    u16 flags = item.flags;
    if (popup) flags |= 0x10;
    if (i + 1 == items.size()) flags |= 0x80;
    put16(out, out.size(), flags);
    if (!popup) put16(out, out.size(), item.id);
    for (char16_t unit : item.text) put16(out, out.size(), unit);
    put16(out, out.size(), 0);
    if (popup) append_items(out, item.sub_items);
  }
}

}  // namespace

std::vector<u8> write_resource_section(const std::vector<ResourceSpec>& resources, u32 section_rva,
                                       ResourceLayout* layout) {
  // The tree: root -> types -> names -> languages (resource indices).
  std::vector<std::size_t> root_children;
  std::vector<Node> types, names;
  for (std::size_t r = 0; r < resources.size(); ++r) {
    const std::size_t type = find_or_add(types, root_children, resources[r].type);
    const std::size_t name = find_or_add(names, types[type].children, resources[r].name);
    names[name].children.push_back(r);
  }
  // Named entries first at each level, otherwise in the order given.
  const auto order = [](const std::vector<Node>& level, std::vector<std::size_t> children) {
    std::vector<std::size_t> sorted;
    for (std::size_t child : children)
      if (is_named(level[child].key)) sorted.push_back(child);
    for (std::size_t child : children)
      if (!is_named(level[child].key)) sorted.push_back(child);
    return sorted;
  };
  root_children = order(types, root_children);
  for (Node& type : types) type.children = order(names, type.children);

  // Offsets: the directories, the data entries, the names, the data.
  u32 at = static_cast<u32>(directory_size(root_children.size()));
  std::vector<u32> type_at(types.size()), name_at(names.size()), entry_at(resources.size()), data_at(resources.size());
  for (std::size_t i = 0; i < types.size(); ++i) type_at[i] = at, at += directory_size(types[i].children.size());
  for (std::size_t i = 0; i < names.size(); ++i) name_at[i] = at, at += directory_size(names[i].children.size());
  for (std::size_t r = 0; r < resources.size(); ++r) entry_at[r] = at, at += 16;
  std::vector<std::pair<std::u16string, u32>> strings;
  const auto string_at = [&](const std::u16string& text) {
    for (const auto& [known, offset] : strings)
      if (known == text) return offset;
    strings.push_back({text, at});
    at += static_cast<u32>(2 + 2 * text.size());
    return strings.back().second;
  };
  const auto entry_id = [&](const ResourceKey& key) {
    if (const u32* number = std::get_if<u32>(&key)) return *number;
    return 0x80000000u | string_at(std::get<std::u16string>(key));
  };
  std::vector<u32> type_ids, name_ids;
  for (const Node& type : types) type_ids.push_back(entry_id(type.key));
  for (const Node& name : names) name_ids.push_back(entry_id(name.key));
  for (std::size_t r = 0; r < resources.size(); ++r) {
    at = align(at, 4);
    data_at[r] = at;
    at += static_cast<u32>(resources[r].data.size());
  }

  std::vector<u8> bytes(align(at, 4));
  const auto write_directory = [&](u32 offset, const std::vector<std::size_t>& children,
                                   const std::vector<Node>& level, const std::vector<u32>& ids,
                                   const std::vector<u32>& targets) {
    u16 named = 0;
    for (std::size_t child : children) named += is_named(level[child].key) ? 1 : 0;
    put16(bytes, offset + 12, named);
    put16(bytes, offset + 14, static_cast<u16>(children.size() - named));
    for (std::size_t i = 0; i < children.size(); ++i) {
      put32(bytes, offset + 16 + 8 * i, ids[children[i]]);
      put32(bytes, offset + 20 + 8 * i, 0x80000000u | targets[children[i]]);
    }
  };
  write_directory(0, root_children, types, type_ids, type_at);
  for (std::size_t i = 0; i < types.size(); ++i) write_directory(type_at[i], types[i].children, names, name_ids, name_at);
  for (std::size_t i = 0; i < names.size(); ++i) {
    put16(bytes, name_at[i] + 14, static_cast<u16>(names[i].children.size()));
    for (std::size_t j = 0; j < names[i].children.size(); ++j) {
      const std::size_t r = names[i].children[j];
      put32(bytes, name_at[i] + 16 + 8 * j, resources[r].language);
      put32(bytes, name_at[i] + 20 + 8 * j, entry_at[r]);
    }
  }
  for (const auto& [text, offset] : strings) {
    put16(bytes, offset, static_cast<u16>(text.size()));
    write_units(bytes, offset + 2, text);
  }
  for (std::size_t r = 0; r < resources.size(); ++r) {
    put32(bytes, entry_at[r], section_rva + data_at[r]);
    put32(bytes, entry_at[r] + 4, static_cast<u32>(resources[r].data.size()));
    if (!resources[r].data.empty()) std::memcpy(bytes.data() + data_at[r], resources[r].data.data(), resources[r].data.size());
  }
  if (layout) {
    layout->directories = {0};
    layout->directories.insert(layout->directories.end(), type_at.begin(), type_at.end());
    layout->directories.insert(layout->directories.end(), name_at.begin(), name_at.end());
    layout->data_entries = entry_at;
    layout->data = data_at;
  }
  return bytes;
}

std::vector<u8> write_menu_template(const std::vector<MenuTemplateItem>& items) {
  std::vector<u8> out(4, 0);
  append_items(out, items);
  return out;
}

std::vector<u8> write_accelerator_table(const std::vector<AcceleratorSpec>& entries) {
  std::vector<u8> out(8 * entries.size(), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const u16 end = i + 1 == entries.size() ? 0x80 : 0;
    put16(out, 8 * i, entries[i].flags | end);
    put16(out, 8 * i + 2, entries[i].key);
    put16(out, 8 * i + 4, entries[i].command);
  }
  return out;
}

ResourceImage load_resource_executable(GuestHarness& t, const std::vector<ResourceSpec>& resources) {
  ResourceImage result;
  std::vector<u8> section = write_resource_section(resources, rsrc_rva, &result.layout);
  const u32 size = static_cast<u32>(section.size());
  PeImageSpec spec;
  spec.entry_rva = 0x1000;
  spec.sections.push_back({.name = ".text", .virtual_address = 0x1000, .raw = {0xC3}});
  spec.sections.push_back(
      {.name = ".rsrc", .virtual_address = rsrc_rva, .raw = std::move(section), .characteristics = section_data});
  spec.directories[directory_resource] = {rsrc_rva, size};
  const std::vector<u8> file = write_pe_image(spec);
  const std::optional<LoadedImage> image = parse_pe_image(file);
  if (!image) throw std::runtime_error("the resource executable doesn't load");
  std::memcpy(t.c.memory + image->base, image->data.data(), image->data.size());
  t.machine.modules.insert(t.machine.modules.begin(), GuestModule{"game.exe", {}, image->base, image->entry, true});
  result.base = image->base;
  result.section = image->base + rsrc_rva;
  result.section_size = size;
  return result;
}

}  // namespace recomp::testing
