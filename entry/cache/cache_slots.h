/* Layout of a processor_cache_table row: ID value, mask, three slots. */
#pragma once

#define CACHE_ROW_SIZE		20
#define CACHE_SLOT_ENABLE	8
#define CACHE_SLOT_DISABLE	12
#define CACHE_SLOT_CLEAN	16
