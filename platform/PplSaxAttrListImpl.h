// Attribute list over an array of name/value pointer pairs ended by a null name: either a
// wrapped array that belongs to someone else (expat's, for one start tag) or own storage
// of a fixed capacity. Names and values are never copied.
#ifndef PPL_SAX_ATTR_LIST_IMPL_H
#define PPL_SAX_ATTR_LIST_IMPL_H

#include <cstdint>

#include "PplSaxAttr.h"

class PplSaxAttrImpl : public PplSaxAttr
{
  public:
    PplSaxAttrImpl(const char* name, const char* value) : m_name(name), m_value(value) {}
    void Set(const char* name, const char* value)
    {
        m_name = name;
        m_value = value;
    }
    const char* GetName() const override { return m_name; }
    const char* GetValue() const override { return m_value; }
    size_t GetNameLength() const override;
    size_t GetValueLength() const override;

  private:
    const char* m_name;  // not owned
    const char* m_value; // not owned
};

class PplSaxAttrListImpl : public PplSaxAttrList
{
  public:
    // Wraps a pair array (name, value, ..., null); the array stays its owner's.
    explicit PplSaxAttrListImpl(const char** pairs);
    // Own storage for capacity pairs; test IsMemoryAllocated() afterwards.
    explicit PplSaxAttrListImpl(int capacity);
    ~PplSaxAttrListImpl() override;

    bool IsMemoryAllocated() const { return m_ownsStorage ? m_storage != nullptr : true; }

    // The returned objects stay valid until the next call of the same kind on this list
    // or the list's destruction. An index out of range, or a name that matches
    // nothing, returns the object returned before by that kind of call (or null).
    PplSaxAttr* GetAttribute(const char* name, unsigned long nameLength) override;
    PplSaxAttr* GetAttribute(int index) override;
    int Length() const override { return m_count; }
    // 10002 for an empty or null name, a null value, a wrapping list or a full list.
    PplStatus AddAttribute(const char* name, const char* value) override;
    void Clear() override;

    // A wrapping list re-pointed at another pair array (the next start tag's), so that one
    // list serves every start tag; the attribute objects returned before are forgotten.
    void Wrap(const char** pairs);
    // Own storage emptied and made to hold at least capacity pairs (kept when it does);
    // false when memory is short, with the list empty and its old storage kept.
    bool Reserve(int capacity);

    // Position in the pair array (twice the pair number) of the first pair whose name
    // begins with the first n characters of name (strncmp); -1 when none.
    long GetIndex(const char* name, long n) const;

  private:
    PplSaxAttrListImpl(const PplSaxAttrListImpl&) = delete;
    PplSaxAttrListImpl& operator=(const PplSaxAttrListImpl&) = delete;

    const char** m_pairs;   // name, value, ..., null name
    const char** m_storage; // owned storage, null when wrapping
    int32_t m_count;        // number of pairs
    // The objects returned by name and by index: one of each, re-pointed by every lookup
    // that finds a pair, so that a lookup never allocates.
    PplSaxAttrImpl m_byName;
    PplSaxAttrImpl m_byIndex;
    bool m_haveByName; // a lookup by name found a pair since the list was made or re-pointed
    bool m_haveByIndex;
    bool m_ownsStorage;
    int32_t m_capacity; // pairs the own storage holds
};

#endif
