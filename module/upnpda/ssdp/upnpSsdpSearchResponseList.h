// The SSDP device's pending search responses, sorted by send time. Touched only by the
// device's search thread (and by its Stop after that thread has ended).
#ifndef UPNP_SSDP_SEARCH_RESPONSE_LIST_H
#define UPNP_SSDP_SEARCH_RESPONSE_LIST_H

#include <netinet/in.h>

#include "PplTime.h"

class upnpSsdpSearchResponseList
{
  public:
    static constexpr int m_MAX_PENDING = 100;
    static constexpr size_t m_MAX_TEXT_LENGTH = 511;

    struct Node {
        const char* m_interfaceIp; // points into the device's interface list
        int m_interfacePort;
        char* m_st;
        char* m_usn;
        sockaddr_in m_searcher;
        PplTime m_sendTime;
        Node* m_next;
    };

    upnpSsdpSearchResponseList();
    ~upnpSsdpSearchResponseList();

    // Inserted before the first node not due earlier. ST and USN are copied (cut to 511
    // characters). 0, UPNP_ERR_SSDP_TOO_MANY_RESPONSES, VASK_ERR_NO_MEMORY.
    int Add(const char* interfaceIp, int interfacePort, const char* st, const char* usn,
            const sockaddr_in& searcher, const PplTime& sendTime);
    const Node* First() const { return m_head.m_next; }
    void RemoveFirst();
    void RemoveAll();
    int Count() const { return m_nNum; }

  private:
    upnpSsdpSearchResponseList(const upnpSsdpSearchResponseList&) = delete;
    upnpSsdpSearchResponseList& operator=(const upnpSsdpSearchResponseList&) = delete;

    static void freeNode(Node* node);

    Node m_head;
    int m_nNum; // pending nodes, at most m_MAX_PENDING
};

#endif
