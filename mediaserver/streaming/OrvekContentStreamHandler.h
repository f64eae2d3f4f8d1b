// The DLNA stream handler: answers one streaming request over one content handler with the
// DLNA transfer rules (transfer modes, content features, copy-control flags, IFO file,
// play speed, byte and time seek, chunked or length-delimited bodies, stalled clients,
// uploads by POST).
#ifndef ORVEK_CONTENT_STREAM_HANDLER_H
#define ORVEK_CONTENT_STREAM_HANDLER_H

#include <stdint.h>

#include "NurbHttpServerConnection.h"
#include "OrvekContentHandler.h"
#include "OrvekStreamHandler.h"
#include "PplTime.h"

// One object per request, used by one worker thread.
class OrvekContentStreamHandler : public OrvekStreamHandler
{
  public:
    // The content handler is not owned.
    explicit OrvekContentStreamHandler(OrvekContentHandler* handler);
    ~OrvekContentStreamHandler() override;

    // 0 answered; an HTTP status still to be sent; ORVEK_ABANDONED once the head went out.
    int Send(NurbHttpServerConnection* connection) override;

  private:
    int dispatch(NurbHttpServerConnection* connection, const char* playSpeedValue);
    int Head(NurbHttpServerConnection* connection);
    int Get(NurbHttpServerConnection* connection);
    int Post(NurbHttpServerConnection* connection);
    int ByteSeek(NurbHttpServerConnection* connection);
    int TimeSeek(NurbHttpServerConnection* connection);
    int TimeSeekDHWG(NurbHttpServerConnection* connection, const char* value);
    int TimeSeekPOMET(NurbHttpServerConnection* connection, const char* value);
    int TimeSeekHandler(const char* value, long* startMs, long* endMs, long* firstByte, long* lastByte);
    int PlaySpeedParser(const char* value, char** speed);
    static bool CheckCsvString(const char* value, const char* token);
    static const char* SkipSpace(const char* text);
    bool BitChecker(unsigned int flag) const;
    const char* ChangeTransferMode(int flag, const char* contentType) const;
    bool IsSameSubnet(NurbHttpServerConnection* connection) const;
    // Takes the tick clock; false when it went back since the last reading.
    bool stamp(PplTime* now);
    // Clamps the byte range a content handler wrote back to the known length; false when
    // nothing of it is left.
    bool clampRange(long first, long* last) const;
    int setConnectionClose(NurbHttpServerConnection* connection);

    OrvekContentHandler* m_handler;
    int64_t m_fileLength;
    int64_t m_contentLength;
    int32_t m_transferType;
    bool m_linkProtected;
    char* m_fourthField;
    bool m_stallingAllowed;
    uint32_t m_requestedMode;
    const char* m_modeText;
    int32_t m_version;
    int32_t m_varyState;
    bool m_timeStampSet;
    PplTime m_timeStamp;
    // How the body is framed, as the head announced it.
    bool m_chunked;
    bool m_lengthSent;
    bool m_closeSet;
};

#endif
