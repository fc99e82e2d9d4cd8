// The boot services table, every slot in the order that UEFI firmware lays it out.
// The boot program may call these only until boot services have been left.
#pragma once

#include "uefi/efi/memory.h"
#include "uefi/efi/types.h"

// Describes the firmware's boot services as a table of function pointers, with the constants and
// small records that the calls take. The firmware supplies the functions, so nothing here has a
// body: a caller goes through a pointer to the table, and most slots report by EFI_STATUS. Two
// pairs depend on order: GetMemoryMap yields the key that ExitBootServices demands, and
// CloseProtocol must repeat the agent and controller given to OpenProtocol. A slot is found by its
// position alone, so adding or dropping one shifts all that follow; the closing assertions catch
// this where pointers are 4 bytes wide.
struct EFI_DEVICE_PATH_PROTOCOL;

// Little-endian storage puts the low byte 0x42, 'B', first in memory, so the text reads forwards
// there although the constant reads backwards.
constexpr UINT64 EFI_BOOT_SERVICES_SIGNATURE = 0x56524553544f4f42ull;  // "BOOTSERV"

// Task priority levels.
constexpr EFI_TPL TPL_APPLICATION = 4;
constexpr EFI_TPL TPL_CALLBACK = 8;
constexpr EFI_TPL TPL_NOTIFY = 16;
// Code at this level holds off all event notifications, so it must be brief and drop back with
// RestoreTPL before it calls most other services.
constexpr EFI_TPL TPL_HIGH_LEVEL = 31;

// The search type decides which LocateHandle arguments count: AllHandles ignores Protocol and
// SearchKey, ByRegisterNotify uses SearchKey, and ByProtocol uses Protocol.
enum EFI_LOCATE_SEARCH_TYPE { AllHandles, ByRegisterNotify, ByProtocol };

enum EFI_TIMER_DELAY { TimerCancel, TimerPeriodic, TimerRelative };

enum EFI_INTERFACE_TYPE { EFI_NATIVE_INTERFACE };

// Event types.
constexpr UINT32 EVT_TIMER = 0x80000000u;
constexpr UINT32 EVT_RUNTIME = 0x40000000u;
constexpr UINT32 EVT_NOTIFY_WAIT = 0x00000100u;
constexpr UINT32 EVT_NOTIFY_SIGNAL = 0x00000200u;
// A complete event type that already contains EVT_NOTIFY_SIGNAL (0x200 | 0x1), so it is passed as
// it stands and tested by equality, not as a single bit.
constexpr UINT32 EVT_SIGNAL_EXIT_BOOT_SERVICES = 0x00000201u;
constexpr UINT32 EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE = 0x60000202u;

// Attributes of OpenProtocol.
constexpr UINT32 EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL = 0x00000001u;
constexpr UINT32 EFI_OPEN_PROTOCOL_GET_PROTOCOL = 0x00000002u;
constexpr UINT32 EFI_OPEN_PROTOCOL_TEST_PROTOCOL = 0x00000004u;
constexpr UINT32 EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER = 0x00000008u;
constexpr UINT32 EFI_OPEN_PROTOCOL_BY_DRIVER = 0x00000010u;
constexpr UINT32 EFI_OPEN_PROTOCOL_EXCLUSIVE = 0x00000020u;

typedef VOID(EFIAPI *EFI_EVENT_NOTIFY)(EFI_EVENT Event, VOID *Context);

struct EFI_OPEN_PROTOCOL_INFORMATION_ENTRY {
  EFI_HANDLE AgentHandle;
  EFI_HANDLE ControllerHandle;
  UINT32 Attributes;
  UINT32 OpenCount;
};

struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;

  // Task priority
  EFI_TPL(EFIAPI *RaiseTPL)(EFI_TPL NewTpl);
  // Takes the value that the matching RaiseTPL returned; nested raises must be undone in reverse
  // order.
  VOID(EFIAPI *RestoreTPL)(EFI_TPL OldTpl);

  // Memory
  EFI_STATUS(EFIAPI *AllocatePages)(EFI_ALLOCATE_TYPE Type, EFI_MEMORY_TYPE MemoryType,
                                    UINTN Pages, EFI_PHYSICAL_ADDRESS *Memory);
  // Pages must cover what was allocated, counted in units of EFI_PAGE_SIZE: a 10000-byte buffer
  // takes 3 pages, not 2.
  EFI_STATUS(EFIAPI *FreePages)(EFI_PHYSICAL_ADDRESS Memory, UINTN Pages);
  // MemoryMapSize is in bytes and goes both ways: a short buffer gives EFI_BUFFER_TOO_SMALL and
  // the size needed. Allocating that buffer can itself add descriptors, so leave room for a few
  // more. Entries lie DescriptorSize apart, which may exceed sizeof(EFI_MEMORY_DESCRIPTOR).
  EFI_STATUS(EFIAPI *GetMemoryMap)(UINTN *MemoryMapSize, EFI_MEMORY_DESCRIPTOR *MemoryMap,
                                   UINTN *MapKey, UINTN *DescriptorSize,
                                   UINT32 *DescriptorVersion);
  EFI_STATUS(EFIAPI *AllocatePool)(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID **Buffer);
  EFI_STATUS(EFIAPI *FreePool)(VOID *Buffer);

  // Events and timers
  EFI_STATUS(EFIAPI *CreateEvent)(UINT32 Type, EFI_TPL NotifyTpl,
                                  EFI_EVENT_NOTIFY NotifyFunction, VOID *NotifyContext,
                                  EFI_EVENT *Event);
  // TriggerTime counts units of 100 ns, so one second is 10000000; Stall counts microseconds and
  // SetWatchdogTimer seconds.
  EFI_STATUS(EFIAPI *SetTimer)(EFI_EVENT Event, EFI_TIMER_DELAY Type, UINT64 TriggerTime);
  // Works only at TPL_APPLICATION. Index receives the position in the array of the event that
  // ended the wait, and that event's signalled state is cleared.
  EFI_STATUS(EFIAPI *WaitForEvent)(UINTN NumberOfEvents, EFI_EVENT *Event, UINTN *Index);
  EFI_STATUS(EFIAPI *SignalEvent)(EFI_EVENT Event);
  EFI_STATUS(EFIAPI *CloseEvent)(EFI_EVENT Event);
  EFI_STATUS(EFIAPI *CheckEvent)(EFI_EVENT Event);

  // Protocol handlers
  EFI_STATUS(EFIAPI *InstallProtocolInterface)(EFI_HANDLE *Handle, const EFI_GUID *Protocol,
                                               EFI_INTERFACE_TYPE InterfaceType,
                                               VOID *Interface);
  EFI_STATUS(EFIAPI *ReinstallProtocolInterface)(EFI_HANDLE Handle, const EFI_GUID *Protocol,
                                                 VOID *OldInterface, VOID *NewInterface);
  EFI_STATUS(EFIAPI *UninstallProtocolInterface)(EFI_HANDLE Handle, const EFI_GUID *Protocol,
                                                 VOID *Interface);
  EFI_STATUS(EFIAPI *HandleProtocol)(EFI_HANDLE Handle, const EFI_GUID *Protocol,
                                     VOID **Interface);
  // Holds the 18th slot. Without it InstallConfigurationTable would move from offset 108 to 104 on
  // a 32-bit target and calls would reach the wrong function.
  VOID *Reserved;
  EFI_STATUS(EFIAPI *RegisterProtocolNotify)(const EFI_GUID *Protocol, EFI_EVENT Event,
                                             VOID **Registration);
  // BufferSize is in bytes, not handles, and the caller owns Buffer; LocateHandleBuffer instead
  // returns a count and a pool buffer to release with FreePool.
  EFI_STATUS(EFIAPI *LocateHandle)(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID *Protocol,
                                   VOID *SearchKey, UINTN *BufferSize, EFI_HANDLE *Buffer);
  // Moves *DevicePath on to the part of the path that did not match, so pass a copy of the pointer
  // if the start is still needed.
  EFI_STATUS(EFIAPI *LocateDevicePath)(const EFI_GUID *Protocol,
                                       EFI_DEVICE_PATH_PROTOCOL **DevicePath,
                                       EFI_HANDLE *Device);
  // The firmware keeps the Table pointer and does not copy the data, so the memory must outlive
  // the call. A NULL Table removes the entry for Guid.
  EFI_STATUS(EFIAPI *InstallConfigurationTable)(const EFI_GUID *Guid, VOID *Table);

  // Images
  EFI_STATUS(EFIAPI *LoadImage)(BOOLEAN BootPolicy, EFI_HANDLE ParentImageHandle,
                                EFI_DEVICE_PATH_PROTOCOL *DevicePath, VOID *SourceBuffer,
                                UINTN SourceSize, EFI_HANDLE *ImageHandle);
  EFI_STATUS(EFIAPI *StartImage)(EFI_HANDLE ImageHandle, UINTN *ExitDataSize,
                                 CHAR16 **ExitData);
  EFI_STATUS(EFIAPI *Exit)(EFI_HANDLE ImageHandle, EFI_STATUS ExitStatus, UINTN ExitDataSize,
                           CHAR16 *ExitData);
  EFI_STATUS(EFIAPI *UnloadImage)(EFI_HANDLE ImageHandle);
  // MapKey must come from the latest GetMemoryMap. If the map has changed since, the call fails
  // with EFI_INVALID_PARAMETER; fetch the map again and retry, with no allocation between the two
  // calls.
  EFI_STATUS(EFIAPI *ExitBootServices)(EFI_HANDLE ImageHandle, UINTN MapKey);

  // Miscellaneous
  EFI_STATUS(EFIAPI *GetNextMonotonicCount)(UINT64 *Count);
  EFI_STATUS(EFIAPI *Stall)(UINTN Microseconds);
  EFI_STATUS(EFIAPI *SetWatchdogTimer)(UINTN Timeout, UINT64 WatchdogCode, UINTN DataSize,
                                       CHAR16 *WatchdogData);

  // Driver support
  EFI_STATUS(EFIAPI *ConnectController)(EFI_HANDLE ControllerHandle,
                                        EFI_HANDLE *DriverImageHandle,
                                        EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath,
                                        BOOLEAN Recursive);
  EFI_STATUS(EFIAPI *DisconnectController)(EFI_HANDLE ControllerHandle,
                                           EFI_HANDLE DriverImageHandle,
                                           EFI_HANDLE ChildHandle);

  // Open and close protocol
  EFI_STATUS(EFIAPI *OpenProtocol)(EFI_HANDLE Handle, const EFI_GUID *Protocol, VOID **Interface,
                                   EFI_HANDLE AgentHandle, EFI_HANDLE ControllerHandle,
                                   UINT32 Attributes);
  EFI_STATUS(EFIAPI *CloseProtocol)(EFI_HANDLE Handle, const EFI_GUID *Protocol,
                                    EFI_HANDLE AgentHandle, EFI_HANDLE ControllerHandle);
  // EntryBuffer comes from pool and is the caller's to free with FreePool.
  EFI_STATUS(EFIAPI *OpenProtocolInformation)(EFI_HANDLE Handle, const EFI_GUID *Protocol,
                                              EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **EntryBuffer,
                                              UINTN *EntryCount);

  // Library
  EFI_STATUS(EFIAPI *ProtocolsPerHandle)(EFI_HANDLE Handle, EFI_GUID ***ProtocolBuffer,
                                         UINTN *ProtocolBufferCount);
  EFI_STATUS(EFIAPI *LocateHandleBuffer)(EFI_LOCATE_SEARCH_TYPE SearchType,
                                         const EFI_GUID *Protocol, VOID *SearchKey,
                                         UINTN *NoHandles, EFI_HANDLE **Buffer);
  EFI_STATUS(EFIAPI *LocateProtocol)(const EFI_GUID *Protocol, VOID *Registration,
                                     VOID **Interface);
  // The two variadic services take (handle pointer, then GUID and interface
  // pairs, then NULL).
  EFI_STATUS(EFIAPI *InstallMultipleProtocolInterfaces)(EFI_HANDLE *Handle, ...);
  // Takes the handle by value, where the install call takes its address. The interface pointers
  // must be those that were installed.
  EFI_STATUS(EFIAPI *UninstallMultipleProtocolInterfaces)(EFI_HANDLE Handle, ...);

  // 32-bit CRC
  EFI_STATUS(EFIAPI *CalculateCrc32)(VOID *Data, UINTN DataSize, UINT32 *Crc32);

  // Memory utilities
  VOID(EFIAPI *CopyMem)(VOID *Destination, VOID *Source, UINTN Length);
  // Size comes before Value, the reverse of memset, and swapped arguments would still compile.
  VOID(EFIAPI *SetMem)(VOID *Buffer, UINTN Size, UINT8 Value);
  EFI_STATUS(EFIAPI *CreateEventEx)(UINT32 Type, EFI_TPL NotifyTpl,
                                    EFI_EVENT_NOTIFY NotifyFunction, const VOID *NotifyContext,
                                    const EFI_GUID *EventGroup, EFI_EVENT *Event);
};

// The slot positions that the firmware relies on, checked where pointers
// have the target's width.
static_assert(sizeof(VOID *) != 4 || sizeof(EFI_BOOT_SERVICES) == 24 + 44 * 4,
              "44 boot services");
// Five 4-byte slots precede it, so 24 + 20 = offset 44. The first half of the condition switches
// the check off where pointers are 8 bytes wide.
static_assert(sizeof(VOID *) != 4 || offsetof(EFI_BOOT_SERVICES, AllocatePool) == 24 + 5 * 4,
              "AllocatePool is the sixth slot");
static_assert(sizeof(VOID *) != 4 ||
                  offsetof(EFI_BOOT_SERVICES, InstallConfigurationTable) == 24 + 21 * 4,
              "InstallConfigurationTable is the 22nd slot");
static_assert(sizeof(VOID *) != 4 || offsetof(EFI_BOOT_SERVICES, ExitBootServices) == 24 + 26 * 4,
              "ExitBootServices is the 27th slot");
static_assert(sizeof(VOID *) != 4 || offsetof(EFI_BOOT_SERVICES, LocateProtocol) == 24 + 37 * 4,
              "LocateProtocol is the 38th slot");
