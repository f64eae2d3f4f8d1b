// The criteria rewriter: depth first, left to right, so the text keeps the tree's order; quoted
// values are escaped again so that the text parses back to the same leaves.
#include "VaskImsScRewriter.h"

#include <string.h>

#include <new>

#include "PplString.h"
#include "VaskImsStatus.h"

namespace
{

// The value in double quotes with '\' and '"' escaped; null when memory runs out.
char* quote(const char* value)
{
    // Two passes: this one counts, the second writes. The value a"b needs 2 for the enclosing
    // quotes and 1 + 2 + 1 for its characters, so 6 plus the terminator. Both loops must escape
    // the same characters, or the write runs past the buffer.
    size_t length = 2;
    for (const char* p = value; *p != '\0'; ++p) {
        length += (*p == '\\' || *p == '"') ? 2 : 1;
    }
    char* out = new (std::nothrow) char[length + 1];
    if (out == nullptr) {
        return nullptr;
    }
    char* w = out;
    *w++ = '"';
    for (const char* p = value; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '"') {
            *w++ = '\\';
        }
        *w++ = *p;
    }
    *w++ = '"';
    *w = '\0';
    return out;
}

} // namespace

VaskImsScRewriter::VaskImsScRewriter(UpnpCdsSearchCriteria* criteria)
    : m_pCriteria(criteria), m_tokens(16), m_totalLength(0)
{
}

VaskImsScRewriter::~VaskImsScRewriter()
{
    for (int i = 0; i < m_tokens.size(); ++i) {
        delete[] m_tokens.get(i);
    }
}

const char* VaskImsScRewriter::op2str(UpnpCdsScOperator op)
{
    // Indexed by the operator's value, so the order must follow UpnpCdsScOperator; a new operator
    // needs its text at the matching position.
    static const char* const texts[] = {
        "*",           "and",   "or", "=", "!=", "<", "<=", ">", ">=", "contains", "doesNotContain",
        "derivedfrom", "exists"};
    return op < sizeof texts / sizeof texts[0] ? texts[op] : "(unkown)";
}

// Tokens are only ever added, not cleared between calls, so one object serves one Rewrite. After a
// failure the tokens gathered so far stay until the destructor.
int VaskImsScRewriter::Rewrite(VaskImsScRewriteFn callback, void* context)
{
    if (m_pCriteria == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // Only a "*" at the root ends here; no token is stored, so there is no text to fetch
    // afterwards.
    if (m_pCriteria->GetOperator() == UPNP_CDS_SC_ALL) {
        return IMS_CDS_SEARCH_ALL;
    }
    return calc(m_pCriteria, callback, context);
}

int VaskImsScRewriter::addToken(char* token)
{
    // Accepting null here lets callers pass on the result of PplStrDup or quote unchecked.
    if (token == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (!m_tokens.add(token)) {
        delete[] token;
        return VASK_ERR_FAILURE;
    }
    m_totalLength += static_cast<int32_t>(strlen(token));
    return VASK_OK;
}

int VaskImsScRewriter::addCopy(const char* text)
{
    return addToken(PplStrDup(text));
}

int VaskImsScRewriter::calc(const UpnpCdsSearchCriteria* node, VaskImsScRewriteFn callback, void* context)
{
    UpnpCdsScOperator op = node->GetOperator();
    if (node->IsLeaf()) {
        const char* property = node->GetProperty();
        if (property == nullptr) {
            return VASK_ERR_FAILURE;
        }
        char* newValue = nullptr;
        // A failing callback may already have set newValue, so it is freed on this path too. Its
        // own code is not passed on.
        if (callback(context, property, node->GetValue(), op, &newValue) != VASK_OK) {
            delete[] newValue;
            return VASK_ERR_FAILURE;
        }
        const char* value = newValue != nullptr ? newValue : "";
        // The value of "exists" is a bare word in the criteria syntax, such as true, and must stay
        // unquoted to parse again.
        char* valueToken =
            (op == UPNP_CDS_SC_EXISTS || op == UPNP_CDS_SC_ALL) ? PplStrDup(value) : quote(value);
        delete[] newValue;
        int rc = addCopy(property);
        if (rc == VASK_OK) {
            rc = addCopy(op2str(op));
        }
        if (rc == VASK_OK) {
            // addToken takes over valueToken whether it succeeds or not; the delete[] below serves
            // only the path where an earlier token failed and valueToken was not handed over.
            return addToken(valueToken);
        }
        delete[] valueToken;
        return rc;
    }
    // An inner node gives "(", left side, operator, right side, ")". The parentheses carry the
    // tree's grouping, so the text does not depend on operator precedence. A missing side is left
    // out.
    int rc = addCopy("(");
    if (rc == VASK_OK && node->GetExp1() != nullptr) {
        rc = calc(node->GetExp1(), callback, context);
    }
    if (rc == VASK_OK) {
        rc = addCopy(op2str(op));
    }
    if (rc == VASK_OK && node->GetExp2() != nullptr) {
        rc = calc(node->GetExp2(), callback, context);
    }
    if (rc == VASK_OK) {
        rc = addCopy(")");
    }
    return rc;
}

int VaskImsScRewriter::CreateSearchCriteria(char** out)
{
    *out = nullptr;
    // One space per token plus the terminator: dc:title, contains and "x" have 8 + 8 + 3
    // characters, so 19 + 3 + 1 = 23 bytes. Call this only after Rewrite answered 0, since tokens
    // of a broken walk would be joined as they stand.
    size_t size = static_cast<size_t>(m_tokens.size()) + static_cast<size_t>(m_totalLength) + 1;
    char* text = new (std::nothrow) char[size];
    if (text == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    char* w = text;
    for (int i = 0; i < m_tokens.size(); ++i) {
        size_t n = strlen(m_tokens.get(i));
        memcpy(w, m_tokens.get(i), n);
        w += n;
        *w++ = ' ';
    }
    *w = '\0';
    *out = text;
    return VASK_OK;
}
