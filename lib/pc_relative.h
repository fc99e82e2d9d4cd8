// Forced into every translation unit that runs before the address fix-up:
// with all symbols hidden, position-independent code reaches them relative
// to the program counter instead of through the global offset table.
#pragma GCC visibility push(hidden)
