// The GetProtocolInfo action of a remote ConnectionManager service, one call per object.
#ifndef UPNP_CP_GET_PROTOCOL_INFO_ACTION_H
#define UPNP_CP_GET_PROTOCOL_INFO_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpGetProtocolInfoAction : public UpnpCpAvAction
{
  public:
    explicit UpnpCpGetProtocolInfoAction(UpnpCpService* service);
    ~UpnpCpGetProtocolInfoAction() override {}

    VaskCsvString* GetSource() { return take(m_source); } // hands over
    VaskCsvString* GetSink() { return take(m_sink); }     // hands over

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<VaskCsvString> m_source;
    std::unique_ptr<VaskCsvString> m_sink;
};

#endif
