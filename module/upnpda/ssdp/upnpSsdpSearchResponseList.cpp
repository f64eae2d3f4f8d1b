// Pending search responses of the SSDP device.
#include "upnpSsdpSearchResponseList.h"

#include <string.h>

#include <new>

#include "UpnpStatus.h"

namespace
{

// Keeps the queued responses as a singly linked list ordered by send time, so the next one due
// stands at the front and is taken off from there. Add copies both texts, finds the node's place
// and links it in; removal unlinks, frees and counts down. The embedded m_head is a sentinel whose
// m_next is the first pending node, and m_nNum has to change with each link or unlink. The texts
// given to Add must not be null.
char* copyCut(const char* text)
{
    size_t length = strnlen(text, upnpSsdpSearchResponseList::m_MAX_TEXT_LENGTH);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

} // namespace

upnpSsdpSearchResponseList::upnpSsdpSearchResponseList() : m_head(), m_nNum(0)
{
    m_head.m_next = nullptr;
}

upnpSsdpSearchResponseList::~upnpSsdpSearchResponseList()
{
    RemoveAll();
}

void upnpSsdpSearchResponseList::freeNode(Node* node)
{
    delete[] node->m_st;
    delete[] node->m_usn;
    delete node;
}

int upnpSsdpSearchResponseList::Add(const char* interfaceIp, int interfacePort, const char* st,
                                    const char* usn, const sockaddr_in& searcher, const PplTime& sendTime)
{
    if (m_nNum >= m_MAX_PENDING) {
        return UPNP_ERR_SSDP_TOO_MANY_RESPONSES;
    }
    Node* node = new (std::nothrow) Node();
    if (node == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    node->m_interfaceIp = interfaceIp;
    node->m_interfacePort = interfacePort;
    node->m_st = copyCut(st);
    node->m_usn = copyCut(usn);
    node->m_searcher = searcher;
    node->m_sendTime = sendTime;
    // Both copies are tried before this check; freeNode copes with either being null, since
    // delete[] of null does nothing.
    if (node->m_st == nullptr || node->m_usn == nullptr) {
        freeNode(node);
        return VASK_ERR_NO_MEMORY;
    }
    // Starting at the sentinel makes insertion at the front an ordinary case. With 10 and 20
    // pending, a new 20 goes between them, ahead of the older 20.
    Node* previous = &m_head;
    while (previous->m_next != nullptr && PplTimeCmp(&previous->m_next->m_sendTime, &sendTime) < 0) {
        previous = previous->m_next;
    }
    node->m_next = previous->m_next;
    previous->m_next = node;
    ++m_nNum;
    return VASK_OK;
}

void upnpSsdpSearchResponseList::RemoveFirst()
{
    Node* node = m_head.m_next;
    if (node != nullptr) {
        m_head.m_next = node->m_next;
        freeNode(node);
        --m_nNum;
    }
}

void upnpSsdpSearchResponseList::RemoveAll()
{
    while (m_head.m_next != nullptr) {
        RemoveFirst();
    }
}
