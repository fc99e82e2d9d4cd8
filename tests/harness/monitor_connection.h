// A connection to QEMU's human monitor on a Unix socket.
#pragma once

#include <chrono>
#include <string>

class MonitorConnection {
 public:
  // Connects, retrying until `deadline` while QEMU creates the socket, and
  // reads the greeting. Throws std::runtime_error on failure.
  MonitorConnection(const std::string &socket_path, std::chrono::steady_clock::time_point deadline);
  ~MonitorConnection();
  MonitorConnection(const MonitorConnection &) = delete;
  MonitorConnection &operator=(const MonitorConnection &) = delete;

  // Sends one command and returns everything up to the next prompt.
  std::string command(const std::string &line);

 private:
  int fd_ = -1;
  std::string read_to_prompt();
};
