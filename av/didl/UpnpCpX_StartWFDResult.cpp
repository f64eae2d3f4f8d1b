// UpnpCpX_StartWFDResult: its header and footer around the plain object text.
#include "UpnpCpX_StartWFDResult.h"

#include "UpnpAvStatus.h"

// Writes an X_StartWFD document by forwarding the public calls to the base class, the filtered
// ones with this class's own HEADER and FOOTER. The per-object steps use the list-order calls of
// the base object, for the text and for its length alike, so the two stay in agreement.
const char* const UpnpCpX_StartWFDResult::HEADER =
    "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"\n"
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"\n"
    "xmlns:av=\"urn:schemas-tavo-com:av\">\n";
const char* const UpnpCpX_StartWFDResult::FOOTER = "</DIDL-Lite>\n";

int UpnpCpX_StartWFDResult::serializeObject(const UpnpAvObject* object, char** pos, unsigned long* remaining,
                                            const UpnpMmFilter* filter) const
{
    // Titles are not moved forward: upnp:class followed by dc:title is written in that order,
    // where UpnpCdsPropertyList::Serialize would put dc:title first.
    return object->SerializeInListOrder(pos, remaining, filter);
}

int64_t UpnpCpX_StartWFDResult::objectLength(const UpnpAvObject* object, bool escaped,
                                             const UpnpMmFilter* filter) const
{
    // Takes the filter given to the writing step, since a property left out there must not be
    // counted here.
    return object->GetSerializedLengthInListOrder(escaped, filter);
}

int UpnpCpX_StartWFDResult::Serialize(char* buf, int len, int escape)
{
    return serializeAll(buf, len, escape);
}

int UpnpCpX_StartWFDResult::Serialize(char* buf, int len, const UpnpMmFilter* filter, int escape)
{
    return serializeDocument(buf, len, filter, escape, HEADER, FOOTER);
}

int UpnpCpX_StartWFDResult::GetSerializedLength(int escape, int* err)
{
    return serializedAllLength(escape, err);
}

int UpnpCpX_StartWFDResult::GetSerializedLength(const UpnpMmFilter* filter, int escape, int* err)
{
    return serializedDocumentLength(filter, escape, err, HEADER, FOOTER);
}
