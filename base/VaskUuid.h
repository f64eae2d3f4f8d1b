// Time-based (version 1) UUIDs whose node is the MAC address of the default interface, and
// conversion between the 16-byte form and the 36-character text form.
#ifndef VASK_UUID_H
#define VASK_UUID_H

#ifdef __cplusplus
extern "C" {
#endif

// 16 bytes in network order: time_low (0-3), time_mid (4-5), time_hi_and_version (6-7),
// clock_seq_hi_and_reserved and clock_seq_low (8-9), node (10-15).
typedef unsigned char vask_uuid_t[16];

// Text form: 36 characters plus the terminator.
#define VASK_UUID_STRING_SIZE 37

// A new version-1 UUID; time stamps strictly increase within the process. Thread-safe.
void vask_uuid_generate(vask_uuid_t uuid);
void vask_uuid_generate_time_mac(vask_uuid_t uuid);

// Writes the lower-case 8-4-4-4-12 text (37 bytes with the terminator); returns 36.
int vask_uuid_unparse(const vask_uuid_t uuid, char* text);
// 0, or -1 for fewer than 32 hex digits; '-' is skipped anywhere, any other non-digit before
// the 32nd digit gives -1, whatever follows the 32nd digit is not examined.
int vask_uuid_parse(const char* text, vask_uuid_t uuid);

int vask_uuid_is_null(const vask_uuid_t uuid); // true when all 16 bytes are 0
void vask_uuid_clear(vask_uuid_t uuid);
int vask_uuid_compare(const vask_uuid_t a, const vask_uuid_t b); // 1 when equal, else 0 (no order)
unsigned char* vask_uuid_copy(vask_uuid_t destination, const vask_uuid_t source); // may overlap

#ifdef __cplusplus
}
#endif

#endif
