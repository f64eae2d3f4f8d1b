// Version-1 UUIDs (time stamp, clock sequence 0 with the RFC 4122 variant, node from the
// default interface's MAC) and their text form. Generation is serialised by one lock.
#include "VaskUuid.h"

#include <stdio.h>
#include <string.h>

#include "PplString.h"
#include "PplThread.h"
#include "PplTime.h"
#include "VaskNwif.h"
#include "VaskUuidInternal.h"

namespace
{

// Puts the version number 1 into the top four bits of time_hi_and_version.
const uint16_t kVersionTime = 0x1000;
const uint16_t kClockSeqVariant = 0x8000; // variant bits 10, clock sequence 0
const unsigned char kFallbackNode[6] = {0x80, 0, 0, 0, 0, 0};
const int kHexDigits = 32;

// The generator's process-wide state, guarded by its mutex.
struct Generator {
    PplMutex mutex;
    bool ready;
    uint64_t lastTime = 0;
    bool nodeUnread = true;
    unsigned char node[6] = {};
    Generator() { ready = PplMutexInit(&mutex) == PPL_STATUS_OK; }
};

Generator& TheGenerator()
{
    // A local static is built once, on first use, even with several threads arriving together, so
    // the mutex exists before any caller locks it.
    static Generator generator;
    return generator;
}

// Holds the mutex for its scope; locked_ records whether locking worked, so the destructor does
// not unlock a mutex it never took.
class GeneratorLock
{
  public:
    explicit GeneratorLock(Generator& g) : g_(g), locked_(g.ready && PplMutexLock(&g.mutex) == PPL_STATUS_OK)
    {
    }
    ~GeneratorLock()
    {
        if (locked_) {
            PplMutexUnlock(&g_.mutex);
        }
    }
    GeneratorLock(const GeneratorLock&) = delete;
    GeneratorLock& operator=(const GeneratorLock&) = delete;

  private:
    Generator& g_;
    bool locked_;
};

// Runs under the lock taken by vask_uuid_generate_time_mac. The address must be 12 hex digits
// without separators and is scanned into a local array, so a scan that stops halfway leaves no
// mixed node.
void ReadNode(Generator& g)
{
    char text[VASK_NWIF_MAC_SIZE] = {};
    unsigned char node[6];
    if (vask_get_node_id(text) == 0 && strlen(text) == 12 &&
        sscanf(text, "%2hhx%2hhx%2hhx%2hhx%2hhx%2hhx", &node[0], &node[1], &node[2], &node[3], &node[4],
               &node[5]) == 6) {
        memcpy(g.node, node, sizeof node);
    } else {
        memcpy(g.node, kFallbackNode, sizeof kFallbackNode);
    }
    // Set for the fallback too, so a failed lookup is not repeated until vask_uuid_reset_state.
    g.nodeUnread = false;
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

extern "C" {

int vask_get_node_id(char* buffer)
{
    return VaskNwifGetHwAddressShort(buffer);
}

// Reads and advances lastTime without locking, so the caller must hold the generator's lock, as
// vask_uuid_generate_time_mac does. It leaves fields->node for the caller to fill.
void vask_get_clock_part(VaskUuidFields* fields)
{
    Generator& g = TheGenerator();
    PplTime now;
    PplGetTimeOfDay(&now); // on failure 0/0: the tie rule below still moves forward
    // Counts in units of 100 ns: 1.5 seconds is 15000000 before the epoch offset is added.
    uint64_t t = static_cast<uint64_t>(now.usec) * 10 + static_cast<uint64_t>(now.sec) * 10000000ULL +
                 VASK_UUID_EPOCH_OFFSET;
    // Covers a clock that was set back as well as two calls within one clock reading. With a last
    // stamp of 500 and a reading of 490, the new stamp is 501, so no stamp repeats.
    if (t <= g.lastTime) {
        PplThreadSleep(1);
        t = g.lastTime + 1;
    }
    fields->time_low = static_cast<uint32_t>(t);
    fields->time_mid = static_cast<uint16_t>(t >> 32);
    // The mask drops the top four bits of the stamp's upper part to make room for the version:
    // 0x01EE becomes 0x11EE.
    fields->time_hi_and_version = static_cast<uint16_t>(((t >> 48) & 0x0fff) | kVersionTime);
    fields->clock_seq = kClockSeqVariant;
    g.lastTime = t;
}

void vask_uuid_to_data(const VaskUuidFields* fields, vask_uuid_t uuid)
{
    // Shifting puts the highest byte first whatever the host's byte order: 0x12345678 is stored as
    // 12 34 56 78.
    uuid[0] = static_cast<unsigned char>(fields->time_low >> 24);
    uuid[1] = static_cast<unsigned char>(fields->time_low >> 16);
    uuid[2] = static_cast<unsigned char>(fields->time_low >> 8);
    uuid[3] = static_cast<unsigned char>(fields->time_low);
    uuid[4] = static_cast<unsigned char>(fields->time_mid >> 8);
    uuid[5] = static_cast<unsigned char>(fields->time_mid);
    uuid[6] = static_cast<unsigned char>(fields->time_hi_and_version >> 8);
    uuid[7] = static_cast<unsigned char>(fields->time_hi_and_version);
    uuid[8] = static_cast<unsigned char>(fields->clock_seq >> 8);
    uuid[9] = static_cast<unsigned char>(fields->clock_seq);
    memcpy(uuid + 10, fields->node, 6);
}

// Produces no text: it is the inverse of vask_uuid_to_data and rebuilds the fields from the 16
// bytes. The text form comes from vask_uuid_unparse.
void vask_uuid_to_string(const vask_uuid_t uuid, VaskUuidFields* fields)
{
    fields->time_low = (static_cast<uint32_t>(uuid[0]) << 24) | (static_cast<uint32_t>(uuid[1]) << 16) |
                       (static_cast<uint32_t>(uuid[2]) << 8) | uuid[3];
    fields->time_mid = static_cast<uint16_t>((uuid[4] << 8) | uuid[5]);
    fields->time_hi_and_version = static_cast<uint16_t>((uuid[6] << 8) | uuid[7]);
    fields->clock_seq = static_cast<uint16_t>((uuid[8] << 8) | uuid[9]);
    memcpy(fields->node, uuid + 10, 6);
}

void vask_uuid_reset_state(void)
{
    Generator& g = TheGenerator();
    GeneratorLock lock(g);
    // Forgetting the last stamp ends the increasing order: stamps after a reset are compared only
    // with each other.
    g.lastTime = 0;
    g.nodeUnread = true;
    memset(g.node, 0, sizeof g.node);
}

void vask_uuid_generate_time_mac(vask_uuid_t uuid)
{
    Generator& g = TheGenerator();
    // Held until the return, so reading the clock and recording the stamp form one step and two
    // threads cannot get the same stamp.
    GeneratorLock lock(g);
    if (g.nodeUnread) {
        ReadNode(g);
    }
    VaskUuidFields fields;
    vask_get_clock_part(&fields);
    memcpy(fields.node, g.node, sizeof fields.node);
    vask_uuid_to_data(&fields, uuid);
}

void vask_uuid_generate(vask_uuid_t uuid)
{
    vask_uuid_generate_time_mac(uuid);
}

int vask_uuid_unparse(const vask_uuid_t uuid, char* text)
{
    return snprintf(text, VASK_UUID_STRING_SIZE,
                    "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", uuid[0], uuid[1],
                    uuid[2], uuid[3], uuid[4], uuid[5], uuid[6], uuid[7], uuid[8], uuid[9], uuid[10],
                    uuid[11], uuid[12], uuid[13], uuid[14], uuid[15]);
}

int vask_uuid_parse(const char* text, vask_uuid_t uuid)
{
    // The bounded length rejects short texts early. It does not prove 32 digits, since hyphens
    // count here, so the count is tested again after the loop.
    if (text == nullptr || uuid == nullptr || strnlen(text, kHexDigits) < static_cast<size_t>(kHexDigits)) {
        return -1;
    }
    char digits[kHexDigits];
    int count = 0;
    for (const char* p = text; *p != '\0' && count < kHexDigits; ++p) {
        if (*p == '-') {
            continue;
        }
        if (!IsHex(*p)) {
            return -1;
        }
        digits[count++] = *p;
    }
    if (count < kHexDigits) {
        return -1;
    }
    // Collected locally and copied only at the end, so a failed parse leaves the caller's uuid
    // unchanged.
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) {
        // Each pair of digits makes one byte: "1f" gives 31.
        char pair[3] = {digits[2 * i], digits[2 * i + 1], '\0'};
        uint32_t value = 0;
        if (PplStrToUInt32Hex(pair, &value) != PPL_STATUS_OK || value > 0xff) {
            return -1;
        }
        bytes[i] = static_cast<unsigned char>(value);
    }
    memcpy(uuid, bytes, sizeof bytes);
    return 0;
}

int vask_uuid_is_null(const vask_uuid_t uuid)
{
    for (int i = 0; i < 16; ++i) {
        if (uuid[i] != 0) {
            return 0;
        }
    }
    return 1;
}

void vask_uuid_clear(vask_uuid_t uuid)
{
    memset(uuid, 0, 16);
}

int vask_uuid_compare(const vask_uuid_t a, const vask_uuid_t b)
{
    // Turns memcmp's 0 for equality into 1, so the result reads as a truth value.
    return memcmp(a, b, 16) == 0 ? 1 : 0;
}

unsigned char* vask_uuid_copy(vask_uuid_t destination, const vask_uuid_t source)
{
    // memmove, unlike memcpy, permits overlapping source and destination.
    memmove(destination, source, 16);
    return destination;
}

} // extern "C"
