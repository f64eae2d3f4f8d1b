// The media server's process-wide texts under their one mutex.
#include "PirlDmsServerTexts.h"

#include <string.h>

#include "VaskMutex.h"
#include "VaskStatus.h"

namespace
{

// In the order of their static initialisation.
VaskMutex g_textMutex;
// Reset() assigns these same starting values again, so a default changed here has to be changed
// there too.
VaskString g_sDocumentRoot("/");
VaskString g_sServerInfoAv("");
VaskString g_sServerInfoHn("");
VaskString g_sServerInfoCn("");
VaskString g_sServerInfoMn("");
VaskString g_sServerInfoMv("");
// Null rather than empty, so that readers can tell a name never set, or forgotten again, from one
// set to an empty text.
VaskString g_friendlyName(VaskString::NONE);
VaskString g_UDN_BASE_FORMAT("");
VaskString g_UDN_FIXED("");

// The length of text cut to max bytes without splitting a UTF-8 sequence.
size_t cutLength(const char* text, size_t max)
{
    size_t length = strlen(text);
    if (length <= max) {
        return length;
    }
    // text[length] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
    // lies inside a character, so it moves back to that character's lead byte. With max 4 and
    // "abc" followed by a two-byte character, text[4] is a continuation byte, length falls to 3
    // and the character is left out whole.
    length = max;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return length;
}

// A copy of at most max bytes; false when memory runs out.
bool copyCut(const char* text, size_t max, VaskString& out)
{
    if (text == nullptr) {
        out = VaskString(VaskString::NONE);
        return true;
    }
    // Built apart from out, which keeps its old value when the append fails. The copy starts
    // empty, not null, so that a null afterwards can only mean the failure.
    VaskString copy("");
    copy.append(text, cutLength(text, max));
    if (copy.IsNull()) {
        return false;
    }
    out = copy;
    return true;
}

// Copies without a cut by passing the text's own length as the limit. A null becomes empty here
// and never reaches the null case of copyCut.
bool copyText(const char* text, VaskString& out)
{
    return copyCut(text != nullptr ? text : "", strlen(text != nullptr ? text : ""), out);
}

} // namespace

int PirlDmsServerTexts::SetFriendlyName(const char* name)
{
    VaskString copy;
    if (!copyCut(name, m_FRIENDLY_NAME_MAX, copy)) {
        return VASK_ERR_NO_MEMORY;
    }
    // Locked only once the copy exists, so readers do not wait for the allocation and a failure
    // leaves the stored name alone. The other setters keep this order.
    VaskMutexGuard guard(g_textMutex);
    g_friendlyName = copy;
    return VASK_OK;
}

VaskString PirlDmsServerTexts::GetFriendlyName()
{
    // The return value is made before guard is destroyed, so the string is copied while the mutex
    // is still held.
    VaskMutexGuard guard(g_textMutex);
    return g_friendlyName;
}

int PirlDmsServerTexts::SetUdnFormat(const char* format)
{
    VaskString copy;
    // Unlike a null name, a null format is stored as empty, and BuildUdn then makes an empty UDN
    // from it.
    if (!copyCut(format != nullptr ? format : "", m_UDN_MAX, copy)) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskMutexGuard guard(g_textMutex);
    g_UDN_BASE_FORMAT = copy;
    return VASK_OK;
}

VaskString PirlDmsServerTexts::GetUdnFormat()
{
    VaskMutexGuard guard(g_textMutex);
    return g_UDN_BASE_FORMAT;
}

int PirlDmsServerTexts::BuildUdn(const char* value)
{
    // Works on a copy, so the mutex is free while the text is put together. The stored UDN does
    // not follow a later SetUdnFormat until this method runs again.
    VaskString format = GetUdnFormat();
    const char* text = format.CStr() != nullptr ? format.CStr() : "";
    // The format came from Java: it is never handed to a printf-style formatter.
    VaskString built("");
    // Only the first "%s" is replaced: the format "uuid:%s-%s" with value "7" gives "uuid:7-%s".
    // Without one, the format itself becomes the UDN and value is ignored.
    const char* conversion = strstr(text, "%s");
    if (conversion == nullptr) {
        built.append(text);
    } else {
        built.append(text, static_cast<size_t>(conversion - text));
        built.append(value != nullptr ? value : "");
        built.append(conversion + 2);
    }
    VaskString udn;
    // IsNull is tested first because copyCut accepts a null text and would report success. The
    // limit of 68 bytes applies to the finished text, so a long value can push the end of the
    // format out.
    if (built.IsNull() || !copyCut(built.CStr(), m_UDN_MAX, udn)) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskMutexGuard guard(g_textMutex);
    g_UDN_FIXED = udn;
    return VASK_OK;
}

VaskString PirlDmsServerTexts::GetUdn()
{
    VaskMutexGuard guard(g_textMutex);
    return g_UDN_FIXED;
}

int PirlDmsServerTexts::SetDocumentRoot(const char* root)
{
    VaskString copy;
    if (!copyText(root, copy)) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskMutexGuard guard(g_textMutex);
    g_sDocumentRoot = copy;
    return VASK_OK;
}

VaskString PirlDmsServerTexts::GetDocumentRoot()
{
    VaskMutexGuard guard(g_textMutex);
    return g_sDocumentRoot;
}

int PirlDmsServerTexts::SetServerInfo(const char* av, const char* hn, const char* cn, const char* mn,
                                      const char* mv)
{
    VaskString parts[5];
    // A null hn skips copyText, which would turn it into an empty text; it is set to null below.
    bool ok = copyText(av, parts[0]) && (hn == nullptr || copyText(hn, parts[1])) && copyText(cn, parts[2]) &&
              copyText(mn, parts[3]) && copyText(mv, parts[4]);
    if (!ok) {
        return VASK_ERR_NO_MEMORY;
    }
    if (hn == nullptr) {
        parts[1] = VaskString(VaskString::NONE);
    }
    // The five parts change under one lock, as GetServerInfo reads them under one, so a reader
    // gets the parts of a single call and no mixture.
    VaskMutexGuard guard(g_textMutex);
    g_sServerInfoAv = parts[0];
    g_sServerInfoHn = parts[1];
    g_sServerInfoCn = parts[2];
    g_sServerInfoMn = parts[3];
    g_sServerInfoMv = parts[4];
    return VASK_OK;
}

void PirlDmsServerTexts::GetServerInfo(VaskString (&parts)[5])
{
    VaskMutexGuard guard(g_textMutex);
    parts[0] = g_sServerInfoAv;
    parts[1] = g_sServerInfoHn;
    parts[2] = g_sServerInfoCn;
    parts[3] = g_sServerInfoMn;
    parts[4] = g_sServerInfoMv;
}

void PirlDmsServerTexts::Reset()
{
    VaskMutexGuard guard(g_textMutex);
    g_sDocumentRoot = "/";
    g_sServerInfoAv = "";
    g_sServerInfoHn = "";
    g_sServerInfoCn = "";
    g_sServerInfoMn = "";
    g_sServerInfoMv = "";
    g_friendlyName = VaskString(VaskString::NONE);
    g_UDN_BASE_FORMAT = "";
    g_UDN_FIXED = "";
}
