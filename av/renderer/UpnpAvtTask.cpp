// AVTransport instance: its variable table and default Get answers.
#include "UpnpAvtTask.h"

#include <initializer_list>
#include <memory>
#include <new>

#include "UpnpAVTransport.h"
#include "UpnpAvLastChange.h"
#include "UpnpAvStatus.h"
#include "UpnpAvTaskInstance.h"
#include "UpnpAvUtil.h"
#include "UpnpCsvString.h"

// Gives a transport instance its variables and answers queries from them. The rows are loaded in
// order by the constructor, and their position is the index the Get methods pass to readVariable
// or readList, so the order here and in the header's enum must stay equal: row 11, NumberOfTracks,
// is read as NUMBER_OF_TRACKS. Rows ending in 0, such as the time, counter and byte positions,
// change without being reported in LastChange. After loading, the task registers in its service's
// task table, and the destructor leaves it again. Defaults for operations a renderer may lack
// return a fixed error code.
const UpnpAvtTask::Row UpnpAvtTask::m_aStateVarInitValues[] = {
    {"TransportState", "NO_MEDIA_PRESENT", 0, 0, 1},
    {"TransportStatus", "OK", 0, 0, 1},
    {"PlaybackStorageMedium", "NONE", 0, 0, 1},
    {"RecordStorageMedium", "NOT_IMPLEMENTED", 0, 0, 1},
    {"PossiblePlaybackStorageMedia", "NOT_IMPLEMENTED", 0, 0, 1},
    {"PossibleRecordStorageMedia", "NOT_IMPLEMENTED", 0, 0, 1},
    {"CurrentPlayMode", "NORMAL", 0, 0, 1},
    {"TransportPlaySpeed", "1", 0, 0, 1},
    {"RecordMediumWriteStatus", "NOT_IMPLEMENTED", 0, 0, 1},
    {"CurrentRecordQualityMode", "NOT_IMPLEMENTED", 0, 0, 1},
    {"PossibleRecordQualityModes", "NOT_IMPLEMENTED", 0, 0, 1},
    {"NumberOfTracks", "0", 0, 0, 1},
    {"CurrentTrack", "0", 0, 0, 1},
    {"CurrentTrackDuration", "NOT_IMPLEMENTED", 0, 0, 1},
    {"CurrentMediaDuration", "NOT_IMPLEMENTED", 0, 0, 1},
    {"CurrentTrackMetaData", "NOT_IMPLEMENTED", 0, 0, 1},
    {"CurrentTrackURI", "", 0, 0, 1},
    {"AVTransportURI", "", 0, 0, 1},
    {"AVTransportURIMetaData", "NOT_IMPLEMENTED", 0, 0, 1},
    {"NextAVTransportURI", "NOT_IMPLEMENTED", 0, 0, 1},
    {"NextAVTransportURIMetaData", "NOT_IMPLEMENTED", 0, 0, 1},
    {"RelativeTimePosition", "NOT_IMPLEMENTED", 0, 0, 0},
    {"AbsoluteTimePosition", "NOT_IMPLEMENTED", 0, 0, 0},
    {"RelativeCounterPosition", "2147483647", 0, 0, 0},
    {"AbsoluteCounterPosition", "2147483647", 0, 0, 0},
    {"CurrentTransportActions", "", 0, 0, 1},
    {"X_DLNA_CurrentTrackSize", "NOT_IMPLEMENTED", 0, 0, 0},
    {"X_DLNA_RelativeBytePosition", "NOT_IMPLEMENTED", 0, 0, 0},
    {"X_DLNA_AbsoluteBytePosition", "NOT_IMPLEMENTED", 0, 0, 0},
};
// Computed here because the header declares the array without a size. The 29 rows give 29, and a
// row added above is counted by itself, but still needs its enum entry at the same place.
const int UpnpAvtTask::m_nStateVarInitValues =
    static_cast<int>(sizeof m_aStateVarInitValues / sizeof m_aStateVarInitValues[0]);

namespace
{

// Frees the texts of a failed answer and clears them.
void release(std::initializer_list<char**> texts)
{
    // The list holds addresses of the pointers, so the caller's own variable is cleared, not a
    // copy. Entries that are already null are fine, since delete[] on null does nothing.
    for (char** t : texts) {
        delete[] * t;
        *t = nullptr;
    }
}

} // namespace

UpnpAvtTask::UpnpAvtTask(UpnpService* service, unsigned int instanceID)
    : UpnpServiceTask(service, instanceID), m_pTaskInstance(nullptr)
{
    // Allocated with nothrow, so failure shows up as a null pointer instead of an exception. The
    // early return leaves m_pTaskInstance null, which IsMemoryAllocated then reports as false.
    m_pStateVariable.reset(new (std::nothrow)
                               UpnpAvStateVariable(service, instanceID, UpnpAvLastChange::KIND_AVT));
    if (!m_pStateVariable) {
        return;
    }
    // Each successful call takes the next free index, so the loop must run upwards from 0 without
    // skipping. Stopping at a failure leaves the task unregistered, and a partly loaded table is
    // never entered in the service.
    for (int i = 0; i < m_nStateVarInitValues; i++) {
        const Row& r = m_aStateVarInitValues[i];
        if (AddStateVariable(r.name, r.startingValue, r.evented != 0, static_cast<int>(r.maxRate),
                             r.inLastChange != 0) != UPNP_AV_OK) {
            return;
        }
    }
    // The cast yields null for a service of another type, and the task then stays unregistered.
    // Registration comes after the table is loaded, so whoever finds this task through the service
    // sees all 29 variables.
    UpnpAVTransport* avt = dynamic_cast<UpnpAVTransport*>(service);
    m_pTaskInstance = avt != nullptr ? avt->GetAvTaskInstance() : nullptr;
    if (m_pTaskInstance != nullptr && m_pTaskInstance->AddTaskInstance(this, instanceID) != UPNP_AV_OK) {
        m_pTaskInstance = nullptr; // not registered: nothing to leave
    }
}

UpnpAvtTask::~UpnpAvtTask()
{
    // Null means the constructor never completed the registration. Otherwise the entry goes while
    // the variables still exist, because the base class part is destroyed only after this body.
    if (m_pTaskInstance != nullptr) {
        m_pTaskInstance->RemoveTaskInstance(m_instanceID);
    }
}

bool UpnpAvtTask::IsMemoryAllocated() const
{
    // A non-null m_pTaskInstance also proves that the whole table was loaded, since the
    // constructor sets it only after the last row.
    return UpnpServiceTask::IsMemoryAllocated() && m_pStateVariable && m_pTaskInstance != nullptr;
}

int UpnpAvtTask::readList(int i, UpnpCsvString** out)
{
    *out = nullptr;
    // GetStateVariable hands over a new text, which this pointer frees on every return path. A
    // variable that cannot be read and a list that cannot be allocated give the same code, so
    // callers need only one failure check.
    std::unique_ptr<char[]> text(GetStateVariable(i));
    if (!text) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    *out = new (std::nothrow) UpnpCsvString(text.get());
    return *out != nullptr ? UPNP_AV_OK : UPNP_AV_ERR_NO_MEMORY;
}

int UpnpAvtTask::DoSetNextAVTransportURI(const char*, const char*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpAvtTask::DoGetMediaInfo(unsigned int* nrTracks, char** mediaDuration, char** currentUri,
                                char** currentUriMetaData, char** nextUri, char** nextUriMetaData,
                                char** playMedium, char** recordMedium, char** writeStatus)
{
    // The track count is stored as text but returned as a number, so it goes through a local text
    // that this method has to free itself. If this read fails, nrTracks is left unwritten.
    char* tracks = nullptr;
    int rc = readVariable(NUMBER_OF_TRACKS, &tracks);
    if (rc == UPNP_AV_OK) {
        UpnpAvUtilString2UI4(tracks, nrTracks);
    }
    const struct {
        int index;
        char** out;
    } reads[] = {{CURRENT_MEDIA_DURATION, mediaDuration},
                 {AV_TRANSPORT_URI, currentUri},
                 {AV_TRANSPORT_URI_META_DATA, currentUriMetaData},
                 {NEXT_AV_TRANSPORT_URI, nextUri},
                 {NEXT_AV_TRANSPORT_URI_META_DATA, nextUriMetaData},
                 {PLAYBACK_STORAGE_MEDIUM, playMedium},
                 {RECORD_STORAGE_MEDIUM, recordMedium},
                 {RECORD_MEDIUM_WRITE_STATUS, writeStatus}};
    // The loop keeps running after a failure just to null the remaining out-values, so that
    // release never meets an uninitialised pointer. If AV_TRANSPORT_URI fails, for example,
    // mediaDuration already holds a text, the six entries after it become null, and the release
    // below frees the one text.
    for (const auto& r : reads) {
        *r.out = nullptr;
        if (rc == UPNP_AV_OK) {
            rc = readVariable(r.index, r.out);
        }
    }
    if (rc != UPNP_AV_OK) {
        release({&tracks, mediaDuration, currentUri, currentUriMetaData, nextUri, nextUriMetaData, playMedium,
                 recordMedium, writeStatus});
    }
    // On the failure path release has already set tracks to null, so this second delete has no
    // effect.
    delete[] tracks;
    return rc;
}

int UpnpAvtTask::DoGetTransportInfo(char** state, char** status, char** speed)
{
    *state = *status = *speed = nullptr;
    int rc = readVariable(TRANSPORT_STATE, state);
    if (rc == UPNP_AV_OK) {
        rc = readVariable(TRANSPORT_STATUS, status);
    }
    if (rc == UPNP_AV_OK) {
        rc = readVariable(TRANSPORT_PLAY_SPEED, speed);
    }
    // A failure in the second or third read leaves earlier texts allocated. All three pointers
    // were nulled at the start, so they can be released without knowing which read failed.
    if (rc != UPNP_AV_OK) {
        release({state, status, speed});
    }
    return rc;
}

int UpnpAvtTask::DoGetPositionInfo(unsigned int* track, char** trackDuration, char** trackMetaData,
                                   char** trackUri, char** relTime, char** absTime, int* relCount,
                                   int* absCount)
{
    // Texts of the three numeric values, needed only until they are converted. Starting them as
    // null lets the release at the end run even when the first read fails and the other two were
    // never tried.
    char* numbers[3] = {nullptr, nullptr, nullptr};
    int rc = readVariable(CURRENT_TRACK, &numbers[0]);
    if (rc == UPNP_AV_OK) {
        rc = readVariable(RELATIVE_COUNTER_POSITION, &numbers[1]);
    }
    if (rc == UPNP_AV_OK) {
        rc = readVariable(ABSOLUTE_COUNTER_POSITION, &numbers[2]);
    }
    // The numbers are converted only when all three texts were read, so track, relCount and
    // absCount are either all passed on for conversion or all left untouched.
    if (rc == UPNP_AV_OK) {
        UpnpAvUtilString2UI4(numbers[0], track);
        UpnpAvUtilString2I4(numbers[1], relCount);
        UpnpAvUtilString2I4(numbers[2], absCount);
    }
    const struct {
        int index;
        char** out;
    } reads[] = {{CURRENT_TRACK_DURATION, trackDuration},
                 {CURRENT_TRACK_META_DATA, trackMetaData},
                 {CURRENT_TRACK_URI, trackUri},
                 {RELATIVE_TIME_POSITION, relTime},
                 {ABSOLUTE_TIME_POSITION, absTime}};
    // As in DoGetMediaInfo, each out-value is nulled even once rc holds an error, which makes the
    // release below valid for all five.
    for (const auto& r : reads) {
        *r.out = nullptr;
        if (rc == UPNP_AV_OK) {
            rc = readVariable(r.index, r.out);
        }
    }
    if (rc != UPNP_AV_OK) {
        release({trackDuration, trackMetaData, trackUri, relTime, absTime});
    }
    // Runs on success too, because the caller receives the converted numbers and never these
    // texts.
    release({&numbers[0], &numbers[1], &numbers[2]});
    return rc;
}

int UpnpAvtTask::DoGetDeviceCapabilities(UpnpCsvString** playMedia, UpnpCsvString** recMedia,
                                         char** recQualityModes)
{
    *recMedia = nullptr;
    *recQualityModes = nullptr;
    // readList nulls playMedia before anything else; the other two are nulled above because their
    // reads are skipped when this one fails.
    int rc = readList(POSSIBLE_PLAYBACK_STORAGE_MEDIA, playMedia);
    if (rc == UPNP_AV_OK) {
        rc = readList(POSSIBLE_RECORD_STORAGE_MEDIA, recMedia);
    }
    if (rc == UPNP_AV_OK) {
        rc = readVariable(POSSIBLE_RECORD_QUALITY_MODES, recQualityModes);
    }
    // Lists are single objects and need plain delete, while the quality modes are a char array and
    // go through release with delete[]. Mixing the two forms would be undefined behaviour.
    if (rc != UPNP_AV_OK) {
        delete *playMedia;
        delete *recMedia;
        *playMedia = *recMedia = nullptr;
        release({recQualityModes});
    }
    return rc;
}

int UpnpAvtTask::DoGetTransportSettings(char** playMode, char** recQualityMode)
{
    *recQualityMode = nullptr;
    // playMode needs no nulling beforehand, since readVariable writes it on success and failure
    // alike. recQualityMode does, because its read may be skipped.
    int rc = readVariable(CURRENT_PLAY_MODE, playMode);
    if (rc == UPNP_AV_OK) {
        rc = readVariable(CURRENT_RECORD_QUALITY_MODE, recQualityMode);
    }
    if (rc != UPNP_AV_OK) {
        release({playMode, recQualityMode});
    }
    return rc;
}

int UpnpAvtTask::DoPause()
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpAvtTask::DoSetPlayMode(const char*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpAvtTask::DoGetCurrentTransportActions(UpnpCsvString** actions)
{
    return readList(CURRENT_TRANSPORT_ACTIONS, actions);
}

int UpnpAvtTask::DoSetRecordQualityMode(const char*)
{
    return UPNP_AV_DEV_ERR_NOT_IMPLEMENTED;
}

int UpnpAvtTask::DoX_DLNA_GetBytePositionInfo(char** trackSize, char** relByte, char** absByte)
{
    // The results are ignored on purpose of the contract in the header: each read stands alone, so
    // a failed one nulls its own out-value and the other two are still delivered.
    readVariable(X_DLNA_CURRENT_TRACK_SIZE, trackSize);
    readVariable(X_DLNA_RELATIVE_BYTE_POSITION, relByte);
    readVariable(X_DLNA_ABSOLUTE_BYTE_POSITION, absByte);
    return UPNP_AV_OK;
}

int UpnpAvtTask::DoX_SetBGMURI(const char*, const char*, const char*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}
