/*
 * Each input is built on the first call by a function-local static's initialiser and then handed
 * out by reference.
 */
#include "tests/xz/corpus_files.h"

const Bytes &arm_library() {
  static const Bytes bytes = read_file(ARM_LIBRARY_FILE);
  return bytes;
}

const Bytes &arm_runtime() {
  static const Bytes bytes = [] {
    Bytes b = read_file(ARM_RUNTIME_FILE);
    b.resize(1 << 20);
    return b;
  }();
  return bytes;
}

const Bytes &mixed_input() {
  static const Bytes bytes = [] {
    Bytes b = text(320 * 1024, 3);
    const Bytes &code = arm_runtime();
    // Offset 100000 is a multiple of four, so the Arm words stay aligned inside the text.
    b.insert(b.begin() + 100000, code.begin(), code.begin() + 320 * 1024);
    return b;
  }();
  return bytes;
}

const Bytes &big_input() {
  // A random stretch seen again 16 MiB later: matches reach that far back.
  static const Bytes bytes = [] {
    Bytes far = random_bytes(3 << 20, 5);
    Bytes b = far;
    // The copies start 16 MiB + 12345 bytes apart, just out of reach of a 16 MiB dictionary.
    Bytes middle = kernel_like({arm_runtime(), arm_library()}, (13 << 20) + 12345);
    b.insert(b.end(), middle.begin(), middle.end());
    b.insert(b.end(), far.begin(), far.end());
    return b;
  }();
  return bytes;
}
