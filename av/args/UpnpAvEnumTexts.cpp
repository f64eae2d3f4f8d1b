// Text tables of the AV enumerations: the value is the index of its text.
#include "UpnpAvEnumTexts.h"

#include <cstring>

#include "UpnpDaUtil.h"

namespace
{
// Maps the AV enumerations to their texts and back through one array per enumeration, searched by
// two shared templates. The public functions add only the table, the fallback for unknown texts
// and whether an unknown input sets the module error number. Position in the array is the
// enumeration value, so the order here must match the enum in the header; inserting a text in the
// middle would shift every later value.
const char* const BROWSE_FLAGS[] = {"BrowseMetadata", "BrowseDirectChildren"};
const char* const WRITE_STATUS[] = {"WRITABLE", "PROTECTED", "NOT_WRITABLE", "UNKNOWN", "MIXED"};
const char* const DIRECTIONS[] = {"Output", "Input"};
const char* const CONNECTION_STATUS[] = {"OK", "ContentFormatMismatch", "InsufficientBandwidth",
                                         "UnreliableChannel", "Unknown"};
const char* const TRANSPORT_STATES[] = {"STOPPED",          "PLAYING",   "TRANSITIONING",   "PAUSED_PLAYBACK",
                                        "PAUSED_RECORDING", "RECORDING", "NO_MEDIA_PRESENT"};
// Shares its first four texts with WRITE_STATUS but differs at index 4, NOT_IMPLEMENTED against
// MIXED, so the two tables cannot be merged.
const char* const MEDIUM_WRITE_STATUS[] = {"WRITABLE", "PROTECTED", "NOT_WRITABLE", "UNKNOWN",
                                           "NOT_IMPLEMENTED"};
// Nine texts for values 0 to 8. UPNP_AVT_SEEK_UNKNOWN is 9, just past the end, and so gets null
// from textOf; a tenth text would need that value moved.
const char* const SEEK_MODES[] = {"TRACK_NR",     "ABS_TIME",   "REL_TIME", "ABS_COUNT",      "REL_COUNT",
                                  "CHANNEL_FREQ", "TAPE_INDEX", "FRAME",    "X_DLNA_REL_BYTE"};

// N is deduced from the array, so the range check follows the table by itself. The sign is tested
// before the cast, because a negative value would turn into a huge size_t.
template <size_t N> const char* textOf(const char* const (&table)[N], int value, bool report)
{
    UpnpDaUtilResetErrno();
    if (value >= 0 && static_cast<size_t>(value) < N) {
        return table[value];
    }
    if (report) {
        UpnpDaUtilSetErrno(UPNP_AV_ERRNO_UNKNOWN);
    }
    return nullptr;
}

// The error number is cleared even on success, so an earlier failure cannot be mistaken for this
// one. A null text skips the loop and counts as unknown. With SEEK_MODES, "REL_TIME" matches at i
// = 2 and returns 2; "rel_time" matches nothing and returns the fallback 9.
template <size_t N> int valueOf(const char* const (&table)[N], const char* text, int unknown, bool report)
{
    UpnpDaUtilResetErrno();
    for (size_t i = 0; text != nullptr && i < N; ++i) {
        if (strcmp(table[i], text) == 0) {
            return static_cast<int>(i);
        }
    }
    if (report) {
        UpnpDaUtilSetErrno(UPNP_AV_ERRNO_UNKNOWN);
    }
    return unknown;
}
} // namespace

const char* UpnpCdsUtilBrowseFlag2String(UpnpCdsBrowseFlag flag)
{
    return textOf(BROWSE_FLAGS, flag, true);
}

UpnpCdsBrowseFlag UpnpCdsUtilString2BrowseFlag(const char* text)
{
    return static_cast<UpnpCdsBrowseFlag>(valueOf(BROWSE_FLAGS, text, UPNP_CDS_BROWSE_METADATA, true));
}

const char* UpnpCdsUtilWriteStatus2String(UpnpCdsWriteStatus status)
{
    return textOf(WRITE_STATUS, status, true);
}

UpnpCdsWriteStatus UpnpCdsUtilString2WriteStatus(const char* text)
{
    return static_cast<UpnpCdsWriteStatus>(valueOf(WRITE_STATUS, text, UPNP_CDS_WRITE_UNKNOWN, true));
}

const char* UpnpCmsUtilConnectionStatus2String(UpnpCmsConnectionStatus status)
{
    return textOf(CONNECTION_STATUS, status, true);
}

UpnpCmsConnectionStatus UpnpCmsUtilString2ConnectionStatus(const char* text)
{
    return static_cast<UpnpCmsConnectionStatus>(
        valueOf(CONNECTION_STATUS, text, UPNP_CMS_STATUS_UNKNOWN, true));
}

const char* UpnpCmsUtilDirection2String(UpnpCmsDirection direction)
{
    return textOf(DIRECTIONS, direction, true);
}

// The fallback is a valid direction, so an unknown text cannot be told from "Input" by the return
// value; the caller has to read the error number.
UpnpCmsDirection UpnpCmsUtilString2Direction(const char* text)
{
    return static_cast<UpnpCmsDirection>(valueOf(DIRECTIONS, text, UPNP_CMS_INPUT, true));
}

const char* UpnpAvtUtilTransportState2String(UpnpAvtTransportState state)
{
    return textOf(TRANSPORT_STATES, state, false);
}

// Falls back to STOPPED, which is also a real state, so here too only the error number shows that
// the text was unknown.
UpnpAvtTransportState UpnpAvtUtilString2TransportState(const char* text)
{
    return static_cast<UpnpAvtTransportState>(valueOf(TRANSPORT_STATES, text, UPNP_AVT_STOPPED, true));
}

const char* UpnpAvtUtilRecordMediumWriteStatus2String(UpnpAvtRecordMediumWriteStatus status)
{
    return textOf(MEDIUM_WRITE_STATUS, status, false);
}

// Reports nothing: an unknown text and the literal "UNKNOWN" give the same result, and the error
// number is left cleared for both.
UpnpAvtRecordMediumWriteStatus UpnpAvtUtilString2RecordMediumWriteStatus(const char* text)
{
    return static_cast<UpnpAvtRecordMediumWriteStatus>(
        valueOf(MEDIUM_WRITE_STATUS, text, UPNP_AVT_MEDIUM_UNKNOWN, false));
}

const char* UpnpAvtUtilSeekMode2String(UpnpAvtSeekMode mode)
{
    return textOf(SEEK_MODES, mode, false);
}

UpnpAvtSeekMode UpnpAvtUtilString2SeekMode(const char* text)
{
    return static_cast<UpnpAvtSeekMode>(valueOf(SEEK_MODES, text, UPNP_AVT_SEEK_UNKNOWN, true));
}
