// Attribute interfaces of the SAX layer: one attribute (name and value) and a list of them,
// as handed to PplSaxDocumentHandler::StartElement.
#ifndef PPL_SAX_ATTR_H
#define PPL_SAX_ATTR_H

#include <cstddef>

#include "PplStatus.h"

class PplSaxAttr
{
  public:
    virtual ~PplSaxAttr() {}
    virtual const char* GetName() const = 0;  // NUL-terminated
    virtual const char* GetValue() const = 0; // NUL-terminated
    virtual size_t GetNameLength() const = 0;
    virtual size_t GetValueLength() const = 0;
};

class PplSaxAttrList
{
  public:
    virtual ~PplSaxAttrList() {}
    // The first attribute whose name begins with the first nameLength characters of name.
    // The returned object belongs to the list (see PplSaxAttrListImpl).
    virtual PplSaxAttr* GetAttribute(const char* name, unsigned long nameLength) = 0;
    virtual PplSaxAttr* GetAttribute(int index) = 0;
    virtual int Length() const = 0;
    virtual PplStatus AddAttribute(const char* name, const char* value) = 0;
    virtual void Clear() = 0;
};

#endif
