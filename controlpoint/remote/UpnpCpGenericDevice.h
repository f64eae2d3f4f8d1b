// The control point's object for one remote device: identity and description values, host
// and MAC address, icons, DLNA and X-AV values, the maker's extension values, its services
// and its place in the tree of root and embedded devices. The device factory builds whole
// trees; a single device can also be restored from its text form. The AV layer derives its
// device classes (overriding createService and checkViolation) and reads the fields.
//
// A tree has no lock: the control point's users hold the application's device-list mutex.
// Deleting any device of a tree deletes the whole tree, each device exactly once.
#ifndef UPNP_CP_GENERIC_DEVICE_H
#define UPNP_CP_GENERIC_DEVICE_H

#include <stdint.h>

#include "QrvDDExtInfo.h"
#include "UpnpDescDevice.h"
#include "VaskArrayListT.h"
#include "VaskString.h"

class UpnpCpGenericDeviceList;
class UpnpCpService;
class UpnpCpServiceInfo;
class UpnpGenericCP;

class UpnpCpGenericDevice
{
  public:
    enum {
        LOCATION_MAX = 1024,
        HOST_MAX = 256,
        MAC_MAX = 17,
        FRIENDLY_NAME_MAX = 192,
        URL_MAX = 1023,
        MANUFACTURER_MAX = 256,
        MODEL_DESCRIPTION_MAX = 384,
        MODEL_NAME_MAX = 96,
        MODEL_NUMBER_MAX = 96,
        DEVICE_TYPE_MAX = 256,
        UDN_MAX = 68,
        SERIAL_NUMBER_MAX = 192,
        UPC_MAX = 12,
        DLNA_CAP_MAX = 1024,
        XAV_PHYSICAL_UNIT_MAX = 1023,
        XAV_SERVER_MAX = 128,
        EXT_TEXT_MAX = 256,
        EXT_CONTAINER_MAX = 1024,
        ICON_MIME_MAX = 32,
        ICON_URL_MAX = 1024,
    };

    UpnpCpGenericDevice();
    // Reads the first len characters of a device text form; initialised when no read failed.
    UpnpCpGenericDevice(const char* text, unsigned int len);
    virtual ~UpnpCpGenericDevice();

    // The device text form; *text is a new[] copy (NUL-terminated) for the caller. A form
    // longer than maxLen is cut to maxLen characters with 7004.
    virtual int Serialize(unsigned int maxLen, char** text, unsigned int* len) const;
    virtual void addViolationCode(long code);
    // The service infos become the services' (or are deleted on failure).
    virtual int setInfo(UpnpGenericCP* cp, int serviceCount, UpnpCpServiceInfo** infos,
                        VaskArrayListT<UpnpIcon*>* icons, const char* location, const char* host,
                        const char* mac, const char* friendlyName, const char* presentationURL,
                        const char* manufacturer, const char* manufacturerURL, const char* modelDescription,
                        const char* modelName, const char* modelNumber, const char* modelURL,
                        const char* serialNumber, const char* upc, const VaskArrayListT<VaskString>* dlnaDocs,
                        int dlnaDocCount, const char* dlnaCap, const char* xAvPhysicalUnitInfo,
                        const char* xAvServerInfo, const char* deviceType, const char* udn, long violation,
                        int slotIndex);
    virtual int setQrvInfo(const QrvDDExtInfo& info);
    // A new service (null when it cannot be made); takes info in every case.
    virtual UpnpCpService* createService(UpnpGenericCP* cp, UpnpCpServiceInfo* info);
    virtual void checkViolation() {}
    virtual int setChildren(UpnpCpGenericDeviceList* children);
    virtual void setParent(UpnpCpGenericDevice* parent);

    bool IsMemoryAllocated() const;
    bool IsInitialized() const { return m_initialised; }

    int GetNumOfServices() const { return m_serviceCount; }
    UpnpCpService* GetService(int index) const; // null outside 0 .. count - 1
    UpnpCpService* GetService(const char* typePrefix, int version) const;
    static bool IsServiceCompatible(const char* serviceType, const char* typePrefix, int version);
    bool IsCompatible(const char* deviceType) const;
    bool IsAvailable() const;
    bool IsEqual(const UpnpCpGenericDevice* other) const;
    int Update() const;

    int GetChildCount() const;
    UpnpCpGenericDevice* GetChild(int index) const; // null outside 0 .. count - 1
    UpnpCpGenericDeviceList* GetChildren() const { return m_children; }
    UpnpCpGenericDevice* GetParent() const { return m_parent; }
    long GetViolationCode() const { return m_violation; }
    int GetSlotIndex() const { return m_slotIndex; }
    const VaskArrayListT<UpnpIcon*>* GetIcons() const { return m_icons; }

    // This device and its direct children (cut to 17 characters).
    void SetMacAddress(const char* mac);

    // A new[] copy of at most max characters; null for null or on memory failure.
    static char* safeCreateString(const char* text, unsigned long max);

    UpnpCpGenericDevice(const UpnpCpGenericDevice&) = delete;
    UpnpCpGenericDevice& operator=(const UpnpCpGenericDevice&) = delete;

    // Read directly by the AV layer and the bridge; each text may be null.
    bool m_initialised;
    char* m_location;
    char* m_host;
    char* m_macAddress;
    char* m_friendlyName;
    char* m_presentationURL;
    char* m_manufacturer;
    char* m_modelDescription;
    char* m_modelName;
    char* m_modelNumber;
    char* m_deviceType;
    char* m_UDN;
    char* m_manufacturerURL;
    char* m_modelURL;
    char* m_serialNumber;
    char* m_UPC;
    const char* m_dlnaDoc; // borrowed from m_dlnaDocList
    VaskArrayListT<VaskString>* m_dlnaDocList;
    int32_t m_dlnaDocCount;
    char* m_dlnaCap;
    char* m_xAvPhysicalUnitInfo;
    char* m_xAvServerInfo;
    char* m_protocolVersion;
    char* m_mediaTypeCode;
    char* m_deviceCapabilities;
    char* m_musicFunctionCode;
    char* m_photoFunctionCode;
    char* m_videoFunctionCode;
    int32_t m_standardCDSCount;
    VaskArrayListT<VaskString>* m_standardCDSList;
    int32_t m_standardDMRCount;
    VaskArrayListT<VaskString>* m_standardDMRList;
    char* m_videoRoot;
    char* m_musicRoot;
    char* m_photoRoot;
    char* m_aggregationFlags;
    char* m_koplVersion;
    int32_t m_categoryCount;
    VaskArrayListT<VaskString>* m_categoryInfoList;
    VaskArrayListT<VaskString>* m_blasterPortList;
    char* m_maxBGMCount;
    VaskArrayListT<X_KOPLCode*>* m_koplCodeList;
    int32_t m_koplCodeCount;
    char* m_videoAutoSyncContainer;
    char* m_wakeupOnLAN;
    char* m_videoLiveTunerContainer;
    char* m_trovelVersion;
    int32_t m_trovelModeCount;
    VaskArrayListT<VaskString>* m_trovelModeList;
    VaskArrayListT<UpnpIcon*>* m_icons;
    long m_violation;
    UpnpCpGenericDevice* m_parent;
    UpnpCpGenericDeviceList* m_children; // owned
    int32_t m_serviceCount;
    UpnpCpService** m_services; // owned array of owned services
    int32_t m_slotIndex;
    VaskString m_daemonPath;
    bool m_iconsFromText;
    int32_t m_iconsRead;

  private:
    void freeFields();
    int writeForm(VaskString& form) const;
};

#endif
