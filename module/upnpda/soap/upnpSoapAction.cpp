// Action records and the request and response writer.
#include "upnpSoapAction.h"

#include <new>

#include "UpnpStatus.h"
#include "VaskUtil.h"
#include "upnpSoapWireInternal.h"

namespace
{
// Keeps the arguments of an action as heap records in the base array and writes the whole envelope
// as text. serializeAction works in two passes over the same pieces, first adding up the length
// and then filling a buffer of exactly that size, so a change to one pass needs the same change in
// the other. The setters must have stored a service type and an action name before it can write.
const unsigned int kInitialCapacity = 10;

// Null is refused before the old text is freed, so the field survives a 2003. After a 2002 the
// field is null, and serializeAction then answers 2004.
int ReplaceCopy(char** field, const char* text)
{
    if (!text) {
        return VASK_ERR_INVALID;
    }
    delete[] * field;
    *field = vaskUtilStrDup(text);
    return *field ? VASK_OK : VASK_ERR_NO_MEMORY;
}
} // namespace

upnpSoapAction::upnpSoapAction() : VaskArray(kInitialCapacity), m_serviceType(nullptr), m_actionName(nullptr)
{
}

upnpSoapAction::~upnpSoapAction()
{
    // The records go but their texts stay, so an owner whose texts are new[] arrays calls
    // RemoveAllArguments(true) before the action is deleted.
    RemoveAllArguments(false);
    delete[] m_serviceType;
    delete[] m_actionName;
}

int upnpSoapAction::SetServiceType(const char* serviceType)
{
    return ReplaceCopy(&m_serviceType, serviceType);
}

int upnpSoapAction::SetActionName(const char* actionName)
{
    return ReplaceCopy(&m_actionName, actionName);
}

int upnpSoapAction::AddArgument(char* name, char* value)
{
    if (!name || !value) {
        return VASK_ERR_INVALID;
    }
    UpnpArgument* record = new (std::nothrow) UpnpArgument;
    if (!record) {
        return VASK_ERR_NO_MEMORY;
    }
    record->name = name;
    record->value = value;
    // On failure only the record is deleted. Both texts remain the caller's, which must free them
    // if it made them for this call.
    if (Push(record) != VASK_OK) {
        delete record;
        return VASK_ERR_NO_MEMORY;
    }
    return VASK_OK;
}

UpnpArgument* upnpSoapAction::GetArgument(unsigned int index) const
{
    return static_cast<UpnpArgument*>(Get(index));
}

void upnpSoapAction::RemoveAllArguments(bool deleteTexts)
{
    while (GetSize() > 0) {
        // Each record is taken off the list before it is deleted, so the list holds no dead
        // pointer at any step.
        UpnpArgument* record = static_cast<UpnpArgument*>(Pop());
        if (record && deleteTexts) {
            delete[] record->name;
            delete[] record->value;
        }
        delete record;
    }
}

int upnpSoapAction::serializeAction(const char* suffix, unsigned long maxLength, char** text,
                                    unsigned long* length) const
{
    using namespace upnpSoapWire;
    // Tested before the outputs, so an unset action gives 2004 even with null outputs.
    if (!m_serviceType || !m_actionName) {
        return VASK_ERR_STATE;
    }
    if (!text || !length) {
        return VASK_ERR_INVALID;
    }
    *text = nullptr;
    const size_t typeLength = strlen(m_serviceType);
    const size_t actionLength = strlen(m_actionName);
    const size_t suffixLength = strlen(suffix);

    // <u:A[suffix] xmlns:u="T"> ... </u:A[suffix]>
    Length total;
    total.Add(Len(kHead) + Len(kTail));
    total.Add(Len("<u:") + Len(" xmlns:u=\"") + Len("\">") + Len("</u:") + Len(">"));
    // Name and suffix occur in the start and the end tag, hence twice: "Play" with "Response" is
    // 12 characters and counts 24.
    total.Add(actionLength + suffixLength, 2);
    total.Add(typeLength);
    const unsigned int count = GetSize();
    for (unsigned int i = 0; i < count; ++i) {
        const UpnpArgument* argument = GetArgument(i);
        // An argument A with value 1 adds 2 for the names, 1 for the value and 5 for the brackets,
        // which is 8, the length of <A>1</A>.
        total.Add(strlen(argument->name), 2);
        total.Add(strlen(argument->value));
        total.Add(Len("<></>"));
    }
    // A sum that does not fit is reported with length 0, which tells it from a failed allocation
    // below, where the exact length stays stored.
    if (!total.Fits()) {
        *length = 0;
        return VASK_ERR_NO_MEMORY;
    }
    *length = static_cast<unsigned long>(total.Total());
    // The NUL is not counted: a text of 100 characters passes a maxLength of 100 and gets a buffer
    // of 101.
    if (total.Total() > maxLength) {
        return VASK_ERR_BUFFER_TOO_SMALL;
    }
    char* buffer = new (std::nothrow) char[total.Total() + 1];
    if (!buffer) {
        return VASK_ERR_NO_MEMORY;
    }
    // Put returns the place behind what it wrote, so each piece starts where the last one ended.
    char* out = Put(buffer, kHead, Len(kHead));
    out = Put(out, "<u:", 3);
    out = Put(out, m_actionName, actionLength);
    out = Put(out, suffix, suffixLength);
    out = Put(out, " xmlns:u=\"", 10);
    out = Put(out, m_serviceType, typeLength);
    out = Put(out, "\">", 2);
    for (unsigned int i = 0; i < count; ++i) {
        const UpnpArgument* argument = GetArgument(i);
        const size_t nameLength = strlen(argument->name);
        out = Put(out, "<", 1);
        out = Put(out, argument->name, nameLength);
        out = Put(out, ">", 1);
        out = Put(out, argument->value);
        out = Put(out, "</", 2);
        out = Put(out, argument->name, nameLength);
        out = Put(out, ">", 1);
    }
    out = Put(out, "</u:", 4);
    out = Put(out, m_actionName, actionLength);
    out = Put(out, suffix, suffixLength);
    out = Put(out, ">", 1);
    out = Put(out, kTail, Len(kTail));
    *out = '\0';
    *text = buffer;
    return VASK_OK;
}
