// Test doubles of the application's CDS action classes: a Browse whose records count their
// lives and whose hooks add a fixed attribute or fail on request, an action factory filled by
// hand, and the DIDL-Lite text of a result read back with the real reader. Header only.
#ifndef PIRL_TEST_CDS_ACTIONS_H
#define PIRL_TEST_CDS_ACTIONS_H

#include <memory>
#include <string>
#include <vector>

#include "PirlTestMdbRecords.h"
#include "UpnpCdsResult.h"
#include "VaskImsCdsActionFactory.h"
#include "VaskImsCdsBrowse.h"

class PirlTestCdsBrowse : public VaskImsCdsBrowse
{
  public:
    PirlTestCdsBrowse(VaskImsCdsActionFactory* factory, MsDBManager* db) : VaskImsCdsBrowse(factory, db) {}

    int CollectOptionalObjectProperties(const char*, MdbDataCdsObject*, const char*, unsigned, unsigned index,
                                        UpnpCdsResultBuilder* builder) override
    {
        if (m_failObjectHook) {
            return 1;
        }
        return m_extraProperty.empty() ? 0 : builder->SetProperty(index, m_extraProperty.c_str(), "x");
    }
    int CollectOptionalResAttributes(const char*, MdbDataCdsResource*, const char*, unsigned, const char*,
                                     unsigned index, UpnpCdsResultBuilder* builder) override
    {
        if (m_failResHook) {
            return 1;
        }
        return builder->SetProperty(index, "res@size", "42");
    }
    int CreateCdsDataObject(MdbDataCdsObject** object) override
    {
        if (m_failCreate) {
            return 1;
        }
        *object = new PirlTestCdsObject;
        ++m_objects;
        return 0;
    }
    void DestroyCdsDataObject(MdbDataCdsObject* object) override
    {
        delete object;
        --m_objects;
    }
    int CreateCdsDataResource(MdbDataCdsResource** resource) override
    {
        if (m_failCreate) {
            return 1;
        }
        *resource = new PirlTestCdsResource;
        ++m_resources;
        return 0;
    }
    void DestroyCdsDataResource(MdbDataCdsResource* resource) override
    {
        delete resource;
        --m_resources;
    }

    int m_objects = 0, m_resources = 0; // records alive
    bool m_failObjectHook = false, m_failResHook = false, m_failCreate = false;
    std::string m_extraProperty;
};

// The tests put the actions in by hand; the factory deletes them.
class PirlTestCdsActionFactory : public VaskImsCdsActionFactory
{
  public:
    PirlTestCdsActionFactory() : VaskImsCdsActionFactory(nullptr) {}
    VaskImsCdsBrowse* Create_Browse(VaskImsCdsActionFactory*, MsDBManager*) override { return nullptr; }
    void SetBrowse(VaskImsCdsBrowse* browse) { m_pBrowse = browse; }
    void SetSearch(VaskImsCdsSearch* search) { m_pSearch = search; }
    void SetCreateObject(VaskImsCdsCreateObject* create) { m_pCreateObject = create; }
};

// The document as the service would send it; "" for null.
inline std::string PirlDidlText(UpnpCdsResult* result)
{
    if (result == nullptr) {
        return "";
    }
    int err = 0;
    int length = result->GetSerializedLength(0, &err);
    if (length < 0) {
        return "";
    }
    std::vector<char> buf(length + 1);
    if (result->Serialize(buf.data(), static_cast<int>(buf.size()), 0) != 0) {
        return "";
    }
    return buf.data();
}

// The document read back from its text with the DIDL-Lite reader.
inline std::unique_ptr<UpnpCdsResult> PirlDidlReadBack(UpnpCdsResult* result)
{
    std::string text = PirlDidlText(result);
    return std::unique_ptr<UpnpCdsResult>(new UpnpCdsResult(text.c_str()));
}

inline std::string PirlOr(const char* text)
{
    return text != nullptr ? text : "(null)";
}

#endif
