// A MIME type with parameters ("audio/mpeg;charset=x"), matched against a wildcard form
// ("audio/*", "*/*", "audio"). Parameters are never compared.
#ifndef UPNP_MIME_TYPE_H
#define UPNP_MIME_TYPE_H

#include "UpnpNameValueList.h"

class UpnpMimeType : public UpnpNameValueList
{
  public:
    explicit UpnpMimeType(const char* text);
    ~UpnpMimeType() override;

    // The parameter-list parse; the first element's name is split at its first '/' into
    // primary type and subtype (empty without '/'); the rest are the parameters.
    int Parse(const char* text) override;
    int Serialize(char* buffer, long size) const override; // not supported: 7000
    const char* GetElement(int i) const override;
    const char* GetName(int i) const override;  // null: the parameters have their own getters
    const char* GetValue(int i) const override; // null

    virtual const char* GetPrimaryType() const { return m_primaryType; } // null when none
    virtual const char* GetSubType() const { return m_subType; }
    // Primary types equal in any case or either "*"; subtypes likewise, or this type has
    // none, or either is empty.
    virtual bool Match(const char* text) const;
    virtual int GetParamCount() const;
    virtual const char* GetParamName(int i) const;  // null out of range
    virtual const char* GetParamValue(int i) const; // null out of range

  protected:
    void clear() override;

    char* m_primaryType; // owned
    char* m_subType;     // owned
};

#endif
