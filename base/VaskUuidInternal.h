// Internal pieces of the UUID generator, shared with its tests: the field view a UUID is
// built in, the packing between fields and bytes, and a reset of the process-wide state.
#ifndef VASK_UUID_INTERNAL_H
#define VASK_UUID_INTERNAL_H

#include <stdint.h>

#include "VaskUuid.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VaskUuidFields {
    uint32_t time_low;
    uint16_t time_mid;
    uint16_t time_hi_and_version;
    uint16_t clock_seq;
    unsigned char node[6];
} VaskUuidFields;

// Offset of the UUID epoch (1582-10-15) from the Unix epoch, in 100-ns intervals.
#define VASK_UUID_EPOCH_OFFSET 122192928000000000ULL

// Fills the time fields and the clock sequence; caller holds the generator lock.
void vask_get_clock_part(VaskUuidFields* fields);
// The node source: the default interface's MAC as 12 hex digits (18-byte buffer); 0 or -1.
int vask_get_node_id(char* buffer);
void vask_uuid_to_data(const VaskUuidFields* fields, vask_uuid_t uuid);   // fields -> bytes
void vask_uuid_to_string(const vask_uuid_t uuid, VaskUuidFields* fields); // bytes -> fields

// Test only: forget the node and the last time stamp, as at load.
void vask_uuid_reset_state(void);

#ifdef __cplusplus
}
#endif

#endif
