// Small builders of DIDL-Lite objects for the AV tests: objects from brace lists of
// attributes and properties, and the once-more escaped form of a text.
#ifndef DIDL_TEST_SUPPORT_H
#define DIDL_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "PplString.h"
#include "UpnpCdsObject.h"
#include "UpnpDaUtil.h"

namespace didltest
{

struct Attr {
    const char* name;
    const char* value; // may be null
};

struct Prop {
    const char* name;  // may be null
    const char* value; // may be null
    std::vector<Attr> attrs;
    bool withAttrs = false; // an attribute list even when attrs is empty
};

inline char* dup(const char* text)
{
    return text != nullptr ? PplStrDup(text) : nullptr;
}

inline UpnpAttributeList* makeAttributes(const std::vector<Attr>& attrs)
{
    std::vector<UpnpXmlAttribute> pairs;
    for (const Attr& a : attrs) {
        pairs.push_back({const_cast<char*>(a.name), const_cast<char*>(a.value)});
    }
    return new UpnpAttributeList(static_cast<int>(pairs.size()), pairs.data());
}

inline UpnpCdsProperty* makeProperty(const Prop& p)
{
    UpnpAttributeList* attrs = p.attrs.empty() && !p.withAttrs ? nullptr : makeAttributes(p.attrs);
    return new UpnpCdsProperty(dup(p.name), attrs, dup(p.value));
}

// Without object attributes when objAttrs is empty.
inline UpnpCdsObject* makeObject(const std::vector<Attr>& objAttrs, const std::vector<Prop>& props)
{
    UpnpCdsPropertyList* list = new UpnpCdsPropertyList(16);
    for (const Prop& p : props) {
        list->Push(makeProperty(p));
    }
    return new UpnpCdsObject(objAttrs.empty() ? nullptr : makeAttributes(objAttrs), list);
}

inline std::string escapeOnce(const std::string& text)
{
    std::vector<char> out(UpnpDaUtilGetEscapedXMLLength(text.c_str()) + 1);
    UpnpDaUtilEscapeXML(out.data(), text.c_str(), out.size());
    return out.data();
}

inline std::string deescapeOnce(const std::string& text)
{
    std::vector<char> out(text.size() + 1);
    UpnpDaUtilDeescapeXML(out.data(), text.c_str(), out.size());
    return out.data();
}

} // namespace didltest

#endif
