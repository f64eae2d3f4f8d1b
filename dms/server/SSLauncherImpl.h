// The media server's streaming-server launcher: the Server header, the streaming server's
// parameters and the content-handler factory, and the server itself between Start and Stop.
#ifndef SS_LAUNCHER_IMPL_H
#define SS_LAUNCHER_IMPL_H

#include <memory>

#include "IntegratedContentHandlerFactoryImpl.h"
#include "OrvekHttpServerParam.h"
#include "VaskImsSSLauncher.h"
#include "VaskImsStreamingServer.h"

class SSLauncherImpl : public VaskImsSSLauncher
{
  public:
    enum { SERVER_HEADER_SIZE = 990, BACKLOG = 5 };

    SSLauncherImpl();
    ~SSLauncherImpl() override;

    // Keeps its own copy of the device information for the life of the streaming server, so
    // the process-wide texts may change while it streams. 0 or 2002.
    int Init(const char* serverOs, const char* serverOsVersion, const char* productName,
             const char* productVersion, const PometDeviceInformation* info, const char* contentsRoot,
             VaskHttpNac* nac) override;
    // 0; 2002 when the server cannot be made; else the server's failure (it is deleted).
    int Start(const VaskImsNwAddress* addresses, unsigned int count) override;
    int Stop() override;

    // The Server header: "UPnP/1.0" alone, or after "os/version ", then " product/version"
    // when either product text is not empty; at most SERVER_HEADER_SIZE - 1 characters.
    static void BuildServerHeader(const char* serverOs, const char* serverOsVersion, const char* productName,
                                  const char* productVersion, char* out);

    const char* GetServerHeader() const { return m_serverHeader.get(); }
    const OrvekHttpServerParam* GetParam() const { return m_param.get(); }
    VaskImsStreamingServer* GetServer() const { return m_server.get(); }

  private:
    PometDeviceInformation m_info; // owned copies
    bool m_hasInfo;
    std::unique_ptr<char[]> m_serverHeader;
    std::unique_ptr<char[]> m_contentsRoot;
    std::unique_ptr<OrvekHttpServerParam> m_param;
    std::unique_ptr<IntegratedContentHandlerFactoryImpl> m_factory;
    std::unique_ptr<VaskImsStreamingServer> m_server;
    VaskHttpNac* m_nac; // not owned
};

#endif
