// UpnpXSrsResult: the x_srs header and footer around the base object text, and the read.
#include "UpnpXSrsResult.h"

#include <memory>
#include <new>

#include "UpnpAvStatus.h"
#include "upnpXSrsResultSchema.h"

// Writes and reads an x_srs document. The filtered calls give the base class HEADER and FOOTER,
// and the objects use its own per-object steps, as none are overridden here. Reading hands this
// result to a schema reader and keeps the code in m_status.
const char* const UpnpXSrsResult::HEADER = "<xsrs xmlns=\"urn:schemas-xsrs-org:metadata-1-0/x_srs/\">\n";
const char* const UpnpXSrsResult::FOOTER = "</xsrs>\n";

UpnpXSrsResult::UpnpXSrsResult(int capacity) : UpnpAvResult(capacity) {}

UpnpXSrsResult::UpnpXSrsResult(const char* text) : UpnpAvResult(text)
{
    // Text is read only if the base constructor succeeded; otherwise its code stays in place.
    if (m_status == UPNP_AV_OK) {
        m_status = static_cast<uint32_t>(Parse(text));
    }
}

int UpnpXSrsResult::Parse(const char* text)
{
    std::unique_ptr<upnpXSrsResultSchema> schema(new (std::nothrow) upnpXSrsResultSchema(this));
    // A failed allocation of the reader gives the no-memory code, and the text is not touched.
    int status = schema != nullptr ? schema->Read(text) : static_cast<int>(UPNP_AV_ERR_NO_MEMORY);
    m_status = static_cast<uint32_t>(status);
    return status;
}

int UpnpXSrsResult::Serialize(char* buf, int len, int escape)
{
    return serializeAll(buf, len, escape);
}

int UpnpXSrsResult::Serialize(char* buf, int len, const UpnpMmFilter* filter, int escape)
{
    return serializeDocument(buf, len, filter, escape, HEADER, FOOTER);
}

int UpnpXSrsResult::GetSerializedLength(int escape, int* err)
{
    return serializedAllLength(escape, err);
}

int UpnpXSrsResult::GetSerializedLength(const UpnpMmFilter* filter, int escape, int* err)
{
    // Header and footer must match those in the filtered Serialize, so that the length describes
    // the same text.
    return serializedDocumentLength(filter, escape, err, HEADER, FOOTER);
}
