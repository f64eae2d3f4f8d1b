// The native CreateObject checks and the protocolInfo rewrite of an upload.
#include "CdsCreateObjectImpl.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>
#include <string>

#include "MdbDataCdsObjectImpl.h"
#include "MdbDataRegistObjectImpl.h"
#include "MdbDataRegistResourceImpl.h"
#include "PplTime.h"
#include "UpnpCdsObject.h"
#include "VaskImsStatus.h"
#include "VaskProtocolInfo.h"
#include "VaskStatus.h"

namespace pirldms
{

namespace
{

// Checks the metadata of an upload, fills the registration records from it and rewrites the DLNA
// parameters of the protocolInfo in place. SetOptionalProperties drives this: it checks the
// resource, duration, date and class, strips parameters, copies properties, and last sets the
// flags and op. The protocolInfo edits share one buffer, the resource's m_protocolInfo, and each
// puts a terminator in its last byte before searching it. Their order matters, as each edit works
// on the text the one before left, and a later failure does not undo earlier changes to the
// records.
char const kDlnaParameter[] = "DLNA.ORG_";

// A view of the record's own bytes, not a copy, so a write through the result changes the record.
char* Text(MdbDataRegistResource* resource)
{
    return reinterpret_cast<char*>(resource->m_protocolInfo);
}

// The last occurrence of needle in text, or null.
char* LastOf(char* text, char const* needle)
{
    char* found = nullptr;
    // Resumes one byte after each hit. The needle must not be empty, as strstr would then match at
    // every position and the loop would step past the terminator.
    for (char* p = strstr(text, needle); p != nullptr; p = strstr(p + 1, needle)) {
        found = p;
    }
    return found;
}

// The end of the parameter that starts at p: its ';' or the end of the text.
char* ParameterEnd(char* p)
{
    // Without a ';' the result points at the terminator, so a caller can write or append there in
    // both cases.
    char* semicolon = strchr(p, ';');
    return semicolon != nullptr ? semicolon : p + strlen(p);
}

} // namespace

char const* const CdsCreateObjectImpl::m_aValidClass[CLASS_COUNT] = {
    "object.item.audioItem", "object.item.audioItem.musicTrack",
    "object.item.imageItem", "object.item.imageItem.photo",
    "object.item.videoItem", "object.item.videoItem.movie"};

bool isDigit(char const* text, int minLength, int maxLength, long minValue, long maxValue)
{
    if (text == nullptr) {
        return false;
    }
    size_t length = strlen(text);
    // The bounds are cast to an unsigned type, so they must not be negative: a negative maxLength
    // would turn into a huge limit.
    if (length < static_cast<size_t>(minLength) || length > static_cast<size_t>(maxLength)) {
        return false;
    }
    long value = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < '0' || c > '9') {
            return false;
        }
        int digit = c - '0';
        // Tests before multiplying. With maxValue 59 and value 5, digit 9 passes because (59 - 9)
        // / 10 is 5; with value 6 and digit 0 the limit is again 5, so 60 is refused.
        if (maxValue < 0 || value > (maxValue - digit) / 10) {
            return false; // above the maximum, and no overflow on the way
        }
        value = value * 10 + digit;
    }
    // The loop already holds value at or below the maximum; the upper test still counts for an
    // empty text, where the loop does not run.
    return value >= minValue && value <= maxValue;
}

int CdsCreateObjectImpl::GetUploadingPath(char const* upnpClass, int size, char* path)
{
    if (path == nullptr || size <= 0) {
        return VASK_ERR_INVALID;
    }
    char letter = 'C';
    // Matched as a substring, so subclasses count too: object.item.audioItem.musicTrack gives M. A
    // null or other class keeps C and is not an error.
    if (upnpClass != nullptr) {
        if (strstr(upnpClass, "object.item.audioItem") != nullptr) {
            letter = 'M';
        } else if (strstr(upnpClass, "object.item.videoItem") != nullptr) {
            letter = 'V';
        } else if (strstr(upnpClass, "object.item.imageItem") != nullptr) {
            letter = 'I';
        }
    }
    PplTime now;
    PplGetTickTime(&now);
    // The two numbers are joined without padding or separator: a video at 12 seconds and 345
    // microseconds gives /dlna/upload/V12345.
    snprintf(path, static_cast<size_t>(size), "%s%c%d%d", "/dlna/upload/", letter,
             static_cast<int32_t>(now.sec), static_cast<int32_t>(now.usec));
    return VASK_OK;
}

int CdsCreateObjectImpl::CreateRegistObject(MdbDataRegistObject** object, MdbDataRegistResource** resource)
{
    if (object == nullptr || resource == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // Both records stay in smart pointers until both exist, so when one allocation fails the other
    // is freed. After release() the caller owns them and hands them back through
    // DestroyRegistObject.
    std::unique_ptr<MdbDataRegistObjectImpl> o(new (std::nothrow) MdbDataRegistObjectImpl);
    std::unique_ptr<MdbDataRegistResourceImpl> r(new (std::nothrow) MdbDataRegistResourceImpl);
    if (!o || !r) {
        *object = nullptr;
        *resource = nullptr;
        return VASK_ERR_NO_MEMORY;
    }
    *object = o.release();
    *resource = r.release();
    return VASK_OK;
}

void CdsCreateObjectImpl::DestroyRegistObject(MdbDataRegistObject* object, MdbDataRegistResource* resource)
{
    // Deleting a null pointer does nothing, so either record may be missing.
    delete object;
    delete resource;
}

bool CdsCreateObjectImpl::isValidClass(char const* upnpClass)
{
    if (upnpClass == nullptr) {
        return false;
    }
    for (char const* valid : m_aValidClass) {
        // The whole text must match, case included; object.item.imageItem.other is not accepted
        // although its start is.
        if (strcmp(upnpClass, valid) == 0) {
            return true;
        }
    }
    return false;
}

char* CdsCreateObjectImpl::getParentClass(char const* upnpClass)
{
    char const* dot = upnpClass != nullptr ? strrchr(upnpClass, '.') : nullptr;
    if (dot == nullptr) {
        return nullptr;
    }
    // The bytes before the dot: object.item.audioItem has its last dot at index 11, so 11 bytes
    // are copied into a 12-byte array and give object.item.
    size_t n = static_cast<size_t>(dot - upnpClass);
    char* parent = new (std::nothrow) char[n + 1];
    if (parent != nullptr) {
        memcpy(parent, upnpClass, n);
        parent[n] = '\0';
    }
    return parent;
}

// Climbs from the given class towards the root until an accepted one turns up:
// object.item.videoItem.movie.extra is stored as object.item.videoItem.movie. A class without a
// dot that is not accepted itself fails, since there is no parent to try.
int CdsCreateObjectImpl::setValidClass(char const* upnpClass, MdbDataRegistObject* registObject)
{
    if (upnpClass == nullptr || registObject == nullptr) {
        return VASK_ERR_FAILURE;
    }
    if (isValidClass(upnpClass)) {
        pirlSetField(registObject->m_upnpClass, upnpClass);
        return VASK_OK;
    }
    std::unique_ptr<char[]> current(getParentClass(upnpClass));
    while (current) {
        if (isValidClass(current.get())) {
            pirlSetField(registObject->m_upnpClass, current.get());
            return VASK_OK;
        }
        // Stops the climb for names outside the object tree: foo.bar gives foo, which lacks the
        // word, and the call fails without storing anything.
        if (strstr(current.get(), "object") == nullptr) {
            break;
        }
        std::unique_ptr<char[]> next(getParentClass(current.get()));
        // Reached by object.container.x, for example: it climbs to object.container and then
        // object, neither accepted. So VASK_OK does not prove that the stored class is in
        // m_aValidClass.
        if (!next) {
            // No '.' left, but still a class text: the given class is kept.
            pirlSetField(registObject->m_upnpClass, upnpClass);
            return VASK_OK;
        }
        // The move frees the longer text; next had to be built from it first.
        current = std::move(next);
    }
    return VASK_ERR_FAILURE;
}

bool CdsCreateObjectImpl::isImageMediaClass(char const* upnpClass)
{
    return upnpClass != nullptr && strstr(upnpClass, "object.item.imageItem") != nullptr;
}

bool CdsCreateObjectImpl::isPnExist(char const* protocolInfo, char const* profile)
{
    if (protocolInfo == nullptr || profile == nullptr) {
        return false;
    }
    char const* pn = strstr(protocolInfo, "DLNA.ORG_PN=");
    // Looks for the profile anywhere after the first DLNA.ORG_PN=, not for an equal value, so JPEG
    // is found in DLNA.ORG_PN=JPEG_SM.
    return pn != nullptr && strstr(pn + strlen("DLNA.ORG_PN="), profile) != nullptr;
}

bool CdsCreateObjectImpl::isValidDuration(char const* duration)
{
    if (duration == nullptr) {
        return false;
    }
    // The separators are overwritten with terminators below, so the work is done on a copy; texts
    // of 64 characters or more are refused before strcpy. For 1:02:03.500 the pieces are 1, 02, 03
    // and 500.
    char copy[64];
    if (strlen(duration) >= sizeof copy) {
        return false;
    }
    strcpy(copy, duration);
    char* minutes = strchr(copy, ':');
    if (minutes == nullptr) {
        return false;
    }
    *minutes++ = '\0';
    char* seconds = strchr(minutes, ':');
    if (seconds == nullptr) {
        return false;
    }
    *seconds++ = '\0';
    char* fraction = strchr(seconds, '.');
    if (fraction != nullptr) {
        *fraction++ = '\0';
        // A dot calls for exactly three digits after it, so 1:02:03. with an empty fraction is
        // refused.
        if (!isDigit(fraction, 3, 3, 0, 999)) {
            return false;
        }
    }
    // Surplus separators fail here too: 1:02:03:04 leaves 03:04 as the seconds, which is too long.
    return isDigit(copy, 1, 5, 0, 99999) && isDigit(minutes, 2, 2, 0, 59) && isDigit(seconds, 2, 2, 0, 59);
}

// Removes the first parameter whose text matches name, together with one ';'. Taking PS out of
// PN=X;PS=1;CI=0 (prefixes left out) gives PN=X;CI=0, and taking CI out of that gives PN=X.
void CdsCreateObjectImpl::omitPInfoParam(MdbDataRegistResource* resource, char const* name)
{
    char* text = Text(resource);
    text[MDB_TEXT_SIZE - 1] = '\0';
    char* at = strstr(text, name);
    if (at == nullptr) {
        return;
    }
    char* semicolon = strchr(at, ';');
    if (semicolon != nullptr) {
        // Source and target overlap, hence memmove; the extra byte carries the terminator along.
        memmove(at, semicolon + 1, strlen(semicolon + 1) + 1);
        return;
    }
    // The last parameter has no ';' after it, so the one before it goes instead. The test on at
    // keeps the read inside the buffer when the match is at its start.
    if (at > text && at[-1] == ';') {
        --at;
    }
    *at = '\0';
}

// Cuts what follows the last DLNA.ORG_ parameter: DLNA.ORG_PN=X;DLNA.ORG_OP=01;other=1 ends after
// OP=01. A text without such a parameter stays as it is.
void CdsCreateObjectImpl::omitPInfoOtherParam(MdbDataRegistResource* resource)
{
    char* text = Text(resource);
    text[MDB_TEXT_SIZE - 1] = '\0';
    char* last = LastOf(text, kDlnaParameter);
    if (last == nullptr) {
        return;
    }
    char* semicolon = strchr(last, ';');
    if (semicolon != nullptr) {
        *semicolon = '\0';
    }
}

void CdsCreateObjectImpl::setPInfoFlagsParam(char const* flags, MdbDataRegistResource* resource)
{
    char* text = Text(resource);
    text[MDB_TEXT_SIZE - 1] = '\0';
    // Flags are written just for a text that names a profile; otherwise it is left alone.
    if (flags == nullptr || strstr(text, "DLNA.ORG_PN") == nullptr) {
        return;
    }
    char* at = strstr(text, "DLNA.ORG_FLAGS=");
    if (at != nullptr) {
        at += strlen("DLNA.ORG_FLAGS=");
        // Room runs from the start of the value to the last byte, which is kept for the
        // terminator. The new value ends the text, so whatever followed DLNA.ORG_FLAGS= is gone.
        size_t room = MDB_TEXT_SIZE - 1 - static_cast<size_t>(at - text);
        size_t n = strnlen(flags, room);
        memcpy(at, flags, n);
        at[n] = '\0';
        return;
    }
    // LastOf cannot give null here, because the DLNA.ORG_PN found above contains the searched
    // prefix.
    char* end = ParameterEnd(LastOf(text, kDlnaParameter));
    *end = '\0';
    size_t length = static_cast<size_t>(end - text);
    size_t added = strlen(";DLNA.ORG_FLAGS=") + strlen(flags);
    // A sum of exactly MDB_TEXT_SIZE - 1 still fits, with one byte left for the terminator. If it
    // does not fit, the text stays cut after its last DLNA parameter.
    if (length + added > MDB_TEXT_SIZE - 1) {
        return; // only cut
    }
    snprintf(end, MDB_TEXT_SIZE - length, ";DLNA.ORG_FLAGS=%s", flags);
}

int CdsCreateObjectImpl::setPInfoOpParam(char const* op, MdbDataRegistResource* resource)
{
    char* text = Text(resource);
    text[MDB_TEXT_SIZE - 1] = '\0';
    if (op == nullptr) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    char* at = strstr(text, "DLNA.ORG_OP=");
    if (at != nullptr) {
        at += strlen("DLNA.ORG_OP=");
        // Overwrites up to two characters in place and leaves the rest: DLNA.ORG_OP=10;X becomes
        // DLNA.ORG_OP=01;X for 01.
        for (int i = 0; i < 2 && op[i] != '\0'; ++i) {
            if (at[i] == '\0') {
                // The value ended early, so the terminator moves one byte on before the character
                // is written; at the last byte of the field there is no room for that.
                if (static_cast<size_t>(at + i - text) >= MDB_TEXT_SIZE - 1) {
                    return IMS_CDS_ERR_BAD_METADATA;
                }
                at[i + 1] = '\0';
            }
            at[i] = op[i];
        }
        return VASK_OK;
    }
    // No op parameter yet: the text is split into its four fields and put together again with one
    // added.
    VaskProtocolInfo parsed(text);
    if (parsed.GetStatus() != VASK_OK) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    auto field = [&parsed](int n) {
        char const* f = parsed.GetField(n);
        return std::string(f != nullptr ? f : "");
    };
    std::string protocol = field(1), network = field(2), format = field(3);
    char const* info = parsed.GetField(4);
    char out[MDB_TEXT_SIZE];
    int n;
    // A fourth field of * stands for no parameters, so it is not searched and is dropped below.
    char const* pn = info != nullptr && info[0] != '*' ? strstr(info, "DLNA.ORG_PN=") : nullptr;
    if (pn != nullptr) {
        // The op goes directly after the profile and the rest follows:
        // DLNA.ORG_PN=X;DLNA.ORG_FLAGS=1 becomes DLNA.ORG_PN=X;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=1.
        char const* semicolon = strchr(pn, ';');
        std::string head(info, semicolon != nullptr ? static_cast<size_t>(semicolon - info) : strlen(info));
        n = semicolon != nullptr ? snprintf(out, sizeof out, "%s:%s:%s:%s;DLNA.ORG_OP=%s%s", protocol.c_str(),
                                            network.c_str(), format.c_str(), head.c_str(), op, semicolon)
                                 : snprintf(out, sizeof out, "%s:%s:%s:%s;DLNA.ORG_OP=%s", protocol.c_str(),
                                            network.c_str(), format.c_str(), head.c_str(), op);
    } else {
        // Without a profile the op comes first: http-get:*:image/jpeg:* becomes
        // http-get:*:image/jpeg:DLNA.ORG_OP=01; with the ';' kept even when nothing follows.
        std::string rest = info != nullptr && info[0] != '*' ? info : "";
        n = snprintf(out, sizeof out, "%s:%s:%s:DLNA.ORG_OP=%s;%s", protocol.c_str(), network.c_str(),
                     format.c_str(), op, rest.c_str());
    }
    if (n < 0 || n >= static_cast<int>(sizeof out)) {
        return IMS_CDS_ERR_BAD_METADATA; // would not fit the field
    }
    // The record is touched only once the whole result is known to fit, so a refusal on this path
    // leaves the text as it was. The added byte is the terminator.
    memcpy(text, out, static_cast<size_t>(n) + 1);
    return VASK_OK;
}

int CdsCreateObjectImpl::SetOptionalProperties(char const*, UpnpCdsObject const* object,
                                               MdbDataRegistObject* registObject,
                                               MdbDataRegistResource* registResource)
{
    if (object == nullptr || registObject == nullptr) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    bool hasRes = object->GetPropertyCountByName("res") > 0;
    // A resource record needs a res property to describe. The reverse is allowed: without a
    // record, the object is still checked and filled and the protocolInfo steps are skipped.
    if (!hasRes && registResource != nullptr) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    if (hasRes && registResource != nullptr) {
        if (!IsSingleRes(object)) {
            return IMS_CDS_ERR_BAD_METADATA;
        }
        VaskProtocolInfo parsed(Text(registResource));
        char const* format = parsed.GetField(3);
        if (parsed.GetStatus() != VASK_OK || format == nullptr || format[0] == '\0') {
            return IMS_CDS_ERR_BAD_METADATA;
        }
    }
    char const* duration = object->GetPropertyAttributeValue("res", "duration", 0);
    // A missing or empty duration is accepted, while a missing date passes but an empty one goes
    // to the date check.
    if (duration != nullptr && duration[0] != '\0' && !isValidDuration(duration)) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    char const* date = object->GetPropertyValue("dc:date", 0);
    if (date != nullptr && !IsValidISO8601(date)) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    char const* upnpClass = object->GetPropertyValue("upnp:class", 0);
    // Both tests must pass: setValidClass also succeeds with a parent class, whereas isValidClass
    // wants the given class itself. So object.item.imageItem.other is refused here after its
    // parent was stored.
    if (setValidClass(upnpClass, registObject) != VASK_OK || !isValidClass(upnpClass)) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    if (registResource != nullptr) {
        // PS and CI go first, so that the cut which follows measures from the last DLNA parameter
        // that stays.
        omitPInfoParam(registResource, "DLNA.ORG_PS");
        omitPInfoParam(registResource, "DLNA.ORG_CI");
        omitPInfoOtherParam(registResource);
    }
    MdbDataRegistObjectImpl* record = dynamic_cast<MdbDataRegistObjectImpl*>(registObject);
    // Another record type is no error; its optional fields are just not filled.
    if (record != nullptr) {
        struct Row {
            char const* name;
            unsigned char* field;
            // The size travels with the pointer, which no longer knows the length of its array.
            size_t size;
        };
        MdbDataRegistObjectImpl& r = *record;
        const Row rows[] = {
            {"dc:date", r.m_date, sizeof r.m_date},
            {"dc:creator", r.m_creator, sizeof r.m_creator},
            {"dc:description", r.m_description, sizeof r.m_description},
            {"upnp:genre", r.m_genre, sizeof r.m_genre},
            {"upnp:album", r.m_album, sizeof r.m_album},
            {"upnp:artist", r.m_artist, sizeof r.m_artist},
            {"upnp:originalTrackNumber", r.m_originalTrackNumber, sizeof r.m_originalTrackNumber},
            {"upnp:channelName", r.m_channelName, sizeof r.m_channelName},
            {"upnp:channelNr", r.m_channelNr, sizeof r.m_channelNr},
            {"upnp:scheduledStartTime", r.m_scheduledStartTime, sizeof r.m_scheduledStartTime},
            {"upnp:scheduledEndTime", r.m_scheduledEndTime, sizeof r.m_scheduledEndTime},
            {"arib:objectType", r.m_objectType, sizeof r.m_objectType}};
        for (Row const& row : rows) {
            pirlSetField(row.field, row.size, object->GetPropertyValue(row.name, 0));
        }
    }
    if (registResource == nullptr) {
        return VASK_OK;
    }
    // Flags come before op because setting flags drops the text behind them. DLNA.ORG_PN=X first
    // gains flags at its end, then the op is placed between the two.
    setPInfoFlagsParam("00100000000000000000000000000000", registResource);
    if (setPInfoOpParam("01", registResource) != VASK_OK) {
        return IMS_CDS_ERR_BAD_METADATA;
    }
    MdbDataRegistResourceImpl* res = dynamic_cast<MdbDataRegistResourceImpl*>(registResource);
    if (res != nullptr) {
        pirlSetField(res->m_bitrate, object->GetPropertyAttributeValue("res", "bitrate", 0));
        pirlSetField(res->m_duration, object->GetPropertyAttributeValue("res", "duration", 0));
        pirlSetField(res->m_size, object->GetPropertyAttributeValue("res", "size", 0));
        pirlSetField(res->m_resolution, object->GetPropertyAttributeValue("res", "resolution", 0));
    }
    return VASK_OK;
}

} // namespace pirldms
