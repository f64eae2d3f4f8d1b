// The protocolInfo list, its iteration and its callback list.
#include "ProtocolInfoList.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "PirlNodeListInternal.h"
#include "VaskUtil.h"

namespace pirldms
{

// Keeps two linked lists, the protocolInfo strings and the callbacks with their user data, and
// steps through the strings by index. The strings are owned copies in the order they were added,
// and their list takes no lock, leaving that to the caller. The callback list locks its own mutex
// in Add, Remove and Notify but not in its destructor, so nobody may still be using it then.
// Adding or removing a string does not itself run the callbacks.
ProtocolInfoCBList::~ProtocolInfoCBList()
{
    pirlCallbackListClear(m_head);
}

int ProtocolInfoCBList::Add(void (*fn)(void*), void* userData)
{
    VaskMutexGuard lock(m_mutex);
    return pirlCallbackListAdd(m_head, fn, userData);
}

int ProtocolInfoCBList::Remove(void (*fn)(void*))
{
    VaskMutexGuard lock(m_mutex);
    return pirlCallbackListRemove(m_head, fn);
}

void ProtocolInfoCBList::Notify()
{
    // Held while the callbacks run, so once Remove has returned, the callback is no longer running
    // from here and its userData can be freed. A callback must not remove itself: n->next is read
    // after it returns.
    VaskMutexGuard lock(m_mutex);
    for (Node* n = m_head; n != nullptr; n = n->next) {
        if (n->callback != nullptr) {
            n->callback(n->userData);
        }
    }
}

ProtocolInfoList::~ProtocolInfoList()
{
    while (m_head != nullptr) {
        Node* next = m_head->next;
        delete[] m_head->text;
        delete m_head;
        m_head = next;
    }
}

int ProtocolInfoList::Add(char const* text)
{
    if (text == nullptr) {
        return 0;
    }
    Node* last = nullptr;
    // One walk both looks for a duplicate and finds the last node, as the list keeps no tail
    // pointer.
    for (Node* n = m_head; n != nullptr; n = n->next) {
        if (strcmp(n->text, text) == 0) {
            return 0;
        }
        last = n;
    }
    char* copy = vaskUtilStrDup(text);
    Node* node = copy != nullptr ? new (std::nothrow) Node{copy, nullptr, last} : nullptr;
    if (node == nullptr) {
        // Reached when either allocation failed; delete[] on a null copy does nothing.
        delete[] copy;
        return -1;
    }
    pirlNodeListAppend(m_head, last, node);
    ++m_count;
    return 0;
}

int ProtocolInfoList::Remove(char const* text)
{
    if (text == nullptr) {
        return 0;
    }
    for (Node* n = m_head; n != nullptr; n = n->next) {
        if (strcmp(n->text, text) != 0) {
            continue;
        }
        // Unlinking reads the node's own links, so it has to come before the deletes.
        pirlNodeListUnlink(m_head, n);
        delete[] n->text;
        delete n;
        --m_count;
        break;
    }
    return 0;
}

char const* ProtocolInfoList::Get(unsigned int i) const
{
    if (i >= m_count) {
        return nullptr;
    }
    // Walks from the head, so the cost grows with i. The returned text belongs to the list and is
    // valid only until its entry is removed.
    Node* n = m_head;
    for (unsigned int k = 0; n != nullptr && k < i; ++k) {
        n = n->next;
    }
    return n != nullptr ? n->text : nullptr;
}

void ProtocolInfoList::Dump()
{
    int i = 0;
    for (Node* n = m_head; n != nullptr; n = n->next) {
        printf("[%4d] %s\n", i++, n->text);
    }
    printf("\n");
}

void ProtocolInfoList::Dump(PplFd* fd)
{
    if (fd == nullptr) {
        return;
    }
    for (Node* n = m_head; n != nullptr; n = n->next) {
        int count = 0;
        // Writes the one-entry-per-line form that SetUp::Read takes. The first failed write ends
        // the dump and leaves the earlier lines in the file.
        if (PplFileWrite(*fd, n->text, strlen(n->text), &count) != PPL_STATUS_OK ||
            PplFileWrite(*fd, "\n", 1, &count) != PPL_STATUS_OK) {
            return;
        }
    }
}

int ProtocolInfoHandler::GetNext(char* buffer, int size)
{
    // m_size is the count at construction, so entries appended later are not returned; the current
    // count is tested as well because the list may have shrunk since.
    if (m_list == nullptr || m_next >= m_size || m_next >= m_list->GetSize()) {
        return -1;
    }
    char const* text = m_list->Get(m_next++);
    if (buffer != nullptr && size > 0) {
        // One byte is kept for the NUL, so a size of 1 gives an empty string. Without a buffer the
        // entry still counts as returned.
        size_t n = text != nullptr ? vaskUtilUtf8CutLength(text, static_cast<size_t>(size - 1)) : 0;
        memcpy(buffer, text != nullptr ? text : "", n);
        buffer[n] = '\0';
    }
    return 0;
}

} // namespace pirldms
