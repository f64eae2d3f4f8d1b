// Fuzz target: the discovery pool's text form read back from arbitrary text. Restores it
// into a started pool, checks that every slot holds terminated fields and a valid status,
// that the pool's own text reads back identically, and reads the input once more as a run
// of strings into a small buffer whose guard bytes must stay untouched.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "UpnpCpStatus.h"
#include "upnpCpDiscovery.h"
#include "upnpCpDiscoveryPool.h"
#include "upnpCpSerializer.h"

namespace
{

void CheckSlots(upnpCpDiscoveryPool* pool)
{
    pool->Lock();
    for (int i = 0; i < upnpCpDiscoveryPool::POOL_SIZE; ++i) {
        upnpCpDiscovery record;
        pool->Get_NoLock(i, &record);
        if (record.GetStatus() > upnpCpDiscovery::BACK && record.GetStatus() != upnpCpDiscovery::FREE) {
            abort(); // claimed or out of range after a restore
        }
        if (strnlen(record.GetUDN(), upnpCpDiscovery::UDN_SIZE) >= upnpCpDiscovery::UDN_SIZE ||
            strnlen(record.GetDeviceType(), upnpCpDiscovery::DEVICE_TYPE_SIZE) >=
                upnpCpDiscovery::DEVICE_TYPE_SIZE ||
            strnlen(record.GetLocation(), upnpCpDiscovery::LOCATION_SIZE) >= upnpCpDiscovery::LOCATION_SIZE) {
            abort(); // an unterminated field
        }
    }
    pool->Unlock();
}

std::string TextOf(upnpCpDiscoveryPool* pool)
{
    upnpCpSerializer out;
    pool->Serialize(out);
    return out.CStr() != nullptr ? std::string(out.CStr(), out.Length()) : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static upnpCpDiscoveryPool* pool = [] {
        upnpCpDiscoveryPool* p = upnpCpDiscoveryPool::GetInstance();
        p->Init();
        p->Start();
        return p;
    }();
    pool->Init();

    VaskString text("");
    text.append(reinterpret_cast<const char*>(data), size);
    if (text.IsNull()) {
        return 0;
    }
    upnpCpSerializer in(text);
    pool->Restore(in);
    CheckSlots(pool);

    // What the pool writes, it reads back to the same text.
    std::string first = TextOf(pool);
    upnpCpSerializer again{VaskString(first.c_str())};
    if (pool->Restore(again) != 0 || TextOf(pool) != first) {
        abort();
    }

    upnpCpSerializer strings(text);
    char buffer[12];
    memset(buffer, '#', sizeof(buffer));
    bool written = false;
    for (int i = 0; i < 64; ++i) {
        int rc = strings.Restore(buffer, 8);
        if (buffer[8] != '#') {
            abort(); // wrote past the size
        }
        written = written || rc == 0 || rc == UPNP_ERR_TRUNCATED; // cut, still terminated
        if (written && strnlen(buffer, 8) >= 8) {
            abort(); // a copied string left unterminated
        }
        if (rc != 0) {
            break;
        }
    }
    return 0;
}
