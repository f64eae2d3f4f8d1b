// The payload of EV_NW_UPDATE: the addresses of the chosen interfaces that are up and the
// UDN text made from the MAC address of the interface chosen for it.
#ifndef VASK_IMS_EV_NW_IF_LIST_H
#define VASK_IMS_EV_NW_IF_LIST_H

#include <stdint.h>

#include "VaskFsmEventPayload.h"
#include "VaskImsNwAddress.h"
#include "VaskNwIfMonitor.h"

enum { VASK_IMS_UDN_SIZE = 18 };

class vaskImsEvNwIfList : public VaskFsmEventPayload
{
  public:
    // Empty and valid: no records, no UDN.
    vaskImsEvNwIfList();
    // Copies every record's address and netmask (at most 15 characters each) and the UDN (at
    // most 17); ports start at 0. A memory failure leaves the copy partly filled and invalid.
    vaskImsEvNwIfList(const vaskImsEvNwIfList& other);
    ~vaskImsEvNwIfList() override;
    vaskImsEvNwIfList& operator=(const vaskImsEvNwIfList&) = delete;

    int GetType() const override { return VASK_IMS_PAYLOAD_NWIF_LIST; }

    // Replaces the contents by count interface records: address and netmask of each, and as
    // UDN the MAC address of the first record without its colons. 0, or VASK_ERR_NO_MEMORY
    // (the list is then empty and invalid).
    int SetNwIfInfo(uint32_t count, const VaskNwIfInfo* infos);

    uint32_t GetCount() const { return m_count; }
    // Record i (0 <= i < GetCount()); the launcher writes the ports.
    VaskImsNwAddress& GetNwAddress(uint32_t i) { return m_records[i]; }
    const VaskImsNwAddress& GetNwAddress(uint32_t i) const { return m_records[i]; }
    // Null when there is none.
    const char* GetUDN() const { return m_udn; }
    // True when every record, text and the UDN were copied completely.
    bool IsValid() const { return m_valid; }

  private:
    void clear();

    uint32_t m_count;
    VaskImsNwAddress* m_records; // owned, m_count entries
    char* m_udn;                 // owned, VASK_IMS_UDN_SIZE bytes
    bool m_valid;
};

#endif
