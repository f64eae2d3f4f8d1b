// The cancellers of one control point, newest first. The list does not own them: whoever
// adds one removes it before the canceller dies.
//
// Lock order: the list lock, then a canceller's own lock.
#ifndef UPNP_CP_CANCELLER_LIST_H
#define UPNP_CP_CANCELLER_LIST_H

#include "VaskLockID.h"

class upnpCpCanceller;

class upnpCpCancellerList
{
  public:
    upnpCpCancellerList();
    virtual ~upnpCpCancellerList(); // frees the nodes, not the cancellers

    int Add(upnpCpCanceller* canceller);          // 0; 2002; 7000 for null
    int Remove(const upnpCpCanceller* canceller); // 0; 7000 when absent
    void CancelAll();
    void UncancelAll();
    // Each canceller is told (InvalidateNotify) and taken out of the list, so that nobody
    // later removes it from a list that is gone.
    void InvalidateAll();
    int GetCount();

    upnpCpCancellerList(const upnpCpCancellerList&) = delete;
    upnpCpCancellerList& operator=(const upnpCpCancellerList&) = delete;

  private:
    struct Node {
        upnpCpCanceller* canceller;
        Node* next;
    };
    VaskLockID m_lock;
    Node* m_head;
};

#endif
