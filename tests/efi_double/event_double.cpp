/*
 * Serves the event, timer and Stall calls without any passage of time. Events live in events_;
 * whether one is signalled comes from its callback if make_event gave it one, otherwise from the
 * flag that SetTimer sets. The services find their object through the static active_, so they may
 * be called only while an EventDouble exists. Misuse of an event is reported to the Firmware and
 * answered with EFI_INVALID_PARAMETER.
 */
#include "tests/efi_double/event_double.h"

#include "tests/efi_double/firmware.h"

namespace efi_double {

EventDouble *EventDouble::active_ = nullptr;

EventDouble::EventDouble(Firmware &firmware) : firmware_(firmware) {
  active_ = this;
  firmware.boot_services.CreateEvent = create_event;
  firmware.boot_services.SetTimer = set_timer;
  firmware.boot_services.WaitForEvent = wait_for_event;
  firmware.boot_services.CloseEvent = close_event;
  firmware.boot_services.Stall = stall;
}

EventDouble::~EventDouble() { active_ = nullptr; }

EFI_EVENT EventDouble::make_event(std::function<bool()> signalled) {
  // The address of the heap byte is the handle. It stays the same when events_ grows and moves its
  // elements, and since closed entries are kept, no handle value is used twice.
  events_.push_back(Event{std::unique_ptr<char>(new char), EVT_NOTIFY_WAIT, false, false,
                          std::move(signalled)});
  return events_.back().identity.get();
}

// Events with a callback are left out, because they belong to the group that made them and the
// program cannot close them.
size_t EventDouble::open_count() const {
  size_t count = 0;
  for (const Event &event : events_) count += !event.closed && !event.signalled;
  return count;
}

// A closed event is treated like an unknown one. The pointer holds only until events_ grows.
EventDouble::Event *EventDouble::find(EFI_EVENT event) {
  for (Event &entry : events_)
    if (entry.identity.get() == event && !entry.closed) return &entry;
  return nullptr;
}

EFI_STATUS EFIAPI EventDouble::create_event(UINT32 type, EFI_TPL, EFI_EVENT_NOTIFY notify,
                                            VOID *, EFI_EVENT *event) {
  EventDouble &self = *active_;
  // The plan is asked before the arguments are checked, so a planned failure returns without any
  // report.
  EFI_STATUS failure = self.create_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  if (!event || (type & (EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL)) != 0 || notify) {
    self.firmware_.report("CreateEvent: only plain timer events are served");
    return EFI_INVALID_PARAMETER;
  }
  self.events_.push_back(Event{std::unique_ptr<char>(new char), type, false, false, nullptr});
  *event = self.events_.back().identity.get();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI EventDouble::set_timer(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 time) {
  EventDouble &self = *active_;
  // Recorded first, so timers() also shows calls that fail.
  self.timers_.push_back({type, time});
  EFI_STATUS failure = self.set_timer_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  Event *entry = self.find(event);
  if (!entry || (entry->type & EVT_TIMER) == 0) {
    self.firmware_.report("SetTimer: not an open timer event");
    return EFI_INVALID_PARAMETER;
  }
  // The time has no influence: any type but TimerCancel makes the event count as signalled, and it
  // stays so until it is cancelled or closed.
  entry->timer_set = type != TimerCancel;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI EventDouble::wait_for_event(UINTN count, EFI_EVENT *events, UINTN *index) {
  EventDouble &self = *active_;
  ++self.waits_;
  EFI_STATUS failure = self.wait_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  if (count == 0 || !events || !index) {
    self.firmware_.report("WaitForEvent: no events");
    return EFI_INVALID_PARAMETER;
  }
  // Position decides: if events 1 and 2 are both signalled, the answer is 1 and event 2 is not
  // looked at.
  for (UINTN i = 0; i < count; ++i) {
    Event *entry = self.find(events[i]);
    if (!entry) {
      self.firmware_.report("WaitForEvent: unknown or closed event");
      return EFI_INVALID_PARAMETER;
    }
    if (entry->signalled ? entry->signalled() : entry->timer_set) {
      *index = i;
      return EFI_SUCCESS;
    }
  }
  // Nothing can change while the call runs, so waiting here would never end; the report turns a
  // hang into a visible problem.
  self.firmware_.report("WaitForEvent: no event would ever be signalled");
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI EventDouble::close_event(EFI_EVENT event) {
  EventDouble &self = *active_;
  Event *entry = self.find(event);
  if (!entry || entry->signalled) {
    self.firmware_.report("CloseEvent: not an open event of the caller");
    return EFI_INVALID_PARAMETER;
  }
  entry->closed = true;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI EventDouble::stall(UINTN microseconds) {
  active_->stalls_.push_back(microseconds);
  return EFI_SUCCESS;
}

}  // namespace efi_double
