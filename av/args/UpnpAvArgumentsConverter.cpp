// AV argument conversion: texts are read in place through getConstValue and stored as
// copies through setValue, so every form shares the base's lookup and error codes.
#include "UpnpAvArgumentsConverter.h"

#include <memory>
#include <new>

#include "UpnpAvStatus.h"
#include "UpnpCdsResult.h"
#include "UpnpCdsTagValueList.h"
#include "UpnpCpX_StartWFDResult.h"
#include "UpnpDaUtil.h"
#include "UpnpXSrsResult.h"

// Converts AV arguments between their text form and typed values, in two mirrored directions.
// Reading fetches the text with getConstValue, then builds a document from it or looks it up as an
// enumeration; writing turns the value into text first and hands it to setValue last, so a failed
// conversion leaves the argument untouched. The public overloads only pick a helper, a conversion
// and a default. The base's failure codes pass through unchanged, and a document's own status is
// returned as the result code.
template <class R> int UpnpAvArgumentsConverter::readDocument(const char* name, R** value) const
{
    if (value == nullptr) {
        return UPNP_ERR_INVALID;
    }
    *value = nullptr;
    const char* text = nullptr;
    int rc = getConstValue(name, &text);
    if (rc != UPNP_OK) {
        return rc;
    }
    if (text == nullptr || text[0] == '\0') {
        return UPNP_ERR_INVALID;
    }
    // The constructor parses the text and reports through Status(), so the object exists even when
    // the text was bad. The unique_ptr frees it on that path, and only a document with status 0 is
    // released to the caller, who must delete it.
    std::unique_ptr<R> document(new (std::nothrow) R(text));
    if (document == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (document->Status() != UPNP_OK) {
        return document->Status();
    }
    *value = document.release();
    return UPNP_OK;
}

// Two different fallbacks can end up in *value: missing when there is no text, and whatever
// convert returns for an unknown text. For a direction, an absent argument leaves Output while the
// text "Sideways" stores Input, both with an error code, so the value means nothing until the
// result is checked.
template <class E>
int UpnpAvArgumentsConverter::readEnum(const char* name, E* value, E missing, E (*convert)(const char*),
                                       bool unknownIsError) const
{
    if (value == nullptr) {
        return UPNP_ERR_INVALID;
    }
    *value = missing;
    const char* text = nullptr;
    int rc = getConstValue(name, &text);
    if (rc != UPNP_OK) {
        return rc;
    }
    if (text == nullptr) {
        return UPNP_ERR_INVALID;
    }
    // The module error number is per thread: the clear, the conversion and this read see
    // only this call's result.
    *value = convert(text);
    if (unknownIsError && UpnpDaUtilErrno() == UPNP_AV_ERRNO_UNKNOWN) {
        return UPNP_ERR_INVALID;
    }
    return UPNP_OK;
}

// A null text is how the enumeration conversions report a value outside their table, so the check
// here turns such a value into an error for all the enumeration setters.
int UpnpAvArgumentsConverter::writeText(const char* name, const char* text)
{
    if (text == nullptr) {
        return UPNP_ERR_INVALID;
    }
    return setValue(name, text);
}

// Works in two passes: the first measures, the second writes into a buffer of exactly that size.
// Both pass the same 0 as option, so the measured length and the written text describe the same
// form.
int UpnpAvArgumentsConverter::writeDocument(const char* name, const UpnpAvResult& value)
{
    // The documents' writers change nothing, but their slots are not const.
    UpnpAvResult& document = const_cast<UpnpAvResult&>(value);
    int err = UPNP_OK;
    int n = document.GetSerializedLength(0, &err);
    if (err != UPNP_OK) {
        return err;
    }
    if (n < 0) {
        return VASK_ERR_FAILURE;
    }
    // A length of 65535 still passes and gets a buffer of 65536 bytes with the terminator; 65536
    // is refused. The limit also keeps n + 1 from overflowing.
    if (n > MAX_DOCUMENT_LENGTH) {
        return UPNP_ERR_TRUNCATED;
    }
    std::unique_ptr<char[]> buf(new (std::nothrow) char[n + 1]);
    if (buf == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    int rc = document.Serialize(buf.get(), n + 1, 0);
    if (rc != UPNP_OK) {
        return rc;
    }
    return setValue(name, buf.get());
}

int UpnpAvArgumentsConverter::GetValueAv(const char* name, UpnpCdsResult** value) const
{
    return readDocument(name, value);
}

int UpnpAvArgumentsConverter::GetValueAv(const char* name, UpnpCmsDirection* value) const
{
    return readEnum(name, value, UPNP_CMS_OUTPUT, UpnpCmsUtilString2Direction, true);
}

int UpnpAvArgumentsConverter::GetValueAv(const char* name, UpnpCmsConnectionStatus* value) const
{
    return readEnum(name, value, UPNP_CMS_STATUS_UNKNOWN, UpnpCmsUtilString2ConnectionStatus, true);
}

// The only enumeration read with unknownIsError false: a text outside the table gives
// UPNP_AVT_MEDIUM_UNKNOWN and success, while a missing argument is still an error.
int UpnpAvArgumentsConverter::GetValueAv(const char* name, UpnpAvtRecordMediumWriteStatus* value) const
{
    return readEnum(name, value, UPNP_AVT_MEDIUM_UNKNOWN, UpnpAvtUtilString2RecordMediumWriteStatus, false);
}

int UpnpAvArgumentsConverter::GetValueAv(const char* name, UpnpAvtTransportState* value) const
{
    return readEnum(name, value, UPNP_AVT_NO_MEDIA_PRESENT, UpnpAvtUtilString2TransportState, true);
}

int UpnpAvArgumentsConverter::GetValueAv(const char* name, UpnpXSrsResult** value) const
{
    return readDocument(name, value);
}

int UpnpAvArgumentsConverter::SetValueAv(const char* name, UpnpCdsBrowseFlag value)
{
    return writeText(name, UpnpCdsUtilBrowseFlag2String(value));
}

int UpnpAvArgumentsConverter::SetValueAv(const char* name, const UpnpCdsResult& value)
{
    return writeDocument(name, value);
}

// The list is no UpnpAvResult, so there is no measuring pass: it is written straight into a fixed
// heap buffer, and its own code comes back if that fails.
int UpnpAvArgumentsConverter::SetValueAv(const char* name, const UpnpCdsTagValueList& value)
{
    std::unique_ptr<char[]> buf(new (std::nothrow) char[TAG_VALUE_BUFFER_SIZE]);
    if (buf == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    int rc = value.Serialize(buf.get(), static_cast<int>(TAG_VALUE_BUFFER_SIZE));
    if (rc != UPNP_OK) {
        return rc;
    }
    return setValue(name, buf.get());
}

int UpnpAvArgumentsConverter::SetValueAv(const char* name, UpnpCmsDirection value)
{
    return writeText(name, UpnpCmsUtilDirection2String(value));
}

// UPNP_AVT_SEEK_UNKNOWN has no text, so passing it ends in UPNP_ERR_INVALID.
int UpnpAvArgumentsConverter::SetValueAv(const char* name, UpnpAvtSeekMode value)
{
    return writeText(name, UpnpAvtUtilSeekMode2String(value));
}

int UpnpAvArgumentsConverter::SetValueAv(const char* name, const UpnpXSrsResult& value)
{
    return writeDocument(name, value);
}

int UpnpAvArgumentsConverter::SetValueAv(const char* name, const UpnpCpX_StartWFDResult& value)
{
    return writeDocument(name, value);
}
