// The in-memory device description and its element edits.
#include "DeviceDescriptionImpl.h"

#include <string.h>

#include <memory>
#include <new>

#include "PirlDmsServerTexts.h"
#include "UpnpDaUtil.h"
#include "VaskStatus.h"

// Holds the description as one heap string that every edit replaces whole. Init loads it from the
// file and so drops earlier edits, which means that edits belong after a successful Init. A name
// or UDN is first XML-escaped, then spliced between its tags by modifyString, which puts a newly
// built string in place of the old one. Pointers got from GetBuffer before an edit or a reload are
// therefore dead after it.
DeviceDescriptionImpl::DeviceDescriptionImpl() : m_description(nullptr), m_documentRoot(nullptr) {}

DeviceDescriptionImpl::~DeviceDescriptionImpl()
{
    delete[] m_description;
    delete[] m_documentRoot;
}

int DeviceDescriptionImpl::Init()
{
    delete[] m_documentRoot;
    m_documentRoot = PirlDmsServerTexts::CopyDocumentRoot();
    if (m_documentRoot == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    const char* file = GetFilePath();
    size_t rootLength = strlen(m_documentRoot);
    std::unique_ptr<char[]> path(new (std::nothrow) char[rootLength + strlen(file) + 1]);
    if (!path) {
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(path.get(), m_documentRoot, rootLength);
    strcpy(path.get() + rootLength, file);
    char* text = nullptr;
    if (UpnpDaUtilReadAFile(path.get(), &text) != 0 || text == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // The old text goes only once the new one is read, so a failed read leaves the previous
    // description in place.
    delete[] m_description;
    m_description = text;
    return VASK_OK;
}

void DeviceDescriptionImpl::GetBuffer(const char** buffer) const
{
    if (buffer != nullptr) {
        *buffer = m_description;
    }
}

int DeviceDescriptionImpl::modifyEscaped(const char* text, const char* startTag, const char* endTag)
{
    size_t length = strlen(text);
    // The longest predefined XML entities, such as "&quot;", take six characters, so six per input
    // byte plus the terminator covers the worst case: an 8-byte name gets 49 bytes.
    size_t size = length * 6 + 1;
    std::unique_ptr<char[]> escaped(new (std::nothrow) char[size]);
    if (!escaped) {
        return VASK_ERR_NO_MEMORY;
    }
    if (UpnpDaUtilEscapeXML(escaped.get(), text, size) != 0) {
        return VASK_ERR_FAILURE;
    }
    return modifyString(escaped.get(), startTag, endTag);
}

int DeviceDescriptionImpl::ModifyFriendlyName(const char* name)
{
    if (name == nullptr) {
        // Unlike a plain Init, this drops the text before the reload; if that fails, the
        // description stays null and further edits give VASK_ERR_FAILURE until an Init succeeds.
        delete[] m_description;
        m_description = nullptr;
        return Init();
    }
    if (name[0] == '\0') {
        return VASK_ERR_FAILURE;
    }
    return modifyEscaped(name, "<friendlyName>", "</friendlyName>");
}

int DeviceDescriptionImpl::ModifyUDN(const char* value)
{
    std::unique_ptr<char[]> format(PirlDmsServerTexts::CopyUdnFormat());
    char udn[PirlDmsServerTexts::UDN_SIZE];
    PirlDmsServerTexts::BuildUdn(format.get(), value, udn);
    int rc = modifyEscaped(udn, "<UDN>", "</UDN>");
    // The process-wide UDN changes only after the description took the new one, so a failed edit
    // leaves it alone.
    if (rc == VASK_OK) {
        rc = PirlDmsServerTexts::SetUdn(udn);
    }
    return rc;
}

int DeviceDescriptionImpl::modifyString(const char* text, const char* startTag, const char* endTag)
{
    if (m_description == nullptr || text == nullptr) {
        return VASK_ERR_FAILURE;
    }
    const char* start = strstr(m_description, startTag);
    if (start == nullptr) {
        return VASK_ERR_FAILURE;
    }
    const char* contentStart = start + strlen(startTag);
    const char* end = strstr(contentStart, endTag);
    if (end == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // The tail starts at the end tag, so both tags survive. Putting "new1" into "<UDN>old</UDN>"
    // gives head 5, text 4 and tail 6, hence 16 bytes with the terminator.
    size_t head = size_t(contentStart - m_description);
    size_t textLength = strlen(text);
    size_t tail = strlen(end);
    char* fresh = new (std::nothrow) char[head + textLength + tail + 1];
    if (fresh == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(fresh, m_description, head);
    memcpy(fresh + head, text, textLength);
    memcpy(fresh + head + textLength, end, tail + 1);
    // Must follow the copies, since end points into the old text.
    delete[] m_description;
    m_description = fresh;
    return VASK_OK;
}
