// The state-variable table of one renderer task, which also merges each change of a
// LastChange variable into the owning service's evented "LastChange" document.
#ifndef UPNP_AV_STATE_VARIABLE_H
#define UPNP_AV_STATE_VARIABLE_H

#include <cstdint>

#include "UpnpStateVariable.h"

class UpnpService;

class UpnpAvStateVariable : public UpnpStateVariable
{
  public:
    enum {
        MERGE_SIZE = 8192,             // bytes of the merged, escaped document with its terminator
        MAX_MERGE_NAME_LENGTH = 64,    // characters of a merged variable's name
        MAX_MERGE_VALUE_LENGTH = 8192, // characters of a merged value
        DOCUMENT_INSTANCES = 50,       // instances a merged document may hold: a full task table
        INSTANCE_VARIABLES = 32,
    };

    // kind: UpnpAvLastChange::KIND_AVT or KIND_RCS. The service (an UpnpAVTransport or
    // UpnpRenderingControl) is not owned and outlives the table.
    UpnpAvStateVariable(UpnpService* service, unsigned int instanceID, unsigned int kind);
    ~UpnpAvStateVariable() override {}

    // Puts name = value of this table's instance into the service's LastChange document and
    // stores it (evented, moderated). The channel is not used. The whole read, merge and
    // write runs under the service's merge lock, so that merges of two tasks never lose one
    // another's change (lock order: task, merge lock, the service's table). 7004 for a name
    // above 64 or a value above 8192 characters; 2002 when the service has no LastChange or
    // is of neither kind; the reader's code for a document it cannot read. A document that
    // does not fit the variable replaces it with the empty event document, without an event.
    // On every failure the service's value stays as it was.
    virtual int SetLastChange(const char* name, const char* value, const char* channel);

    unsigned int GetInstanceID() const { return m_instanceID; }
    unsigned int GetKind() const { return m_kind; }

  private:
    UpnpService* m_owner;
    uint32_t m_instanceID;
    uint32_t m_kind;
};

#endif
