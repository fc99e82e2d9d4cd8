#include "decompress/report_error.h"

// No character device is configured for the decompression stage: its texts
// go nowhere.
void emit_text(const char *) {}
