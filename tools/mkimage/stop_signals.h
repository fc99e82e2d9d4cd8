#pragma once

#include <signal.h>

// SIGINT, SIGTERM and SIGHUP: the signals that stop a build (Ctrl-C, a
// build system giving up, a closed terminal).

// From here on each of them, unless it was ignored when the builder started,
// runs `clean_up` and then ends the builder by that signal, with the
// status a shell and a build system expect. `clean_up` runs in a signal
// handler: it may call async-signal-safe functions only.
void clean_up_on_stop_signals(void (*clean_up)());

// Holds the stop signals back for its lifetime, so that a step which must
// not be cut in two (recording a started tool, placing the outputs)
// completes before the clean-up runs.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld &) = delete;
  StopSignalsHeld &operator=(const StopSignalsHeld &) = delete;

  // The signal mask from before, for a program started meanwhile.
  const sigset_t &mask_before() const { return saved_; }

 private:
  sigset_t saved_;
};
