// SearchCriteria tree nodes and leaves, and the de-escaping of a quoted comparison value.
#include "UpnpCdsSearchCriteria.h"

#include <cstring>
#include <new>

#include "PplString.h"
#include "UpnpAvStatus.h"

namespace
{
// Holds a criteria tree in which one class serves as both inner node and leaf, told apart by
// m_leaf, which is fixed at construction. Nodes own their two children and leaves own copies of
// their two texts, so the setters refuse the wrong kind and the destructor frees a whole subtree.
// Quoted values pass through DeescapeQuoted, both when a leaf is built and when SetValue replaces
// one.
char* dupOrNull(const char* text)
{
    return text == nullptr ? nullptr : PplStrDup(text);
}
} // namespace

UpnpCdsSearchCriteria::UpnpCdsSearchCriteria(UpnpCdsScOperator op, UpnpCdsSearchCriteria* exp1,
                                             UpnpCdsSearchCriteria* exp2)
    : m_leaf(0), m_op(op), m_property(nullptr), m_value(nullptr), m_exp1(nullptr), m_exp2(nullptr)
{
    if (op == UPNP_CDS_SC_ALL) {
        // Owned but not kept: deleting them here is what keeps them from leaking.
        delete exp1;
        delete exp2;
        return;
    }
    m_exp1 = exp1;
    m_exp2 = exp2;
}

// A constructor has no result code, so a failed copy or an invalid quoted text shows only as a
// null property or value; the parser checks for this before it keeps a leaf.
UpnpCdsSearchCriteria::UpnpCdsSearchCriteria(UpnpCdsScOperator op, const char* property, const char* value,
                                             bool deescape)
    : m_leaf(1), m_op(op), m_property(nullptr), m_value(nullptr), m_exp1(nullptr), m_exp2(nullptr)
{
    if (op == UPNP_CDS_SC_ALL || property == nullptr || value == nullptr) {
        return;
    }
    m_property = PplStrDup(property);
    if (op == UPNP_CDS_SC_EXISTS || !deescape) {
        m_value = PplStrDup(value);
    } else {
        DeescapeQuoted(value, &m_value);
    }
}

UpnpCdsSearchCriteria::~UpnpCdsSearchCriteria()
{
    delete[] m_property;
    delete[] m_value;
    delete m_exp1;
    delete m_exp2;
}

// Overwrites the pointer without deleting, which is how the parser detaches children with null
// before it deletes its nodes one by one.
int UpnpCdsSearchCriteria::SetExp1(UpnpCdsSearchCriteria* node)
{
    if (m_leaf != 0) {
        return UPNP_ERR_INVALID;
    }
    m_exp1 = node;
    return UPNP_OK;
}

int UpnpCdsSearchCriteria::SetExp2(UpnpCdsSearchCriteria* node)
{
    if (m_leaf != 0) {
        return UPNP_ERR_INVALID;
    }
    m_exp2 = node;
    return UPNP_OK;
}

int UpnpCdsSearchCriteria::SetProperty(const char* text)
{
    if (m_leaf == 0) {
        return UPNP_ERR_INVALID;
    }
    // Copied before the old text is deleted, so text may point into the current property and a
    // failed allocation leaves the leaf unchanged.
    char* copy = dupOrNull(text);
    if (text != nullptr && copy == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    delete[] m_property;
    m_property = copy;
    return UPNP_OK;
}

int UpnpCdsSearchCriteria::SetValue(const char* text, bool deescape)
{
    if (m_leaf == 0) {
        return UPNP_ERR_INVALID;
    }
    char* copy = nullptr;
    int rc = UPNP_OK;
    if (deescape) {
        rc = DeescapeQuoted(text, &copy);
    } else if (text != nullptr && (copy = PplStrDup(text)) == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // Only lack of memory keeps the old value. An invalid quoted text goes on and replaces it by
    // null.
    if (rc == VASK_ERR_NO_MEMORY) {
        return rc;
    }
    delete[] m_value;
    m_value = copy;
    return rc;
}

const char* UpnpCdsSearchCriteria::op2str(UpnpCdsScOperator)
{
    return "(unkown)";
}

int UpnpCdsSearchCriteria::DeescapeQuoted(const char* text, char** out)
{
    *out = nullptr;
    if (text == nullptr || text[0] != '"') {
        return UPNP_CDS_SC_ERR_INVALID;
    }
    size_t length = strlen(text);
    // Never longer than the text: the quotes and every escape only shrink it.
    char* value = new (std::nothrow) char[length];
    if (value == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    size_t n = 0;
    const char* p = text + 1;
    for (;; ++p) {
        char c = *p;
        if (c == '\0') {
            break; // no closing quote
        }
        if (c == '"') {
            // An unescaped quote must be the last character: "a"b" is refused, while "" gives an
            // empty string.
            if (p[1] != '\0') {
                break; // something after the closing quote
            }
            value[n] = '\0';
            *out = value;
            return UPNP_OK;
        }
        if (c == '\\') {
            char next = p[1];
            // A comma may be escaped here, although the parser's scanner does not let "\,"
            // through. A backslash at the very end finds the terminator in next and is refused
            // too.
            if (next != '\\' && next != '"' && next != ',') {
                break;
            }
            c = next;
            ++p;
        }
        value[n++] = c;
    }
    delete[] value;
    return UPNP_CDS_SC_ERR_INVALID;
}
