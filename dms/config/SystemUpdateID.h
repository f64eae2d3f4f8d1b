// The ContentDirectory SystemUpdateID of the media database and the list of callbacks told of
// each new value. The value itself is guarded by the database mutex (MsDBManagerImpl); the
// callback list has a lock of its own, held while it notifies.
#ifndef PIRL_SYSTEM_UPDATE_ID_H
#define PIRL_SYSTEM_UPDATE_ID_H

#include "PplFile.h"
#include "VaskMutex.h"

namespace pirldms
{

struct st__systemUpdateIDCBNode {
    void (*callback)(unsigned int, void*);
    void* userData;
    st__systemUpdateIDCBNode* next;
    st__systemUpdateIDCBNode* previous;
};

class SystemUpdateIDCBList
{
  public:
    SystemUpdateIDCBList() = default;
    virtual ~SystemUpdateIDCBList();

    // -1 when fn is already listed (or without memory), else 0.
    int Add(void (*fn)(unsigned int, void*), void* userData);
    // 0 when found and unlinked, -1 otherwise. Waits for a Notify in progress, so no call of fn
    // runs or follows once it returns.
    int Remove(void (*fn)(unsigned int, void*));
    void Notify(unsigned int value);

    SystemUpdateIDCBList(const SystemUpdateIDCBList&) = delete;
    SystemUpdateIDCBList& operator=(const SystemUpdateIDCBList&) = delete;

  private:
    VaskMutex m_mutex;
    st__systemUpdateIDCBNode* m_head = nullptr;
};

class SystemUpdateID
{
  public:
    explicit SystemUpdateID(unsigned int initial) : m_value(initial) {}
    virtual ~SystemUpdateID() = default;

    unsigned int Get() const { return m_value; }
    void SetCBList(SystemUpdateIDCBList* list) { m_callbacks = list; }
    // Adds 1 (wrapping at 2^32) and tells the callback list; 0.
    int Update();

    virtual void Dump() const;
    // Writes the value as "%u" with nothing after it; false when the write fails.
    virtual bool Dump(PplFd* fd) const;

  private:
    unsigned int m_value;
    SystemUpdateIDCBList* m_callbacks = nullptr; // not owned
};

} // namespace pirldms

#endif
