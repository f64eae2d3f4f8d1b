// The cancellable fetch of one SCPD document over the description getter, with the two
// X-AV values the control point sends along.
#ifndef UPNP_SCPD_GETTER_H
#define UPNP_SCPD_GETTER_H

#include "VaskString.h"
#include "upnpBlockingSession.h"

class UpnpDescriptionGetter;

class upnpScpdGetter : public upnpBlockingSession
{
  public:
    enum { MAX_SCPD_LENGTH = 51200 }; // a longer document is cut there

    upnpScpdGetter();
    ~upnpScpdGetter() override;

    // 0; 2002 when the copy cannot be made.
    int SetURL(const char* url);
    const char* GetURL() const { return m_url.CStr(); }
    int SetXAvPhysicalUnitInfo(const char* value);
    int SetXAvClientInfo(const char* value);

    // Fetches the document; on success *document is a new[] text for the caller (null when
    // nothing was fetched). 2007 while cancelled; 2002; the getter's results.
    int GetScpd(char** document);

  protected:
    int doExecute() override;
    int doCancel() override;

  private:
    UpnpDescriptionGetter* m_getter; // owned, present only while GetScpd runs; set under the session mutex
    VaskString m_physicalUnitInfo;
    VaskString m_clientInfo;
    VaskString m_url;
    char* m_document; // owned until GetScpd hands it out
};

#endif
