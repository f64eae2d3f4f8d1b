// The argument values of one action call: one text per argument of the SCPD action, in its
// order, with the checks a call needs (matching against the SCPD, completeness, XML
// escaping) and the listing of in-values for the SOAP client. The control point derives
// the sending implementation from it.
#ifndef UPNP_ACTION_IMPL_H
#define UPNP_ACTION_IMPL_H

#include <cstdint>

#include "UpnpArgument.h"
#include "UpnpScpdAction.h"
#include "VaskHttpHeaderLine.h"
#include "VaskNameFilter.h"

class upnpActionImpl
{
  public:
    // The SCPD action is borrowed for the object's life. 7005 as construction status when
    // the value array cannot be allocated; every operation returns it first.
    explicit upnpActionImpl(const UpnpScpdAction* scpd);
    virtual ~upnpActionImpl();

    virtual int Send() = 0;
    // The stored text (null when unset): 0; 7007 for a name that is not an argument.
    virtual int GetConstValue(const char* name, const char** value) const;
    // A new[] copy for the caller: 0; 7000 with null when unset; 7007; 2002.
    virtual int GetValue(const char* name, char** value) const;
    // Stores a copy (null clears): 0; 7007; 2002.
    virtual int SetValue(const char* name, const char* value);
    // Exactly count arguments of this direction, each named after one of them; order and
    // duplicates are not examined.
    virtual bool MatchScpd(UpnpScpdDirection direction, unsigned int count,
                           const UpnpArgument* arguments) const;
    virtual bool IsAllValuesSet(UpnpScpdDirection direction) const;
    // Escapes the values of this direction for XML, up to the first unset one: 0, or 7000
    // when a conversion failed (that value stays as it was); 2002.
    virtual int EscapeValues(UpnpScpdDirection direction);
    // Records for the arguments of this direction before the first unset argument of any
    // direction. The names point at the SCPD's texts and the values at the stored ones;
    // the caller frees the array (not the texts) with delete[]. 0; 2002.
    virtual int GetValues(UpnpScpdDirection direction, unsigned int* count, UpnpArgument** arguments) const;
    // 7000 unless MatchScpd; else SetValue for each, stopping at the first error.
    virtual int SetValues(UpnpScpdDirection direction, unsigned int count, const UpnpArgument* arguments);
    // Borrowed; decides which response headers are kept. 0; 7000 for null.
    virtual int SetResponseHeaderFilter(VaskNameFilter* filter);
    // The first kept response header of that name, ignoring case; null when none.
    virtual const char* GetResponseHeader(const char* name);
    // The index of the first argument of exactly this name; -1 when none (also when an
    // argument or its name is missing before a match).
    virtual int findArgument(const char* name) const;
    virtual const UpnpScpdAction* getScpdAction() const { return m_scpd; }

    int GetStatus() const { return m_status; }

  protected:
    // For the derived class after a call: keeps a copy of the line when the filter accepts
    // its name (nothing is kept without a filter). 0; 2002; 2111 when the list is full.
    int keepResponseHeader(const char* name, const char* value);
    void clearResponseHeaders() { m_responseHeaders.RemoveAll(true); }

  private:
    upnpActionImpl(const upnpActionImpl&) = delete;
    upnpActionImpl& operator=(const upnpActionImpl&) = delete;

    bool hasDirection(uint32_t index, UpnpScpdDirection direction) const;

    VaskHttpHeaderLineList m_responseHeaders;
    VaskNameFilter* m_filter; // borrowed
    int32_t m_status;
    char** m_values; // owned, one per SCPD argument, null while unset
    uint32_t m_count;
    const UpnpScpdAction* m_scpd; // borrowed
};

#endif
