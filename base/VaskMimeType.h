// A MIME type "type/subtype;name=value;..." with wildcard matching.
#ifndef VASK_MIME_TYPE_H
#define VASK_MIME_TYPE_H

#include "VaskNameValueList.h"

class VaskMimeType : public VaskNameValueList
{
  public:
    explicit VaskMimeType(const char* text);
    ~VaskMimeType() override;

    // Parses as a name=value list; the first element's name is split at its first "/" into
    // primary type and subtype (no "/": the subtype is empty), the other elements are the
    // parameters. No element: both types null.
    int Parse(const char* text) override;
    // The list view is hidden behind the parameter accessors: always null.
    const char* GetElement(int i) override;
    // Not supported: always VASK_ERR_FAILURE.
    int Serialize(char* buffer, unsigned long size) override;
    void clear() override;
    // Always null; use GetParamName and GetParamValue.
    const char* GetName(int i) override;
    const char* GetValue(int i) override;

    virtual const char* GetPrimaryType();
    virtual const char* GetSubType();
    // Whether text names a type this one covers: "*" matches any primary type, an empty or
    // "*" subtype any subtype, case is ignored, parameters are not compared.
    virtual bool Match(const char* text);
    virtual int GetParamCount();
    virtual const char* GetParamName(int i);
    virtual const char* GetParamValue(int i);

  private:
    char* primaryType_; // owned
    char* subType_;     // owned
};

#endif
