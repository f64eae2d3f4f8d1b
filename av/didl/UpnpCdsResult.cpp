// UpnpCdsResult: the DIDL-Lite header and footer, object footers and the reader run.
#include "UpnpCdsResult.h"

#include <memory>
#include <new>

#include "UpnpAvStatus.h"
#include "upnpCdsResultSchema.h"

// Writes and reads a DIDL-Lite document. The filtered calls give the base class HEADER and FOOTER
// to put around the objects, while serializeObject and objectLength handle one object each. Those
// two mirror each other, so text added in one must be counted in the other. Reading goes through a
// schema reader that is given this result as its target, and its code is both stored in m_status
// and returned.
const char* const UpnpCdsResult::HEADER = "<DIDL-Lite xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                                          "xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"\n"
                                          "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"\n"
                                          "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\"\n"
                                          "xmlns:arib=\"urn:schemas-arib-or-jp:elements-1-0/\"\n"
                                          "xmlns:av=\"urn:schemas-tavo-com:av\">\n";
const char* const UpnpCdsResult::FOOTER = "</DIDL-Lite>\n";

UpnpCdsResult::UpnpCdsResult(int capacity) : UpnpAvResult(capacity) {}

UpnpCdsResult::UpnpCdsResult(const char* text) : UpnpAvResult(text)
{
    // A failure already recorded by the base constructor is kept, and the text is then not read.
    if (m_status == UPNP_AV_OK) {
        m_status = static_cast<uint32_t>(Parse(text));
    }
}

int UpnpCdsResult::Parse(const char* text)
{
    // Every object this document holds is a ContentDirectory object; so are the reader's.
    std::unique_ptr<upnpCdsResultSchema> schema(new (std::nothrow) upnpCdsResultSchema(this, 127));
    // The reader is allocated without throwing, so a null pointer turns into the no-memory code
    // here.
    int status = schema != nullptr ? schema->Read(text) : static_cast<int>(UPNP_AV_ERR_NO_MEMORY);
    m_status = static_cast<uint32_t>(status);
    return status;
}

int UpnpCdsResult::serializeObject(const UpnpAvObject* object, char** pos, unsigned long* remaining,
                                   const UpnpMmFilter* filter) const
{
    // The cast is unchecked and relies on the held objects being UpnpCdsObject, the type this
    // class's AddObject takes.
    const UpnpCdsObject* cds = static_cast<const UpnpCdsObject*>(object);
    int rc = cds->Serialize(pos, remaining, filter);
    // The footer hook runs only after the object was written, and the first failing code is the
    // one returned.
    return rc != UPNP_AV_OK ? rc : cds->SerializeFooter(pos, remaining);
}

int64_t UpnpCdsResult::objectLength(const UpnpAvObject* object, bool escaped,
                                    const UpnpMmFilter* filter) const
{
    const UpnpCdsObject* cds = static_cast<const UpnpCdsObject*>(object);
    int64_t length = cds->GetSerializedLength(escaped, filter);
    int64_t footer = cds->GetSerializedFooterLength(escaped);
    // A negative part makes the whole length -1 instead of being summed: -1 and 20 would otherwise
    // look like a valid 19.
    return length < 0 || footer < 0 ? -1 : length + footer;
}

int UpnpCdsResult::Serialize(char* buf, int len, int escape)
{
    return serializeAll(buf, len, escape);
}

int UpnpCdsResult::Serialize(char* buf, int len, const UpnpMmFilter* filter, int escape)
{
    return serializeDocument(buf, len, filter, escape, HEADER, FOOTER);
}

int UpnpCdsResult::GetSerializedLength(int escape, int* err)
{
    return serializedAllLength(escape, err);
}

int UpnpCdsResult::GetSerializedLength(const UpnpMmFilter* filter, int escape, int* err)
{
    // Must pass the same header and footer as the filtered Serialize, or the length would not fit
    // the text.
    return serializedDocumentLength(filter, escape, err, HEADER, FOOTER);
}
