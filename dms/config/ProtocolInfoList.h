// The protocolInfo strings the media server offers (ProtocolInfoList.txt), an iteration over
// them, and the callbacks told when the list changes. The list is guarded by the database
// mutex; the callback list has a lock of its own, held while it notifies.
#ifndef PIRL_PROTOCOL_INFO_LIST_H
#define PIRL_PROTOCOL_INFO_LIST_H

#include <stdint.h>

#include "PplFile.h"
#include "VaskMutex.h"

namespace pirldms
{

class ProtocolInfoCBList
{
  public:
    ProtocolInfoCBList() = default;
    virtual ~ProtocolInfoCBList();

    // -1 when fn is already listed (or without memory), else 0.
    int Add(void (*fn)(void*), void* userData);
    // 0 when found and unlinked, -1 otherwise; waits for a Notify in progress.
    int Remove(void (*fn)(void*));
    void Notify();

    ProtocolInfoCBList(const ProtocolInfoCBList&) = delete;
    ProtocolInfoCBList& operator=(const ProtocolInfoCBList&) = delete;

  private:
    struct Node {
        void (*callback)(void*);
        void* userData;
        Node* next;
        Node* previous;
    };
    VaskMutex m_mutex;
    Node* m_head = nullptr;
};

class ProtocolInfoList
{
  public:
    ProtocolInfoList() = default;
    virtual ~ProtocolInfoList();

    // Appends a copy unless an equal string is listed; 0 either way (-1 without memory).
    int Add(char const* text);
    // Unlinks the first equal entry; a missing one is no error. 0.
    int Remove(char const* text);
    char const* Get(unsigned int i) const; // null when i is not below the count
    unsigned int GetSize() const { return m_count; }
    void SetCallbackList(ProtocolInfoCBList* list) { m_callbacks = list; }

    virtual void Dump();
    virtual void Dump(PplFd* fd);

    ProtocolInfoList(const ProtocolInfoList&) = delete;
    ProtocolInfoList& operator=(const ProtocolInfoList&) = delete;

  private:
    struct Node {
        char* text;
        Node* next;
        Node* previous;
    };
    Node* m_head = nullptr;
    ProtocolInfoCBList* m_callbacks = nullptr; // not owned; read by no operation
    uint32_t m_count = 0;
};

class ProtocolInfoHandler
{
  public:
    explicit ProtocolInfoHandler(ProtocolInfoList const* list)
        : m_list(list), m_size(list != nullptr ? list->GetSize() : 0)
    {
    }
    // Copies the next string (cut to size - 1 bytes) and advances; -1 once all were returned.
    int GetNext(char* buffer, int size);

  private:
    ProtocolInfoList const* m_list;
    uint32_t m_next = 0;
    uint32_t m_size;
};

} // namespace pirldms

#endif
