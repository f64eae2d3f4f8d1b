// The ContentDirectory CreateObject action, the first half of an upload: the client's item is
// checked, registered with the media database as an incomplete upload, read back through
// Browse for the answer, and announced to the upload mediator for the later POST.
#ifndef VASK_IMS_CDS_CREATE_OBJECT_H
#define VASK_IMS_CDS_CREATE_OBJECT_H

#include "MsDBManager.h"
#include "UpnpCdsObject.h"
#include "UpnpCdsResult.h"
#include "VaskImsMediatorCdsInterface.h"

class VaskHttpAccessInfo;
class VaskImsCdsActionFactory;

// Runs under the ContentDirectory service mutex; the mediator message runs under the upload
// list's lock, which is taken after it.
class VaskImsCdsCreateObject
{
  public:
    enum { PATH_SIZE = MDB_TEXT_SIZE };

    VaskImsCdsCreateObject(VaskImsCdsActionFactory* factory, MsDBManager* db);
    virtual ~VaskImsCdsCreateObject();

    // Writes the import path of the new object (at most size - 1 characters); 0 or a failure.
    virtual int GetUploadingPath(const char* upnpClass, int size, char* path) = 0;
    virtual int CreateRegistObject(MdbDataRegistObject** object, MdbDataRegistResource** resource) = 0;
    virtual void DestroyRegistObject(MdbDataRegistObject* object, MdbDataRegistResource* resource) = 0;
    // Copies further properties of the client's object; non-zero is the action's result.
    virtual int SetOptionalProperties(const char* containerId, const UpnpCdsObject* object,
                                      MdbDataRegistObject* registObject, MdbDataRegistResource* resource) = 0;
    // A reservation for the upload of size bytes, handed back to Release on failure; the base
    // reserves nothing.
    virtual void* Reserve(long size, const char* path);
    virtual void Release(void* handle);

    // The mediator interface around the facade's client: 0, or 2002 without one or memory.
    int Init();
    // On success *objectId (new[]) and *result belong to the caller; on failure both are null.
    int DoCreateObject(const char* containerId, const UpnpCdsResult* elements, const char* host,
                       char** objectId, UpnpCdsResult** result);

    // For the application's hooks. Copies at most size - 1 characters and terminates; a null
    // text gives an empty field; size 0 does nothing.
    static void SetRegistValue(unsigned char* field, const char* text, unsigned size);
    // True when the text holds a character above the space character (bytes compared unsigned).
    static bool IsValidString(const char* text);
    static bool IsValidISO8601(const char* text);
    // True without "DLNA.ORG_PN"; else "=" must follow it and a value of letters, digits and
    // "_" up to the next ";" or the end.
    static bool IsValidSyntaxDLNA_ORG_PN(const char* protocolInfo);
    static bool IsSingleRes(const UpnpCdsObject* object);
    VaskHttpAccessInfo* GetSoapAccessInfo();

    // The protocolInfo rebuilt as "http-get:*:<format>:<info>"; 2000 when it does not fit.
    static int SetPInfo12Field(MdbDataRegistResource* resource);
    static void OmitTailingSemiColonInPInfo(MdbDataRegistResource* resource);
    // 0 when a server protocolInfo entry carries the same DLNA.ORG_PN (or none is given);
    // 712 otherwise; 720 for a database failure.
    int CheckAcceptablePN(MdbDataRegistResource* resource);

    VaskImsCdsCreateObject(const VaskImsCdsCreateObject&) = delete;
    VaskImsCdsCreateObject& operator=(const VaskImsCdsCreateObject&) = delete;

  protected:
    MsDBManager* m_pDb;                       // not owned
    VaskImsCdsActionFactory* m_pFactory;      // not owned
    VaskImsMediatorCdsInterface* m_pMediator; // owned

  private:
    int setObjectInfoToMediator(const char* objectId, const char* importPath, const char* path,
                                const char* ifoPath);
};

#endif
