// Typed access to the arguments of an AV action: DIDL-Lite, x_srs and X_StartWFD documents,
// tag/value lists and the AV enumerations, on top of the module's converter (its forms
// come first; these follow in a fixed order). Lives on the stack of one action call.
#ifndef UPNP_AV_ARGUMENTS_CONVERTER_H
#define UPNP_AV_ARGUMENTS_CONVERTER_H

#include "UpnpArgumentsConverter.h"
#include "UpnpAvEnumTexts.h"

class UpnpAvResult;
class UpnpCdsResult;
class UpnpCdsTagValueList;
class UpnpCpX_StartWFDResult;
class UpnpXSrsResult;

class UpnpAvArgumentsConverter : public UpnpArgumentsConverter
{
  public:
    enum {
        MAX_DOCUMENT_LENGTH = 65535, // characters of a document argument
        TAG_VALUE_BUFFER_SIZE = 65536,
    };

    explicit UpnpAvArgumentsConverter(UpnpAction* action) : UpnpArgumentsConverter(action) {}
    ~UpnpAvArgumentsConverter() override {}

    using UpnpArgumentsConverter::GetValue;
    using UpnpArgumentsConverter::SetValue;

    // A new document read from the text, the caller's. The base's failure unchanged; 7000
    // and null for a missing or empty text; the document's status (and null) when it does
    // not read; 2002.
    virtual int GetValueAv(const char* name, UpnpCdsResult** value) const;
    // Enumerations: 7000 with the default when the text is missing (Output, Unknown,
    // UNKNOWN, NO_MEDIA_PRESENT), 7000 with the conversion's value when it is unknown; an
    // unknown RecordMediumWriteStatus reads as UNKNOWN without error.
    virtual int GetValueAv(const char* name, UpnpCmsDirection* value) const;
    virtual int GetValueAv(const char* name, UpnpCmsConnectionStatus* value) const;
    virtual int GetValueAv(const char* name, UpnpAvtRecordMediumWriteStatus* value) const;
    virtual int GetValueAv(const char* name, UpnpAvtTransportState* value) const;
    virtual int GetValueAv(const char* name, UpnpXSrsResult** value) const;
    // The value's text; 7000, and nothing set, for a value without text.
    virtual int SetValueAv(const char* name, UpnpCdsBrowseFlag value);
    // The whole document, unfiltered and not escaped (the SOAP layer escapes argument
    // text): 7004 above 65535 characters; the document's code; 2002.
    virtual int SetValueAv(const char* name, const UpnpCdsResult& value);
    virtual int SetValueAv(const char* name, const UpnpCdsTagValueList& value);
    virtual int SetValueAv(const char* name, UpnpCmsDirection value);
    virtual int SetValueAv(const char* name, UpnpAvtSeekMode value);
    virtual int SetValueAv(const char* name, const UpnpXSrsResult& value);
    virtual int SetValueAv(const char* name, const UpnpCpX_StartWFDResult& value);

  private:
    template <class R> int readDocument(const char* name, R** value) const;
    template <class E>
    int readEnum(const char* name, E* value, E missing, E (*convert)(const char*), bool unknownIsError) const;
    int writeDocument(const char* name, const UpnpAvResult& document);
    int writeText(const char* name, const char* text);
};

#endif
