// The streaming server's configuration record as the application's launcher fills it: the
// listening addresses, the Server value, the document root, the worker pool and the two
// give-up limits of stalled sends.
#ifndef ORVEK_HTTP_SERVER_PARAM_H
#define ORVEK_HTTP_SERVER_PARAM_H

#include <stdint.h>

// One listening address; the texts belong to whoever built the array.
struct OrvekHttpServerAddress {
    char* ip;      // dotted IPv4 text
    char* netmask; // may be null
    uint16_t port;
    uint32_t backlog;
};

// The texts and the address array belong to the record's holder.
struct OrvekHttpServerParam {
    OrvekHttpServerAddress* addresses;
    uint32_t count;
    char* serverName;
    char* documentRoot;
    bool flag; // reserved
    uint32_t maxWorkers;
    uint32_t minWorkers;
    int32_t idleTime; // ms
    uint32_t stackSize;
    uint32_t workerPriority;
    uint32_t acceptorPriority;
    int32_t sendTimeout1; // s, content that allows HTTP stalling; -1 = no limit
    int32_t sendTimeout2; // s, all other content
};

#endif
