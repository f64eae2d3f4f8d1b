// vaskImsEvFriendlyName: the friendly-name payload.
#include "vaskImsEvFriendlyName.h"

#include "VaskUtil.h"

// Keeps a private copy of the name from construction until the payload is destroyed.
vaskImsEvFriendlyName::vaskImsEvFriendlyName(const char* name) : m_name(vaskUtilStrDup(name)) {}

vaskImsEvFriendlyName::~vaskImsEvFriendlyName()
{
    delete[] m_name;
}
