// The conversions of the AV action frame, one per argument type.
#include "UpnpCpAvAction.h"

#include <new>

#include "UpnpAvStatus.h"

// Moves typed values between the action classes and the argument converter. The setInArgs and
// readOutArgs templates of the frame choose a put or get overload by the type of each argument, so
// a new argument type needs an overload here before an action can bind it. Plain values go through
// SetValue and GetValue, AV types through SetValueAv and GetValueAv. A nonzero code makes the
// frame skip the remaining arguments and is then mapped to an action error.
int UpnpCpAvAction::put(UpnpAvArgumentsConverter& c, const char* name, const char* value)
{
    return c.SetValue(name, value);
}

// The cast names the fundamental type, so the same SetValue overload is chosen whatever type
// stands behind uint32_t.
int UpnpCpAvAction::put(UpnpAvArgumentsConverter& c, const char* name, uint32_t value)
{
    return c.SetValue(name, static_cast<unsigned int>(value));
}

int UpnpCpAvAction::put(UpnpAvArgumentsConverter& c, const char* name, int32_t value)
{
    return c.SetValue(name, static_cast<int>(value));
}

// Without this overload a bool would still compile, but would be promoted to an integer and sent
// through a numeric put.
int UpnpCpAvAction::put(UpnpAvArgumentsConverter& c, const char* name, bool value)
{
    return c.SetValue(name, value);
}

int UpnpCpAvAction::put(UpnpAvArgumentsConverter& c, const char* name, const VaskCsvString& value)
{
    return c.SetValue(name, value);
}

int UpnpCpAvAction::put(UpnpAvArgumentsConverter& c, const char* name, UpnpCdsBrowseFlag value)
{
    return c.SetValueAv(name, value);
}

// The enumerators are used unqualified, so this enum converts to integers implicitly; without an
// overload of its own a direction could end up in a numeric put.
int UpnpCpAvAction::put(UpnpAvArgumentsConverter& c, const char* name, UpnpCmsDirection value)
{
    return c.SetValueAv(name, value);
}

int UpnpCpAvAction::put(UpnpAvArgumentsConverter& c, const char* name, UpnpAvtSeekMode value)
{
    return c.SetValueAv(name, value);
}

int UpnpCpAvAction::put(UpnpAvArgumentsConverter& c, const char* name, const UpnpCdsResult& value)
{
    return c.SetValueAv(name, value);
}

int UpnpCpAvAction::put(UpnpAvArgumentsConverter& c, const char* name, const UpnpCdsTagValueList& value)
{
    return c.SetValueAv(name, value);
}

int UpnpCpAvAction::put(UpnpAvArgumentsConverter& c, const char* name, const UpnpXSrsResult& value)
{
    return c.SetValueAv(name, value);
}

int UpnpCpAvAction::put(UpnpAvArgumentsConverter& c, const char* name, const UpnpCpX_StartWFDResult& value)
{
    return c.SetValueAv(name, value);
}

namespace
{
// Reads a new object into the field; the field takes whatever was made, even on failure.
template <class T>
int readInto(const UpnpAvArgumentsConverter& c, const char* name, std::unique_ptr<T>& field)
{
    // Starts as null, so a getter that fails without making an object leaves the field empty.
    T* value = nullptr;
    int rc = c.GetValue(name, &value);
    // Runs before the code is looked at, so an object made by a failing call is freed with the
    // action. It also frees what an earlier read left in the field.
    field.reset(value);
    return rc;
}
} // namespace

// The field frees its text with delete[], so the text from the getter has to be an array made with
// new[].
int UpnpCpAvAction::get(const UpnpAvArgumentsConverter& c, const char* name, std::unique_ptr<char[]>& field)
{
    char* value = nullptr;
    int rc = c.GetValue(name, &value);
    field.reset(value);
    return rc;
}

// Fetches the list as text and parses it here. When the fetch itself fails the field is left as it
// was, unlike in the other pointer getters, which overwrite it.
int UpnpCpAvAction::get(const UpnpAvArgumentsConverter& c, const char* name,
                        std::unique_ptr<VaskCsvString>& field)
{
    // The list parser reads "" as one empty element; an empty argument is an empty list.
    char* text = nullptr;
    int rc = c.GetValue(name, &text);
    // Owns the text from here on, so each return below frees it, including the one for a failed
    // fetch.
    std::unique_ptr<char[]> owned(text);
    if (rc != 0) {
        return rc;
    }
    // A success code without text counts as invalid; the check must come before *text is read
    // below.
    if (text == nullptr) {
        return UPNP_ERR_INVALID;
    }
    // An argument "" takes the first branch, while "a,b" goes to the parser. The nothrow form
    // turns a failed allocation into a null field, which the next check reports.
    field.reset(*text == '\0' ? new (std::nothrow) VaskCsvString(1) : new (std::nothrow) VaskCsvString(text));
    if (!field) {
        return VASK_ERR_NO_MEMORY;
    }
    // A constructor cannot return a code, so the outcome of parsing has to be asked for
    // separately.
    const int status = field->GetStatus();
    if (status != 0) {
        field.reset(); // an unterminated escape or a lost element is no list
        // Only lack of memory keeps its own code; any other status becomes UPNP_ERR_INVALID. The
        // casts make both arms a plain int.
        return status == VASK_ERR_NO_MEMORY ? static_cast<int>(VASK_ERR_NO_MEMORY)
                                            : static_cast<int>(UPNP_ERR_INVALID);
    }
    return 0;
}

int UpnpCpAvAction::get(const UpnpAvArgumentsConverter& c, const char* name,
                        std::unique_ptr<UpnpCsvUI4>& field)
{
    return readInto(c, name, field);
}

int UpnpCpAvAction::get(const UpnpAvArgumentsConverter& c, const char* name,
                        std::unique_ptr<UpnpCdsResult>& field)
{
    // The same steps as readInto, written out because this type is read with GetValueAv instead of
    // GetValue.
    UpnpCdsResult* value = nullptr;
    int rc = c.GetValueAv(name, &value);
    field.reset(value);
    return rc;
}

int UpnpCpAvAction::get(const UpnpAvArgumentsConverter& c, const char* name,
                        std::unique_ptr<UpnpXSrsResult>& field)
{
    UpnpXSrsResult* value = nullptr;
    int rc = c.GetValueAv(name, &value);
    field.reset(value);
    return rc;
}

int UpnpCpAvAction::get(const UpnpAvArgumentsConverter& c, const char* name, uint32_t& field)
{
    // A pointer to uint32_t need not match the getter's parameter, so the value passes through a
    // local. The field is assigned even on failure and becomes 0 if the getter wrote nothing.
    unsigned int value = 0;
    int rc = c.GetValue(name, &value);
    field = value;
    return rc;
}

int UpnpCpAvAction::get(const UpnpAvArgumentsConverter& c, const char* name, int32_t& field)
{
    int value = 0;
    int rc = c.GetValue(name, &value);
    field = value;
    return rc;
}

int UpnpCpAvAction::get(const UpnpAvArgumentsConverter& c, const char* name, bool& field)
{
    return c.GetValue(name, &field);
}

// Hands the field itself to the converter, so if a failing getter writes nothing, the value set by
// the action's constructor stays.
int UpnpCpAvAction::get(const UpnpAvArgumentsConverter& c, const char* name, UpnpCmsDirection& field)
{
    return c.GetValueAv(name, &field);
}

int UpnpCpAvAction::get(const UpnpAvArgumentsConverter& c, const char* name, UpnpCmsConnectionStatus& field)
{
    return c.GetValueAv(name, &field);
}

int UpnpCpAvAction::get(const UpnpAvArgumentsConverter& c, const char* name, UpnpAvtTransportState& field)
{
    return c.GetValueAv(name, &field);
}

int UpnpCpAvAction::get(const UpnpAvArgumentsConverter& c, const char* name,
                        UpnpAvtRecordMediumWriteStatus& field)
{
    return c.GetValueAv(name, &field);
}
