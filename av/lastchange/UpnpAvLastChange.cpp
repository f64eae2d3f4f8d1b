// LastChange document: the instance list, the writer (escaped once more as a whole, since
// the text travels as a state variable's value) and the reader's entry point.
#include "UpnpAvLastChange.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "UpnpAvStatus.h"
#include "UpnpDaUtil.h"
#include "VaskXmlSchemaParser.h"
#include "upnpAvLastChangeSchema.h"

// Keeps the instances of one LastChange document, writes them as escaped text and reads them back.
// Serialize lets each instance append its element to a work buffer, then escapes the whole into
// the caller's buffer. Set runs a schema reader that is given this object to fill, and keeps the
// outcome in m_status. A failed array allocation leaves m_instances null and the capacity zero,
// and adding, writing and reading all test for that.
UpnpAvLastChange::UpnpAvLastChange(unsigned int capacity, unsigned int kind)
    : m_status(UPNP_OK), m_capacity(capacity), m_kind(kind), m_count(0),
      m_instances(new (std::nothrow) UpnpAvLastChangeInstance*[capacity]())
{
    if (m_instances == nullptr) {
        m_status = VASK_ERR_NO_MEMORY;
        m_capacity = 0;
    }
}

UpnpAvLastChange::~UpnpAvLastChange()
{
    for (uint32_t i = 0; i < m_count; ++i) {
        delete m_instances[i];
    }
    delete[] m_instances;
}

int UpnpAvLastChange::AddLastChangeInstance(UpnpAvLastChangeInstance* instance)
{
    if (m_instances == nullptr || instance == nullptr || m_count >= m_capacity) {
        return UPNP_ERR_INVALID;
    }
    m_instances[m_count++] = instance;
    return UPNP_OK;
}

int UpnpAvLastChange::RemoveLastChangeInstance(unsigned int instanceID)
{
    for (uint32_t i = 0; i < m_count; ++i) {
        if (m_instances[i]->GetInstanceID() == instanceID) {
            // The array owns its instances, so pointers obtained from GetLastChangeInstance for
            // this one become invalid. The later pointers then close the gap: with four instances
            // and i = 1, two move down and slot 3 is cleared.
            delete m_instances[i];
            memmove(&m_instances[i], &m_instances[i + 1], (m_count - i - 1) * sizeof m_instances[0]);
            m_instances[--m_count] = nullptr;
            return UPNP_OK;
        }
    }
    return UPNP_ERR_INVALID;
}

UpnpAvLastChangeInstance* UpnpAvLastChange::GetLastChangeInstance(unsigned int i) const
{
    return i < m_count ? m_instances[i] : nullptr;
}

int UpnpAvLastChange::Serialize(char* buf, unsigned int len) const
{
    if (buf == nullptr || len == 0) {
        return UPNP_ERR_TRUNCATED;
    }
    buf[0] = '\0'; // every failure below leaves a terminated (empty) text
    if (m_instances == nullptr) {
        return UPNP_ERR_INVALID;
    }
    std::unique_ptr<char[]> work(new (std::nothrow) char[WORK_SIZE]);
    if (work == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    const char* open = m_kind == KIND_AVT ? "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\">\n"
                                          : "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/RCS/\">\n";
    char* pos = work.get();
    unsigned long left = WORK_SIZE;
    int n = snprintf(pos, left, "%s", open);
    pos += n;
    left -= static_cast<unsigned long>(n);
    for (uint32_t i = 0; i < m_count; ++i) {
        int rc = m_instances[i]->Serialize(pos, left);
        if (rc != UPNP_OK) {
            return rc;
        }
        // The instance returns only a code, so the length written is found from its terminator.
        // That is why each instance has to leave terminated text at pos.
        size_t written = strlen(pos);
        pos += written;
        left -= written;
        // left includes the terminator's byte, so a value of 1 means there is no room for another
        // character.
        if (left <= 1) {
            return UPNP_ERR_TRUNCATED;
        }
    }
    n = snprintf(pos, left, "%s", "</Event>\n");
    // snprintf returns the length it needed without the terminator. The closing line has 9
    // characters, so it fits with 10 bytes left but not with 9.
    if (n < 0 || static_cast<unsigned long>(n) >= left) {
        return UPNP_ERR_TRUNCATED;
    }
    // Values were already escaped by their instances, so they are escaped twice in the result,
    // while the tags are escaped once.
    return UpnpDaUtilEscapeXML(buf, work.get(), len);
}

int UpnpAvLastChange::Set(const char* text)
{
    // A failed construction is permanent: without the array there is nowhere to store what is
    // read, and the status stays at the memory error.
    if (m_status == VASK_ERR_NO_MEMORY && m_instances == nullptr) {
        return UPNP_ERR_INVALID;
    }
    if (text == nullptr || text[0] == '\0') {
        m_status = UPNP_ERR_INVALID;
        return UPNP_ERR_INVALID;
    }
    VaskXmlSchemaParser parser;
    std::unique_ptr<upnpAvLastChangeSchema> schema(new (std::nothrow) upnpAvLastChangeSchema(this));
    // The reader is checked before parsing, so on this return no instance has been added and
    // m_status keeps its earlier value.
    if (schema == nullptr || !schema->IsMemoryAllocated() || schema->GetStatus() != UPNP_OK) {
        return VASK_ERR_NO_MEMORY;
    }
    parser.SetSchema(schema.get());
    int status = parser.Parse(text);
    // An aborted read is the reader's status, whatever the parser made of the stop.
    if (schema->IsAborted()) {
        status = schema->GetStatus();
    }
    m_status = static_cast<uint32_t>(status);
    return status;
}
