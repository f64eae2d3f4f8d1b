// UpnpCpX_StartWFDAction: the Elements document (one item whose id is the object id, with
// the source, sink, secondary-sink and seamless-switch properties in that order).
#include "UpnpCpX_StartWFDAction.h"

#include <stdio.h>

#include <memory>
#include <new>
#include <vector>

#include "PplString.h"
#include "UpnpAttributeList.h"
#include "UpnpAvStatus.h"
#include "UpnpCpX_StartWFDObjectBuilder.h"
#include "UpnpCpX_StartWFDProperty.h"
#include "UpnpCpX_StartWFDResult.h"

namespace
{
// Builds the whole Elements document inside the constructor and hands it to setInArgs as the only
// argument. Each device's values are gathered in a DeviceParam, turned into a property with
// attributes, and pushed into a builder, which finally yields the item for the document. A single
// result code runs through the steps, so the first failure skips the rest and ends up in m_error.
// Ownership moves one step at a time: a piece is released by its holder only after the next owner
// has accepted it.
struct DeviceParam {
    const char* ipAddress;
    int rtspPort;
    int cpProtectionBit;
    const char* deviceName;
    int audioOnlySupportBit;
    bool withAudioOnly;
};

// A null text is written as "" so that nothing null reaches the writer.
const char* text(const char* value)
{
    return value != nullptr ? value : "";
}

// A new property with an empty or given value and the given attributes; null without memory.
UpnpCpX_StartWFDProperty* newProperty(const char* name, const std::vector<UpnpXmlAttribute>& pairs,
                                      const char* value)
{
    // Both strings are copied because the property takes ownership of what it is given, while
    // callers pass literals or borrowed text.
    std::unique_ptr<char[]> ownName(PplStrDup(name));
    std::unique_ptr<char[]> ownValue(PplStrDup(value));
    if (!ownName || !ownValue) {
        return nullptr;
    }
    std::unique_ptr<UpnpAttributeList> attributes;
    // With no pairs the property gets a null attribute list, not an empty one.
    if (!pairs.empty()) {
        attributes.reset(new (std::nothrow) UpnpAttributeList(static_cast<int>(pairs.size()),
                                                              const_cast<UpnpXmlAttribute*>(pairs.data())));
        if (!attributes || !attributes->IsMemoryAllocated()) {
            return nullptr;
        }
    }
    UpnpCpX_StartWFDProperty* p =
        new (std::nothrow) UpnpCpX_StartWFDProperty(ownName.get(), attributes.get(), ownValue.get());
    // Released only once the property exists; if the allocation failed, the unique_ptrs still free
    // all three parts.
    if (p != nullptr) {
        ownName.release();
        ownValue.release();
        attributes.release();
    }
    return p;
}

UpnpCpX_StartWFDProperty* deviceProperty(const char* name, const DeviceParam* param)
{
    std::vector<UpnpXmlAttribute> pairs;
    char port[16];
    // A null param leaves the pairs empty, so the property is still written, but with its name
    // alone.
    if (param != nullptr) {
        // Sixteen bytes are enough for a 32-bit int: the longest, -2147483648, takes 11 characters
        // plus the terminator. The buffer must stay alive until newProperty has built the list.
        snprintf(port, sizeof port, "%d", param->rtspPort);
        pairs.push_back({const_cast<char*>("ipAddress"), const_cast<char*>(text(param->ipAddress))});
        pairs.push_back({const_cast<char*>("rtspPort"), port});
        // Any nonzero value is written as "1", so 2 and 1 give the same text.
        pairs.push_back(
            {const_cast<char*>("cpProtectionBit"), const_cast<char*>(param->cpProtectionBit ? "1" : "0")});
        pairs.push_back({const_cast<char*>("deviceName"), const_cast<char*>(text(param->deviceName))});
        if (param->withAudioOnly) {
            pairs.push_back({const_cast<char*>("audioOnlySupportBit"),
                             const_cast<char*>(param->audioOnlySupportBit ? "1" : "0")});
        }
    }
    return newProperty(name, pairs, "");
}

// Pushes p into the builder; the builder owns it only on success.
int addProperty(UpnpCpX_StartWFDObjectBuilder& builder, UpnpCpX_StartWFDProperty* p)
{
    // Accepting null here lets callers nest the creating call directly and still get an error
    // code.
    if (p == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    int rc = builder.SetProperty(p);
    if (rc != 0) {
        delete p;
    }
    return rc;
}

bool given(const char* address, const char* name)
{
    // The address must be non-empty, but the name only non-null: an empty name still counts as
    // given.
    return address != nullptr && *address != '\0' && name != nullptr;
}
} // namespace

UpnpCpX_StartWFDAction::UpnpCpX_StartWFDAction(
    UpnpCpService* service, const char* objectId, const char* sourceIpAddress, int sourceRtspPort,
    int sourceCpProtectionBit, const char* sourceDeviceName, int sourceAudioOnlySupportBit,
    const char* sinkIpAddress, int sinkRtspPort, int sinkCpProtectionBit, const char* sinkDeviceName,
    int sinkAudioOnlySupportBit, const char* secSinkIpAddress, int secSinkRtspPort,
    int secSinkCpProtectionBit, const char* secSinkDeviceName, const char* seamlessSwitchMode)
    : UpnpCpAvAction("X_StartWFD", service)
{
    // The base constructor may already have set an error, which must not be overwritten by
    // building the document.
    if (m_error != 0 || seamlessSwitchMode == nullptr) {
        return; // a null mode leaves Elements without a value
    }
    // Unlike the two sinks, the source is not tested with given(), so its attributes are always
    // written.
    const DeviceParam source{sourceIpAddress,           sourceRtspPort,
                             sourceCpProtectionBit,     sourceDeviceName,
                             sourceAudioOnlySupportBit, true};
    const DeviceParam sink{sinkIpAddress,           sinkRtspPort, sinkCpProtectionBit, sinkDeviceName,
                           sinkAudioOnlySupportBit, true};
    // The 0 is only a filler: withAudioOnly is false, so no audioOnlySupportBit attribute is
    // written for this device.
    const DeviceParam secSink{
        secSinkIpAddress, secSinkRtspPort, secSinkCpProtectionBit, secSinkDeviceName, 0, false};

    std::unique_ptr<UpnpCpX_StartWFDResult> document(new (std::nothrow) UpnpCpX_StartWFDResult(1));
    std::unique_ptr<UpnpCpX_StartWFDObjectBuilder> builder(new (std::nothrow)
                                                               UpnpCpX_StartWFDObjectBuilder());
    if (!document || !builder) {
        m_error = VASK_ERR_NO_MEMORY;
        return;
    }
    builder->StartConstruction();
    int rc = addProperty(*builder, deviceProperty("sourceDeviceParam", &source));
    if (rc == 0) {
        rc = addProperty(*builder, deviceProperty("sinkDeviceParam",
                                                  given(sinkIpAddress, sinkDeviceName) ? &sink : nullptr));
    }
    if (rc == 0) {
        rc = addProperty(*builder,
                         deviceProperty("secSinkDeviceParam",
                                        given(secSinkIpAddress, secSinkDeviceName) ? &secSink : nullptr));
    }
    if (rc == 0) {
        // The mode needs no null replacement, since a null one has already returned above.
        rc = addProperty(*builder, newProperty("av:seamlessSwitchMode", {}, seamlessSwitchMode));
    }
    if (rc == 0) {
        UpnpXmlAttribute id{const_cast<char*>("id"), const_cast<char*>(text(objectId))};
        std::unique_ptr<UpnpAttributeList> attributes(new (std::nothrow) UpnpAttributeList(1, &id));
        if (!attributes || !attributes->IsMemoryAllocated()) {
            rc = VASK_ERR_NO_MEMORY;
        } else {
            // On failure the list still belongs to the unique_ptr here, which frees it at the end
            // of the block.
            rc = builder->SetObjectAttribute(attributes.get());
            if (rc == 0) {
                attributes.release();
            }
        }
    }
    if (rc == 0) {
        std::unique_ptr<UpnpCpX_StartWFDObject> item(builder->GetObject());
        if (!item) {
            rc = VASK_ERR_NO_MEMORY;
        } else {
            // The document takes the item only on success, so releasing it earlier would leak it
            // when AddObject fails.
            rc = document->AddObject(item.get());
            if (rc == 0) {
                item.release();
            }
        }
    }
    if (rc == 0) {
        setInArgs(in("Elements", *document));
        return;
    }
    // Reached only with a nonzero rc, which is translated into the error code kept for the action.
    m_error = UpnpCpService::convertActionInArgError(rc);
}

int UpnpCpX_StartWFDAction::storeOutArgs()
{
    return 0;
}
