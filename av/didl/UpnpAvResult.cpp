// UpnpAvResult: object slots and the document writer shared by the AV dialects. The writer
// never grows the caller's buffer: text that does not fit gives 7004 and a terminated prefix.
#include "UpnpAvResult.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "PplConsole.h"
#include "UpnpAvStatus.h"
#include "UpnpDaUtil.h"
#include "UpnpMmFilter.h"

namespace
{

// A bounded copy of a fixed text at *pos: 0, or 7004 with the room filled and terminated.
int writeText(char** pos, unsigned long* remaining, const char* text)
{
    // Needs *remaining of at least 1, because the cut branch subtracts 1 from an unsigned value;
    // serializeDocument checks this before each call.
    int n = PplSnPrintf(*pos, *remaining, "%s", text);
    // A length equal to the room is already a cut, as the terminator needs a byte: "abcd" fits in
    // 5 and leaves remaining at 1, while in 4 it is cut and pos moves on 3, to the last byte.
    if (n < 0 || static_cast<unsigned long>(n) >= *remaining) {
        *pos += *remaining - 1;
        *remaining = 1;
        return UPNP_AV_ERR_TRUNCATED;
    }
    *pos += n;
    *remaining -= static_cast<unsigned long>(n);
    return UPNP_AV_OK;
}

} // namespace

UpnpAvResult::UpnpAvResult(int capacity) : m_status(UPNP_AV_OK), m_objects(nullptr), m_capacity(0), m_count(0)
{
    allocate(capacity);
}

UpnpAvResult::UpnpAvResult(const char*) : m_status(UPNP_AV_OK), m_objects(nullptr), m_capacity(0), m_count(0)
{
    // The text is not read here: a virtual call from this constructor would not reach the derived
    // class's Parse.
    allocate(TEXT_CAPACITY);
}

void UpnpAvResult::allocate(int capacity)
{
    // Zero slots is a valid empty document: it still gets its array.
    m_objects = capacity >= 0 ? new (std::nothrow) UpnpAvObject*[capacity > 0 ? capacity : 1]() : nullptr;
    // A negative capacity ends here just like a failed allocation. The constructor still
    // completes, so the status is the only sign of it.
    if (m_objects == nullptr) {
        m_status = UPNP_AV_ERR_NO_MEMORY;
        return;
    }
    m_capacity = capacity;
}

UpnpAvResult::~UpnpAvResult()
{
    if (m_objects != nullptr) {
        // Slots are filled from 0 upwards, so the owned objects are exactly those below m_count.
        for (int32_t i = 0; i < m_count; ++i) {
            delete m_objects[i];
        }
        delete[] m_objects;
    }
}

int UpnpAvResult::AddObject(UpnpAvObject* object)
{
    if (m_status != UPNP_AV_OK) {
        return UPNP_AV_ERR_STATUS;
    }
    if (m_objects == nullptr) {
        return UPNP_AV_ERR_NOT_INITIALISED;
    }
    // The limit is m_capacity and not the array size: a document of capacity 0 has one slot
    // allocated but refuses every object, since 0 >= 0.
    if (object == nullptr || m_count >= m_capacity) {
        return UPNP_AV_ERR_INVALID;
    }
    m_objects[m_count++] = object;
    return UPNP_AV_OK;
}

UpnpAvObject* UpnpAvResult::GetObject(int i) const
{
    if (m_status != UPNP_AV_OK || m_objects == nullptr || i < 0 || i >= m_count) {
        return nullptr;
    }
    return m_objects[i];
}

int64_t UpnpAvResult::GetObjectSerializedLength(int i, const UpnpMmFilter* filter, int escape) const
{
    const UpnpAvObject* object = GetObject(i);
    // Only the value 1 asks for escaping; any other value measures the plain text.
    return object != nullptr ? objectLength(object, escape == 1, filter) : -1;
}

void UpnpAvResult::TruncateObjects(int count)
{
    if (m_objects == nullptr || count < 0) {
        return;
    }
    for (int32_t i = count; i < m_count; ++i) {
        delete m_objects[i];
        m_objects[i] = nullptr;
    }
    // A count above the present one changes nothing: with 3 objects, 5 skips the loop and keeps 3,
    // while 2 deletes index 2 and lowers the count.
    if (count < m_count) {
        m_count = count;
    }
}

int UpnpAvResult::serializeObject(const UpnpAvObject* object, char** pos, unsigned long* remaining,
                                  const UpnpMmFilter* filter) const
{
    return object->Serialize(pos, remaining, filter);
}

int64_t UpnpAvResult::objectLength(const UpnpAvObject* object, bool escaped, const UpnpMmFilter* filter) const
{
    return object->GetSerializedLength(escaped, filter);
}

// Header, objects and footer are written through one shared pos and remaining pair, and the first
// code other than 0 stops the sequence. With escape 1 the plain document is built in a work buffer
// and escaped into buf as the last step.
int UpnpAvResult::serializeDocument(char* buf, int len, const UpnpMmFilter* filter, int escape,
                                    const char* header, const char* footer)
{
    // Without room for even a terminator nothing can be written to buf, so only a code comes back;
    // a bad status takes precedence over the missing room.
    if (buf == nullptr || len < 1) {
        return m_status != UPNP_AV_OK ? UPNP_AV_ERR_STATUS : UPNP_AV_ERR_TRUNCATED;
    }
    if (m_status != UPNP_AV_OK) {
        buf[0] = '\0';
        return UPNP_AV_ERR_STATUS;
    }
    // The plain text is never longer than its escaped form: a work buffer of len bytes
    // holds every plain text whose escaped form fits buf.
    std::unique_ptr<char[]> work;
    char* target = buf;
    if (escape == 1) {
        work.reset(new (std::nothrow) char[len]);
        if (work == nullptr) {
            buf[0] = '\0';
            return UPNP_AV_ERR_NO_MEMORY;
        }
        target = work.get();
    }
    target[0] = '\0';
    char* pos = target;
    unsigned long remaining = static_cast<unsigned long>(len);
    int rc = UPNP_AV_OK;
    if (m_objects == nullptr) {
        rc = UPNP_AV_ERR_NOT_INITIALISED;
    } else {
        rc = writeText(&pos, &remaining, header);
    }
    for (int32_t i = 0; rc == UPNP_AV_OK && i < m_count; ++i) {
        rc = serializeObject(m_objects[i], &pos, &remaining, filter);
        // The loop must stop at 0 here, or the footer's writeText would compute remaining - 1 from
        // 0 and wrap around to a huge room.
        if (rc == UPNP_AV_OK && remaining < 1) {
            rc = UPNP_AV_ERR_TRUNCATED; // the object took the terminator's byte
        }
    }
    if (rc == UPNP_AV_OK) {
        rc = writeText(&pos, &remaining, footer);
    }
    // Every failure leaves a terminated prefix: an object cut at the end of the room
    // overwrote the last byte, a failing object left its predecessors' text.
    if (rc != UPNP_AV_OK) {
        if (remaining < 1) {
            target[len - 1] = '\0';
        } else {
            *pos = '\0';
        }
    }
    if (escape == 1) {
        // Runs after a failure too, so that buf receives the escaped form of the terminated
        // prefix. The earlier code is kept, and the escaper's own result counts only when the
        // writing succeeded.
        int escaped = UpnpDaUtilEscapeXML(buf, target, static_cast<unsigned long>(len));
        if (rc == UPNP_AV_OK) {
            rc = escaped;
        }
    }
    return rc;
}

int UpnpAvResult::serializedDocumentLength(const UpnpMmFilter* filter, int escape, int* err,
                                           const char* header, const char* footer)
{
    int code = UPNP_AV_OK;
    int64_t total = 0;
    bool escaped = escape == 1;
    if (m_status != UPNP_AV_OK) {
        code = UPNP_AV_ERR_STATUS;
    } else if (m_objects == nullptr) {
        code = UPNP_AV_ERR_NOT_INITIALISED;
    } else {
        // Escaping works character by character, so the escaped lengths of the parts add up to
        // that of the whole document, which the writer escapes in one go.
        total = escaped ? UpnpDaUtilGetEscapedXMLLength(header) + UpnpDaUtilGetEscapedXMLLength(footer)
                        : static_cast<int64_t>(strlen(header) + strlen(footer));
        // The sum is kept in 64 bits and the walk ends once it has passed INT_MAX, as no later
        // object could bring it back into range.
        for (int32_t i = 0; i < m_count && total <= INT_MAX; ++i) {
            int64_t length = objectLength(m_objects[i], escaped, filter);
            // One object that cannot be measured fails the whole count; leaving it out would give
            // a length too small for what is written.
            if (length < 0) {
                code = UPNP_AV_ERR_INVALID;
                break;
            }
            total += length;
        }
        // No length may wrap into a small buffer size.
        if (code == UPNP_AV_OK && total > INT_MAX) {
            code = UPNP_AV_ERR_TRUNCATED;
        }
    }
    if (err != nullptr) {
        *err = code;
    }
    return code == UPNP_AV_OK ? static_cast<int>(total) : -1;
}

int UpnpAvResult::serializeAll(char* buf, int len, int escape)
{
    std::unique_ptr<UpnpMmFilter> all(new (std::nothrow) UpnpMmFilter("*"));
    if (all == nullptr || !all->IsValid()) {
        // Leaves an empty string in buf, so a caller that reads it after the failure finds
        // terminated text.
        if (buf != nullptr && len > 0) {
            buf[0] = '\0';
        }
        return UPNP_AV_ERR_NO_MEMORY;
    }
    // Goes to the dialect's overload with a filter, which supplies header and footer. The filter
    // is deleted when this call returns, so nothing may keep its pointer.
    return Serialize(buf, len, all.get(), escape);
}

int UpnpAvResult::serializedAllLength(int escape, int* err)
{
    std::unique_ptr<UpnpMmFilter> all(new (std::nothrow) UpnpMmFilter("*"));
    if (all == nullptr || !all->IsValid()) {
        if (err != nullptr) {
            *err = UPNP_AV_ERR_NO_MEMORY;
        }
        return -1;
    }
    return GetSerializedLength(all.get(), escape, err);
}
