// The initial LastChange event of the renderer services.
#include "upnpRendererService.h"

#include <cstring>
#include <memory>
#include <new>

#include "UpnpAvLastChange.h"
#include "UpnpAvStatus.h"
#include "UpnpAvTaskInstance.h"
#include "UpnpDaUtil.h"
#include "UpnpGenaDevice.h"
#include "UpnpLog.h"
#include "UpnpService.h"
#include "UpnpServiceTask.h"

namespace
{

// Appends the task's instance with every LastChange variable to the document.
int addTask(UpnpServiceTask* task, void* context)
{
    // The void pointer is the &doc that upnpRendererInitialEvent gave to VisitTasks, so the cast
    // must keep naming that type.
    UpnpAvLastChange* doc = static_cast<UpnpAvLastChange*>(context);
    std::unique_ptr<UpnpAvLastChangeInstance> instance(new (std::nothrow) UpnpAvLastChangeInstance(
        task->GetInstanceID(), UpnpAvStateVariable::INSTANCE_VARIABLES));
    // The nothrow new gives null when the object itself cannot be had; IsMemoryAllocated covers
    // what its constructor had to allocate.
    if (!instance || !instance->IsMemoryAllocated()) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    const int count = task->GetStateVariableCount();
    for (int i = 0; i < count; i++) {
        if (!task->GetStateVariableIsLastChange(i)) {
            continue;
        }
        // Both texts are held by unique_ptr until the instance has accepted them, so each early
        // return below frees them.
        std::unique_ptr<char[]> name(task->GetStateVariableName(i));
        std::unique_ptr<char[]> value(task->GetStateVariable(i));
        if (!name || !value) {
            return UPNP_AV_ERR_NO_MEMORY;
        }
        int rc = instance->AddStateVariable(name.get(), value.get(), nullptr);
        if (rc != UPNP_AV_OK) {
            return rc;
        }
        // Only a successful AddStateVariable takes over the two texts. Released earlier they would
        // leak on an error; kept here they would be deleted twice.
        name.release();
        value.release();
    }
    // The same handover one level up: the document owns the instance once it was added, otherwise
    // unique_ptr deletes it.
    int rc = doc->AddLastChangeInstance(instance.get());
    if (rc == UPNP_AV_OK) {
        instance.release();
    }
    return rc;
}

} // namespace

void upnpRendererInitialEvent(const UpnpService* service, UpnpAvTaskInstance* tasks, unsigned int kind,
                              const char* emptyEvent, const char* eventPath, const char* sid)
{
    UpnpAvLastChange doc(UpnpAvStateVariable::DOCUMENT_INSTANCES, kind);
    // From here each step runs only while rc is still UPNP_AV_OK, so the first failure skips the
    // rest and its code reaches the log.
    int rc = doc.Status() == UPNP_AV_OK ? doc.Set(emptyEvent) : UPNP_AV_ERR_NO_MEMORY;
    if (rc == UPNP_AV_OK) {
        rc = tasks->VisitTasks(addTask, &doc);
    }
    std::unique_ptr<char[]> text;
    if (rc == UPNP_AV_OK) {
        // The GENA limit: setArgument below refuses what does not fit once escaped again.
        text.reset(new (std::nothrow) char[UpnpService::MAX_ESCAPED_VALUE]);
        rc = text ? doc.Serialize(text.get(), UpnpService::MAX_ESCAPED_VALUE) : UPNP_AV_ERR_NO_MEMORY;
    }
    if (rc == UPNP_AV_OK) {
        // Source and destination are the same buffer. The escaping is taken off here because
        // setArgument puts it on again.
        rc = UpnpDaUtilDeescapeXML(text.get(), text.get(), UpnpService::MAX_ESCAPED_VALUE);
    }
    // Starting from null keeps the two delete[] below valid when an earlier failure means that
    // setArgument never ran.
    Arguments pair{nullptr, nullptr};
    if (rc == UPNP_AV_OK) {
        rc = service->setArgument(&pair, "LastChange", text.get());
    }
    if (rc == UPNP_AV_OK) {
        rc = UpnpGenaInitialNotify(eventPath, sid, nullptr, 1, &pair);
    }
    delete[] pair.name;
    delete[] pair.value;
    if (rc != UPNP_AV_OK) {
        UPNP_LOG(UPNP_LOG_ERROR, "no initial LastChange event of %s for %s: %d", service->GetServiceType(),
                 sid, rc);
    }
}
