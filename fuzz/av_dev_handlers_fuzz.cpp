// The hosted AV action handlers on argument lists from the input: the first byte picks the
// handler (below 128 the MediaServer's, from 128 on the renderer's), then each line is one
// "name=value" argument (repeats allowed). The stub services answer with documents made from
// the request, and the renderer's through its tasks, so both the parse and the out-list run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DidlFixture.h"
#include "PirlTestRenderer.h"
#include "UpnpConnectionManager.h"
#include "UpnpContentDirectory.h"
#include "UpnpDev.h"
#include "UpnpXScheduledRecording.h"
#include "upnpAvtActions.h"
#include "upnpCdsActions.h"
#include "upnpCmsActions.h"
#include "upnpRcsActions.h"
#include "upnpXSrsActions.h"

namespace
{

// Runs one action handler per input against services that are built once and then reused, so
// whatever state they keep carries over from one input to the next. Services sets up the device
// stack, the services and two handler tables; the entry point picks a handler, splits the
// remaining bytes into names and values, calls DoAction and frees the returned list. FuzzCds
// stands behind the content directory handlers and stores nothing: its answers are computed from
// the request's own arguments, so the input also steers the result and the status.
class FuzzCds : public UpnpContentDirectory
{
  public:
    FuzzCds()
        : UpnpContentDirectory(m_CONTROL_URL, m_EVENT_SUB_URL, UpnpCdsHandleActionRequest,
                               UpnpCdsHandleSubscriptionRequest)
    {
    }
    int DoBrowse(const char* objectId, UpnpCdsBrowseFlag, const UpnpMmFilter*, uint32_t start, uint32_t count,
                 const UpnpCsvString*, UpnpCdsResult** result, uint32_t* nr, uint32_t* tm,
                 uint32_t* uid) override
    {
        // Gives 0 to 3 objects, so a huge requested count stays cheap: a count of 6 makes 2
        // objects and a count of 4 makes none.
        int n = static_cast<int>(count % 4);
        *result = new UpnpCdsResult(n);
        // The object ID from the request becomes both the id and the title, so text from the input
        // comes back through the code that writes the result.
        for (int i = 0; i < n; i++) {
            (*result)->AddObject(
                didltest::makeObject({{"id", objectId}, {"parentID", "0"}, {"restricted", "1"}},
                                     {{"dc:title", objectId, {}}, {"upnp:class", "object.item", {}}}));
        }
        *nr = start;
        *tm = count;
        *uid = 1;
        // A third of the start values succeed outright and the rest mostly give an error code: 5
        // returns 0 because 5 % 3 is 2, 7 returns 7, and 3000 returns 0 again through the second
        // remainder. The result and the counters are filled in before this, so the handler also
        // meets errors that come with a full result.
        return start % 3 == 2 ? 0 : static_cast<int>(start % 1000);
    }
    int DoSearch(const char* containerId, const char* criteria, const UpnpMmFilter* filter, uint32_t start,
                 uint32_t count, const UpnpCsvString* sort, UpnpCdsResult** result, uint32_t* nr,
                 uint32_t* tm, uint32_t* uid) override
    {
        (void)criteria;
        // DoBrowse ignores the browse flag, so the value passed here has no effect and a search
        // answers just like a browse with the same numbers.
        return DoBrowse(containerId, UPNP_CDS_BROWSE_METADATA, filter, start, count, sort, result, nr, tm,
                        uid);
    }
    // Reports success in every case, with an empty result. When the status of the parsed elements
    // is 0 the new object's ID is null, so the handler has to cope with a success that has no ID.
    int DoCreateObject(const char*, const UpnpCdsResult* elements, char** objectId,
                       UpnpCdsResult** result) override
    {
        *objectId = elements->Status() == 0 ? nullptr : PplStrDup("x");
        *result = new UpnpCdsResult(0);
        return 0;
    }
};

// Holds the stack, services and handlers for the life of the process; nothing here is deleted. The
// handlers keep working on the services they were constructed with, so the services are made
// first.
struct Services {
    Services()
    {
        UpnpAddress address{"127.0.0.1", 47999};
        UpnpDevInit(&address, 1, nullptr);
        cds = new FuzzCds();
        cms = new UpnpConnectionManager(UpnpConnectionManager::m_CONTROL_URL,
                                        UpnpConnectionManager::m_EVENT_SUB_URL);
        xsrs = new UpnpXScheduledRecording(UpnpXScheduledRecording::m_CONTROL_URL,
                                           UpnpXScheduledRecording::m_EVENT_SUB_URL,
                                           UpnpXSrsHandleActionRequest, UpnpXSrsHandleSubscriptionRequest);
        // The position in this table is what the first input byte selects: with 19 entries, byte
        // 22 gives index 3, the browse handler. Adding, removing or moving an entry makes saved
        // inputs reach other handlers.
        handlers = {new upnpCdsGetSearchCapabilities(cds),
                    new upnpCdsGetSortCapabilities(cds),
                    new upnpCdsGetSystemUpdateID(cds),
                    new upnpCdsBrowse(cds),
                    new upnpCdsSearch(cds),
                    new upnpCdsCreateObject(cds),
                    new upnpCdsDestroyObject(cds),
                    new upnpCdsUpdateObject(cds),
                    new upnpCdsDeleteResource(cds),
                    new upnpCdsCreateReference(cds),
                    new upnpCdsX_GetTrovelInfo(cds),
                    new upnpCmsGetProtocolInfo(cms),
                    new upnpCmsGetCurrentConnectionIDs(cms),
                    new upnpCmsGetCurrentConnectionInfo(cms),
                    new upnpCmsPrepareForConnection(cms),
                    new upnpCmsConnectionComplete(cms),
                    new upnpXSrsCreateRecordSchedule(xsrs),
                    new upnpXSrsGetConflictList(xsrs),
                    new upnpXSrsDeleteRecordSchedule(xsrs)};
        avt = new pirltest::TestAVTransport();
        rcs = new pirltest::TestRenderingControl();
        avtTask = new pirltest::TestAvtTask(avt, 0);
        rcsTask = new pirltest::TestRcsTask(rcs, 0);
        // Selected by the first byte less 128: with 27 entries, byte 160 gives 32 and then index
        // 5, upnpAvtGetDeviceCapabilities. The order matters as it does for the table above.
        renderer = {new upnpAvtSetAVTransportURI(avt),
                    new upnpAvtSetNextAVTransportURI(avt),
                    new upnpAvtGetMediaInfo(avt),
                    new upnpAvtGetTransportInfo(avt),
                    new upnpAvtGetPositionInfo(avt),
                    new upnpAvtGetDeviceCapabilities(avt),
                    new upnpAvtGetTransportSettings(avt),
                    new upnpAvtPlay(avt),
                    new upnpAvtStop(avt),
                    new upnpAvtPause(avt),
                    new upnpAvtRecord(avt),
                    new upnpAvtSeek(avt),
                    new upnpAvtNext(avt),
                    new upnpAvtPrevious(avt),
                    new upnpAvtSetPlayMode(avt),
                    new upnpAvtSetRecordQualityMode(avt),
                    new upnpAvtGetCurrentTransportActions(avt),
                    new upnpAvtDlnaGetBytePositionInfo(avt),
                    new upnpAvtSetBGMURI(avt),
                    new upnpRcsListPresets(rcs),
                    new upnpRcsSelectPreset(rcs),
                    new upnpRcsGetMute(rcs),
                    new upnpRcsSetMute(rcs),
                    new upnpRcsGetVolume(rcs),
                    new upnpRcsSetVolume(rcs),
                    new upnpRcsGetVolumeDB(rcs),
                    new upnpRcsSetVolumeDB(rcs)};
    }
    FuzzCds* cds;
    UpnpConnectionManager* cms;
    UpnpXScheduledRecording* xsrs;
    std::vector<UpnpDevAction*> handlers;
    pirltest::TestAVTransport* avt;
    pirltest::TestRenderingControl* rcs;
    pirltest::TestAvtTask* avtTask; // instance 0 of each renderer service
    pirltest::TestRcsTask* rcsTask;
    std::vector<UpnpDevAction*> renderer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept for the whole run: the device stack is one per process.
    static Services* services = new Services();
    if (size < 1) {
        return 0;
    }
    UpnpDevAction* handler = data[0] < 128 ? services->handlers[data[0] % services->handlers.size()]
                                           : services->renderer[(data[0] - 128) % services->renderer.size()];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> names;
    std::vector<std::string> values;
    size_t at = 0;
    // The test is "<=" so that the text after a last newline still counts as a line: "a=1\n" gives
    // the argument a with value 1 and then one with an empty name and value. An input of just the
    // first byte likewise gives one empty argument. At most 64 arguments are made; the rest of the
    // text is ignored.
    while (at <= text.size() && names.size() < 64) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t eq = line.find('=');
        // Only the first '=' separates: "a=b=c" gives the name a and the value "b=c". Without one,
        // eq is npos and the whole line becomes the name, with an empty value.
        names.push_back(line.substr(0, eq));
        values.push_back(eq == std::string::npos ? std::string() : line.substr(eq + 1));
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    // The pointers are taken only after both vectors are complete. Growing a vector moves its
    // strings, and short strings may hold their text inside the object, so pointers taken earlier
    // could dangle. The two vectors must outlive the DoAction call, and a zero byte within a line
    // ends the text as the handler sees it.
    std::vector<Arguments> args;
    for (size_t i = 0; i < names.size(); i++) {
        args.push_back({const_cast<char*>(names[i].c_str()), const_cast<char*>(values[i].c_str())});
    }
    int outCount = 0;
    Arguments** out = nullptr;
    // The return value is not examined, since an error is a valid answer to arbitrary arguments.
    // Both outputs start out empty, so the clean-up below also works when the handler sets
    // neither.
    handler->DoAction(static_cast<int>(args.size()), args.empty() ? nullptr : args.data(), &outCount, &out);
    // Freed as the service frees it: null records skipped.
    for (int i = 0; out != nullptr && i < outCount; i++) {
        if (out[i] != nullptr) {
            delete[] out[i]->name;
            delete[] out[i]->value;
            delete out[i];
        }
    }
    // The array of pointers is an allocation of its own, released after the records it points to;
    // it may be null.
    delete[] out;
    return 0;
}
