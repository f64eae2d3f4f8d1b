// Rewrites of one element of a hosted description: the friendly name, the UDN, or any
// element by tag and occurrence. Each finds its element by plain substring search and
// changes the document only on success.
#ifndef UPNP_DD_CHANGE_H
#define UPNP_DD_CHANGE_H

#include <stdint.h>

#include "UpnpDD.h"
#include "VaskString.h"

// Each ChangeDD returns 0; 2000 when the text or the element is missing, or the new
// content cannot be written; 2002 without memory.
class UpnpDDChange
{
  public:
    virtual ~UpnpDDChange() {}
    virtual int ChangeDD(UpnpDD& description) = 0;
};

// The new name, XML-escaped, between the first <friendlyName> and the first
// </friendlyName> after it.
class UpnpDDFriendlyNameChange : public UpnpDDChange
{
  public:
    // next is not kept.
    explicit UpnpDDFriendlyNameChange(const char* friendlyName, UpnpDDChange* next = nullptr);
    int ChangeDD(UpnpDD& description) override;

  private:
    VaskString m_friendlyName;
};

// The new UDN between the first <UDN> and </UDN>. It is inserted as it stands, so a UDN
// holding markup characters, quotes or control characters is refused (2000).
class UpnpDDUdnChange : public UpnpDDChange
{
  public:
    explicit UpnpDDUdnChange(const char* udn, UpnpDDChange* next = nullptr);
    int ChangeDD(UpnpDD& description) override;

  private:
    VaskString m_udn;
};

// The new text, XML-escaped, as the content of the occurrence-th <tag> element (from 1).
// A missing tag or text gives 2002.
class UpnpDDSingleTextChange : public UpnpDDChange
{
  public:
    UpnpDDSingleTextChange(const char* tag, const char* text, int occurrence);
    int ChangeDD(UpnpDD& description) override;

  private:
    VaskString m_tag;
    VaskString m_text;
    int32_t m_occurrence;
};

#endif
