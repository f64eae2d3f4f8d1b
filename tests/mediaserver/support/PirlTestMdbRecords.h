// Test records of the media database: the core's fields only, emptied by Init, plus helpers
// that read and write them as std::string.
#ifndef PIRL_TEST_MDB_RECORDS_H
#define PIRL_TEST_MDB_RECORDS_H

#include <string.h>

#include <string>

#include "MdbDataCdsObject.h"
#include "MdbDataCdsResource.h"
#include "MdbDataRegistObject.h"
#include "MdbDataRegistResource.h"

// Supplies concrete media-database records whose constructors run Init, so a new record reads as
// empty text in the fields listed there. Init clears just the first byte of each field, which is
// enough because PirlText stops at the first NUL. PirlSetText and PirlText convert between these
// byte arrays and std::string and take the field size from the array type, so they need the array
// itself and not a pointer.
template <size_t N> void PirlSetText(unsigned char (&field)[N], const std::string& text)
{
    // One byte is kept for the terminator: with N = 4, "abcdef" is stored as "abc".
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    memcpy(field, text.data(), n);
    field[n] = '\0';
}

template <size_t N> std::string PirlText(const unsigned char (&field)[N])
{
    // strnlen stops at N, so a field filled without a NUL is not read past its end.
    return std::string(reinterpret_cast<const char*>(field),
                       strnlen(reinterpret_cast<const char*>(field), N));
}

class PirlTestCdsObject : public MdbDataCdsObject
{
  public:
    PirlTestCdsObject() { Init(); }
    void Init() override
    {
        m_objectId[0] = m_title[0] = m_upnpClass[0] = m_restricted[0] = m_parentId[0] = '\0';
    }
};

class PirlTestCdsResource : public MdbDataCdsResource
{
  public:
    PirlTestCdsResource() { Init(); }
    void Init() override { m_path[0] = m_protocolInfo[0] = '\0'; }
};

class PirlTestRegistObject : public MdbDataRegistObject
{
  public:
    PirlTestRegistObject() { Init(); }
    void Init() override
    {
        m_objectId[0] = m_title[0] = m_upnpClass[0] = m_restricted[0] = m_parentId[0] = m_importPath[0] =
            '\0';
    }
};

class PirlTestRegistResource : public MdbDataRegistResource
{
  public:
    PirlTestRegistResource() { Init(); }
    void Init() override { m_value[0] = m_protocolInfo[0] = m_importPath[0] = '\0'; }
};

#endif
