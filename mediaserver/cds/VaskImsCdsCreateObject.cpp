// CreateObject: every check runs before the database is touched; once the object exists, any
// later failure removes it again, so no record is left that nothing would ever age out.
#include "VaskImsCdsCreateObject.h"

#include <string.h>

#include <memory>
#include <new>

#include "PplConsole.h"
#include "PplString.h"
#include "UpnpService.h"
#include "VaskISO8601Format.h"
#include "VaskImsCdsActionFactory.h"
#include "VaskImsCdsBrowse.h"
#include "VaskImsExtInfo.h"
#include "VaskImsMediatorFacade.h"
#include "VaskImsStatus.h"
#include "VaskProtocolInfo.h"
#include "vaskImsSpec.h"

namespace
{

const char kAnyContainer[] = "DLNA.ORG_AnyContainer";
const char kPn[] = "DLNA.ORG_PN";
const size_t kPnLength = sizeof kPn - 1;

const char* text(const unsigned char* field)
{
    return reinterpret_cast<const char*>(field);
}

bool isPnCharacter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A registration record pair handed back to the application on every path.
class RegistRecords
{
  public:
    explicit RegistRecords(VaskImsCdsCreateObject* owner) : m_owner(owner) {}
    ~RegistRecords()
    {
        if (m_object != nullptr || m_resource != nullptr) {
            m_owner->DestroyRegistObject(m_object, m_resource);
        }
    }
    MdbDataRegistObject* m_object = nullptr;
    MdbDataRegistResource* m_resource = nullptr;

  private:
    VaskImsCdsCreateObject* m_owner;
};

} // namespace

VaskImsCdsCreateObject::VaskImsCdsCreateObject(VaskImsCdsActionFactory* factory, MsDBManager* db)
    : m_pDb(db), m_pFactory(factory), m_pMediator(nullptr)
{
}

VaskImsCdsCreateObject::~VaskImsCdsCreateObject()
{
    delete m_pMediator;
}

void* VaskImsCdsCreateObject::Reserve(long, const char*)
{
    return nullptr;
}

void VaskImsCdsCreateObject::Release(void*) {}

int VaskImsCdsCreateObject::Init()
{
    VaskImsMediatorFacade* facade = VaskImsMediatorFacade::GetInstance();
    VaskImsMediatorClient* client = facade != nullptr ? facade->GetClient() : nullptr;
    if (client == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    delete m_pMediator;
    m_pMediator = new (std::nothrow) VaskImsMediatorCdsInterface(client);
    return m_pMediator != nullptr ? VASK_OK : VASK_ERR_NO_MEMORY;
}

VaskHttpAccessInfo* VaskImsCdsCreateObject::GetSoapAccessInfo()
{
    UpnpService* service = m_pFactory != nullptr ? m_pFactory->Get_Service() : nullptr;
    return service != nullptr ? service->GetSoapAccessInfo() : nullptr;
}

void VaskImsCdsCreateObject::SetRegistValue(unsigned char* field, const char* value, unsigned size)
{
    if (size == 0) {
        return;
    }
    size_t n = value != nullptr ? strnlen(value, size - 1) : 0;
    if (n > 0) {
        memcpy(field, value, n);
    }
    field[n] = '\0';
}

bool VaskImsCdsCreateObject::IsValidString(const char* value)
{
    if (value == nullptr) {
        return false;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p != '\0'; ++p) {
        if (*p > ' ') {
            return true;
        }
    }
    return false;
}

bool VaskImsCdsCreateObject::IsValidISO8601(const char* value)
{
    if (value == nullptr) {
        return false;
    }
    int status = VASK_ERR_FAILURE;
    std::unique_ptr<VaskDate> date(VaskISO8601Format::ISO8601Parse(value, &status));
    return date != nullptr && status == VASK_OK;
}

bool VaskImsCdsCreateObject::IsValidSyntaxDLNA_ORG_PN(const char* protocolInfo)
{
    if (protocolInfo == nullptr) {
        return false;
    }
    const char* at = strstr(protocolInfo, kPn);
    if (at == nullptr) {
        return true;
    }
    // The terminator stops every read below: at[kPnLength] is at most the NUL.
    const char* value = at + kPnLength;
    if (*value != '=') {
        return false;
    }
    ++value;
    if (*value == '\0' || *value == ';') {
        return false;
    }
    for (const char* p = value; *p != '\0' && *p != ';'; ++p) {
        if (!isPnCharacter(static_cast<unsigned char>(*p))) {
            return false;
        }
    }
    return true;
}

bool VaskImsCdsCreateObject::IsSingleRes(const UpnpCdsObject* object)
{
    return object != nullptr && object->GetPropertyCountByName("res") < 2;
}

int VaskImsCdsCreateObject::SetPInfo12Field(MdbDataRegistResource* resource)
{
    std::unique_ptr<VaskProtocolInfo> parsed(new (std::nothrow)
                                                 VaskProtocolInfo(text(resource->m_protocolInfo)));
    if (parsed == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    const char* format = parsed->GetField(3);
    const char* info = parsed->GetField(4);
    char rebuilt[MDB_TEXT_SIZE];
    int n = PplSnPrintf(rebuilt, sizeof rebuilt, "http-get:*:%s:%s", format != nullptr ? format : "",
                        info != nullptr ? info : "");
    if (n < 0 || static_cast<size_t>(n) >= sizeof rebuilt) {
        return VASK_ERR_FAILURE;
    }
    memcpy(resource->m_protocolInfo, rebuilt, static_cast<size_t>(n) + 1);
    return VASK_OK;
}

void VaskImsCdsCreateObject::OmitTailingSemiColonInPInfo(MdbDataRegistResource* resource)
{
    size_t n = strnlen(text(resource->m_protocolInfo), MDB_TEXT_SIZE - 1);
    if (n > 0 && resource->m_protocolInfo[n - 1] == ';') {
        resource->m_protocolInfo[n - 1] = '\0';
    }
}

int VaskImsCdsCreateObject::CheckAcceptablePN(MdbDataRegistResource* resource)
{
    const char* pinfo = text(resource->m_protocolInfo);
    const char* at = strstr(pinfo, kPn);
    if (at == nullptr) {
        return VASK_OK;
    }
    size_t tokenLength = strcspn(at, ";");
    if (tokenLength <= kPnLength + 1 || at[kPnLength] != '=') {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    MdbCommon* common = m_pDb != nullptr ? m_pDb->GetCommon() : nullptr;
    if (common == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    int count = 0;
    void* handle = nullptr;
    if (common->GetPInfoHandle(&count, &handle, nullptr) != MDB_OK) {
        if (handle != nullptr) {
            common->ReleasePInfoHandle(handle, nullptr);
        }
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    int rc = IMS_CDS_ERR_BAD_METADATA;
    unsigned char entry[MDB_TEXT_SIZE];
    for (int i = 0; i < count; ++i) {
        entry[0] = '\0';
        int next = common->GetNextPInfo(handle, &entry, nullptr);
        if (next == MDB_END_OF_LIST) {
            break;
        }
        if (next != MDB_OK) {
            rc = IMS_CDS_ERR_CANNOT_PROCESS;
            break;
        }
        entry[MDB_TEXT_SIZE - 1] = '\0';
        bool found = false;
        // The token (up to its ';') followed by ';' or the end of the entry.
        for (const char* p = text(entry); (p = strstr(p, kPn)) != nullptr; ++p) {
            if (strncmp(p, at, tokenLength) == 0 && (p[tokenLength] == ';' || p[tokenLength] == '\0')) {
                found = true;
                break;
            }
        }
        if (found) {
            rc = VASK_OK;
            break;
        }
    }
    if (common->ReleasePInfoHandle(handle, nullptr) != MDB_OK) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    return rc;
}

int VaskImsCdsCreateObject::setObjectInfoToMediator(const char* objectId, const char* importPath,
                                                    const char* path, const char* ifoPath)
{
    vaskImsSpec* spec = vaskImsSpec::GetInstance(nullptr);
    const char* root = spec != nullptr ? spec->GetContentsRoot() : nullptr;
    if (root == nullptr) {
        return VASK_ERR_FAILURE;
    }
    std::unique_ptr<char[]> filePath(new (std::nothrow) char[strlen(root) + strlen(path) + 1]);
    if (filePath == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    strcpy(filePath.get(), root);
    strcat(filePath.get(), path);
    std::unique_ptr<char[]> ifoFilePath;
    if (ifoPath != nullptr) {
        ifoFilePath.reset(new (std::nothrow) char[strlen(root) + strlen(ifoPath) + 1]);
        if (ifoFilePath == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        strcpy(ifoFilePath.get(), root);
        strcat(ifoFilePath.get(), ifoPath);
    }
    return m_pMediator->SetCreateObjectInfo(objectId, importPath, filePath.get(), ifoFilePath.get());
}

int VaskImsCdsCreateObject::DoCreateObject(const char* containerId, const UpnpCdsResult* elements,
                                           const char* host, char** objectId, UpnpCdsResult** result)
{
    *objectId = nullptr;
    *result = nullptr;
    if (m_pMediator == nullptr || !m_pMediator->IsEnableUpload()) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    if (containerId == nullptr || strcmp(containerId, kAnyContainer) != 0) {
        return IMS_CDS_ERR_NO_SUCH_CONTAINER;
    }
    const UpnpCdsObject* client = elements != nullptr ? elements->GetObject(0) : nullptr;
    if (client == nullptr) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    RegistRecords records(this);
    if (CreateRegistObject(&records.m_object, &records.m_resource) != VASK_OK ||
        records.m_object == nullptr || records.m_resource == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    MdbDataRegistObject* object = records.m_object;
    MdbDataRegistResource* resource = records.m_resource;
    object->Init();
    resource->Init();

    const char* id = client->GetAttributeValue("id");
    const char* restricted = client->GetAttributeValue("restricted");
    const char* parentId = client->GetAttributeValue("parentID");
    const char* upnpClass = client->GetPropertyValue("upnp:class", 0);
    const char* title = client->GetPropertyValue("dc:title", 0);
    const char* protocolInfo = client->GetPropertyAttributeValue("res", "protocolInfo", 0);
    if (id == nullptr || parentId == nullptr || upnpClass == nullptr || title == nullptr ||
        protocolInfo == nullptr) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    if (restricted != nullptr && strcmp(restricted, "0") != 0 && strcmp(restricted, "1") != 0) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    if (!IsValidString(title) || !IsValidSyntaxDLNA_ORG_PN(protocolInfo)) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    SetRegistValue(object->m_title, title, sizeof object->m_title);
    SetRegistValue(object->m_upnpClass, upnpClass, sizeof object->m_upnpClass);
    SetRegistValue(object->m_restricted, restricted, sizeof object->m_restricted);
    SetRegistValue(resource->m_protocolInfo, protocolInfo, sizeof resource->m_protocolInfo);

    int rc = SetOptionalProperties(containerId, client, object, resource);
    if (rc != VASK_OK) {
        return rc;
    }
    std::unique_ptr<char[]> path(new (std::nothrow) char[PATH_SIZE]);
    if (path == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    path[0] = '\0';
    if (GetUploadingPath(text(object->m_upnpClass), PATH_SIZE, path.get()) != VASK_OK) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    path[PATH_SIZE - 1] = '\0';
    SetRegistValue(object->m_importPath, path.get(), sizeof object->m_importPath);
    SetRegistValue(resource->m_importPath, path.get(), sizeof resource->m_importPath);
    resource->m_value[0] = '\0';
    SetRegistValue(object->m_restricted, "1", sizeof object->m_restricted);

    if (SetPInfo12Field(resource) != VASK_OK) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    OmitTailingSemiColonInPInfo(resource);
    rc = CheckAcceptablePN(resource);
    if (rc != VASK_OK) {
        return rc;
    }

    int64_t size = 0;
    const char* sizeText = client->GetPropertyAttributeValue("res", "size", 0);
    if (sizeText == nullptr || PplStrToInt64(sizeText, &size) != 0 || size < 0) {
        size = 0;
    }
    void* reservation = Reserve(static_cast<long>(size), path.get());
    rc = [&]() {
        MdbUpload* upload = m_pDb != nullptr ? m_pDb->GetUpload() : nullptr;
        if (upload == nullptr) {
            return static_cast<int>(IMS_CDS_ERR_CANNOT_PROCESS);
        }
        VaskImsExtInfo userData(GetSoapAccessInfo());
        unsigned char newId[MDB_TEXT_SIZE];
        newId[0] = '\0';
        if (upload->CreateUploadObject(object, resource, &newId, &userData) != MDB_OK || newId[0] == '\0') {
            return static_cast<int>(IMS_CDS_ERR_CANNOT_PROCESS);
        }
        newId[MDB_TEXT_SIZE - 1] = '\0';
        const unsigned char* importPath = reinterpret_cast<const unsigned char*>(path.get());

        // From here on the object exists: every failure removes it again.
        VaskImsCdsBrowse* browse = m_pFactory != nullptr ? m_pFactory->GetBrowse() : nullptr;
        UpnpCdsResult* readBack = nullptr;
        int code = IMS_CDS_ERR_CANNOT_PROCESS;
        if (browse != nullptr) {
            unsigned returned = 0, total = 0, updateId = 0;
            code = browse->DoBrowse(text(newId), VaskImsCdsBrowse::BROWSE_METADATA, "", 0, 0, "", host,
                                    nullptr, 0, &readBack, &returned, &total, &updateId);
        }
        std::unique_ptr<UpnpCdsResult> document(readBack);
        if (code != VASK_OK) {
            upload->RemoveObject(importPath, &userData);
            return code;
        }
        std::unique_ptr<char[]> idCopy(PplStrDup(text(newId)));
        if (idCopy == nullptr ||
            setObjectInfoToMediator(text(newId), path.get(), path.get(), nullptr) != VASK_OK) {
            upload->RemoveObject(importPath, &userData);
            return static_cast<int>(IMS_CDS_ERR_CANNOT_PROCESS);
        }
        *objectId = idCopy.release();
        *result = document.release();
        return static_cast<int>(VASK_OK);
    }();
    if (rc != VASK_OK) {
        Release(reservation);
    }
    return rc;
}
