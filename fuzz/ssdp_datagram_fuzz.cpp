// Fuzz target: received SSDP datagrams. Each input, cut to the receive buffer's 1472 bytes,
// goes in its own writable copy to the NOTIFY reader, the search-response reader (with the
// X-AV list switched on) and the M-SEARCH reader, from one fixed sender. Accepted records
// must be consistent, and the list of responding devices must never pass its cap.
#include <arpa/inet.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "UpnpCpSsdpInfo.h"
#include "UpnpDevSsdpInfo.h"
#include "upnpSsdpBase.h"

namespace
{

void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

sockaddr_in Sender()
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(1900);
    inet_pton(AF_INET, "198.18.0.2", &a.sin_addr);
    return a;
}

std::vector<char> Copy(const uint8_t* data, size_t size)
{
    size_t n = size < size_t(upnpSsdpBase::m_RECEIVE_BUFFER_SIZE - 1)
                   ? size
                   : upnpSsdpBase::m_RECEIVE_BUFFER_SIZE - 1;
    std::vector<char> text(data, data + n);
    text.push_back('\0');
    return text;
}

int ListLength()
{
    VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
    int n = 0;
    for (UpnpDevResponseInfo* e = UpnpCpSsdpInfo::s_DevRespInfo; e != nullptr; e = e->m_next) {
        Check(e->m_udn != nullptr && strlen(e->m_udn) <= UpnpDevResponseInfo::m_MAX_TEXT_LENGTH);
        ++n;
    }
    return n;
}

void CheckRecord(const UpnpCpSsdpInfo* record, int error)
{
    Check((record != nullptr) == (error == 0));
    if (record != nullptr) {
        Check(record->GetUDN() != nullptr && record->GetHeader("USN") != nullptr);
        Check(record->GetDeviceAddress() != nullptr && record->GetDeviceAddress()->GetPort() == 1900);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const sockaddr_in sender = Sender();
    {
        VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
        UpnpCpSsdpInfo::bCpSearchDeviceInfo = true;
    }
    int error = -1;
    std::vector<char> text = Copy(data, size);
    UpnpCpSsdpInfo* record = UpnpCpSsdpInfo::ParseAdvertisement(text.data(), sender, &error);
    CheckRecord(record, error);
    delete record;

    text = Copy(data, size);
    error = -1;
    record = UpnpCpSsdpInfo::ParseSearchResponse(text.data(), sender, &error);
    CheckRecord(record, error);
    delete record;
    Check(ListLength() <= UpnpCpSsdpInfo::m_MAX_DEV_RESPONSE_INFO);

    text = Copy(data, size);
    error = -1;
    UpnpDevSsdpInfo* search = UpnpDevSsdpInfo::ParseSearchRequest(text.data(), sender, &error);
    Check((search != nullptr) == (error == 0));
    if (search != nullptr) {
        Check(search->GetMX() >= 1 && search->GetMX() <= UpnpDevSsdpInfo::m_MAX_MX);
        Check(search->GetHeader("ST") != nullptr);
    }
    delete search;
    return 0;
}
