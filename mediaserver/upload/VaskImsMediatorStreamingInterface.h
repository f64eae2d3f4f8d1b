// What a content handler asks of the upload mediator for a POST: whether the path was
// registered, and the start, success or failure of its upload.
#ifndef VASK_IMS_MEDIATOR_STREAMING_INTERFACE_H
#define VASK_IMS_MEDIATOR_STREAMING_INTERFACE_H

#include "VaskImsMediator.h"

class VaskImsMediatorStreamingInterface
{
  public:
    explicit VaskImsMediatorStreamingInterface(VaskImsMediator* client) : m_client(client) {}
    virtual ~VaskImsMediatorStreamingInterface() {}

    VaskImsMediatorStreamingInterface(const VaskImsMediatorStreamingInterface&) = delete;
    VaskImsMediatorStreamingInterface& operator=(const VaskImsMediatorStreamingInterface&) = delete;

    virtual int GetContextID(ContextID* id);
    virtual int RegisterCancelCallback(void* userData, const char* filePath,
                                       VaskImsMediatorCancelFunction fn);
    // True when action 2 answers 0.
    bool IsValidImportUri(const char* filePath);
    int StartUpload(const char* filePath);
    int UploadSucceeded(const char* filePath, long size);
    int UploadFailed(const char* filePath);

  private:
    int send(unsigned int id, const char* const* arguments, int count);

    VaskImsMediator* m_client;
};

#endif
