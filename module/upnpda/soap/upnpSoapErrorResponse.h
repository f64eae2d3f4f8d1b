// A SOAP fault carrying a UPnP error: the error code and its description, with the writer.
#ifndef UPNP_SOAP_ERROR_RESPONSE_H
#define UPNP_SOAP_ERROR_RESPONSE_H

class upnpSoapErrorResponse
{
  public:
    upnpSoapErrorResponse(); // code -1, no description
    virtual ~upnpSoapErrorResponse();

    void SetErrorCode(int code) { m_errorCode = code; }
    int GetErrorCode() const { return m_errorCode; }
    // A copy: 0; 2003 for null; 2002 (the old text is gone then).
    int SetErrorDescription(const char* description);
    const char* GetErrorDescription() const { return m_errorDescription; }

    // As upnpSoapAction::Serialize; 2004 for a code below 0 or without description.
    virtual int Serialize(unsigned long maxLength, char** text, unsigned long* length) const;

  private:
    upnpSoapErrorResponse(const upnpSoapErrorResponse&) = delete;
    upnpSoapErrorResponse& operator=(const upnpSoapErrorResponse&) = delete;

    int m_errorCode;
    char* m_errorDescription; // owned
};

#endif
