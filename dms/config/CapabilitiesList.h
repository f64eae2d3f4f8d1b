// The search and sort capabilities of the media server (SearchCapabilities.txt and
// SortCapabilities.txt), one capability a line, joined as a CSV text for the core.
#ifndef PIRL_CAPABILITIES_LIST_H
#define PIRL_CAPABILITIES_LIST_H

#include <stdint.h>

#include "PplFile.h"

namespace pirldms
{

class CapabilitiesList
{
  public:
    enum { TEXT_SIZE = 1025 };

    CapabilitiesList();
    virtual ~CapabilitiesList();

    // Append a copy; 0 (-1 without memory).
    int AddSearchCapabilities(char const* text);
    int AddSortCapabilities(char const* text);
    // The entries joined by ',' in their CSV form into the class's buffer (at most 1024 bytes,
    // whole elements only); null when the list is empty.
    char const* GetSearchCapabilities() const;
    char const* GetSortCapabilities() const;

    virtual void Dump();
    virtual void Dump(PplFd* search, PplFd* sort);

    CapabilitiesList(const CapabilitiesList&) = delete;
    CapabilitiesList& operator=(const CapabilitiesList&) = delete;

  private:
    struct Node {
        char* text;
        Node* next;
    };
    static int Append(Node** head, uint32_t* count, char const* text);
    static char const* Join(Node const* head, uint32_t count, char* buffer);

    Node* m_search = nullptr;
    Node* m_sort = nullptr;
    uint32_t m_searchCount = 0;
    uint32_t m_sortCount = 0;
    char* m_searchText; // TEXT_SIZE bytes, owned
    char* m_sortText;
    char const* m_searchJoined = nullptr; // the buffer once joined, null while empty
    char const* m_sortJoined = nullptr;
};

} // namespace pirldms

#endif
