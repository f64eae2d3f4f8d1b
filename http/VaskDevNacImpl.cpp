// Entries of the device access control made and refreshed from requests.
#include "VaskDevNacImpl.h"

#include <string.h>

#include <new>

#include "PplInet.h"
#include "VaskDevNacEntryImpl.h"
#include "VaskHttpUtil.h"
#include "VaskStatus.h"

namespace
{

// What one request tells about its client; the two header-derived texts are owned.
struct ClientFacts {
    // These two pointers are borrowed from the access record, so the facts must not outlive it.
    // Null in any of the four fields means the request did not supply that value.
    const char* mac = nullptr;
    const char* ip = nullptr;
    char* physicalUnit = nullptr;
    char* model = nullptr;

    explicit ClientFacts(const VaskHttpAccessInfo& info)
    {
        // An empty MAC stays null, so an update keeps the MAC already stored instead of replacing
        // it with an empty text.
        if (info.GetMacAddress().Length() > 0) {
            mac = info.GetMacAddress().CStr();
        }
        if (info.GetClientAddress() != nullptr) {
            ip = info.GetClientAddress()->GetIpAddress();
        }
        const VaskHttpRequest* request = info.GetRequest();
        if (request != nullptr) {
            const char* unit = request->GetHeader("X-AV-Physical-Unit-Info");
            if (unit != nullptr) {
                physicalUnit = VaskHttpUtil::GetPhysicalUnitInfo(unit, nullptr);
            }
            const char* client = request->GetHeader("X-AV-Client-Info");
            if (client != nullptr) {
                model = VaskHttpUtil::GetModelName(client, nullptr);
            }
        }
    }
    ~ClientFacts()
    {
        delete[] physicalUnit;
        delete[] model;
    }
    ClientFacts(const ClientFacts&) = delete;
    ClientFacts& operator=(const ClientFacts&) = delete;
};

// The offered text must not be null, which the callers check first. An unset current text counts
// as different, so a field is filled the first time a request supplies it.
bool differs(const char* current, const char* offered)
{
    return current == nullptr || strcmp(current, offered) != 0;
}

bool differentAddress(const char* current, const char* offered)
{
    if (current == nullptr) {
        return true;
    }
    in_addr a, b;
    // Addresses are compared as numbers, so two spellings of one address are not reported as a
    // change. The numbers are used only when both texts parse; otherwise the texts themselves are
    // compared.
    if (PplInetAToN(current, &a) == PPL_STATUS_OK && PplInetAToN(offered, &b) == PPL_STATUS_OK) {
        return a.s_addr != b.s_addr;
    }
    return strcmp(current, offered) != 0;
}

} // namespace

VaskDevNacImpl::VaskDevNacImpl(VaskDevNacAccessClassifier& classifier, VaskDeviceObserver* observer,
                               int maxAllowed, int maxDenied, int maxPending, unsigned int arpTimeoutMs,
                               unsigned int arpRetries)
    : VaskDevNac(classifier, observer, nullptr, maxAllowed, maxDenied, maxPending, arpTimeoutMs, arpRetries)
{
}

VaskDevNacImpl::VaskDevNacImpl(VaskDevNacAccessClassifier& classifier, VaskDeviceObserver* observer,
                               VaskMapT<VaskString, void*>* map, int maxAllowed, int maxDenied,
                               int maxPending, unsigned int arpTimeoutMs, unsigned int arpRetries)
    : VaskDevNac(classifier, observer, map, maxAllowed, maxDenied, maxPending, arpTimeoutMs, arpRetries)
{
}

VaskDevNacImpl::~VaskDevNacImpl() {}

VaskDevNacEntry* VaskDevNacImpl::CreateNacEntry(VaskHttpAccessInfo const& info)
{
    VaskDevNacEntryImpl* entry = new (std::nothrow) VaskDevNacEntryImpl;
    if (entry == nullptr) {
        return nullptr;
    }
    // The facts live only until this function returns; the entry outlives them because its setters
    // copy each text.
    ClientFacts facts(info);
    // A null text is stored as unset and counts as success, so a missing header does not stop the
    // creation. Only a failed copy does, and then the half-filled entry is deleted here because
    // the caller never receives it.
    if (entry->SetMacAddress(facts.mac) != VASK_OK || entry->SetIpAddress(facts.ip) != VASK_OK ||
        entry->SetPhysicalUnitInfo(facts.physicalUnit) != VASK_OK ||
        entry->SetClientInfo(facts.model) != VASK_OK) {
        delete entry;
        return nullptr;
    }
    return entry;
}

bool VaskDevNacImpl::UpdateNacEntry(VaskDevNacEntry& base, VaskHttpAccessInfo const& info)
{
    // An entry of another type (added by a user of the table) is not ours to rewrite.
    VaskDevNacEntryImpl* own = dynamic_cast<VaskDevNacEntryImpl*>(&base);
    if (own == nullptr) {
        return false;
    }
    VaskDevNacEntryImpl& entry = *own;
    ClientFacts facts(info);
    // Values the request leaves out keep their stored text. With model A stored, a request naming
    // model B rewrites that one field and gives true; repeating it, or sending no client header,
    // gives false if nothing else differs.
    bool changed = false;
    // A failed copy leaves the text unset; the next request tries again.
    if (facts.mac != nullptr && differs(entry.GetMacAddress(), facts.mac)) {
        (void)entry.SetMacAddress(facts.mac);
        // This is set even when the copy failed, because the field no longer holds its earlier
        // text.
        changed = true;
    }
    if (facts.ip != nullptr && differentAddress(entry.GetIpAddress(), facts.ip)) {
        (void)entry.SetIpAddress(facts.ip);
        changed = true;
    }
    if (facts.physicalUnit != nullptr && differs(entry.GetPhysicalUnitInfo(), facts.physicalUnit)) {
        (void)entry.SetPhysicalUnitInfo(facts.physicalUnit);
        changed = true;
    }
    if (facts.model != nullptr && differs(entry.GetClientInfo(), facts.model)) {
        (void)entry.SetClientInfo(facts.model);
        changed = true;
    }
    return changed;
}
