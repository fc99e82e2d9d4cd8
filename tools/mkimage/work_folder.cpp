/*
 * Creates, names and removes the single folder that a run builds in. make_work_folder has to
 * succeed before work_file gives a usable path. Making and removing share the path buffers and
 * folder_made under held stop signals, so a clean-up finds either no folder or a full set of
 * paths.
 */
#include "tools/mkimage/work_folder.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tools/mkimage/run_program.h"
#include "tools/mkimage/stop_signals.h"

namespace fs = std::filesystem;

namespace {

// In the order of the WorkFile enumerators, which work_file uses as indexes.
const char *const WORK_FILE_NAMES[] = {"payload.bin", "payload.o", "image.elf", "image"};
constexpr int WORK_FILE_COUNT = sizeof WORK_FILE_NAMES / sizeof WORK_FILE_NAMES[0];

// Fixed storage, so that the stop-signal handler reads the paths without
// allocating; written only while the stop signals are held.
char folder_path[PATH_MAX];
char file_paths[WORK_FILE_COUNT][PATH_MAX];
volatile sig_atomic_t folder_made = 0;

void write_error(const char *text) {
  ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
  (void)ignored;
}

}  // namespace

void make_work_folder(const fs::path &output) {
  const std::string pattern =
      path_argument(output.parent_path() / (output.filename().string() + ".work-XXXXXX"));
  size_t longest_name = 0;
  for (const char *name : WORK_FILE_NAMES) longest_name = std::max(longest_name, strlen(name));
  // The 1 is the slash, and >= keeps room for the terminating zero. The longest name, payload.bin,
  // has 11 characters, so a PATH_MAX of 4096 admits patterns of up to 4083.
  if (pattern.size() + 1 + longest_name >= PATH_MAX)
    throw std::runtime_error("cannot make a work folder beside " + output.string() +
                             ": the path is too long");
  StopSignalsHeld held;
  strcpy(folder_path, pattern.c_str());
  // mkdtemp writes the random suffix into folder_path itself, so the file paths can only be built
  // after it.
  if (!mkdtemp(folder_path))
    throw std::runtime_error("cannot make a work folder beside " + output.string() + ": " +
                             strerror(errno));
  for (int i = 0; i < WORK_FILE_COUNT; ++i)
    snprintf(file_paths[i], PATH_MAX, "%s/%s", folder_path, WORK_FILE_NAMES[i]);
  folder_made = 1;
}

fs::path work_file(WorkFile file) { return file_paths[static_cast<int>(file)]; }

void remove_work_folder() {
  StopSignalsHeld held;
  if (!folder_made) return;
  // A file never written or already renamed away makes unlink fail, which is ignored.
  for (const char *path : file_paths) unlink(path);
  if (rmdir(folder_path) != 0 && errno != ENOENT) {
    write_error("mkimage: cannot remove the work folder ");
    write_error(folder_path);
    write_error("\n");
  }
  folder_made = 0;
}
