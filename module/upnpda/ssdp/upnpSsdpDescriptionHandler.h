// The SSDP device's registry of description documents (one root, up to 17 services) and the
// device and service lists that its advertisements and search answers are made from, read
// from the root text by substring search.
#ifndef UPNP_SSDP_DESCRIPTION_HANDLER_H
#define UPNP_SSDP_DESCRIPTION_HANDLER_H

#include <stddef.h>

// A list of (UDN, type without version, version) with an empty head node. Texts are own
// copies of at most m_MAX_TEXT_LENGTH characters; a repeated (UDN, type) is not added.
class upnpSsdpDescriptionDataList
{
  public:
    static constexpr size_t m_MAX_TEXT_LENGTH = 511;

    struct Node {
        char* m_udn;
        char* m_type;
        char* m_version;
        Node* m_next;
    };

    upnpSsdpDescriptionDataList();
    ~upnpSsdpDescriptionDataList();

    // 0 (also when already present), VASK_ERR_INVALID for an over-long text, VASK_ERR_NO_MEMORY.
    int Add(const char* udn, size_t udnLength, const char* type, size_t typeLength, const char* version,
            size_t versionLength);
    void Clear();
    const Node* First() const { return m_head.m_next; }
    unsigned int Count() const { return m_count; }

  private:
    upnpSsdpDescriptionDataList(const upnpSsdpDescriptionDataList&) = delete;
    upnpSsdpDescriptionDataList& operator=(const upnpSsdpDescriptionDataList&) = delete;

    Node m_head;
    unsigned int m_count;
};

// Paths and texts are referenced, not copied: the caller keeps them alive while registered.
class upnpSsdpDescriptionHandler
{
  public:
    static constexpr unsigned int m_MAX_SERVICES = 17;
    // Embedded devices nest at most this deep.
    static constexpr int m_MAX_DEPTH = 16;

    upnpSsdpDescriptionHandler();
    ~upnpSsdpDescriptionHandler();

    // Replaces the root record and rebuilds both lists. 0, UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION
    // (nothing is then registered), VASK_ERR_NO_MEMORY.
    int SetDeviceDescription(const char* path, const char* text);
    // Replaces the record of the same path or appends one; UPNP_ERR_SSDP_TOO_MANY_SERVICES.
    int SetServiceDescription(const char* path, const char* text);
    // The text registered for exactly this path; UPNP_ERR_SSDP_NO_DESCRIPTION.
    int GetDescription(const char* path, const char** text) const;

    const char* GetRootPath() const { return m_rootPath; }
    const upnpSsdpDescriptionDataList& GetDevices() const { return m_devices; }
    const upnpSsdpDescriptionDataList& GetServices() const { return m_services; }
    // Messages of one advertisement set: the root, two per device, one per service.
    unsigned int MessagesPerSet() const { return 1 + 2 * m_devices.Count() + m_services.Count(); }

  private:
    upnpSsdpDescriptionHandler(const upnpSsdpDescriptionHandler&) = delete;
    upnpSsdpDescriptionHandler& operator=(const upnpSsdpDescriptionHandler&) = delete;

    int readDevice(const char* begin, int depth, const char** after);
    int readServices(const char* udn, size_t udnLength, const char* from, const char** after);
    void clearRoot();

    const char* m_rootPath;
    const char* m_rootText;
    const char* m_servicePaths[m_MAX_SERVICES];
    const char* m_serviceTexts[m_MAX_SERVICES];
    unsigned int m_serviceCount;
    upnpSsdpDescriptionDataList m_devices;
    upnpSsdpDescriptionDataList m_services;
};

#endif
