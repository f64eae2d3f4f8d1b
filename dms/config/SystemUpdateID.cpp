// The SystemUpdateID value and its callback list.
#include "SystemUpdateID.h"

#include <stdio.h>

#include <new>

namespace pirldms
{

SystemUpdateIDCBList::~SystemUpdateIDCBList()
{
    while (m_head != nullptr) {
        st__systemUpdateIDCBNode* next = m_head->next;
        delete m_head;
        m_head = next;
    }
}

int SystemUpdateIDCBList::Add(void (*fn)(unsigned int, void*), void* userData)
{
    VaskMutexGuard lock(m_mutex);
    st__systemUpdateIDCBNode* last = nullptr;
    for (st__systemUpdateIDCBNode* n = m_head; n != nullptr; n = n->next) {
        if (n->callback == fn) {
            return -1;
        }
        last = n;
    }
    st__systemUpdateIDCBNode* node = new (std::nothrow) st__systemUpdateIDCBNode{fn, userData, nullptr, last};
    if (node == nullptr) {
        return -1;
    }
    if (last == nullptr) {
        m_head = node;
    } else {
        last->next = node;
    }
    return 0;
}

int SystemUpdateIDCBList::Remove(void (*fn)(unsigned int, void*))
{
    VaskMutexGuard lock(m_mutex);
    for (st__systemUpdateIDCBNode* n = m_head; n != nullptr; n = n->next) {
        if (n->callback != fn) {
            continue;
        }
        if (n->previous != nullptr) {
            n->previous->next = n->next;
        } else {
            m_head = n->next;
        }
        if (n->next != nullptr) {
            n->next->previous = n->previous;
        }
        delete n;
        return 0;
    }
    return -1;
}

void SystemUpdateIDCBList::Notify(unsigned int value)
{
    VaskMutexGuard lock(m_mutex);
    for (st__systemUpdateIDCBNode* n = m_head; n != nullptr; n = n->next) {
        if (n->callback != nullptr) {
            n->callback(value, n->userData);
        }
    }
}

int SystemUpdateID::Update()
{
    ++m_value; // unsigned: wraps at 2^32
    if (m_callbacks != nullptr) {
        m_callbacks->Notify(m_value);
    }
    return 0;
}

void SystemUpdateID::Dump() const
{
    printf("[SystemUpdateID] %u\n\n", m_value);
}

bool SystemUpdateID::Dump(PplFd* fd) const
{
    if (fd == nullptr) {
        return false;
    }
    char text[16];
    int length = snprintf(text, sizeof text, "%u", m_value);
    int done = 0;
    while (done < length) {
        int count = 0;
        if (PplFileWrite(*fd, text + done, static_cast<size_t>(length - done), &count) != PPL_STATUS_OK ||
            count <= 0) {
            return false;
        }
        done += count;
    }
    return true;
}

} // namespace pirldms
