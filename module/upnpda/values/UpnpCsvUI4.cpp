// UpnpCsvUI4: numbers written and read through the UPnP argument conversions.
#include "UpnpCsvUI4.h"

#include "PplConsole.h"
#include "UpnpMmUtil.h"
#include "UpnpStatus.h"

// Stores each number as a decimal text element of the base list and converts it back when it is
// read.
UpnpCsvUI4::UpnpCsvUI4(const char* text) : UpnpCsv(text)
{
    // The base parser turns empty text into one empty element, which is no number, so it is freed
    // and the list made empty.
    if (m_status == UPNP_OK && m_count == 1 && m_elements[0][0] == '\0') {
        delete[] m_elements[0];
        m_count = 0;
        m_maxElements = 0;
    }
}

int UpnpCsvUI4::AddElement(unsigned int value)
{
    char text[16];
    PplSnPrintf(text, sizeof text, "%u", value);
    return AddElementString(text);
}

int UpnpCsvUI4::GetElement(int i, unsigned int* out) const
{
    const char* text = GetElementString(i);
    if (text == nullptr) {
        return UPNP_ERR_INVALID;
    }
    return UpnpMmUtilString2UI4(text, out);
}
