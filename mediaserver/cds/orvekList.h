// An ordered list of name/value pairs in which "prop@attr" names right after "prop" hang off
// that property as its attributes: the store behind the AV record sets (OrvekAvDbIfData).
#ifndef ORVEK_LIST_H
#define ORVEK_LIST_H

#include <stdint.h>

#include "UpnpXmlAttributeList.h"

// One node: a property heads a chain of its attributes, linked by m_attribute.
struct orvekInternalList {
    char* m_name;
    char* m_value;
    orvekInternalList* m_next;      // the next property
    orvekInternalList* m_attribute; // the first (in a property) or next (in an attribute) attribute
    bool m_owned;                   // name and value are copies this list frees
};

class orvekList
{
  public:
    orvekList();
    virtual ~orvekList();

    // Appends the pair; with reference the list keeps the caller's texts (they must outlive it),
    // else copies. A name beginning with "@" is an object attribute; one beginning with the
    // current property's name and "@" an attribute of it. 0, or 10001 when memory runs out.
    int Push(const char* name, const char* value, bool reference);
    // New[] copies of the cursor node's name and value (with strip, the part after the first
    // "@"), and a new array of its attributes (null and 0 without); the cursor moves to the
    // next property. 0, or -1 at the end or when memory runs out (nothing left allocated).
    int GetData(char** name, char** value, UpnpXmlAttribute** attributes, int* attributeCount, bool strip);
    // On alternate calls the name and the value at the cursor, walking into each property's
    // attributes; null at the end. Its walking state is process-wide: not for concurrent use.
    const char* SequenceGet();

    void Rewind() { m_cursor = m_head; }
    // After GetData answered -1: true at the end, false when memory ran out.
    bool AtEnd() const { return m_cursor == nullptr; }
    bool IsEmpty() const { return m_head == nullptr; }
    uint32_t GetCount() const { return m_count; }
    uint64_t GetTotalLength() const { return m_totalLength; }

    // Frees an array made by GetData with its texts.
    static void deleteXmlAttribute(int count, UpnpXmlAttribute* attributes);

    orvekList(const orvekList&) = delete;
    orvekList& operator=(const orvekList&) = delete;

  private:
    // 1 when name is an attribute of the current property, 0 for a property, 2 for an object
    // attribute; updates the prefix. -1 when the prefix cannot be allocated.
    int checkProperty(const char* name);
    orvekInternalList* getLastNode() const;
    int push(orvekInternalList* node);
    int getAttributeCount(const orvekInternalList* node) const;
    int getAttribute(const orvekInternalList* node, UpnpXmlAttribute* slot, bool strip) const;
    static void deleteAttributeNode(orvekInternalList* node);

    orvekInternalList* m_head;
    uint32_t m_count;
    uint32_t m_attributeMode;
    orvekInternalList* m_cursor;
    uint64_t m_totalLength;
    uint32_t m_referenceMode;
    char* m_prefix; // owned: the current property's name and "@"
    uint64_t m_prefixLength;
};

#endif
