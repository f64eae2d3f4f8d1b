// SAX parser facade over the expat engine.
#include "PplSaxParser.h"

#include <new>

#include "pplSaxExpatParser.h"

// Passes every call on to a single engine, which the constructor allocates without throwing and
// the destructor deletes. If that allocation fails the object can still be used: the setters do
// nothing, and Parse and Reset report PPL_STATUS_NO_MEMORY.
PplSaxParser::PplSaxParser() : m_engine(new (std::nothrow) pplSaxExpatParser()) {}

PplSaxParser::~PplSaxParser()
{
    delete m_engine;
}

bool PplSaxParser::IsMemoryAllocated() const
{
    return m_engine && m_engine->IsMemoryAllocated();
}

void PplSaxParser::SetHandler(PplSaxDocumentHandler* handler)
{
    if (m_engine) {
        m_engine->SetHandler(handler);
    }
}

void PplSaxParser::SetUserData(void* userData)
{
    if (m_engine) {
        m_engine->SetUserData(userData);
    }
}

void PplSaxParser::SetAttributeListReuse(bool reuse)
{
    if (m_engine) {
        m_engine->SetAttributeListReuse(reuse);
    }
}

void PplSaxParser::SetDoctypeRefused(bool refused)
{
    if (m_engine) {
        m_engine->SetDoctypeRefused(refused);
    }
}

PplStatus PplSaxParser::Parse(const char* buffer, unsigned long length, bool isFinal)
{
    return m_engine ? m_engine->Parse(buffer, length, isFinal) : PPL_STATUS_NO_MEMORY;
}

PplStatus PplSaxParser::Reset()
{
    return m_engine ? m_engine->Reset() : PPL_STATUS_NO_MEMORY;
}

PplStatus PplSaxParser::Stop(PplStatus status)
{
    // Without an engine no Parse can be running, so the answer is the one for a call outside
    // Parse.
    return m_engine ? m_engine->Stop(status) : PPL_STATUS_INVALID;
}
