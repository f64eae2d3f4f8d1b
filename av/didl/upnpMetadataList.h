// One record of a result builder: an ordered list of name/value entries in which a name
// "prop@attr" pushed right after the property "prop" (or after another of its attributes)
// is attached to it as an attribute. Entries copy their strings or borrow the caller's.
#ifndef UPNP_METADATA_LIST_H
#define UPNP_METADATA_LIST_H

#include <cstdint>

#include "UpnpXmlAttributeList.h"

class upnpMetadataList
{
  public:
    upnpMetadataList();
    ~upnpMetadataList(); // frees every entry and the strings it owns

    // 0, or 2000 when an entry, a copy or the remembered prefix cannot be allocated (the
    // list is then unchanged). Without copy the entry keeps the given pointers.
    int Push(const char* name, const char* value, bool copy);
    // The entry at the cursor as new copies (a null value as ""), with its attached
    // attributes as a new array of copies; strip cuts names after their first "@". The
    // cursor moves to the next top-level entry. 0, or -1 at the end or when memory runs
    // out (nothing is then returned). The caller frees all with delete[].
    int GetData(char** name, char** value, UpnpXmlAttribute** attributes, unsigned int* attributeCount,
                bool strip);
    void Rewind() { m_cursor = m_head; }
    // True when GetData has handed out every entry (so a -1 before it was a failure).
    bool AtEnd() const { return m_cursor == nullptr; }
    // Frees an attribute array returned by GetData.
    static void FreeData(UpnpXmlAttribute* attributes, unsigned int attributeCount);
    // Name and value of each entry in turn, attached attributes before the next entry;
    // null at the end, after which the walk starts again.
    const char* SequenceGet();

    unsigned int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_head == nullptr; }

  private:
    struct Entry {
        const char* name;
        const char* value;
        Entry* next;       // the next top-level entry, or the next attached attribute
        Entry* attributes; // the first attached attribute
        bool owned;        // name and value are new[] copies
    };
    upnpMetadataList(const upnpMetadataList&) = delete;
    upnpMetadataList& operator=(const upnpMetadataList&) = delete;
    static void freeEntry(Entry* entry);

    Entry* m_head;
    Entry* m_last; // the last top-level entry
    uint32_t m_count;
    uint32_t m_attach; // set while the entry being pushed is an attribute of m_last
    Entry* m_cursor;
    char* m_prefix; // the last property's name and "@"; null when none
    uint32_t m_prefixLength;
    // SequenceGet's position: the entry, and whether its value is next.
    Entry* m_seqTop;
    Entry* m_seqEntry;
    bool m_seqValueNext;
    bool m_seqStarted;
};

#endif
