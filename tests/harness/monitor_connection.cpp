/*
 * Talks to QEMU's monitor in strict turns: write one line, then read until the prompt ends the
 * text. The constructor retries the connection and consumes the greeting up to its prompt, so the
 * first command's reply starts clean. Each failure is thrown as std::runtime_error.
 */
#include "tests/harness/monitor_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

constexpr char PROMPT[] = "(qemu) ";
// Limits each wait for more bytes, not the whole reply, so a long reply that keeps arriving is not
// cut off.
constexpr int REPLY_TIMEOUT_MS = 5000;

}  // namespace

MonitorConnection::MonitorConnection(const std::string &socket_path,
                                     std::chrono::steady_clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // With >=, a path that fills sun_path exactly is refused too, because the copy below includes
  // the closing NUL.
  if (socket_path.size() >= sizeof address.sun_path)
    throw std::runtime_error("monitor socket path too long: " + socket_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  for (;;) {
    // Every attempt takes a new socket: POSIX leaves a socket's state unspecified after a failed
    // connect.
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("cannot make a socket");
    if (connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) break;
    close(fd_);
    fd_ = -1;
    if (std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("QEMU's monitor did not come up at " + socket_path);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  read_to_prompt();
}

MonitorConnection::~MonitorConnection() {
  if (fd_ >= 0) close(fd_);
}

std::string MonitorConnection::read_to_prompt() {
  std::string reply;
  for (;;) {
    // A read may end in the middle of the prompt, so the test looks at the end of all the text
    // gathered so far.
    if (reply.size() >= sizeof PROMPT - 1 &&
        reply.compare(reply.size() - (sizeof PROMPT - 1), std::string::npos, PROMPT) == 0)
      return reply;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, REPLY_TIMEOUT_MS) <= 0) throw std::runtime_error("QEMU's monitor went silent");
    char buffer[4096];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("QEMU's monitor closed the connection");
    reply.append(buffer, size_t(n));
  }
}

std::string MonitorConnection::command(const std::string &line) {
  std::string text = line + "\n";
  // A partial write counts as a failure; the rest of the line is not sent.
  if (write(fd_, text.data(), text.size()) != ssize_t(text.size()))
    throw std::runtime_error("cannot write to QEMU's monitor");
  return read_to_prompt();
}
