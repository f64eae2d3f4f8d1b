// The content-URL interface of the media server: the CDS actions fill and encode a URL for
// each published resource, the content handlers decode the request URL with it.
#ifndef VASK_IMS_URL_INTERFACE_H
#define VASK_IMS_URL_INTERFACE_H

class VaskImsUrlInterface
{
  public:
    virtual ~VaskImsUrlInterface() {}

    // The whole URL (owned by the object), or null when it cannot be made.
    virtual const char* Encode() = 0;
    // Takes a url beginning with "/" or with prefix (when given) as a path; any other url is
    // parsed as an absolute URL. 0, VASK_ERR_FAILURE, VASK_ERR_NO_MEMORY.
    virtual int Decode(const char* url, const char* prefix) = 0;
    // VASK_ERR_FAILURE for a null host or path or a port above 65535.
    virtual int SetParam(const char* host, unsigned int port, const char* path) = 0;
    virtual const char* GetHost() = 0;
    virtual unsigned int GetPort() = 0;
    // The path with its percent escapes decoded.
    virtual const char* GetPath() = 0;
};

#endif
