// The upload mediator's two ends share this base: the process-wide upload list and action
// object, the execution of an action under the list's lock, and the message format every
// request travels in (a comma-separated list: "0", "0", the action id, the arguments with
// "-NULL-" for an absent one, and the "\r\n" end mark).
#ifndef VASK_IMS_MEDIATOR_H
#define VASK_IMS_MEDIATOR_H

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "VaskCsvString.h"
#include "vaskImsMediatorUploadList.h"

class VaskImsMediatorAction;

// The sender of a message; both interfaces report 0 and 0.
struct ContextID {
    uint32_t a;
    uint32_t b;
};

class VaskImsMediator
{
  public:
    static const int m_MESSAGE_SIZE = 10240;
    static const char* const m_NULL_ARGUMENT; // "-NULL-"
    static const char* const m_END_MARK;      // "\r\n"

    // Binds the non-null ones process-wide for every mediator end.
    VaskImsMediator(vaskImsMediatorUploadList* uploadList, VaskImsMediatorAction* action);
    virtual ~VaskImsMediator();

    VaskImsMediator(const VaskImsMediator&) = delete;
    VaskImsMediator& operator=(const VaskImsMediator&) = delete;

    virtual int InitServer();
    virtual int CleanUp();
    virtual int CreateCleanUpThread();
    virtual int CreateAutoDeleteThread();
    virtual int CreateRecvThread();
    virtual int Send(const char* text, size_t length);
    virtual int autoDelete();
    virtual int recv(char* buffer, int size);
    // VASK_ERR_FAILURE without an action object; else the action's code, run under the upload
    // list's lock.
    virtual int DoAction(unsigned int id, const VaskCsvString* message, VaskImsMediator* sender);
    virtual int Join();
    virtual int RegisterCancelCallback(void* userData, const char* filePath,
                                       VaskImsMediatorCancelFunction fn);
    virtual int joinCleanUpThread();
    virtual int joinAutoDeleteThread();
    virtual int joinRecvThread();

    // Builds the message of action id with count arguments (null ones as "-NULL-"),
    // serialises it into m_MESSAGE_SIZE bytes and hands it to Send. VASK_ERR_NO_MEMORY, the
    // serialisation's failure, or Send's code.
    int SendAction(const ContextID& context, unsigned int id, const char* const* arguments, int count);
    // The same message parsed back into *message (the caller deletes it), for ends that run
    // the action themselves.
    static int BuildMessage(const ContextID& context, unsigned int id, const char* const* arguments,
                            int count, VaskCsvString** message);

    static vaskImsMediatorUploadList* GetUploadList() { return s_uploadList.load(); }
    static VaskImsMediatorAction* GetAction() { return s_action.load(); }
    // Forgets the bindings that point to these (null leaves that one).
    static void Unbind(vaskImsMediatorUploadList* uploadList, VaskImsMediatorAction* action);

  private:
    static int serialize(const ContextID& context, unsigned int id, const char* const* arguments, int count,
                         char** text);

    static std::atomic<vaskImsMediatorUploadList*> s_uploadList;
    static std::atomic<VaskImsMediatorAction*> s_action;
};

#endif
