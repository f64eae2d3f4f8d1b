// Bounded writing of XML pieces at a write position with a remaining room, shared by the
// AV layer's element writers: a piece fits when its terminator fits too; the first piece
// that does not fit terminates the buffer at its last byte, leaves no room and makes rc()
// 7004. Null texts are written as "". Private to the AV layer.
#ifndef UPNP_AV_XML_WRITER_INTERNAL_H
#define UPNP_AV_XML_WRITER_INTERNAL_H

#include <cstdio>
#include <cstring>

#include "UpnpAvStatus.h"
#include "UpnpDaUtil.h"
#include "UpnpXmlAttributeList.h"

class UpnpAvXmlWriter
{
  public:
    UpnpAvXmlWriter(char** pos, unsigned long* remaining) : m_pos(pos), m_remaining(remaining), m_rc(UPNP_OK)
    {
        if (pos == nullptr || *pos == nullptr || remaining == nullptr || *remaining == 0) {
            m_rc = UPNP_ERR_TRUNCATED;
        }
    }

    UpnpAvXmlWriter& print(const char* format, const char* text = "")
    {
        if (m_rc == UPNP_OK) {
            int n = snprintf(*m_pos, *m_remaining, format, text != nullptr ? text : "");
            advance(n);
        }
        return *this;
    }

    UpnpAvXmlWriter& escaped(const char* value)
    {
        if (m_rc == UPNP_OK) {
            int rc = UpnpDaUtilEscapeXML(*m_pos, value != nullptr ? value : "", *m_remaining);
            advance(rc == UPNP_OK ? static_cast<int>(strlen(*m_pos)) : -1);
        }
        return *this;
    }

    UpnpAvXmlWriter& attributes(int n, const UpnpXmlAttribute* list)
    {
        for (int i = 0; list != nullptr && i < n; ++i) {
            print(" %s=\"", list[i].name).escaped(list[i].value).print("\"");
        }
        return *this;
    }

    // Every attribute with a name, in list order.
    UpnpAvXmlWriter& attributes(const UpnpXmlAttributeList& list)
    {
        for (unsigned int i = 0; i < list.GetLength(); ++i) {
            if (list.GetName(i) != nullptr) {
                print(" %s=\"", list.GetName(i)).escaped(list.GetValue(i)).print("\"");
            }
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

#endif
