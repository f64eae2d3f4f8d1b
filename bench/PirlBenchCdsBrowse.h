// Pieces of the benchmarks that browse a media server over SOAP on loopback: one Browse of a
// window of music tracks, and the process's peak resident memory for the printed numbers.
#ifndef PIRL_BENCH_CDS_BROWSE_H
#define PIRL_BENCH_CDS_BROWSE_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "UpnpSimulSoapClient.h"

namespace pirlbench
{

// VmHWM of /proc/self/status in KiB; -1 where it cannot be read.
inline long PeakResidentKiB()
{
    FILE* f = fopen("/proc/self/status", "r");
    long kib = -1;
    char line[256];
    while (f != nullptr && fgets(line, sizeof line, f) != nullptr) {
        if (strncmp(line, "VmHWM:", 6) == 0) {
            kib = strtol(line + 6, nullptr, 10);
        }
    }
    if (f != nullptr) {
        fclose(f);
    }
    return kib;
}

// One Browse of count tracks of "AllMusicTracks" from start, to the device on 127.0.0.1:port;
// false when it was not answered.
inline bool BrowseMusicWindow(UpnpSimulSoapClient& soap, int port, unsigned start, unsigned count)
{
    std::string startText = std::to_string(start), countText = std::to_string(count);
    UpnpArgument in[] = {{const_cast<char*>("ObjectID"), const_cast<char*>("AllMusicTracks")},
                         {const_cast<char*>("BrowseFlag"), const_cast<char*>("BrowseDirectChildren")},
                         {const_cast<char*>("Filter"), const_cast<char*>("*")},
                         {const_cast<char*>("StartingIndex"), const_cast<char*>(startText.c_str())},
                         {const_cast<char*>("RequestedCount"), const_cast<char*>(countText.c_str())},
                         {const_cast<char*>("SortCriteria"), const_cast<char*>("")}};
    UpnpArgument* out = nullptr;
    int outCount = 0, errorCode = 0;
    const char* text = nullptr;
    int rc = soap.SendRequest(1, "127.0.0.1", port, "/upnp/control/ContentDirectory",
                              "urn:schemas-upnp-org:service:ContentDirectory:1", "Browse", in, 6, &out,
                              &outCount, &errorCode, &text);
    soap.FreeRequest(1, out, outCount, text);
    return rc == 0;
}

} // namespace pirlbench

#endif
