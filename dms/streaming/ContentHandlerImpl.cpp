// The native content handler's frame.
#include "ContentHandlerImpl.h"

#include <new>

#include "OrvekStatus.h"

// Gives a derived handler its buffer, decoder and starting state, and answers operations with
// failure by default. The two allocations may fail without an exception, so the creator has to ask
// IsMemoryAllocated before relying on them.
ContentHandlerImpl::ContentHandlerImpl(const char* url)
    : m_url(url), m_buffer(new (std::nothrow) char[BUFFER_SIZE + 1]), m_seekFirst(0), m_seekLast(-1),
      m_bytesLeft(NO_SEEK_LIMIT), m_fileLength(0), m_fd(-1), m_decoder(new (std::nothrow) VaskImsUrlExt)
{
}

ContentHandlerImpl::~ContentHandlerImpl() {}

int ContentHandlerImpl::Open(const OrvekOpenParameters*, int*)
{
    return 404;
}

int ContentHandlerImpl::Read(char** buffer)
{
    // The caller's pointer is nulled so that a failed read leaves no stale data address behind.
    if (buffer != nullptr) {
        *buffer = nullptr;
    }
    return ORVEK_READ_ERROR;
}

int ContentHandlerImpl::UpdateRES(int)
{
    return ORVEK_ERR_FAILURE;
}

int ContentHandlerImpl::TimeSeek(long*, long*, long*, long*)
{
    return ORVEK_ERR_FAILURE;
}
