// The content handler's default answers and the lookup of the running server's factory.
#include "OrvekContentHandler.h"

#include <new>

#include "Orvek.h"
#include "OrvekInit.h"
#include "OrvekStatus.h"

// Supplies neutral answers for content sources that override just some of the calls, and finds the
// source for a request. GetInstance goes from the running Orvek to its configuration and on to the
// factory, which makes the handler that is returned. Beside that path one process-wide default
// handler is made on demand; Destroy removes it, also when the streaming server stops.
std::atomic<OrvekContentHandler*> OrvekContentHandler::m_pContentHandler{nullptr};

int OrvekContentHandler::Open(const OrvekOpenParameters*, int*)
{
    return 0;
}
int OrvekContentHandler::Close()
{
    return 0;
}
// The answer 0 means the end of the content, so the send loop stops at its first call.
int OrvekContentHandler::Read(char** buffer)
{
    if (buffer != nullptr) {
        *buffer = nullptr;
    }
    return 0;
}
// Taking 0 bytes counts as no progress: an upload that brings data fails unless the source
// overrides this.
int OrvekContentHandler::Write(char*, int)
{
    return 0;
}
int OrvekContentHandler::UpdateRES(int result)
{
    return result;
}
bool OrvekContentHandler::IsSeekable(int) const
{
    return true;
}
int OrvekContentHandler::ByteSeek(long*, long*)
{
    return 0;
}
int OrvekContentHandler::TimeSeek(long*, long*, long*, long*)
{
    return 0;
}
int OrvekContentHandler::UrlParser(const char*, char** firstPart, char** secondPart)
{
    if (firstPart != nullptr) {
        *firstPart = nullptr;
    }
    if (secondPart != nullptr) {
        *secondPart = nullptr;
    }
    return 0;
}
// The error answer makes Head reply 500, as does the null of GetContentType, so a source that
// serves GET has to override both.
long OrvekContentHandler::GetFileLength()
{
    return ORVEK_LENGTH_ERROR;
}
const char* OrvekContentHandler::GetContentUrl() const
{
    return nullptr;
}
char* OrvekContentHandler::Get4thField()
{
    return nullptr;
}
int OrvekContentHandler::GetBitrate()
{
    return 0;
}
char* OrvekContentHandler::GetDuration()
{
    return nullptr;
}
char* OrvekContentHandler::GetContentType()
{
    return nullptr;
}
int OrvekContentHandler::GetScmsFlag()
{
    return ORVEK_SCMS_NONE;
}
char* OrvekContentHandler::GetIfoFileUri()
{
    return nullptr;
}
bool OrvekContentHandler::EnableCache()
{
    return false;
}
int OrvekContentHandler::ChangeTransferMode()
{
    return ORVEK_TRANSFER_MODE_UNCHANGED;
}
bool OrvekContentHandler::ContinuesToSend()
{
    return true;
}
bool OrvekContentHandler::ContinuesToReceive()
{
    return true;
}

OrvekContentHandler* OrvekContentHandler::GetInstance(const char* path)
{
    if (m_pContentHandler.load() == nullptr) {
        OrvekContentHandler* fresh = new (std::nothrow) OrvekContentHandler;
        OrvekContentHandler* expected = nullptr;
        if (fresh != nullptr && !m_pContentHandler.compare_exchange_strong(expected, fresh)) {
            delete fresh; // another worker made it first
        }
    }
    Orvek* orvek = Orvek::GetInstance();
    OrvekInit* init = orvek != nullptr ? orvek->GetDevInit() : nullptr;
    OrvekContentHandlerFactory* factory = init != nullptr ? init->GetContentHandlerFactory() : nullptr;
    if (factory == nullptr) {
        Destroy();
        return nullptr;
    }
    return factory->CreateContentHandler(path);
}

int OrvekContentHandler::Destroy()
{
    // The exchange takes the pointer and leaves null in one step, so two callers cannot delete the
    // same object; deleting null does nothing.
    delete m_pContentHandler.exchange(nullptr);
    return 0;
}
