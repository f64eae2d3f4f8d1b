// Typed argument conversions.
#include "UpnpArgumentsConverter.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <new>

#include "UpnpCsvString.h"
#include "UpnpCsvUI4.h"
#include "UpnpDateTime.h"
#include "UpnpDuration.h"
#include "UpnpMmUtil.h"
#include "UpnpStatus.h"
#include "UpnpTimeZone.h"
#include "VaskCsvString.h"

namespace
{
// The longest 32-bit text is "-2147483648": 11 characters and the NUL make 12.
const size_t k32BitBuffer = 12;
// Both "18446744073709551615" and "-9223372036854775808" take 20 characters, 21 with the NUL, so
// one byte is spare.
const size_t k64BitBuffer = 22;
} // namespace

UpnpArgumentsConverter::UpnpArgumentsConverter(UpnpAction* action) : m_action(action) {}

UpnpArgumentsConverter::~UpnpArgumentsConverter() {}

int UpnpArgumentsConverter::getConstValue(const char* name, const char** text) const
{
    return m_action ? m_action->GetConstValue(name, text) : UPNP_ERR_INVALID;
}

int UpnpArgumentsConverter::setValue(const char* name, const char* text)
{
    return m_action ? m_action->SetValue(name, text) : UPNP_ERR_INVALID;
}

// Turns a lookup that succeeds with a null text into 7000, so the typed getters can parse the text
// without a null check of their own.
int UpnpArgumentsConverter::textOf(const char* name, const char** text) const
{
    *text = nullptr;
    // Goes through the virtual getConstValue, so a derived converter that overrides it redirects
    // the typed getters as well.
    const int result = getConstValue(name, text);
    if (result != 0) {
        return result;
    }
    return *text ? 0 : UPNP_ERR_INVALID;
}

// Shared body of the getters that hand out objects; T must be constructible from a text. The
// output is cleared before the lookup, so a failure leaves null and not a stale pointer. The
// result 0 means only that the object exists, since its parse status is not looked at here.
template <class T> int UpnpArgumentsConverter::newFromText(const char* name, T** value) const
{
    if (!value) {
        return UPNP_ERR_INVALID;
    }
    *value = nullptr;
    const char* text = nullptr;
    const int result = textOf(name, &text);
    if (result != 0) {
        return result;
    }
    *value = new (std::nothrow) T(text);
    return *value ? 0 : VASK_ERR_NO_MEMORY;
}

int UpnpArgumentsConverter::GetValue(const char* name, char** value) const
{
    // Asks the action directly and not through getConstValue, so overriding getConstValue alone
    // does not change this form.
    return m_action ? m_action->GetValue(name, value) : UPNP_ERR_INVALID;
}

int UpnpArgumentsConverter::GetValue(const char* name, UpnpCsvString** value) const
{
    return newFromText(name, value);
}

int UpnpArgumentsConverter::GetValue(const char* name, VaskCsvString** value) const
{
    return newFromText(name, value);
}

int UpnpArgumentsConverter::GetValue(const char* name, UpnpCsvUI4** value) const
{
    return newFromText(name, value);
}

int UpnpArgumentsConverter::GetValue(const char* name, unsigned int* value) const
{
    if (!value) {
        return UPNP_ERR_INVALID;
    }
    *value = 0;
    const char* text = nullptr;
    const int result = textOf(name, &text);
    // The lookup's error comes first; the text is converted only when there is one, and the
    // conversion's own result is then returned.
    return result != 0 ? result : UpnpMmUtilString2UI4(text, value);
}

int UpnpArgumentsConverter::GetValue(const char* name, int* value) const
{
    if (!value) {
        return UPNP_ERR_INVALID;
    }
    *value = 0;
    const char* text = nullptr;
    const int result = textOf(name, &text);
    return result != 0 ? result : UpnpMmUtilString2I4(text, value);
}

int UpnpArgumentsConverter::GetValue(const char* name, bool* value) const
{
    if (!value) {
        return UPNP_ERR_INVALID;
    }
    *value = false;
    const char* text = nullptr;
    const int result = textOf(name, &text);
    // Only a failed lookup is an error here. Unlike the number getters, a text that is not a known
    // form of true, such as "maybe", gives false with result 0.
    if (result != 0) {
        return result;
    }
    *value = UpnpMmUtilString2Boolean(text);
    return 0;
}

int UpnpArgumentsConverter::GetValue(const char* name, UpnpDuration** value) const
{
    return newFromText(name, value);
}

int UpnpArgumentsConverter::GetValue(const char* name, UpnpDateTime** value) const
{
    return newFromText(name, value);
}

int UpnpArgumentsConverter::GetValue(const char* name, UpnpTimeZone** value) const
{
    return newFromText(name, value);
}

int UpnpArgumentsConverter::SetValue(const char* name, const char* value)
{
    // The other SetValue overloads turn their value into text and end here, so overriding setValue
    // catches them all. The text they pass lives in a local buffer that is gone once they return,
    // so an override must copy it and not keep the pointer.
    return setValue(name, value);
}

int UpnpArgumentsConverter::SetValue(const char* name, unsigned int value)
{
    char text[k32BitBuffer];
    snprintf(text, sizeof text, "%u", value);
    // The cast names the text overload outright; the set also has a bool overload, and a pointer
    // converts to bool too.
    return SetValue(name, static_cast<const char*>(text));
}

int UpnpArgumentsConverter::SetValue(const char* name, unsigned long value)
{
    char text[k64BitBuffer];
    // The width of unsigned long depends on the platform. Widening to uint64_t makes the argument
    // match PRIu64 on 32-bit and 64-bit builds alike.
    snprintf(text, sizeof text, "%" PRIu64, static_cast<uint64_t>(value));
    return SetValue(name, static_cast<const char*>(text));
}

int UpnpArgumentsConverter::SetValue(const char* name, long value)
{
    char text[k64BitBuffer];
    snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(value));
    return SetValue(name, static_cast<const char*>(text));
}

int UpnpArgumentsConverter::SetValue(const char* name, int value)
{
    char text[k32BitBuffer];
    snprintf(text, sizeof text, "%d", value);
    return SetValue(name, static_cast<const char*>(text));
}

int UpnpArgumentsConverter::SetValue(const char* name, bool value)
{
    return SetValue(name, UpnpMmUtilBoolean2String(value));
}

int UpnpArgumentsConverter::SetValue(const char* name, const UpnpCsvString& value)
{
    // 64 KB is a lot for a thread's stack, so the buffer comes from the heap, and the unique_ptr
    // frees it on each way out.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[CSV_BUFFER_SIZE]);
    if (!buffer) {
        return VASK_ERR_NO_MEMORY;
    }
    const int result = value.Serialize(buffer.get(), CSV_BUFFER_SIZE);
    // The action is touched only after the whole list was serialised, so a failure leaves the
    // argument's earlier value in place.
    return result != 0 ? result : SetValue(name, static_cast<const char*>(buffer.get()));
}

int UpnpArgumentsConverter::SetValue(const char* name, const VaskCsvString& value)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[CSV_BUFFER_SIZE]);
    if (!buffer) {
        return VASK_ERR_NO_MEMORY;
    }
    // Serialising does not change the list; the base class just does not say so.
    const int result = const_cast<VaskCsvString&>(value).Serialize(buffer.get(), CSV_BUFFER_SIZE);
    return result != 0 ? result : SetValue(name, static_cast<const char*>(buffer.get()));
}
