// Device description parse: allocation of the outputs, one pass of the extension reader,
// and the release of everything a parse produced.
#include "UpnpDescriptionParser.h"

#include <memory>
#include <new>

#include "UpnpStatus.h"
#include "qrvDescriptionSaxHandler.h"

namespace
{

// Allocates the output records of a description parse, runs the XML parser over the text with a
// handler that fills them, and frees them again. ParseQrvDescription first builds an empty device
// array and extension record, then gives both to the handler together with the addresses of the
// count and a status. Once the handler is set up, the outputs belong to the caller even when the
// result is an error. They are released separately, by FreeDeviceList and FreeQrvInfo.
template <typename T> VaskArrayListT<T>* newList()
{
    VaskArrayListT<T>* list = new (std::nothrow) VaskArrayListT<T>(1);
    // The list object can exist without storage; a capacity of 0 after asking for 1 counts as a
    // failed allocation.
    if (list != nullptr && list->capacity() == 0) {
        delete list;
        return nullptr;
    }
    return list;
}

UpnpDeviceExt* newDeviceList()
{
    UpnpDeviceExt* devices = new (std::nothrow) UpnpDeviceExt[UPNP_DESC_DEVICE_SLOTS];
    if (devices == nullptr) {
        return nullptr;
    }
    // This new leaves the slots uninitialised, and FreeDeviceList reads the device of every slot,
    // so all need null. Links start at -1 because 0 is a valid index, the root's.
    for (int i = 0; i < UPNP_DESC_DEVICE_SLOTS; ++i) {
        devices[i].device = nullptr;
        devices[i].childCount = 0;
        devices[i].parent = -1;
        for (int c = 0; c < UPNP_DESC_DEVICE_SLOTS; ++c) {
            devices[i].child[c] = -1;
        }
    }
    return devices;
}

QrvDDExtInfo* newQrvInfo()
{
    // The parentheses zero every member, so that FreeQrvInfo can release a record of which only
    // some lists were made.
    QrvDDExtInfo* info = new (std::nothrow) QrvDDExtInfo();
    if (info == nullptr) {
        return nullptr;
    }
    info->standardCDSList = newList<VaskString>();
    info->standardDMRList = newList<VaskString>();
    info->categoryInfoList = newList<VaskString>();
    info->blasterPortList = newList<VaskString>();
    info->trovelModeList = newList<VaskString>();
    info->koplCodeList = newList<X_KOPLCode*>();
    if (info->standardCDSList == nullptr || info->standardDMRList == nullptr ||
        info->categoryInfoList == nullptr || info->blasterPortList == nullptr ||
        info->trovelModeList == nullptr || info->koplCodeList == nullptr) {
        UpnpDescriptionParser::FreeQrvInfo(info);
        return nullptr;
    }
    return info;
}

} // namespace

UpnpDescriptionParser::UpnpDescriptionParser() {}

UpnpDescriptionParser::~UpnpDescriptionParser() {}

int UpnpDescriptionParser::ParseQrvDescription(const char* url, const char* xml, UpnpDeviceExt** devices,
                                               QrvDDExtInfo** info, int* count)
{
    if (url == nullptr || *url == '\0' || xml == nullptr) {
        return VASK_ERR_INVALID;
    }
    // Empty text counts as a bad document, not a bad argument, and the outputs stay untouched.
    if (*xml == '\0') {
        return UPNP_ERR_DESC_INVALID;
    }
    if (devices == nullptr || info == nullptr || count == nullptr) {
        return VASK_ERR_INVALID;
    }
    *devices = nullptr;
    *info = nullptr;
    *count = 0;

    std::unique_ptr<UpnpDeviceExt[]> slots(newDeviceList());
    QrvDDExtInfo* record = newQrvInfo();
    std::unique_ptr<qrvDescriptionSaxHandler> handler(new (std::nothrow) qrvDescriptionSaxHandler());
    if (!slots || record == nullptr || !handler || !handler->IsMemoryAllocated()) {
        // The record needs FreeQrvInfo to release its lists; the array holds no devices yet, so
        // the plain delete[] done by slots is enough.
        FreeQrvInfo(record);
        return VASK_ERR_NO_MEMORY;
    }
    int status = 0;
    handler->SetParam(slots.get(), record, count, url, &status);
    // From here on the outputs hold whatever the parse made, whatever the status.
    *devices = slots.release();
    *info = record;
    if (status != 0) {
        return status;
    }
    m_parser.SetSchema(handler.get());
    int result = m_parser.Parse(xml);
    // m_parser outlives the local handler, so it must not keep its address after this call.
    m_parser.SetSchema(nullptr);
    // A code the handler has set is kept: 4302 stays 4302 even if the parser fails too. Only a
    // failure without such a code becomes 4301 here.
    if (result != 0 && status == 0) {
        status = UPNP_ERR_DESC_INVALID;
    }
    return status;
}

void UpnpDescriptionParser::FreeDevice(UpnpDescDevice* device)
{
    if (device == nullptr) {
        return;
    }
    if (device->iconList != nullptr) {
        for (int i = 0; i < device->iconList->size(); ++i) {
            UpnpIcon* icon = device->iconList->get(i);
            if (icon != nullptr) {
                delete[] icon->mimeType;
                delete[] icon->url;
                delete icon;
            }
        }
        delete device->iconList;
    }
    if (device->serviceList != nullptr) {
        for (int i = 0; i < device->serviceList->size(); ++i) {
            UpnpDescService* service = device->serviceList->get(i);
            if (service != nullptr) {
                delete[] service->serviceType;
                delete[] service->serviceId;
                delete[] service->SCPDURL;
                delete[] service->controlURL;
                delete[] service->eventSubURL;
                delete service;
            }
        }
        delete device->serviceList;
    }
    delete[] device->dlnaCap;
    // dlnaDoc points into this list and the two xAv texts are borrowed, so none of them is
    // deleted.
    delete device->dlnaDocList;
    // An owned text added to UpnpDescDevice has to be added here as well, or it leaks.
    char* texts[] = {
        device->UDN,          device->deviceType,      device->friendlyName,     device->presentationURL,
        device->manufacturer, device->manufacturerURL, device->modelDescription, device->modelName,
        device->modelNumber,  device->modelURL,        device->serialNumber,     device->UPC};
    for (char* text : texts) {
        delete[] text;
    }
    delete device;
}

void UpnpDescriptionParser::FreeDeviceList(UpnpDeviceExt* devices)
{
    if (devices == nullptr) {
        return;
    }
    // Every slot is visited instead of following the child links, so a device is freed once
    // wherever it hangs in the tree; the array must have all 32 slots.
    for (int i = 0; i < UPNP_DESC_DEVICE_SLOTS; ++i) {
        FreeDevice(devices[i].device);
    }
    delete[] devices;
}

void UpnpDescriptionParser::FreeQrvInfo(QrvDDExtInfo* info)
{
    if (info == nullptr) {
        return;
    }
    char* texts[] = {info->protocolVersion,    info->mediaTypeCode,
                     info->deviceCapabilities, info->musicFunctionCode,
                     info->photoFunctionCode,  info->videoFunctionCode,
                     info->videoRoot,          info->musicRoot,
                     info->photoRoot,          info->aggregationFlags,
                     info->koplVersion,        info->trovelVersion,
                     info->maxBGMCount,        info->videoAutoSyncContainer,
                     info->wakeupOnLAN,        info->videoLiveTunerContainer};
    for (char* text : texts) {
        delete[] text;
    }
    delete info->standardCDSList;
    delete info->standardDMRList;
    delete info->categoryInfoList;
    delete info->blasterPortList;
    delete info->trovelModeList;
    // The list can be null when newQrvInfo ran out of memory. Its entries are pointers, so the
    // records go before the list.
    if (info->koplCodeList != nullptr) {
        for (int i = 0; i < info->koplCodeList->size(); ++i) {
            X_KOPLCode* code = info->koplCodeList->get(i);
            if (code != nullptr) {
                delete[] code->code;
                delete[] code->command;
                delete code;
            }
        }
        delete info->koplCodeList;
    }
    delete info;
}
