// Search: the capability check runs on the parsed tree, and only the rewritten text (which
// parses back to the same leaves) reaches the database.
#include "VaskImsCdsSearch.h"

#include <string.h>

#include <memory>
#include <new>

#include "PplString.h"
#include "UpnpCdsScParser.h"
#include "UpnpService.h"
#include "VaskCsvString.h"
#include "VaskImsCdsActionFactory.h"
#include "VaskImsCdsBrowse.h"
#include "VaskImsStatus.h"
#include "VaskImsUrl.h"
#include "VaskURL.h"
#include "vaskImsSpec.h"

VaskImsCdsSearch::VaskImsCdsSearch(VaskImsCdsActionFactory* factory, MsDBManager* db)
    : m_pDb(db), m_pFactory(factory), m_streamingPort(0), m_maxResults(0), m_capabilities(nullptr)
{
}

VaskImsCdsSearch::~VaskImsCdsSearch()
{
    finalize();
}

void VaskImsCdsSearch::finalize()
{
    delete[] m_capabilities;
    m_capabilities = nullptr;
}

bool VaskImsCdsSearch::IsValidSearchCriteria(const char*, UpnpCdsScOperator)
{
    return true;
}

int VaskImsCdsSearch::GetScRewriteAlgorithm(__algorithm_set* algorithm)
{
    algorithm->algorithm = nullptr;
    algorithm->context = nullptr;
    return VASK_ERR_FAILURE;
}

VaskImsUrlInterface* VaskImsCdsSearch::GetUrlInterface()
{
    return new (std::nothrow) VaskImsUrl();
}

VaskHttpAccessInfo* VaskImsCdsSearch::GetSoapAccessInfo()
{
    UpnpService* service = m_pFactory != nullptr ? m_pFactory->Get_Service() : nullptr;
    return service != nullptr ? service->GetSoapAccessInfo() : nullptr;
}

int VaskImsCdsSearch::Init()
{
    vaskImsSpec* spec = vaskImsSpec::GetInstance(nullptr);
    if (spec == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    m_streamingPort = spec->GetStreamingPortNumber();
    m_maxResults = spec->GetMaxNumOfCdsResult();
    MdbCommon* common = m_pDb != nullptr ? m_pDb->GetCommon() : nullptr;
    if (common == nullptr) {
        return VASK_ERR_FAILURE;
    }
    finalize();
    const char* capabilities = common->GetSearchCapabilities(nullptr);
    if (capabilities == nullptr) {
        return VASK_OK;
    }
    size_t length = strnlen(capabilities, MAX_CAPABILITIES_LENGTH);
    if (length > 0 && capabilities[length - 1] == ',') {
        --length;
    }
    m_capabilities = new (std::nothrow) char[length + 1];
    if (m_capabilities == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(m_capabilities, capabilities, length);
    m_capabilities[length] = '\0';
    return VASK_OK;
}

int VaskImsCdsSearch::checkSearchCriteria(const UpnpCdsSearchCriteria* node)
{
    while (node != nullptr && !node->IsLeaf()) {
        if (node->GetExp1() != nullptr) {
            int rc = checkSearchCriteria(node->GetExp1());
            if (rc != VASK_OK) {
                return rc;
            }
        }
        node = node->GetExp2();
    }
    if (node == nullptr || node->GetProperty() == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    if (m_capabilities == nullptr) {
        return IMS_CDS_ERR_BAD_SEARCH_CRITERIA;
    }
    // An empty text lists one empty name, which no leaf's property equals.
    VaskCsvString listed(m_capabilities);
    if (!listed.IsValid()) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    if (!listed.IsIncluded(node->GetProperty())) {
        return IMS_CDS_ERR_BAD_SEARCH_CRITERIA;
    }
    if (!IsValidSearchCriteria(node->GetProperty(), node->GetOperator())) {
        return IMS_CDS_ERR_BAD_SEARCH_CRITERIA;
    }
    return VASK_OK;
}

int VaskImsCdsSearch::resRewriter(void* context, const char* property, const char* value, UpnpCdsScOperator,
                                  char** newValue)
{
    *newValue = nullptr;
    if (value == nullptr) {
        return VASK_OK;
    }
    if (strcmp(property, "res") != 0) {
        *newValue = PplStrDup(value);
        return *newValue != nullptr ? VASK_OK : VASK_ERR_NO_MEMORY;
    }
    VaskImsCdsSearch* search = static_cast<VaskImsCdsSearch*>(context);
    std::unique_ptr<VaskImsUrlInterface> url(search->GetUrlInterface());
    if (url == nullptr) {
        return VASK_ERR_CREATE;
    }
    int rc = VASK_OK;
    std::unique_ptr<VaskURL> parsed(VaskURL::Parse(value, &rc));
    if (parsed == nullptr) {
        if (rc == VASK_ERR_NO_MEMORY) {
            return VASK_ERR_NO_MEMORY;
        }
        *newValue = PplStrDup(value);
        return *newValue != nullptr ? VASK_OK : VASK_ERR_NO_MEMORY;
    }
    // The database matches resource paths; the query holds only the URL's own fields.
    size_t length = strcspn(value, "?#");
    std::unique_ptr<char[]> withoutQuery(new (std::nothrow) char[length + 1]);
    if (withoutQuery == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(withoutQuery.get(), value, length);
    withoutQuery[length] = '\0';
    if (url->Decode(withoutQuery.get(), nullptr) != VASK_OK) {
        return VASK_ERR_FAILURE;
    }
    const char* path = url->GetPath();
    if (path == nullptr) {
        return VASK_ERR_FAILURE;
    }
    *newValue = PplStrDup(path);
    return *newValue != nullptr ? VASK_OK : VASK_ERR_NO_MEMORY;
}

int VaskImsCdsSearch::rewrite(const char* criteria, VaskImsScRewriteFn fn, void* context, bool check,
                              char** out)
{
    *out = nullptr;
    std::unique_ptr<UpnpCdsScParser> parser(new (std::nothrow) UpnpCdsScParser());
    if (parser == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    UpnpCdsSearchCriteria* raw = nullptr;
    int rc = parser->Parse(&raw, criteria);
    std::unique_ptr<UpnpCdsSearchCriteria> tree(raw);
    if (rc != VASK_OK) {
        return rc;
    }
    if (tree == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    if (check && tree->GetOperator() != UPNP_CDS_SC_ALL) {
        rc = checkSearchCriteria(tree.get());
        if (rc != VASK_OK) {
            return rc;
        }
    }
    VaskImsScRewriter rewriter(tree.get());
    rc = rewriter.Rewrite(fn, context);
    if (rc == IMS_CDS_SEARCH_ALL) {
        *out = PplStrDup("*");
        rc = VASK_OK;
    } else if (rc == VASK_OK) {
        rc = rewriter.CreateSearchCriteria(out);
    }
    if (rc != VASK_OK || *out == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    return VASK_OK;
}

int VaskImsCdsSearch::DoSearch(const char* containerId, const char* searchCriteria, const char* filter,
                               unsigned startingIndex, unsigned requestedCount, const char* sortCriteria,
                               const char* host, const VaskImsNwAddress* addresses, unsigned addressCount,
                               UpnpCdsResult** result, unsigned* numberReturned, unsigned* totalMatches,
                               unsigned* updateId)
{
    *result = nullptr;
    *numberReturned = 0;
    *totalMatches = 0;
    *updateId = 0;
    if (containerId == nullptr || strcmp(containerId, "-1") == 0) {
        return IMS_CDS_ERR_NO_SUCH_CONTAINER;
    }
    char* raw = nullptr;
    int rc = rewrite(searchCriteria, resRewriter, this, true, &raw);
    std::unique_ptr<char[]> criteria(raw);
    if (rc != VASK_OK) {
        return rc;
    }
    __algorithm_set algorithm = {nullptr, nullptr};
    if (GetScRewriteAlgorithm(&algorithm) == VASK_OK) {
        if (algorithm.algorithm == nullptr) {
            return IMS_CDS_ERR_CANNOT_PROCESS;
        }
        rc = rewrite(criteria.get(), algorithm.algorithm, algorithm.context, false, &raw);
        if (rc != VASK_OK) {
            return rc;
        }
        criteria.reset(raw);
    }
    unsigned count = requestedCount == 0 || requestedCount > m_maxResults ? m_maxResults : requestedCount;
    VaskImsCdsBrowse* browse = m_pFactory != nullptr ? m_pFactory->GetBrowse() : nullptr;
    if (browse == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    rc = browse->GetDirectChildren(containerId, filter, criteria.get(), sortCriteria, host, addresses,
                                   addressCount, startingIndex, count, m_streamingPort, true, result,
                                   numberReturned, totalMatches);
    return rc == IMS_CDS_ERR_NO_SUCH_OBJECT ? IMS_CDS_ERR_NO_SUCH_CONTAINER : rc;
}
