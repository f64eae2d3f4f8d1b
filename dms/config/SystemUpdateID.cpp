// The SystemUpdateID value and its callback list.
#include "SystemUpdateID.h"

#include <stdio.h>

#include "PirlNodeListInternal.h"

namespace pirldms
{

// Keeps a counter and passes its new values to a list of callbacks. SystemUpdateID::Update raises
// the value first and then hands it to SystemUpdateIDCBList::Notify, which calls the nodes in list
// order, each with its own userData. Without a list set, the value still counts up and nobody is
// told.
SystemUpdateIDCBList::~SystemUpdateIDCBList()
{
    pirlCallbackListClear(m_head);
}

int SystemUpdateIDCBList::Add(void (*fn)(unsigned int, void*), void* userData)
{
    VaskMutexGuard lock(m_mutex);
    return pirlCallbackListAdd(m_head, fn, userData);
}

int SystemUpdateIDCBList::Remove(void (*fn)(unsigned int, void*))
{
    VaskMutexGuard lock(m_mutex);
    return pirlCallbackListRemove(m_head, fn);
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
    // Room for the largest value, 4294967295: ten digits and the terminator.
    char text[16];
    int length = snprintf(text, sizeof text, "%u", m_value);
    int done = 0;
    // A write may take only part of the text, so the rest follows from text + done; a count of 0
    // ends as a failure, or the loop would not finish.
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
