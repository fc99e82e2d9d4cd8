#pragma once

#include <filesystem>

// The build's work folder: a fresh folder of this run's own (mkdtemp) in the
// output's folder, where every file of the build is written before the
// finished image and ELF are renamed into place. There is one per run, so
// that a stop signal can remove it. No existing file or folder, whatever its
// name, is ever used or removed as the work folder.

// The files that the build writes in the work folder.
enum class WorkFile { payload, payload_object, elf, image };

// Makes the work folder beside `output` (named after it, with a random
// suffix); throws std::runtime_error when it cannot.
void make_work_folder(const std::filesystem::path &output);

// The path of `file` in the work folder, relative ones beginning with "./".
std::filesystem::path work_file(WorkFile file);

// Removes the work folder and the build's files in it, if it was made (and
// not removed yet); a file renamed out of it stays where it went. Reports on
// standard error when the folder cannot be removed. Async-signal-safe.
void remove_work_folder();
