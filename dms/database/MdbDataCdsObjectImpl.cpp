// The answer record's reset, its search classes, and the one field copy every record uses.
#include "MdbDataCdsObjectImpl.h"

#include <string.h>

#include <new>

#include "VaskUtil.h"

namespace pirldms
{

// Resets answer records and fills their fixed-size text fields. pirlSetField is the common way in:
// it cuts a text to the field and terminates it, and AddSearchClass uses it for entries that the
// record owns until ClearSearchClasses frees them. Init brings a record back to empty.
void pirlSetField(unsigned char* field, size_t size, char const* text)
{
    if (field == nullptr || size == 0) {
        return;
    }
    // One byte is kept for the terminator: a 6-byte field takes at most 5 bytes, and a 3-byte
    // character starting at offset 4 is left out whole, so the text ends after 4.
    size_t n = text != nullptr ? vaskUtilUtf8CutLength(text, size - 1) : 0;
    if (n > 0) {
        memmove(field, text, n);
    }
    field[n] = '\0';
}

void MdbDataCdsObjectImpl::Init()
{
    // A field added to the class belongs in this list too, or it starts with undefined content.
    unsigned char* fields[] = {m_objectId,
                               m_title,
                               m_upnpClass,
                               m_restricted,
                               m_parentId,
                               m_refId,
                               m_childCount,
                               m_date,
                               m_dateTime,
                               m_creator,
                               m_description,
                               m_genre,
                               m_album,
                               m_artist,
                               m_channelName,
                               m_channelNr,
                               m_scheduledStartTime,
                               m_scheduledEndTime,
                               m_albumArtURI,
                               m_albumArtURIProfileId,
                               m_mediaClass,
                               m_containerClass,
                               m_objectType,
                               m_reserved,
                               m_searchable};
    for (unsigned char* field : fields) {
        field[0] = '\0';
    }
    ClearSearchClasses();
}

bool MdbDataCdsObjectImpl::AddSearchClass(char const* upnpClass, char const* includeDerived)
{
    MdbDataCdsSearchClass* entry = new (std::nothrow) MdbDataCdsSearchClass;
    if (entry == nullptr) {
        return false;
    }
    pirlSetField(entry->m_class, upnpClass);
    pirlSetField(entry->m_includeDerived, includeDerived);
    // The list did not take the pointer, so the entry must be freed here.
    if (!m_searchClasses.add(entry)) {
        delete entry;
        return false;
    }
    return true;
}

void MdbDataCdsObjectImpl::ClearSearchClasses()
{
    // The list holds bare pointers, so the entries are deleted first; clearing it then keeps a
    // later Init or the destructor from deleting them twice.
    for (int i = 0; i < m_searchClasses.size(); ++i) {
        delete m_searchClasses.get(i);
    }
    m_searchClasses.clear();
}

} // namespace pirldms
