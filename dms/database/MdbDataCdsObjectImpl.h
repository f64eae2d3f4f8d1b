// The media database's answer records: one object of a Browse or Search answer with every
// field the database fills, and the search classes of a container. The core reads the base
// part; the application's CDS hooks read the rest.
#ifndef MDB_DATA_CDS_OBJECT_IMPL_H
#define MDB_DATA_CDS_OBJECT_IMPL_H

#include "MdbDataCdsObject.h"
#include "VaskArrayListT.h"

namespace pirldms
{

class MdbDataCdsSearchClass
{
  public:
    MdbDataCdsSearchClass() { m_class[0] = m_includeDerived[0] = '\0'; }
    unsigned char m_class[1025];
    unsigned char m_includeDerived[2];
};

class MdbDataCdsObjectImpl : public MdbDataCdsObject
{
  public:
    MdbDataCdsObjectImpl() { Init(); }
    ~MdbDataCdsObjectImpl() override { ClearSearchClasses(); }
    void Init() override;

    // Appends a search class (copies cut to the field widths); false without memory.
    bool AddSearchClass(char const* upnpClass, char const* includeDerived);
    void ClearSearchClasses();

    unsigned char m_refId[257];
    unsigned char m_childCount[17];
    unsigned char m_date[33];
    unsigned char m_dateTime[33];
    unsigned char m_creator[257];
    unsigned char m_description[1025];
    unsigned char m_genre[257];
    unsigned char m_album[257];
    unsigned char m_artist[257];
    unsigned char m_channelName[257];
    unsigned char m_channelNr[257];
    unsigned char m_scheduledStartTime[33];
    unsigned char m_scheduledEndTime[33];
    unsigned char m_albumArtURI[1025];
    unsigned char m_albumArtURIProfileId[17];
    unsigned char m_mediaClass[6];
    unsigned char m_containerClass[33];
    unsigned char m_objectType[9];
    unsigned char m_reserved[1025]; // never filled by the database
    unsigned char m_searchable[2];
    VaskArrayListT<MdbDataCdsSearchClass*> m_searchClasses{1}; // owned pointers

    MdbDataCdsObjectImpl(const MdbDataCdsObjectImpl&) = delete;
    MdbDataCdsObjectImpl& operator=(const MdbDataCdsObjectImpl&) = delete;
};

// Copies text into a record field of size bytes: cut at a whole UTF-8 character, terminated.
// A null text empties the field.
void pirlSetField(unsigned char* field, size_t size, char const* text);
template <size_t N> void pirlSetField(unsigned char (&field)[N], char const* text)
{
    pirlSetField(field, N, text);
}
// A record field with the property name that fills it.
struct PirlFieldRow {
    char const* name;
    unsigned char* field;
    size_t size;
};
template <size_t N> PirlFieldRow pirlFieldRow(char const* name, unsigned char (&field)[N])
{
    return PirlFieldRow{name, field, N};
}
// The field as a text (the records always hold a terminated text).
inline char const* pirlField(unsigned char const* field)
{
    return reinterpret_cast<char const*>(field);
}

} // namespace pirldms

#endif
