// The description rewrites by substring search.
#include "UpnpDDChange.h"

#include <string.h>

#include <memory>
#include <new>

#include "UpnpDaUtil.h"
#include "VaskStatus.h"

namespace
{

// The content to insert, XML-escaped; null and *rc set on failure.
char* escapeContent(const char* text, int* rc)
{
    // The longest predefined XML entity has six characters, so six bytes per input byte plus the
    // terminator are enough even if every byte is escaped: a 10-byte text gets 61.
    size_t size = strlen(text) * 6 + 1;
    char* out = new (std::nothrow) char[size];
    if (out == nullptr) {
        *rc = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    if (UpnpDaUtilEscapeXML(out, text, size) != 0) {
        delete[] out;
        *rc = VASK_ERR_FAILURE;
        return nullptr;
    }
    return out;
}

// Replaces what lies between the end of open (found at openAt) and the first close after it.
int replaceContent(UpnpDD& description, const char* openAt, const char* open, const char* close,
                   const char* content)
{
    const char* text = description.GetText();
    const char* contentStart = openAt + strlen(open);
    const char* closeAt = strstr(contentStart, close);
    if (closeAt == nullptr) {
        return VASK_ERR_FAILURE;
    }
    size_t head = static_cast<size_t>(contentStart - text);
    size_t middle = strlen(content);
    size_t tail = strlen(closeAt);
    // The parts are joined in a separate buffer because head and tail are still read from the old
    // text. With a 5-character opening tag at offset 3, head is 8; with 2 new characters and 10
    // from the closing tag on, 21 bytes are needed.
    std::unique_ptr<char[]> doc(new (std::nothrow) char[head + middle + tail + 1]);
    if (!doc) {
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(doc.get(), text, head);
    memcpy(doc.get() + head, content, middle);
    // The extra byte brings the terminator along.
    memcpy(doc.get() + head + middle, closeAt, tail + 1);
    // SetText drops the old text, so openAt and every other pointer into it are dead after this
    // call.
    return description.SetText(doc.get());
}

// open has to match character for character, so an opening tag that carries attributes is not
// found.
int replaceFirst(UpnpDD& description, const char* open, const char* close, const char* content)
{
    const char* text = description.GetText();
    if (text == nullptr) {
        return VASK_ERR_FAILURE;
    }
    const char* openAt = strstr(text, open);
    if (openAt == nullptr) {
        return VASK_ERR_FAILURE;
    }
    return replaceContent(description, openAt, open, close, content);
}

bool safeUdn(const char* udn)
{
    // Bytes are read as unsigned so that UTF-8 bytes from 0x80 up pass; as signed values they
    // would fall below 0x20 and be refused.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(udn); *p != '\0'; p++) {
        if (*p < 0x20 || *p == 0x7f || *p == '<' || *p == '>' || *p == '&' || *p == '"' || *p == '\'') {
            return false;
        }
    }
    return true;
}

} // namespace

UpnpDDFriendlyNameChange::UpnpDDFriendlyNameChange(const char* friendlyName, UpnpDDChange* /*next*/)
    : m_friendlyName(friendlyName)
{
}

int UpnpDDFriendlyNameChange::ChangeDD(UpnpDD& description)
{
    // Tested before escaping, which takes the length of the name.
    if (m_friendlyName.IsNull() || description.GetText() == nullptr) {
        return VASK_ERR_FAILURE;
    }
    int rc = 0;
    std::unique_ptr<char[]> content(escapeContent(m_friendlyName.CStr(), &rc));
    if (!content) {
        return rc;
    }
    return replaceFirst(description, "<friendlyName>", "</friendlyName>", content.get());
}

UpnpDDUdnChange::UpnpDDUdnChange(const char* udn, UpnpDDChange* /*next*/) : m_udn(udn) {}

int UpnpDDUdnChange::ChangeDD(UpnpDD& description)
{
    if (m_udn.IsNull() || !safeUdn(m_udn.CStr())) {
        return VASK_ERR_FAILURE;
    }
    return replaceFirst(description, "<UDN>", "</UDN>", m_udn.CStr());
}

UpnpDDSingleTextChange::UpnpDDSingleTextChange(const char* tag, const char* text, int occurrence)
    : m_tag(tag), m_text(text), m_occurrence(occurrence)
{
}

int UpnpDDSingleTextChange::ChangeDD(UpnpDD& description)
{
    if (m_tag.IsNull() || m_text.IsNull()) {
        return VASK_ERR_NO_MEMORY;
    }
    // An occurrence below 1 would skip the search loop and hand a null position to replaceContent.
    if (description.GetText() == nullptr || m_occurrence < 1) {
        return VASK_ERR_FAILURE;
    }
    int rc = 0;
    std::unique_ptr<char[]> content(escapeContent(m_text.CStr(), &rc));
    if (!content) {
        return rc;
    }
    VaskString open;
    VaskString close;
    if (open.Sprintf("<%s>", m_tag.CStr()) != 0 || close.Sprintf("</%s>", m_tag.CStr()) != 0) {
        return VASK_ERR_NO_MEMORY;
    }
    const char* text = description.GetText();
    const char* at = nullptr;
    const char* from = text;
    for (int32_t n = 0; n < m_occurrence; n++) {
        at = strstr(from, open.CStr());
        if (at == nullptr) {
            return VASK_ERR_FAILURE;
        }
        // The next search starts on the last character of this match, so the same tag is not
        // counted twice. For a 3-character tag found at offset 10 it resumes at 12.
        from = at + open.Length() - 1; // the '>' that ends the match
    }
    return replaceContent(description, at, open.CStr(), close.CStr(), content.get());
}
