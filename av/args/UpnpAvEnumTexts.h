// The AV enumerations that travel as text in SOAP arguments, and their conversions. Each
// conversion clears the module error number first and sets it to 22 where the text or
// value is unknown (that number is per thread). Texts compare exactly, case included; the
// texts returned are shared constants.
#ifndef UPNP_AV_ENUM_TEXTS_H
#define UPNP_AV_ENUM_TEXTS_H

enum { UPNP_AV_ERRNO_UNKNOWN = 22 }; // the module error number of an unknown text or value

// A fixed underlying type: callers pass flags from outside, and any int must be a value the
// conversion can refuse.
enum UpnpCdsBrowseFlag : int { UPNP_CDS_BROWSE_METADATA = 0, UPNP_CDS_BROWSE_DIRECT_CHILDREN = 1 };

enum UpnpCdsWriteStatus {
    UPNP_CDS_WRITE_WRITABLE = 0,
    UPNP_CDS_WRITE_PROTECTED = 1,
    UPNP_CDS_WRITE_NOT_WRITABLE = 2,
    UPNP_CDS_WRITE_UNKNOWN = 3,
    UPNP_CDS_WRITE_MIXED = 4,
};

enum UpnpCmsDirection : int { UPNP_CMS_OUTPUT = 0, UPNP_CMS_INPUT = 1 };

enum UpnpCmsConnectionStatus {
    UPNP_CMS_STATUS_OK = 0,
    UPNP_CMS_STATUS_CONTENT_FORMAT_MISMATCH = 1,
    UPNP_CMS_STATUS_INSUFFICIENT_BANDWIDTH = 2,
    UPNP_CMS_STATUS_UNRELIABLE_CHANNEL = 3,
    UPNP_CMS_STATUS_UNKNOWN = 4,
};

enum UpnpAvtTransportState {
    UPNP_AVT_STOPPED = 0,
    UPNP_AVT_PLAYING = 1,
    UPNP_AVT_TRANSITIONING = 2,
    UPNP_AVT_PAUSED_PLAYBACK = 3,
    UPNP_AVT_PAUSED_RECORDING = 4,
    UPNP_AVT_RECORDING = 5,
    UPNP_AVT_NO_MEDIA_PRESENT = 6,
};

enum UpnpAvtRecordMediumWriteStatus {
    UPNP_AVT_MEDIUM_WRITABLE = 0,
    UPNP_AVT_MEDIUM_PROTECTED = 1,
    UPNP_AVT_MEDIUM_NOT_WRITABLE = 2,
    UPNP_AVT_MEDIUM_UNKNOWN = 3,
    UPNP_AVT_MEDIUM_NOT_IMPLEMENTED = 4,
};

enum UpnpAvtSeekMode : int {
    UPNP_AVT_SEEK_TRACK_NR = 0,
    UPNP_AVT_SEEK_ABS_TIME = 1,
    UPNP_AVT_SEEK_REL_TIME = 2,
    UPNP_AVT_SEEK_ABS_COUNT = 3,
    UPNP_AVT_SEEK_REL_COUNT = 4,
    UPNP_AVT_SEEK_CHANNEL_FREQ = 5,
    UPNP_AVT_SEEK_TAPE_INDEX = 6,
    UPNP_AVT_SEEK_FRAME = 7,
    UPNP_AVT_SEEK_X_DLNA_REL_BYTE = 8,
    UPNP_AVT_SEEK_UNKNOWN = 9, // has no text
};

// Unknown: error 22, null / 0.
const char* UpnpCdsUtilBrowseFlag2String(UpnpCdsBrowseFlag flag);
UpnpCdsBrowseFlag UpnpCdsUtilString2BrowseFlag(const char* text);
// Unknown: error 22, null / UNKNOWN (3).
const char* UpnpCdsUtilWriteStatus2String(UpnpCdsWriteStatus status);
UpnpCdsWriteStatus UpnpCdsUtilString2WriteStatus(const char* text);
// Unknown: error 22, null / Unknown (4).
const char* UpnpCmsUtilConnectionStatus2String(UpnpCmsConnectionStatus status);
UpnpCmsConnectionStatus UpnpCmsUtilString2ConnectionStatus(const char* text);
// Unknown: error 22, null / Input (1).
const char* UpnpCmsUtilDirection2String(UpnpCmsDirection direction);
UpnpCmsDirection UpnpCmsUtilString2Direction(const char* text);
// Unknown value: null without error; unknown text: error 22, STOPPED (0).
const char* UpnpAvtUtilTransportState2String(UpnpAvtTransportState state);
UpnpAvtTransportState UpnpAvtUtilString2TransportState(const char* text);
// Unknown value: null without error; any unknown text reads as UNKNOWN (3) without error.
const char* UpnpAvtUtilRecordMediumWriteStatus2String(UpnpAvtRecordMediumWriteStatus status);
UpnpAvtRecordMediumWriteStatus UpnpAvtUtilString2RecordMediumWriteStatus(const char* text);
// 9 and any value outside 0-9: null without error; unknown text: error 22, 9.
const char* UpnpAvtUtilSeekMode2String(UpnpAvtSeekMode mode);
UpnpAvtSeekMode UpnpAvtUtilString2SeekMode(const char* text);

#endif
