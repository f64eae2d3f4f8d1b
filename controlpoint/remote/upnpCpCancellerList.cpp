// upnpCpCancellerList: a singly linked list under its own lock.
#include "upnpCpCancellerList.h"

#include <new>

#include "UpnpStatus.h"
#include "VaskLock.h"
#include "VaskStatus.h"
#include "upnpCpCanceller.h"

// Keeps pointers to cancellers in a linked list and passes a cancel, uncancel or invalidate call
// on to each of them. Add pushes a new node at the head without looking for duplicates, so a
// canceller added twice needs two Remove calls. The list lock stays held while the cancellers are
// called, so their methods run inside it.
upnpCpCancellerList::upnpCpCancellerList() : m_head(nullptr) {}

upnpCpCancellerList::~upnpCpCancellerList()
{
    while (m_head != nullptr) {
        Node* next = m_head->next;
        delete m_head;
        m_head = next;
    }
}

int upnpCpCancellerList::Add(upnpCpCanceller* canceller)
{
    if (canceller == nullptr) {
        return UPNP_ERR_INVALID;
    }
    Node* node = new (std::nothrow) Node;
    if (node == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskLock guard(&m_lock);
    node->canceller = canceller;
    node->next = m_head;
    m_head = node;
    return 0;
}

int upnpCpCancellerList::Remove(const upnpCpCanceller* canceller)
{
    VaskLock guard(&m_lock);
    // link points at the pointer that leads to the current node, first m_head and then a next
    // field, so the head needs no special case when it is unlinked.
    for (Node** link = &m_head; *link != nullptr; link = &(*link)->next) {
        if ((*link)->canceller == canceller) {
            Node* node = *link;
            *link = node->next;
            delete node;
            return 0;
        }
    }
    return UPNP_ERR_INVALID;
}

void upnpCpCancellerList::CancelAll()
{
    VaskLock guard(&m_lock);
    for (Node* node = m_head; node != nullptr; node = node->next) {
        node->canceller->Cancel();
    }
}

void upnpCpCancellerList::UncancelAll()
{
    VaskLock guard(&m_lock);
    for (Node* node = m_head; node != nullptr; node = node->next) {
        node->canceller->Uncancel();
    }
}

void upnpCpCancellerList::InvalidateAll()
{
    VaskLock guard(&m_lock);
    while (m_head != nullptr) {
        Node* node = m_head;
        // The head moves on before the node is deleted, because next cannot be read afterwards.
        m_head = node->next;
        node->canceller->InvalidateNotify();
        delete node;
    }
}

int upnpCpCancellerList::GetCount()
{
    VaskLock guard(&m_lock);
    int count = 0;
    for (Node* node = m_head; node != nullptr; node = node->next) {
        ++count;
    }
    return count;
}
