/*
 * Runs a scripted dialogue over two FIFOs. A thread alternates between draining QEMU's output into
 * one growing string and matching that string against the steps, sending a step's reply when its
 * text turns up. The mutex covers the output and the progress through the steps, so other threads
 * can ask for them meanwhile.
 */
#include "tests/harness/serial_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr int POLL_MS = 10;

int open_fifo(const std::string &path) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make FIFO " + path);
  // Read and write, so that opening waits for no peer and reading never
  // sees an end while QEMU is still starting.
  int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open FIFO " + path);
  return fd;
}

void write_all(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EAGAIN) {
      // The FIFO is full: wait briefly for QEMU to read, then carry on from the first unsent byte.
      pollfd room{fd, POLLOUT, 0};
      poll(&room, 1, POLL_MS);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

}  // namespace

SerialConsole::SerialConsole(const std::string &base, std::vector<SerialStep> steps)
    : steps_(std::move(steps)) {
  to_qemu_ = open_fifo(base + ".in");
  from_qemu_ = open_fifo(base + ".out");
  thread_ = std::thread([this] { run(); });
}

SerialConsole::~SerialConsole() {
  stop();
  close(to_qemu_);
  close(from_qemu_);
}

void SerialConsole::run() {
  while (!stopping_) {
    drain(POLL_MS);
    answer();
  }
}

// Reads whatever QEMU has written; false when nothing came within the time.
bool SerialConsole::drain(int timeout_ms) {
  pollfd input{from_qemu_, POLLIN, 0};
  if (poll(&input, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  bool got = false;
  for (ssize_t n; (n = read(from_qemu_, buffer, sizeof buffer)) > 0; got = true) {
    std::lock_guard<std::mutex> lock(mutex_);
    output_.append(buffer, size_t(n));
  }
  return got;
}

void SerialConsole::answer() {
  std::lock_guard<std::mutex> lock(mutex_);
  while (next_step_ < steps_.size()) {
    const SerialStep &step = steps_[next_step_];
    size_t at = output_.find(step.wait_for, searched_from_);
    if (at == std::string::npos) return;
    // The next search starts behind this match, so one prompt cannot answer two steps: a
    // 7-character text found at 10 moves the start to 17.
    searched_from_ = at + step.wait_for.size();
    shown_at_.push_back(std::chrono::steady_clock::now());
    write_all(to_qemu_, step.send);
    ++next_step_;
  }
}

std::string SerialConsole::stop() {
  // A second call, such as the destructor's, finds the thread already joined and just returns the
  // output.
  if (thread_.joinable()) {
    stopping_ = true;
    thread_.join();
    // Takes what arrived after the thread's last pass; draining before the join could miss some.
    while (drain(0)) {
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

std::string SerialConsole::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return next_step_ < steps_.size() ? steps_[next_step_].wait_for : "";
}

std::vector<std::chrono::steady_clock::time_point> SerialConsole::shown_at() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_at_;
}
