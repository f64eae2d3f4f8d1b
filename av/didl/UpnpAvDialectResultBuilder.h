// The part of a dialect's result builder that only its property list type PL changes: the
// cache of combined record lists, one slot per record, built on first use and owned here.
#ifndef UPNP_AV_DIALECT_RESULT_BUILDER_H
#define UPNP_AV_DIALECT_RESULT_BUILDER_H

#include <new>

#include "UpnpAvResultBuilder.h"

template <class PL> class UpnpAvDialectResultBuilder : public UpnpAvResultBuilder
{
  public:
    ~UpnpAvDialectResultBuilder() override
    {
        if (m_cache != nullptr) {
            for (uint32_t i = 0; i < m_numRecords; ++i) {
                delete m_cache[i];
            }
            delete[] m_cache;
        }
    }

  protected:
    explicit UpnpAvDialectResultBuilder(unsigned int n) : UpnpAvResultBuilder(n), m_cache(nullptr)
    {
        if (m_valid) {
            m_cache = new (std::nothrow) PL*[n]();
            if (m_cache == nullptr) {
                m_valid = 0;
            }
        }
    }

    // Record i's combined list (buildRecordList), built once; null for an unused record.
    PL* cachedRecordList(unsigned int i)
    {
        if (!m_valid || i >= m_numRecords || !m_used[i]) {
            return nullptr;
        }
        if (m_cache[i] == nullptr) {
            // The dialect's newPropertyList makes PLs.
            m_cache[i] = static_cast<PL*>(buildRecordList(i));
        }
        return m_cache[i];
    }

  private:
    PL** m_cache; // owned, m_numRecords slots
};

#endif
