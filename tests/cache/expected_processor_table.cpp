#include "tests/cache/expected_processor_table.h"

const std::vector<ExpectedCacheRow> &expected_processor_table() {
  static const std::vector<ExpectedCacheRow> rows = {
      {0x41000000, 0xff00f000, "none", "none", "none"},
      {0x41007000, 0xfff8fe00, "none", "none", "none"},
      {0x41807200, 0xffffff00, "mmu_enable_v4", "mmu_disable_v4", "none"},
      {0x41007400, 0xff00ff00, "mpu_enable_v3", "mpu_disable_v3", "cache_clean_v3"},
      {0x41009400, 0xff00ff00, "mpu_enable_v4", "mpu_disable_v4", "cache_clean_mpu_v4"},
      {0x41069260, 0xff0ffff0, "mmu_enable_v4", "mmu_disable_v4", "cache_clean_v5tej"},
      {0x00007000, 0x0000f000, "none", "none", "none"},
      {0x4401a100, 0xffffffe0, "mmu_enable_v4", "mmu_disable_v4", "cache_clean_v4"},
      {0x6901b110, 0xfffffff0, "mmu_enable_v4", "mmu_disable_v4", "cache_clean_v4"},
      {0x56056900, 0xffffff00, "mmu_enable_v4", "mmu_disable_v4", "cache_clean_v4"},
      {0x56158000, 0xfffff000, "mmu_enable_v4", "mmu_disable_v4", "cache_clean_v5tej"},
      {0x56050000, 0xff0f0000, "mmu_enable_v4", "mmu_disable_v4", "cache_clean_v5tej"},
      {0x66015261, 0xff01fff1, "mmu_enable_fa", "mmu_disable_v4", "cache_clean_fa"},
      {0x00020000, 0x000f0000, "mmu_enable_v4", "mmu_disable_v4", "cache_clean_v4"},
      {0x00050000, 0x000f0000, "mmu_enable_v4", "mmu_disable_v4", "cache_clean_v4"},
      {0x00060000, 0x000f0000, "mmu_enable_v4", "mmu_disable_v4", "cache_clean_v5tej"},
      {0x0007b000, 0x000ff000, "mmu_enable_v6", "mmu_disable_v4", "cache_clean_v6"},
      {0x000f0000, 0x000f0000, "mmu_enable_v7", "mmu_disable_v7", "cache_clean_v7"},
      {0x00000000, 0x00000000, "none", "none", "none"},
  };
  return rows;
}

unsigned expected_row_for(uint32_t midr) {
  const auto &rows = expected_processor_table();
  for (unsigned i = 0; i < rows.size(); ++i)
    if (((rows[i].id ^ midr) & rows[i].mask) == 0) return i;
  return unsigned(rows.size());  // unreachable: the last row matches everything
}
