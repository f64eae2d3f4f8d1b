// SCPD action arguments.
#include "UpnpScpdActionArgument.h"

#include "PplString.h"
#include "UpnpStatus.h"
#include "upnpScpdTextInternal.h"

// Keeps an argument's texts as separately owned copies, each null until its setter succeeds. The
// direction is stored as written and converted on each query, so an unrecognised text is kept and
// merely reads as unknown. Copying duplicates the three texts and records in one flag whether any
// was lost.
UpnpScpdActionArgument::UpnpScpdActionArgument()
    : m_name(nullptr), m_direction(nullptr), m_retval(false), m_relatedStateVariable(nullptr),
      m_complete(true)
{
}

// m_complete is declared last, so the three copies exist when it is computed. A text counts as
// lost only if the source had it: a null direction copied as null leaves the copy complete.
UpnpScpdActionArgument::UpnpScpdActionArgument(const UpnpScpdActionArgument& other)
    : m_name(upnpScpdCopy(other.m_name)), m_direction(upnpScpdCopy(other.m_direction)),
      m_retval(other.m_retval), m_relatedStateVariable(upnpScpdCopy(other.m_relatedStateVariable)),
      m_complete((m_name || !other.m_name) && (m_direction || !other.m_direction) &&
                 (m_relatedStateVariable || !other.m_relatedStateVariable))
{
}

UpnpScpdActionArgument::~UpnpScpdActionArgument()
{
    delete[] m_name;
    delete[] m_direction;
    delete[] m_relatedStateVariable;
}

int UpnpScpdActionArgument::SetName(const char* name)
{
    return upnpScpdReplace(&m_name, name);
}

int UpnpScpdActionArgument::SetDirection(const char* direction)
{
    return upnpScpdReplace(&m_direction, direction);
}

int UpnpScpdActionArgument::SetRelatedStateVariable(const char* name)
{
    return upnpScpdReplace(&m_relatedStateVariable, name);
}

UpnpScpdDirection UpnpScpdActionArgument::String2Direction(const char* text)
{
    if (text && PplStrCaseCmp(text, "in") == 0) {
        return UPNP_SCPD_DIRECTION_IN;
    }
    if (text && PplStrCaseCmp(text, "out") == 0) {
        return UPNP_SCPD_DIRECTION_OUT;
    }
    return UPNP_SCPD_DIRECTION_UNKNOWN;
}

const char* UpnpScpdActionArgument::Direction2String(UpnpScpdDirection direction)
{
    switch (direction) {
    case UPNP_SCPD_DIRECTION_IN:
        return "in";
    case UPNP_SCPD_DIRECTION_OUT:
        return "out";
    case UPNP_SCPD_DIRECTION_UNKNOWN:
        return "unknown";
    }
    return nullptr;
}
