// What the image builder's tests share: case folders, snapshots of what a
// folder holds, mkimage started in the background, a check of a finished
// image, link configurations with a tool wrapped in a script, and the
// processes that mkimage starts.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

std::string read_text(const std::filesystem::path &path);
void write_text(const std::filesystem::path &path, const std::string &text);
std::string random_bytes(size_t size, unsigned seed = 11);

// Every entry under `dir` with what it holds (a link's target, a file's
// bytes as a short text or a size and hash), so that a comparison shows any file made, changed or
// removed.
std::map<std::string, std::string> snapshot(const std::filesystem::path &dir);

// A fresh folder per case with a kernel of random bytes in it ("kernel").
std::filesystem::path case_folder(const std::string &name, size_t kernel_size = 5000);

// The image at `path` is whole: its size is the one its header states, its
// extension table locates the size word, which holds the kernel's size, and
// the XZ stream that ends at the size word decodes to `kernel`. `bss_size`,
// when given, receives the table's zero-initialised size.
testing::AssertionResult is_whole_image(const std::filesystem::path &path,
                                        const std::string &kernel, uint32_t *bss_size = nullptr);

// The link configuration `base` (written as boot-link.cfg in `dir`) with
// `tool` (ld or objcopy) replaced by a shell script with `body`, in which
// $TOOL is the real tool.
std::filesystem::path config_with_wrapped_tool(const std::filesystem::path &dir,
                                               const std::string &tool, const std::string &body,
                                               const std::filesystem::path &base = LINK_CONFIG);

// The link configuration with one of its files (script, program, libfdt,
// libgcc) replaced by `path`.
std::filesystem::path config_with_file(const std::filesystem::path &dir, const std::string &key,
                                       const std::filesystem::path &path,
                                       const std::filesystem::path &base = LINK_CONFIG);

// A program (mkimage, or a program that runs it in its own place) started
// in the background from `cwd` (empty: this process's), its standard
// output and error going to `log`.
pid_t start_program(const std::vector<std::string> &argv, const std::filesystem::path &log,
                    const std::filesystem::path &cwd = {});

// Waits for the process and returns its wait status.
int wait_for(pid_t pid);

// A file under /proc, empty when the process it describes is gone (it may
// go while the file is read).
std::string read_proc_file(const std::string &path);

// The children of a process, and a process's state letter from /proc ('T'
// stopped, 'Z' ended but not reaped; 0 when there is no such process).
std::vector<pid_t> children_of(pid_t pid);
char process_state(pid_t pid);

// The processes of the process group `group` that have not ended (zombies
// do not count).
std::vector<pid_t> live_members_of_group(pid_t group);
