// The reports that other parts of the program end in: a division by zero and
// a stack-protector failure.
#include <gtest/gtest.h>

#include "decompress/division_trap.h"
#include "tests/decompress/captured_output.h"

extern "C" void __stack_chk_fail(void);

namespace {

TEST(Reports, ADivisionByZeroHaltsWithItsText) {
  clear_emitted_texts();
  EXPECT_THROW(__aeabi_idiv0(7), Halted);
  EXPECT_EQ(emitted_texts(), report_of("Attempting division by 0!"));
  clear_emitted_texts();
  EXPECT_THROW(__aeabi_ldiv0(7), Halted);
  EXPECT_EQ(emitted_texts(), report_of("Attempting division by 0!"));
}

TEST(Reports, AStackProtectorFailureHalts) {
  clear_emitted_texts();
  EXPECT_THROW(__stack_chk_fail(), Halted);
  EXPECT_EQ(emitted_texts(), report_of("Stack corruption detected"));
}

}  // namespace
