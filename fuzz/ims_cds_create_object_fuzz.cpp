// CreateObject's Elements from the network: the text through the DIDL-Lite reader and the
// action, against the scripted database and the real mediator. The database keeps an object
// only when the action succeeds, and every record made through the hooks is destroyed.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "FuzzImsSpec.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestCdsActions.h"
#include "PirlTestMediator.h"
#include "UpnpCdsResult.h"
#include "VaskImsCdsCreateObject.h"
#include "VaskImsMediatorFacade.h"
#include "vaskImsSpec.h"

namespace
{

// Drives one CreateObject call per input, with the action's hooks replaced by ones that make plain
// test records and count them. The database, mediator, factory and actions are built anew for each
// input, so the counts checked at the end belong to that run alone. The database must be set
// before the mediator starts, and both actions are registered with the factory before their Init.
class Create : public VaskImsCdsCreateObject
{
  public:
    using VaskImsCdsCreateObject::VaskImsCdsCreateObject;
    int GetUploadingPath(const char*, int size, char* path) override
    {
        // Only a name is made up here, no file is created. The numbers restart for each input, so
        // a replay gives the same paths: the first is /fuzz/upload/1.
        snprintf(path, size, "/fuzz/upload/%d", ++m_next);
        return 0;
    }
    int CreateRegistObject(MdbDataRegistObject** object, MdbDataRegistResource** resource) override
    {
        *object = new PirlTestRegistObject;
        *resource = new PirlTestRegistResource;
        ++m_records;
        return 0;
    }
    void DestroyRegistObject(MdbDataRegistObject* object, MdbDataRegistResource* resource) override
    {
        delete object;
        delete resource;
        // A record left undestroyed ends the run at 1 and one destroy too many at -1; both abort.
        --m_records;
    }
    int SetOptionalProperties(const char*, const UpnpCdsObject*, MdbDataRegistObject*,
                              MdbDataRegistResource*) override
    {
        return 0;
    }
    int m_next = 0, m_records = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and reused by all later ones.
    static FuzzImsSpec spec(true);
    vaskImsSpec::GetInstance(&spec);
    std::string text(reinterpret_cast<const char*>(data), size);

    PirlScriptedMsDb db;
    db.SetProtocolInfos({"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01", "http-get:*:video/mpeg:*"});
    PirlTestMediatorAction action;
    action.SetDb(&db);
    PirlTestMediatorFactory mediator(&action);
    if (mediator.Initialize() != 0) {
        abort();
    }
    PirlTestCdsActionFactory factory;
    PirlTestCdsBrowse* browse = new PirlTestCdsBrowse(&factory, &db);
    Create* create = new Create(&factory, &db);
    factory.SetBrowse(browse);
    factory.SetCreateObject(create);
    // A failure here lies in the setup, not in the fuzzed text.
    if (browse->Init() != 0 || create->Init() != 0) {
        abort();
    }

    // The text ends at its first NUL.
    UpnpCdsResult elements(text.c_str());
    char* id = nullptr;
    UpnpCdsResult* result = nullptr;
    int rc = create->DoCreateObject("DLNA.ORG_AnyContainer", &elements, "10.0.0.1", &id, &result);
    size_t kept = db.Uploads().size();
    // Success needs exactly one kept object and both outputs. With a failing rc, one kept object
    // aborts, and so does a full pair of outputs.
    if ((rc == 0) != (kept == 1) || (rc == 0) != (id != nullptr && result != nullptr)) {
        abort();
    }
    if (create->m_records != 0 || browse->m_objects != 0 || browse->m_resources != 0) {
        abort();
    }
    // Freed whatever rc says; both start as null, which delete accepts.
    delete[] id;
    delete result;
    return 0;
}
