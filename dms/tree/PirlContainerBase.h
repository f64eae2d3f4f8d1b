// The two bases of the content tree's nodes: PirlContainerBase for nodes whose children are
// containers (artists, albums, genres, date groups) and PirlContentContainerBase for nodes whose
// children are items. A node asks the media source for one page, turns the entries into
// objects of the page, and stores the page in the browse cache. Each concrete class is
// described by its row: the query path it sends and the type it gives its children.
#ifndef PIRL_CONTAINER_BASE_H
#define PIRL_CONTAINER_BASE_H

#include <stdint.h>

#include "ObjectList.h"
#include "PirlDBWrapper.h"

namespace pirldms
{

// The level IDs of a query path: constants, or the database number of the node's own ID
// k segments from its end (DbLevel(k)).
constexpr int32_t DbLevel(int k)
{
    return INT32_MIN + k;
}

struct PirlNodeRow {
    int kind;  // 1 browse, 2 search
    int media; // 1 video, 2 music, 3 photo, 0 for a search
    int view;
    int32_t ids[4];
    _PirlNodeType childType;
    char const* name; // the class, for log lines
};

// An extra child put before the media's children on the first page.
struct PirlExtraChild {
    long dbId;
    int titleIndex; // of PirlFixedContainer
    char const* containerClass;
    _PirlNodeType type;
};

// Adds name = value (cut at a whole UTF-8 character within max bytes); false without memory.
bool pirlAddProperty(PropertyList* properties, char const* name, char const* value, size_t max);

class PirlContainerBase : public objectNode
{
  public:
    explicit PirlContainerBase(PirlNodeRow const& row) : m_row(row) {}
    ~PirlContainerBase() override = default;

    int cacheChildren(char const* id, unsigned int start, unsigned int count, unsigned int updateId,
                      ObjectList* out, unsigned int* total, char const* criteria, char const* sort) override;
    // Takes the property list in every case; 0 when the object was added.
    int createObject(PropertyList* properties) override;
    int createObject(ObjectList* list, PropertyList* properties) override;
    virtual int getContainerInfoList(PirlDBWrapper::ContainerInfo** list, long& total, long start, long count,
                                     long* returned);
    virtual int setContainerProperty(PirlDBWrapper::ContainerInfo* info, char const* parentId,
                                     PropertyList* properties, long index, char const* containerClass);
    virtual int getAdditionalContainerNum() { return m_extraCount; }

  protected:
    PirlContainerBase(PirlNodeRow const& row, PirlExtraChild const* extras, int extraCount)
        : m_row(row), m_extras(extras), m_extraCount(extraCount)
    {
    }
    // The page's part below the extra children: steps 1 to 7 of a page fill.
    int cacheJavaChildren(char const* id, unsigned int start, unsigned int count, unsigned int updateId,
                          ObjectList* out, unsigned int* total);
    void addExtraChildren(ObjectList* out);
    char const* ownId() const;

    PirlNodeRow const& m_row;
    PirlExtraChild const* m_extras = nullptr;
    int m_extraCount = 0;
};

class PirlContentContainerBase : public objectNode
{
  public:
    explicit PirlContentContainerBase(PirlNodeRow const& row) : m_row(row) {}
    ~PirlContentContainerBase() override = default;

    int cacheChildren(char const* id, unsigned int start, unsigned int count, unsigned int updateId,
                      ObjectList* out, unsigned int* total, char const* criteria, char const* sort) override;
    int createObject(PropertyList* properties) override;
    int createObject(ObjectList* list, PropertyList* properties) override;
    virtual int getContentInfoList(PirlDBWrapper::ContentInfo** list, long& total, long start, long count,
                                   long* returned, char const* criteria, char const* sort);
    virtual int setContentProperty(PirlDBWrapper::ContentInfo* info, char const* parentId,
                                   PropertyList* properties, long index, bool searchResult);

  protected:
    char const* ownId() const;

    PirlNodeRow const& m_row;
};

} // namespace pirldms

#endif
