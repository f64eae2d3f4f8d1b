// A SOAP action request or response in memory: the service type, the action name and the
// ordered arguments. The records are owned by the action; the texts they point to are not.
#ifndef UPNP_SOAP_ACTION_H
#define UPNP_SOAP_ACTION_H

#include "UpnpArgument.h"
#include "VaskArray.h"

class upnpSoapAction : public VaskArray
{
  public:
    upnpSoapAction();
    // Frees the service type, the action name and the records, not the argument texts.
    ~upnpSoapAction() override;

    // Replace the text with a copy: 0; 2003 for null; 2002 (the old text is gone then).
    int SetServiceType(const char* serviceType);
    int SetActionName(const char* actionName);
    // Appends a record pointing at the two texts, which the caller keeps alive until the
    // action is deleted or emptied. 0; 2003 when either is null; 2002.
    int AddArgument(char* name, char* value);

    const char* GetServiceType() const { return m_serviceType; }
    const char* GetActionName() const { return m_actionName; }
    UpnpArgument* GetArgument(unsigned int index) const;
    unsigned int GetArgumentNum() const { return GetSize(); }

    // Empties the argument list. deleteTexts: the texts were new[] arrays given to this
    // action (as the readers do) and are released with the records.
    void RemoveAllArguments(bool deleteTexts);

    // Writes the document into a new array (the caller's, delete[]) of at most maxLength
    // characters plus NUL. The exact length is stored first: 2005 when it is above
    // maxLength; 2004 without service type or action name; 2003 for null outputs; 2002.
    virtual int Serialize(unsigned long maxLength, char** text, unsigned long* length) const = 0;

  protected:
    // The request or response form: the action element is the action name plus suffix.
    int serializeAction(const char* suffix, unsigned long maxLength, char** text,
                        unsigned long* length) const;

  private:
    upnpSoapAction(const upnpSoapAction&) = delete;
    upnpSoapAction& operator=(const upnpSoapAction&) = delete;

    char* m_serviceType; // owned, null until set
    char* m_actionName;  // owned, null until set
};

#endif
