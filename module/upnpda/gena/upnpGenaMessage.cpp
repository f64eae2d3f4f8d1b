// GENA property-set writer: the fixed pieces without any white space between them.
#include "upnpGenaMessage.h"

#include <cstring>
#include <new>

#include "UpnpStatus.h"

// Holds name and value pairs in insertion order and writes them as one XML property set. Pairs go
// in through AddStateVariable, and Serialize walks them twice, first to add up the exact size and
// then to copy the pieces. Both passes use the five constants here, so the length sum and the
// write loop must change together.
const char* const upnpGenaMessage::XML_DECLARATION = "<?xml version=\"1.0\"?>";
const char* const upnpGenaMessage::PROPERTYSET_START =
    "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">";
const char* const upnpGenaMessage::PROPERTY_START = "<e:property>";
const char* const upnpGenaMessage::PROPERTY_END = "</e:property>";
const char* const upnpGenaMessage::PROPERTYSET_END = "</e:propertyset>";

upnpGenaMessage::upnpGenaMessage() : VaskArray(10) {}

upnpGenaMessage::~upnpGenaMessage()
{
    for (unsigned int i = 0; i < GetSize(); ++i) {
        delete static_cast<Pair*>(Get(i));
    }
}

// A failed call stores nothing and leaves both texts with the caller, who must still release them.
// A successful call keeps the pointers, so the texts must outlive their use here.
int upnpGenaMessage::AddStateVariable(char* name, char* value)
{
    if (GetSize() >= m_MAX_PAIRS) {
        return UPNP_ERR_GENA_TOO_MANY_VARIABLES;
    }
    if (name == nullptr || value == nullptr) {
        return VASK_ERR_INVALID;
    }
    Pair* pair = new (std::nothrow) Pair{name, value};
    if (pair == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (Push(pair) != VASK_OK) {
        delete pair;
        return VASK_ERR_NO_MEMORY;
    }
    return VASK_OK;
}

const upnpGenaMessage::Pair* upnpGenaMessage::GetStateVariable(unsigned int i) const
{
    return static_cast<const Pair*>(Get(i));
}

unsigned long upnpGenaMessage::getSerializedStateVariableLength(unsigned int i) const
{
    const Pair* pair = GetStateVariable(i);
    if (pair == nullptr) {
        return 0;
    }
    // The 5 counts the characters of "<", ">", "</" and ">" around the name and value. Name
    // "Status" with value "ON" gives 12 + 13 + 5 + 12 + 2 = 44.
    return strlen(PROPERTY_START) + strlen(PROPERTY_END) + 5 + 2 * strlen(pair->name) + strlen(pair->value);
}

int upnpGenaMessage::Serialize(unsigned long limit, char** text, unsigned long* length) const
{
    if (text == nullptr || length == nullptr) {
        return VASK_ERR_INVALID;
    }
    *text = nullptr;
    unsigned long total = strlen(XML_DECLARATION) + strlen(PROPERTYSET_START) + strlen(PROPERTYSET_END);
    for (unsigned int i = 0; i < GetSize(); ++i) {
        total += getSerializedStateVariableLength(i);
    }
    *length = total;
    // A total equal to the limit still passes; the terminating NUL is not part of the total.
    if (total > limit) {
        return VASK_ERR_BUFFER_TOO_SMALL;
    }
    char* out = new (std::nothrow) char[total + 1];
    if (out == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    char* p = out;
    auto put = [&p](const char* piece) {
        size_t n = strlen(piece);
        memcpy(p, piece, n);
        p += n;
    };
    put(XML_DECLARATION);
    put(PROPERTYSET_START);
    for (unsigned int i = 0; i < GetSize(); ++i) {
        const Pair* pair = GetStateVariable(i);
        // Skipped here because the size pass counted 0 for it.
        if (pair == nullptr) {
            continue;
        }
        put(PROPERTY_START);
        put("<");
        put(pair->name);
        put(">");
        put(pair->value);
        put("</");
        put(pair->name);
        put(">");
        put(PROPERTY_END);
    }
    put(PROPERTYSET_END);
    out[total] = '\0';
    *text = out;
    return VASK_OK;
}
