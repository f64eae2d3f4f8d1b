// A device description document as a launcher hosts it: its directory, URL path and text.
// The text is rewritten by the description changes before the device is rebuilt.
#ifndef UPNP_DD_H
#define UPNP_DD_H

#include "VaskString.h"

class UpnpDD
{
  public:
    UpnpDD(const char* dir, const char* url, const char* text); // copied
    virtual ~UpnpDD() {}

    const char* GetDirectory() const { return m_dir.CStr(); } // null when absent
    const char* GetURL() const { return m_url.CStr(); }
    const char* GetText() const { return m_text.CStr(); }
    // Replaces the text with a copy; 2002 without memory (the text is then unchanged).
    int SetText(const char* text);

  private:
    VaskString m_dir;
    VaskString m_url;
    VaskString m_text;
};

#endif
