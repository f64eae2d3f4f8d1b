// What the CreateObject action asks of the upload mediator: room for another upload, the
// registration of a new object's upload, and its cancel.
#ifndef VASK_IMS_MEDIATOR_CDS_INTERFACE_H
#define VASK_IMS_MEDIATOR_CDS_INTERFACE_H

#include "VaskImsMediator.h"

class VaskImsMediatorCdsInterface
{
  public:
    explicit VaskImsMediatorCdsInterface(VaskImsMediator* client) : m_client(client) {}
    virtual ~VaskImsMediatorCdsInterface() {}

    VaskImsMediatorCdsInterface(const VaskImsMediatorCdsInterface&) = delete;
    VaskImsMediatorCdsInterface& operator=(const VaskImsMediatorCdsInterface&) = delete;

    virtual int GetContextID(ContextID* id);
    // Action 1's code; the IFO path may be null.
    virtual int SetCreateObjectInfo(const char* objectId, const char* importPath, const char* filePath,
                                    const char* ifoFilePath);
    // True when action 0 answers 0.
    virtual bool IsEnableUpload();
    // Action 8's code.
    virtual int Cancel(const char* objectId);

  private:
    int send(unsigned int id, const char* const* arguments, int count);

    VaskImsMediator* m_client;
};

#endif
