// The QEMP InitiateSession reply parser on arbitrary bodies: never reads past the body,
// and an accepted identifier always fits the caller's buffer, terminated.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "NurQEMPClient.h"
#include "VaskStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so reading one byte too far is caught.
    std::vector<char> body(data, data + size);
    char id[NurQEMPClient::m_TRANSACTION_ID_SIZE + 1];
    id[NurQEMPClient::m_TRANSACTION_ID_SIZE] = 'G'; // guard byte
    int result = NurQEMPClient::parseInitiateSessionReply(body.data(), body.size(), id);
    if (result == VASK_OK) {
        if (memchr(id, '\0', NurQEMPClient::m_TRANSACTION_ID_SIZE) == nullptr) {
            __builtin_trap();
        }
    } else if (result != VASK_ERR_MALFORMED) {
        __builtin_trap();
    }
    if (id[NurQEMPClient::m_TRANSACTION_ID_SIZE] != 'G') {
        __builtin_trap();
    }
    return 0;
}
