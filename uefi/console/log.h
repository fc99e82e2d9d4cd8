// The levelled log through which every message of the UEFI road is printed.
//
// A format may begin with LOG_MARKER and a level character: a digit '0'-'7'
// gives the message that level and the prefix "EFI stub: "; 'c' drops the
// two bytes and leaves the message without level. Write the head with the
// macros below, e.g. log_print(LOG_ERROR "ERROR: Something failed\n").
#pragma once

#include <stdint.h>

#define LOG_MARKER "\001"
#define LOG_ERROR LOG_MARKER "3"
#define LOG_WARNING LOG_MARKER "4"
#define LOG_INFO LOG_MARKER "6"
#define LOG_DEBUG LOG_MARKER "7"
#define LOG_PLAIN LOG_MARKER "c"

constexpr char LOG_MARKER_BYTE = LOG_MARKER[0];

constexpr int32_t LOG_LEVEL_ERROR = 3;
constexpr int32_t LOG_LEVEL_WARNING = 4;
constexpr int32_t LOG_LEVEL_INFO = 6;
constexpr int32_t LOG_LEVEL_DEBUG = 7;

static_assert(LOG_ERROR[1] - '0' == LOG_LEVEL_ERROR, "marker digit of errors");
static_assert(LOG_WARNING[1] - '0' == LOG_LEVEL_WARNING, "marker digit of warnings");
static_assert(LOG_INFO[1] - '0' == LOG_LEVEL_INFO, "marker digit of information");
static_assert(LOG_DEBUG[1] - '0' == LOG_LEVEL_DEBUG, "marker digit of debug messages");

// Formats the message (format_print.h) into 256 bytes and writes it when its
// level is below log_level. Returns 0 when it is not shown, else its length,
// or -1 when it was cut at 255 bytes (then "[Message truncated]\n" follows).
int32_t log_print(const char *format, ...);
