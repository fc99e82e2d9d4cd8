#include "tests/memory_start/device_tree_builder.h"

#include <libfdt.h>

#include <stdexcept>

Bytes cells(std::initializer_list<uint32_t> values) {
  Bytes out;
  for (uint32_t v : values) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
  }
  return out;
}

Bytes text(const std::string &value) {
  Bytes out(value.begin(), value.end());
  out.push_back(0);
  return out;
}

Bytes raw(std::initializer_list<uint8_t> values) { return Bytes(values); }

TreeNode memory_node(const std::string &name, std::vector<std::pair<std::string, Bytes>> properties) {
  properties.insert(properties.begin(), {"device_type", text("memory")});
  return {name, std::move(properties), {}};
}

namespace {

void check(int err, const char *what) {
  if (err != 0) throw std::runtime_error(std::string(what) + ": " + fdt_strerror(err));
}

void write_node(void *fdt, const TreeNode &node) {
  check(fdt_begin_node(fdt, node.name.c_str()), "fdt_begin_node");
  for (const auto &[name, value] : node.properties) {
    check(fdt_property(fdt, name.c_str(), value.data(), int(value.size())), "fdt_property");
  }
  for (const TreeNode &child : node.children) write_node(fdt, child);
  check(fdt_end_node(fdt), "fdt_end_node");
}

}  // namespace

Bytes build_tree(const TreeNode &root) {
  Bytes scratch(64 * 1024);
  void *fdt = scratch.data();
  check(fdt_create(fdt, int(scratch.size())), "fdt_create");
  check(fdt_finish_reservemap(fdt), "fdt_finish_reservemap");
  write_node(fdt, root);
  check(fdt_finish(fdt), "fdt_finish");
  // A fresh vector holds exactly its bytes: no spare capacity behind them.
  return Bytes(scratch.begin(), scratch.begin() + fdt_totalsize(fdt));
}
