#include "tools/mkimage/stop_signals.h"

#include <unistd.h>

namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void (*clean_up_before_stopping)();

sigset_t stop_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : STOP_SIGNALS) sigaddset(&set, s);
  return set;
}

extern "C" void on_stop_signal(int signal_number) {
  clean_up_before_stopping();
  // Again, with the default action: the builder ends by this signal.
  signal(signal_number, SIG_DFL);
  sigset_t only_this;
  sigemptyset(&only_this);
  sigaddset(&only_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &only_this, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

}  // namespace

void clean_up_on_stop_signals(void (*clean_up)()) {
  clean_up_before_stopping = clean_up;
  struct sigaction action = {};
  action.sa_handler = on_stop_signal;
  action.sa_mask = stop_signal_set();  // one clean-up at a time
  for (int s : STOP_SIGNALS) {
    struct sigaction before;
    // A signal ignored at the start (nohup, a background job) stays ignored.
    if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

StopSignalsHeld::StopSignalsHeld() {
  sigset_t set = stop_signal_set();
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

StopSignalsHeld::~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
