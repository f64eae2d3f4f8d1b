// The maker's extension elements of a device description ("urn:schemas-tavo-com:av",
// prefix av), one record per document, shared by all its devices. Texts are owned new[]
// copies, null when absent; released with UpnpDescriptionParser::FreeQrvInfo.
#ifndef QRV_DD_EXT_INFO_H
#define QRV_DD_EXT_INFO_H

#include <stdint.h>

#include "VaskArrayListT.h"
#include "VaskString.h"

struct X_KOPLCode {
    char* code;    // the element's text
    char* command; // its command attribute, null without one
};

struct QrvDDExtInfo {
    char* protocolVersion;    // av:X_QRV_Integration_Protocol_Version
    char* mediaTypeCode;      // av:X_QRV_MediaTypeCode
    char* deviceCapabilities; // av:X_QRV_DeviceCapabilities
    char* musicFunctionCode;  // av:X_MusicFunctionCode
    char* photoFunctionCode;  // av:X_PhotoFunctionCode
    char* videoFunctionCode;  // av:X_VideoFunctionCode
    int32_t standardCDSCount;
    VaskArrayListT<VaskString>* standardCDSList; // av:standardCDS
    int32_t standardDMRCount;
    VaskArrayListT<VaskString>* standardDMRList; // av:X_StandardDMR
    char* videoRoot;
    char* musicRoot;
    char* photoRoot;
    char* aggregationFlags;
    char* koplVersion; // av:X_KOPL_Version
    // Categories: entry i of both lists belongs to category i (a null string when absent).
    int32_t categoryCount;
    VaskArrayListT<VaskString>* categoryInfoList; // av:X_CategoryInfo
    VaskArrayListT<VaskString>* blasterPortList;  // av:X_BlasterPort
    char* trovelVersion;                          // av:X_TrovelVersion, the music browsing feature
    int32_t trovelModeCount;
    VaskArrayListT<VaskString>* trovelModeList; // av:X_TrovelMode
    char* maxBGMCount;                          // av:X_MaxBGMCount
    VaskArrayListT<X_KOPLCode*>* koplCodeList;  // av:X_KOPLCode, owned records
    int32_t koplCodeCount;
    char* videoAutoSyncContainer;
    char* wakeupOnLAN; // av:X_WakeupOnLAN
    char* videoLiveTunerContainer;
};

#endif
