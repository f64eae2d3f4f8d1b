// Single-element XML writers over bounded pieces.
#include "UpnpCdsUtilXml.h"

#include <cstdio>
#include <cstring>

#include "UpnpAvStatus.h"
#include "UpnpDaUtil.h"

namespace
{
// A cursor over the caller's buffer; the first piece that does not fit ends the writing.
class Writer
{
  public:
    Writer(char** pos, unsigned long* remaining) : m_pos(pos), m_remaining(remaining), m_rc(UPNP_OK)
    {
        if (pos == nullptr || *pos == nullptr || remaining == nullptr || *remaining == 0) {
            m_rc = UPNP_ERR_TRUNCATED;
        }
    }

    Writer& print(const char* format, const char* text = "")
    {
        if (m_rc == UPNP_OK) {
            int n = snprintf(*m_pos, *m_remaining, format, text != nullptr ? text : "");
            advance(n);
        }
        return *this;
    }

    Writer& escaped(const char* value)
    {
        if (m_rc == UPNP_OK) {
            int rc = UpnpDaUtilEscapeXML(*m_pos, value != nullptr ? value : "", *m_remaining);
            advance(rc == UPNP_OK ? static_cast<int>(strlen(*m_pos)) : -1);
        }
        return *this;
    }

    Writer& attributes(int n, const UpnpXmlAttribute* list)
    {
        for (int i = 0; list != nullptr && i < n; ++i) {
            print(" %s=\"", list[i].name).escaped(list[i].value).print("\"");
        }
        return *this;
    }

    int rc() const { return m_rc; }

  private:
    void advance(int n)
    {
        if (n < 0 || static_cast<unsigned long>(n) >= *m_remaining) {
            (*m_pos)[*m_remaining - 1] = '\0';
            *m_pos += *m_remaining;
            *m_remaining = 0;
            m_rc = UPNP_ERR_TRUNCATED;
            return;
        }
        *m_pos += n;
        *m_remaining -= static_cast<unsigned long>(n);
    }

    char** m_pos;
    unsigned long* m_remaining;
    int m_rc;
};
} // namespace

int UpnpCdsUtilMakeXmlElem0Attr(char** pos, unsigned long* remaining, const char* tag, const char* value)
{
    return Writer(pos, remaining).print("<%s>", tag).escaped(value).print("</%s>\n", tag).rc();
}

int UpnpCdsUtilMakeXmlElem1Attr(char** pos, unsigned long* remaining, const char* tag, const char* value,
                                const char* name1, const char* value1)
{
    Writer w(pos, remaining);
    w.print("<%s", tag).print(" %s=\"", name1).escaped(value1).print("\">");
    return w.escaped(value).print("</%s>\n", tag).rc();
}

int UpnpCdsUtilMakeXmlElem2Attr(char** pos, unsigned long* remaining, const char* tag, const char* value,
                                const char* name1, const char* value1, const char* name2, const char* value2)
{
    const UpnpXmlAttribute list[] = {{const_cast<char*>(name1), const_cast<char*>(value1)},
                                     {const_cast<char*>(name2), const_cast<char*>(value2)}};
    return UpnpCdsUtilMakeXmlElemNAttr(pos, remaining, tag, 2, list, value);
}

int UpnpCdsUtilMakeXmlElem3Attr(char** pos, unsigned long* remaining, const char* tag, const char* value,
                                const char* name1, const char* value1, const char* name2, const char* value2,
                                const char* name3, const char* value3)
{
    const UpnpXmlAttribute list[] = {{const_cast<char*>(name1), const_cast<char*>(value1)},
                                     {const_cast<char*>(name2), const_cast<char*>(value2)},
                                     {const_cast<char*>(name3), const_cast<char*>(value3)}};
    return UpnpCdsUtilMakeXmlElemNAttr(pos, remaining, tag, 3, list, value);
}

int UpnpCdsUtilOpenXmlElem2Attr(char** pos, unsigned long* remaining, const char* tag, const char* name1,
                                const char* value1, const char* name2, const char* value2)
{
    const UpnpXmlAttribute list[] = {{const_cast<char*>(name1), const_cast<char*>(value1)},
                                     {const_cast<char*>(name2), const_cast<char*>(value2)}};
    return Writer(pos, remaining).print("<%s", tag).attributes(2, list).print(">\n").rc();
}

int UpnpCdsUtilOpenXmlElem3Attr(char** pos, unsigned long* remaining, const char* tag, const char* name1,
                                const char* value1, const char* name2, const char* value2, const char* name3,
                                const char* value3)
{
    const UpnpXmlAttribute list[] = {{const_cast<char*>(name1), const_cast<char*>(value1)},
                                     {const_cast<char*>(name2), const_cast<char*>(value2)},
                                     {const_cast<char*>(name3), const_cast<char*>(value3)}};
    return Writer(pos, remaining).print("<%s", tag).attributes(3, list).print(">\n").rc();
}

int UpnpCdsUtilOpenXmlElem4Attr(char** pos, unsigned long* remaining, const char* tag, const char* name1,
                                const char* value1, const char* name2, const char* value2, const char* name3,
                                const char* value3, const char* name4, const char* value4)
{
    const UpnpXmlAttribute list[] = {{const_cast<char*>(name1), const_cast<char*>(value1)},
                                     {const_cast<char*>(name2), const_cast<char*>(value2)},
                                     {const_cast<char*>(name3), const_cast<char*>(value3)},
                                     {const_cast<char*>(name4), const_cast<char*>(value4)}};
    return Writer(pos, remaining).print("<%s", tag).attributes(4, list).print(">\n").rc();
}

int UpnpCdsUtilOpenXmlElemNAttr(char** pos, unsigned long* remaining, const char* tag, int n,
                                const UpnpXmlAttribute* attributes)
{
    return Writer(pos, remaining).print("<%s", tag).attributes(n, attributes).print(">").rc();
}

int UpnpCdsUtilMakeXmlElemNAttr(char** pos, unsigned long* remaining, const char* tag, int n,
                                const UpnpXmlAttribute* attributes, const char* value)
{
    Writer w(pos, remaining);
    w.print("<%s", tag).attributes(n, attributes).print(">");
    return w.escaped(value).print("</%s>\n", tag).rc();
}
