// Formats from the fuzzer's bytes. Every argument is the same pointer to a
// text that is NUL-terminated both as bytes and as UTF-16, so that any
// conversion may read it: integers read its address, strings its bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "uefi/console/format_print.h"

namespace {

// Each conversion reads at most three arguments (width, precision, value).
constexpr size_t MAX_CONVERSIONS = 8;
constexpr uint32_t FULL_SIZE = 4096;

#define ARGS4(a) a, a, a, a
#define ARGS24(a) ARGS4(a), ARGS4(a), ARGS4(a), ARGS4(a), ARGS4(a), ARGS4(a)

int32_t print(char *buffer, uint32_t size, const char *format, const char16_t *arg) {
  return format_print(buffer, size, format, ARGS24(arg));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  uint32_t buffer_size = data[0];
  const char *rest = reinterpret_cast<const char *>(data + 1);
  size_t rest_size = size - 1;
  size_t format_length = strnlen(rest, rest_size);
  std::string format(rest, format_length);
  size_t conversions = 0;
  for (char c : format) conversions += c == '%';
  if (conversions > MAX_CONVERSIONS) return 0;

  size_t arg_bytes = rest_size - format_length;
  std::vector<char16_t> argument(arg_bytes / 2 + 2, 0);
  if (arg_bytes > 1) memcpy(argument.data(), rest + format_length + 1, arg_bytes - 1);

  int32_t count = print(nullptr, 0, format.c_str(), argument.data());

  std::vector<char> full(FULL_SIZE);
  if (print(full.data(), FULL_SIZE, format.c_str(), argument.data()) != count) abort();

  // An exact-size heap block, so that a store past its end is caught.
  char *buffer = buffer_size ? static_cast<char *>(malloc(buffer_size)) : nullptr;
  if (buffer) memset(buffer, 0x55, buffer_size);
  if (print(buffer, buffer_size, format.c_str(), argument.data()) != count) abort();
  if (buffer) {
    uint32_t end = static_cast<uint32_t>(count) < buffer_size - 1 ? count : buffer_size - 1;
    if (buffer[end] != '\0') abort();
    // What was stored is the start of the complete output.
    size_t stored = strnlen(buffer, end);
    if (stored <= FULL_SIZE && memcmp(buffer, full.data(), stored) != 0) abort();
  }
  free(buffer);
  return 0;
}
