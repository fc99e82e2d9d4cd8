// Events, timers and Stall of the double. Time does not pass: a timer that
// has been set counts as signalled at once, and WaitForEvent answers the
// first signalled event of its list (the firmware checks them in order).
// Other events are signalled by the service group that made them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/boot_services.h"

namespace efi_double {

class Firmware;

class EventDouble {
 public:
  struct Timer {
    EFI_TIMER_DELAY type;
    UINT64 trigger_time;  // 100 ns units
  };

  explicit EventDouble(Firmware &firmware);
  ~EventDouble();
  EventDouble(const EventDouble &) = delete;
  EventDouble &operator=(const EventDouble &) = delete;

  // An event that another group of the double signals, when `signalled`
  // says so.
  EFI_EVENT make_event(std::function<bool()> signalled);

  size_t open_count() const;
  const std::vector<Timer> &timers() const { return timers_; }
  const std::vector<UINTN> &stalls() const { return stalls_; }
  unsigned waits() const { return waits_; }

  FailurePlan create_plan;
  FailurePlan set_timer_plan;
  FailurePlan wait_plan;

 private:
  struct Event {
    std::unique_ptr<char> identity;
    UINT32 type;
    bool timer_set = false;
    bool closed = false;
    std::function<bool()> signalled;
  };

  Event *find(EFI_EVENT event);
  static EFI_STATUS EFIAPI create_event(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify,
                                        VOID *context, EFI_EVENT *event);
  static EFI_STATUS EFIAPI set_timer(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 time);
  static EFI_STATUS EFIAPI wait_for_event(UINTN count, EFI_EVENT *events, UINTN *index);
  static EFI_STATUS EFIAPI close_event(EFI_EVENT event);
  static EFI_STATUS EFIAPI stall(UINTN microseconds);

  Firmware &firmware_;
  std::vector<Event> events_;
  std::vector<Timer> timers_;
  std::vector<UINTN> stalls_;
  unsigned waits_ = 0;
  static EventDouble *active_;
};

}  // namespace efi_double
