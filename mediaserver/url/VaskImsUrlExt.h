// The content URL of a published resource: the path and, in the query, the resource's seven
// describing values, so that the streaming side answers a request without looking it up.
#ifndef VASK_IMS_URL_EXT_H
#define VASK_IMS_URL_EXT_H

#include "ResEncDec.h"
#include "VaskImsUrl.h"
#include "VaskImsUrlInterface.h"
#include "VaskString.h"

class VaskImsUrlExt : public VaskImsUrlInterface
{
  public:
    VaskImsUrlExt();
    ~VaskImsUrlExt() override;

    // "http://host:port" + path + "?" + the encoded fields (ResEncDec), or path + "?" + fields
    // when the path begins with "http://". Meant to be called once after SetParam: a second call
    // appends the fields to the query again. Null when the URL cannot be made.
    const char* Encode() override;
    // Splits the url into path and query and decodes the fields of the query. Without "?" every
    // field becomes absent. VASK_ERR_FAILURE for a null or unparsable url or a query without
    // seven separators, VASK_ERR_NO_MEMORY; the fields are unchanged after a failure.
    int Decode(const char* url, const char* prefix) override;
    // Stores host, port and the percent-encoded path and empties the query.
    int SetParam(const char* host, unsigned int port, const char* path) override;
    // Of the inner URL, set by Decode or Encode.
    const char* GetHost() override { return m_url.GetHost(); }
    unsigned int GetPort() override { return m_url.GetPort(); }
    // The stored path, decoded as VaskImsUrl::GetPath does.
    const char* GetPath() override;
    // The query as received or built, not decoded.
    const char* GetQuery() { return m_query.CStr(); }

    // Null when absent. The setters store a copy: VASK_ERR_FAILURE for null, VASK_ERR_NO_MEMORY.
    const char* GetObjectId() const { return m_fields[0]; }
    const char* GetProtocolInfo() const { return m_fields[1]; }
    const char* GetSize() const { return m_fields[2]; }
    const char* GetBitrate() const { return m_fields[3]; }
    const char* GetDuration() const { return m_fields[4]; }
    const char* GetIfoFileURI() const { return m_fields[5]; }
    const char* GetResolution() const { return m_fields[6]; }
    int SetObjectId(const char* text) { return setField(0, text); }
    int SetProtocolInfo(const char* text) { return setField(1, text); }
    int SetSize(const char* text) { return setField(2, text); }
    int SetBitrate(const char* text) { return setField(3, text); }
    int SetDuration(const char* text) { return setField(4, text); }
    int SetIfoFileURI(const char* text) { return setField(5, text); }
    int SetResolution(const char* text) { return setField(6, text); }

    VaskImsUrlExt(const VaskImsUrlExt&) = delete;
    VaskImsUrlExt& operator=(const VaskImsUrlExt&) = delete;

  private:
    int setField(int index, const char* text);

    VaskImsUrl m_url;
    char* m_fields[ResEncDec::FIELD_COUNT]; // owned, null when absent
    VaskString m_host;
    VaskString m_path; // percent-encoded
    VaskString m_query;
    VaskString m_pathWithQuery;
    unsigned int m_port;
};

#endif
