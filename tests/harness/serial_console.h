// The serial console of a run that types into it: QEMU's serial port on a
// pair of FIFOs (QEMU's "pipe" character device), with a thread that keeps
// what QEMU writes and, step by step, waits for a text to appear and then
// sends a line, as someone at a terminal would answer a prompt.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SerialStep {
  std::string wait_for;  // shown after the previous step's text; empty: at once
  // Sent as given: end it with "\r" to press Enter. Empty: nothing is sent,
  // the step only marks when its text was shown (QemuRun::serial_shown_at).
  std::string send;
};

class SerialConsole {
 public:
  // Makes `base`.in and `base`.out, which QEMU opens as
  // "-chardev pipe,path=`base`", and starts answering. Throws
  // std::runtime_error when the FIFOs cannot be made.
  SerialConsole(const std::string &base, std::vector<SerialStep> steps);
  ~SerialConsole();
  SerialConsole(const SerialConsole &) = delete;
  SerialConsole &operator=(const SerialConsole &) = delete;

  // Takes in what QEMU wrote up to now and stops the thread. Returns the
  // whole output.
  std::string stop();
  // The text of the first step not yet answered, or "" when all were sent.
  std::string pending() const;
  // When the text of each step answered so far was seen, in step order.
  std::vector<std::chrono::steady_clock::time_point> shown_at() const;

 private:
  std::vector<SerialStep> steps_;
  int to_qemu_ = -1, from_qemu_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::string output_;
  size_t next_step_ = 0, searched_from_ = 0;
  std::vector<std::chrono::steady_clock::time_point> shown_at_;

  void run();
  bool drain(int timeout_ms);
  void answer();
};
