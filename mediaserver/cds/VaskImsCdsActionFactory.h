// The ContentDirectory's action objects and how they reach each other and their service: the
// factory owns Browse, Search, CreateObject and X_GetTrovelInfo, and names the service whose
// SOAP request is being answered.
#ifndef VASK_IMS_CDS_ACTION_FACTORY_H
#define VASK_IMS_CDS_ACTION_FACTORY_H

#include "MsDBManager.h"

class UpnpService;
class VaskImsServiceFactory;
class VaskImsCdsBrowse;
class VaskImsCdsSearch;
class VaskImsCdsCreateObject;
class VaskImsCdsX_GetTrovelInfo;

class VaskImsCdsActionFactory
{
  public:
    explicit VaskImsCdsActionFactory(VaskImsServiceFactory* owner)
        : m_pOwner(owner), m_pBrowse(nullptr), m_pSearch(nullptr), m_pCreateObject(nullptr),
          m_pXGetTrovelInfo(nullptr)
    {
    }
    // Deletes X_GetTrovelInfo, CreateObject, Search and Browse, in that order.
    virtual ~VaskImsCdsActionFactory();

    // Makes and initialises Browse (required: 2002 without it), then Search, CreateObject and
    // X_GetTrovelInfo when their creators give one. The first failure deletes every action
    // and returns its code.
    int Initialize(MsDBManager* db);
    // Deletes the actions as the destructor does and clears the fields.
    void freeInstance();

    // Each makes a new action or returns null; the application overrides them.
    virtual VaskImsCdsBrowse* Create_Browse(VaskImsCdsActionFactory* self, MsDBManager* db) = 0;
    virtual VaskImsCdsSearch* Create_Search(VaskImsCdsActionFactory*, MsDBManager*) { return nullptr; }
    virtual VaskImsCdsCreateObject* Create_CreateObject(VaskImsCdsActionFactory*, MsDBManager*)
    {
        return nullptr;
    }
    virtual VaskImsCdsX_GetTrovelInfo* Create_X_GetTrovelInfo(VaskImsCdsActionFactory*, MsDBManager*)
    {
        return nullptr;
    }

    // The ContentDirectory service of the owning service factory; null while there is none.
    virtual UpnpService* Get_Service();

    VaskImsServiceFactory* GetOwner() const { return m_pOwner; }
    VaskImsCdsBrowse* GetBrowse() const { return m_pBrowse; }
    VaskImsCdsSearch* GetSearch() const { return m_pSearch; }
    VaskImsCdsCreateObject* GetCreateObject() const { return m_pCreateObject; }
    VaskImsCdsX_GetTrovelInfo* GetX_GetTrovelInfo() const { return m_pXGetTrovelInfo; }

    VaskImsCdsActionFactory(const VaskImsCdsActionFactory&) = delete;
    VaskImsCdsActionFactory& operator=(const VaskImsCdsActionFactory&) = delete;

  protected:
    VaskImsServiceFactory* m_pOwner; // not owned
    // Owned; made by Initialize.
    VaskImsCdsBrowse* m_pBrowse;
    VaskImsCdsSearch* m_pSearch;
    VaskImsCdsCreateObject* m_pCreateObject;
    VaskImsCdsX_GetTrovelInfo* m_pXGetTrovelInfo;
};

#endif
