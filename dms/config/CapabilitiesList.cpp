// The capability lists and their CSV join.
#include "CapabilitiesList.h"

#include <string.h>

#include <initializer_list>
#include <memory>
#include <new>

#include "PirlJniLog.h"
#include "VaskCsvString.h"
#include "VaskUtil.h"

namespace pirldms
{

// Keeps two independent linked lists of texts, one for searching and one for sorting, each with a
// fixed buffer holding its joined form. Adding a text copies it to the end of its list and then
// rebuilds that list's buffer, so the getters merely return a stored pointer. The buffers are
// allocated once here, and if that fails the list still grows but its joined text stays null. The
// dumps walk the lists themselves and so show the entries unescaped and without the length limit.
CapabilitiesList::CapabilitiesList()
    : m_searchText(new (std::nothrow) char[TEXT_SIZE]), m_sortText(new (std::nothrow) char[TEXT_SIZE])
{
}

CapabilitiesList::~CapabilitiesList()
{
    for (Node* head : {m_search, m_sort}) {
        while (head != nullptr) {
            // The link is saved first because the node holding it is deleted before the loop moves
            // on.
            Node* next = head->next;
            delete[] head->text;
            delete head;
            head = next;
        }
    }
    // The pointers returned by the getters point into these buffers, so they end with the object.
    delete[] m_searchText;
    delete[] m_sortText;
}

int CapabilitiesList::Append(Node** head, uint32_t* count, char const* text)
{
    // A null text counts as success and leaves the list and its count as they were.
    if (text == nullptr) {
        return 0;
    }
    char* copy = vaskUtilStrDup(text);
    Node* node = copy != nullptr ? new (std::nothrow) Node{copy, nullptr} : nullptr;
    if (node == nullptr) {
        // Reached with a null copy or with a copy that got no node; delete[] accepts both, and the
        // list has not been touched yet.
        delete[] copy;
        return -1;
    }
    // Walking the address of each link, not the node, lets an empty list and a filled one be
    // extended by the same assignment.
    Node** tail = head;
    while (*tail != nullptr) {
        tail = &(*tail)->next;
    }
    *tail = node;
    ++*count;
    return 0;
}

// The joined text is rebuilt on every change, so that the getters only read and callers on
// several threads never write the buffer at the same time.
int CapabilitiesList::AddSearchCapabilities(char const* text)
{
    int rc = Append(&m_search, &m_searchCount, text);
    // Runs even when the append failed; the list is then unchanged and the join covers the earlier
    // entries.
    m_searchJoined = Join(m_search, m_searchCount, m_searchText);
    return rc;
}

int CapabilitiesList::AddSortCapabilities(char const* text)
{
    int rc = Append(&m_sort, &m_sortCount, text);
    m_sortJoined = Join(m_sort, m_sortCount, m_sortText);
    return rc;
}

// Each element is escaped on its own, so that a join which does not fit ends after the last
// whole element rather than inside one.
char const* CapabilitiesList::Join(Node const* head, uint32_t count, char* buffer)
{
    if (head == nullptr || count == 0 || buffer == nullptr) {
        return nullptr;
    }
    size_t used = 0;
    buffer[0] = '\0';
    for (Node const* n = head; n != nullptr; n = n->next) {
        VaskCsvString element(1);
        // Leaves two bytes for each character, in case escaping doubles it, and one for the
        // terminator.
        size_t room = strlen(n->text) * 2 + 1;
        std::unique_ptr<char[]> escaped(new (std::nothrow) char[room]);
        if (!escaped || element.AddElement(n->text) != 0 || element.Serialize(escaped.get(), room) != 0) {
            break;
        }
        size_t length = strlen(escaped.get());
        size_t needed = length + (n != head ? 1 : 0);
        // One byte stays reserved for the terminator. With 1000 bytes used, an element of 23 needs
        // 24 with its comma and just fits at 1024; one of 24 would make 1025 and ends the join.
        if (used + needed > TEXT_SIZE - 1) {
            break;
        }
        if (n != head) {
            buffer[used++] = ',';
        }
        memcpy(buffer + used, escaped.get(), length);
        used += length;
        buffer[used] = '\0';
    }
    // If the very first element fails or does not fit, this is an empty text and not null.
    return buffer;
}

char const* CapabilitiesList::GetSearchCapabilities() const
{
    return m_searchJoined;
}

char const* CapabilitiesList::GetSortCapabilities() const
{
    return m_sortJoined;
}

void CapabilitiesList::Dump()
{
    struct Part {
        char const* name;
        Node const* head;
    };
    const Part parts[] = {{"SearchCriteria", m_search}, {"SortCriteria", m_sort}};
    for (Part const& part : parts) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "[%s]\n", part.name);
        for (Node const* n = part.head; n != nullptr; n = n->next) {
            PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, " %s\n", n->text);
        }
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "\n");
    }
}

void CapabilitiesList::Dump(PplFd* search, PplFd* sort)
{
    struct Part {
        PplFd* fd;
        Node const* head;
    };
    const Part parts[] = {{search, m_search}, {sort, m_sort}};
    for (Part const& part : parts) {
        if (part.fd == nullptr) {
            continue;
        }
        for (Node const* n = part.head; n != nullptr; n = n->next) {
            int count = 0;
            if (PplFileWrite(*part.fd, n->text, strlen(n->text), &count) != PPL_STATUS_OK ||
                PplFileWrite(*part.fd, "\n", 1, &count) != PPL_STATUS_OK) {
                // A failed write gives up the rest of this list only; the other list is still
                // tried.
                break;
            }
        }
    }
}

} // namespace pirldms
