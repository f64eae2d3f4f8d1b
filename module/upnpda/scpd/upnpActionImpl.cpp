// Argument values of an action call.
#include "upnpActionImpl.h"

#include <cstring>
#include <memory>
#include <new>

#include "UpnpDaUtil.h"
#include "UpnpStatus.h"
#include "VaskUtil.h"

namespace
{
// Pairs each argument of a borrowed SCPD action with an owned text at the same index, null while
// unset. Names are resolved to that index through findArgument, and directions are read from the
// SCPD on demand. Values are set singly or as a checked list, can then be escaped in place, and
// are listed by GetValues as records that borrow the stored texts. A construction failure stays in
// the status, which the public operations test before they use the array. Response headers are
// kept separately, as the filter decides.
bool NeedsEscaping(const char* text)
{
    return strpbrk(text, "&'\"<>") != nullptr;
}
} // namespace

upnpActionImpl::upnpActionImpl(const UpnpScpdAction* scpd)
    : m_filter(nullptr), m_status(0), m_values(nullptr), m_count(scpd ? scpd->GetArgumentCount() : 0),
      m_scpd(scpd)
{
    // An action without arguments still gets one slot, so a null array means a missing action or a
    // failed allocation. The count is fixed here; arguments added to the action later would have
    // no slot.
    m_values = scpd ? new (std::nothrow) char* [m_count ? m_count : 1] {} : nullptr;
    if (!m_values) {
        m_status = UPNP_ERR_NOT_INITIALISED;
        // With the count at 0, loops over the arguments never index the null array.
        m_count = 0;
    }
}

upnpActionImpl::~upnpActionImpl()
{
    for (uint32_t i = 0; m_values && i < m_count; ++i) {
        delete[] m_values[i];
    }
    delete[] m_values;
}

// The comparison is case-sensitive, and the returned index is valid for both the SCPD's arguments
// and m_values.
int upnpActionImpl::findArgument(const char* name) const
{
    if (!name || !m_scpd) {
        return -1;
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        const UpnpScpdActionArgument* argument = m_scpd->GetArgument(i);
        if (!argument || !argument->GetName()) {
            return -1;
        }
        if (strcmp(argument->GetName(), name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool upnpActionImpl::hasDirection(uint32_t index, UpnpScpdDirection direction) const
{
    const UpnpScpdActionArgument* argument = m_scpd->GetArgument(index);
    return argument && argument->GetDirection() == direction;
}

int upnpActionImpl::GetConstValue(const char* name, const char** value) const
{
    if (m_status != 0) {
        return m_status;
    }
    const int index = findArgument(name);
    if (index < 0) {
        return UPNP_ERR_NO_ARGUMENT;
    }
    if (!value) {
        return UPNP_ERR_INVALID;
    }
    *value = m_values[index];
    return 0;
}

// An unset argument, which GetConstValue reports as success with null, is an error here. The
// output is set to null before the copy, but stays untouched when the name lookup fails.
int upnpActionImpl::GetValue(const char* name, char** value) const
{
    const char* text = nullptr;
    int result = GetConstValue(name, &text);
    if (result != 0) {
        return result;
    }
    if (!value) {
        return UPNP_ERR_INVALID;
    }
    *value = nullptr;
    if (!text) {
        return UPNP_ERR_INVALID;
    }
    *value = vaskUtilStrDup(text);
    return *value ? 0 : VASK_ERR_NO_MEMORY;
}

int upnpActionImpl::SetValue(const char* name, const char* value)
{
    if (m_status != 0) {
        return m_status;
    }
    const int index = findArgument(name);
    if (index < 0) {
        return UPNP_ERR_NO_ARGUMENT;
    }
    // The old text is freed before the new one is copied, so after a memory error the argument is
    // unset and does not keep its former value.
    delete[] m_values[index];
    m_values[index] = nullptr;
    if (value) {
        m_values[index] = vaskUtilStrDup(value);
        if (!m_values[index]) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    return 0;
}

bool upnpActionImpl::MatchScpd(UpnpScpdDirection direction, unsigned int count,
                               const UpnpArgument* arguments) const
{
    // The status comes first because m_scpd may be null when it is not 0. A null list is accepted
    // for a count of 0.
    if (m_status != 0 || m_scpd->GetArgumentCount(direction) != count || (count > 0 && !arguments)) {
        return false;
    }
    for (unsigned int i = 0; i < count; ++i) {
        const int index = findArgument(arguments[i].name);
        if (index < 0 || !hasDirection(static_cast<uint32_t>(index), direction)) {
            return false;
        }
    }
    return true;
}

int upnpActionImpl::SetValues(UpnpScpdDirection direction, unsigned int count, const UpnpArgument* arguments)
{
    if (m_status != 0) {
        return m_status;
    }
    // The whole list is checked before anything is stored, so a mismatch changes no value. A
    // memory error later on leaves the values stored before it in place.
    if (!MatchScpd(direction, count, arguments)) {
        return UPNP_ERR_INVALID;
    }
    for (unsigned int i = 0; i < count; ++i) {
        const int result = SetValue(arguments[i].name, arguments[i].value);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

bool upnpActionImpl::IsAllValuesSet(UpnpScpdDirection direction) const
{
    if (m_status != 0) {
        return false;
    }
    // A direction without arguments counts as complete, since nothing can be unset.
    for (uint32_t i = 0; i < m_count; ++i) {
        const UpnpScpdActionArgument* argument = m_scpd->GetArgument(i);
        if (!argument) {
            return false;
        }
        if (argument->GetDirection() == direction && !m_values[i]) {
            return false;
        }
    }
    return true;
}

int upnpActionImpl::GetValues(UpnpScpdDirection direction, unsigned int* count,
                              UpnpArgument** arguments) const
{
    if (m_status != 0) {
        return m_status;
    }
    if (!count || !arguments) {
        return UPNP_ERR_INVALID;
    }
    *count = 0;
    *arguments = nullptr;
    // In-arguments come first in an SCPD, so stopping at the first unset value lists all
    // in-values of a complete call while its out-values are still unset.
    uint32_t end = 0;
    uint32_t collected = 0;
    // The first pass finds where to stop and how many records are needed. With in-arguments A and
    // B set and out-argument C unset, end is 2: asking for in gives 2 records, asking for out
    // gives 0 and a null array. With B unset, end is 1 and only A is listed.
    for (; end < m_count; ++end) {
        const UpnpScpdActionArgument* argument = m_scpd->GetArgument(end);
        if (!argument) {
            continue;
        }
        if (!m_values[end]) {
            break;
        }
        if (argument->GetDirection() == direction) {
            ++collected;
        }
    }
    if (collected == 0) {
        return 0;
    }
    UpnpArgument* list = new (std::nothrow) UpnpArgument[collected];
    if (!list) {
        return VASK_ERR_NO_MEMORY;
    }
    uint32_t n = 0;
    // The same bound and the same tests as in the first pass make n end at exactly collected, so
    // the array is filled without overrun.
    for (uint32_t i = 0; i < end; ++i) {
        const UpnpScpdActionArgument* argument = m_scpd->GetArgument(i);
        if (argument && argument->GetDirection() == direction) {
            list[n].name = const_cast<char*>(argument->GetName());
            // The record shares the stored text, so a later SetValue or EscapeValues on this
            // argument leaves it pointing at freed memory.
            list[n].value = m_values[i];
            ++n;
        }
    }
    *count = collected;
    *arguments = list;
    return 0;
}

// Run this once per set of values: an escaped text contains an ampersand itself, so a second run
// would escape it again.
int upnpActionImpl::EscapeValues(UpnpScpdDirection direction)
{
    if (m_status != 0) {
        return m_status;
    }
    bool failed = false;
    for (uint32_t i = 0; i < m_count; ++i) {
        if (!hasDirection(i, direction)) {
            continue;
        }
        char* value = m_values[i];
        if (!value) {
            break;
        }
        if (value[0] == '\0' || !NeedsEscaping(value)) {
            continue;
        }
        // Room for ten characters per character, computed without wrapping.
        const uint64_t length = strlen(value);
        // A value of 3 characters gets 30. The longest predefined XML entity has 6 characters, and
        // empty values were skipped above, so the terminator fits too.
        uint64_t size = 0;
        if (__builtin_mul_overflow(length, uint64_t(10), &size) || size >= SIZE_MAX ||
            size > static_cast<unsigned long>(-1)) {
            return VASK_ERR_NO_MEMORY;
        }
        std::unique_ptr<char[]> escaped(new (std::nothrow) char[static_cast<size_t>(size)]);
        if (!escaped) {
            return VASK_ERR_NO_MEMORY;
        }
        if (UpnpDaUtilEscapeXML(escaped.get(), value, static_cast<unsigned long>(size)) != 0) {
            failed = true;
            continue;
        }
        // The stored text is replaced only after a successful conversion; a failed one leaves it
        // alone and the loop goes on to the remaining values.
        delete[] m_values[i];
        m_values[i] = escaped.release();
    }
    return failed ? UPNP_ERR_INVALID : 0;
}

int upnpActionImpl::SetResponseHeaderFilter(VaskNameFilter* filter)
{
    if (m_status != 0) {
        return m_status;
    }
    if (!filter) {
        return UPNP_ERR_INVALID;
    }
    m_filter = filter;
    return 0;
}

const char* upnpActionImpl::GetResponseHeader(const char* name)
{
    if (m_status != 0 || !name) {
        return nullptr;
    }
    const VaskHttpHeaderLine* line = m_responseHeaders.Get(name);
    return line ? line->GetFieldValue() : nullptr;
}

int upnpActionImpl::keepResponseHeader(const char* name, const char* value)
{
    // A header that is not wanted also returns 0, so the result does not tell whether the line was
    // kept.
    if (!name || !value || !m_filter || !m_filter->Match(name)) {
        return 0;
    }
    std::unique_ptr<VaskHttpHeaderLine> line(new (std::nothrow) VaskHttpHeaderLine());
    if (!line) {
        return VASK_ERR_NO_MEMORY;
    }
    int result = line->SetFieldName(name);
    if (result == 0) {
        result = line->SetFieldValue(value);
    }
    if (result == 0) {
        result = m_responseHeaders.Add(line.get());
    }
    // The list owns the line once Add succeeds, so the pointer lets go of it; on any error the
    // line is freed here.
    if (result == 0) {
        line.release();
    }
    return result;
}
