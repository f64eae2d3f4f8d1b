// The table of every AV action class for the control-point action tests: the action, its
// in-arguments as the device must receive them (SCPD order), the out-values the device answers
// and a run that builds the class over a service and checks its getters.
#ifndef AV_CP_ACTION_CASES_H
#define AV_CP_ACTION_CASES_H

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AvCpActionTestSupport.h"
#include "UpnpAvStatus.h"
#include "UpnpCpAvAction.h"
#include "UpnpCpBrowseAction.h"
#include "UpnpCpConnectionCompleteAction.h"
#include "UpnpCpCreateObjectAction.h"
#include "UpnpCpCreateReferenceAction.h"
#include "UpnpCpDeleteResourceAction.h"
#include "UpnpCpDestroyObjectAction.h"
#include "UpnpCpGetCurrentConnectionIDsAction.h"
#include "UpnpCpGetCurrentConnectionInfoAction.h"
#include "UpnpCpGetCurrentTransportActionsAction.h"
#include "UpnpCpGetDeviceCapabilitiesAction.h"
#include "UpnpCpGetMediaInfoAction.h"
#include "UpnpCpGetMuteAction.h"
#include "UpnpCpGetPositionInfoAction.h"
#include "UpnpCpGetProtocolInfoAction.h"
#include "UpnpCpGetSearchCapabilitiesAction.h"
#include "UpnpCpGetSortCapabilitiesAction.h"
#include "UpnpCpGetSystemUpdateIDAction.h"
#include "UpnpCpGetTransportInfoAction.h"
#include "UpnpCpGetTransportSettingsAction.h"
#include "UpnpCpGetVolumeAction.h"
#include "UpnpCpGetVolumeDBAction.h"
#include "UpnpCpListPresetsAction.h"
#include "UpnpCpNextAction.h"
#include "UpnpCpPauseAction.h"
#include "UpnpCpPlayAction.h"
#include "UpnpCpPrepareForConnectionAction.h"
#include "UpnpCpPreviousAction.h"
#include "UpnpCpRecordAction.h"
#include "UpnpCpSearchAction.h"
#include "UpnpCpSeekAction.h"
#include "UpnpCpSelectPresetAction.h"
#include "UpnpCpSetAVTransportURIAction.h"
#include "UpnpCpSetMuteAction.h"
#include "UpnpCpSetNextAVTransportURIAction.h"
#include "UpnpCpSetPlayModeAction.h"
#include "UpnpCpSetRecordQualityModeAction.h"
#include "UpnpCpSetVolumeAction.h"
#include "UpnpCpSetVolumeDBAction.h"
#include "UpnpCpStatus.h"
#include "UpnpCpStopAction.h"
#include "UpnpCpUpdateObjectAction.h"
#include "UpnpCpX_AbortAction.h"
#include "UpnpCpX_CreateRecordScheduleAction.h"
#include "UpnpCpX_DeleteRecordScheduleAction.h"
#include "UpnpCpX_EntryAction.h"
#include "UpnpCpX_GetConflictListAction.h"
#include "UpnpCpX_GetDeviceInfoAction.h"
#include "UpnpCpX_GetStateAction.h"
#include "UpnpCpX_GetTrovelInfoAction.h"
#include "UpnpCpX_LeaveAction.h"
#include "UpnpCpX_PlayURIAction.h"
#include "UpnpCpX_StartAction.h"
#include "UpnpCpX_StartWFDAction.h"

namespace avcptest
{

namespace cases
{

// Supplies the data and the code for table-driven tests of the control-point action classes.
// Inputs parses two fixed documents, serializes them again, and its Cases method pairs the
// expected in-arguments and the device's answers of an action with a run function. A run
// constructs the action over the given service and hands it to Call, which executes it, lets a
// check read the getters, and then demands that a second execution fail. The checks read owned
// results through TakeStr, TakePtr and List, which also prove that a result is handed over a
// single time. The run functions refer back to the Inputs object, so it has to stay alive and in
// place while they are used.
const char S[] = "a<b&\"c'\xc3\xa9 >"; // every string in-value
// Like S, this mixes the five characters XML reserves with a two-byte UTF-8 letter, so a missing
// or doubled escape, or a damaged multi-byte character, changes the text. It differs from S so
// that an echoed in-value cannot pass for an answer.
const char O[] = "o&<p>\"q'\xc3\xa9";  // every string out-value
// This document plays two parts. As a Result it is parsed into an object, and as track or URI
// metadata it must pass through as plain text, byte for byte. It holds exactly one item, which the
// count check in Browse relies on.
const char kDidl[] = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                     "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                     "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"><item id=\"i1\" parentID=\"0\" "
                     "restricted=\"1\"><dc:title>T &amp; \xc3\xa9</dc:title><upnp:class>object.item.audioItem"
                     "</upnp:class></item></DIDL-Lite>";
// The line breaks belong to the literal and need not survive parsing and serializing, so
// comparisons use scheduleText, the serialized form, and not this text.
const char kSchedule[] =
    "<xsrs xmlns=\"urn:schemas-xsrs-org:metadata-1-0/x_srs/\">\n<item id=\"r1\"><title>News"
    "</title></item></xsrs>\n";

// Takes over an array allocated with new[] and copies it into a string; the array is released on
// return, after the copy is made. Null becomes the visible text "(null)", so a missing value
// cannot be mistaken for an empty one.
inline std::string Own(char* text)
{
    std::unique_ptr<char[]> owned(text);
    return text != nullptr ? std::string(text) : std::string("(null)");
}

// A string out-value: handed over once, then null.
template <class A> std::string TakeStr(A& a, char* (A::*get)())
{
    // The first call takes the value and the second must find nothing left. The getter is
    // therefore called twice, and a test cannot read the same value again after this.
    std::string value = Own((a.*get)());
    EXPECT_EQ(nullptr, (a.*get)()) << "handed over twice";
    return value;
}

// The object counterpart of TakeStr: T is deduced from the getter, and the result is released with
// plain delete, not delete[]. The first call may yield null without a failure here, so callers
// that dereference the result assert on it first.
template <class A, class T> std::unique_ptr<T> TakePtr(A& a, T* (A::*get)())
{
    std::unique_ptr<T> value((a.*get)());
    EXPECT_EQ(nullptr, (a.*get)()) << "handed over twice";
    return value;
}

// Joins the elements with a bar instead of a comma, so that a comma inside an element stays
// distinguishable from a separator: the elements "a" and "b" give "a|b", the single element "a,b"
// gives "a,b". A null list gives "(null)". An empty list and a list of one empty element both give
// an empty string, so a test that must tell them apart has to look at GetCount.
template <class A> std::string List(A& a, VaskCsvString* (A::*get)())
{
    std::unique_ptr<VaskCsvString> list = TakePtr(a, get);
    if (!list) {
        return "(null)";
    }
    std::string joined;
    for (int i = 0; i < list->GetCount(); ++i) {
        // The separator goes before every element but the first, which leaves no bar at the end.
        joined += std::string(i ? "|" : "") + list->GetElement(i);
    }
    return joined;
}

// Runs an action through its whole life: execute, check, execute again. It returns void because
// the ASSERT macros leave the function with a plain return, and for the same reason the checks
// passed in return nothing.
template <class A, class Check> void Call(A& a, Check check)
{
    // A failed execution ends the call here, so the check does not go on to read getters that have
    // no answer behind them. The description may be null, hence the empty substitute.
    ASSERT_EQ(0, a.Execute()) << (a.GetErrorDescription() ? a.GetErrorDescription() : "");
    check();
    // The repeat comes after the check, so the getters are read while just one execution has taken
    // place. A failed ASSERT inside the check leaves the check alone, and this line still runs.
    EXPECT_EQ(VASK_ERR_FAILURE, a.Execute()) << "executed twice";
}

// Serializes a schedule document for comparison. The const_cast is there because the parameter is
// const while the Serialize call needs a non-const object.
inline std::string XsrsText(const UpnpXSrsResult& doc)
{
    // The vector starts out zero-filled, so the conversion to a string below finds a terminator
    // even if nothing was written. The text has to fit in these 4096 bytes, so a larger test
    // document needs a larger buffer.
    std::vector<char> buf(4096);
    EXPECT_EQ(0, const_cast<UpnpXSrsResult&>(doc).Serialize(buf.data(), buf.size(), 0));
    return buf.data();
}

// Gives the text that CreateObject is expected to send, so the action's own serialization has to
// agree with this helper's.
inline std::string DidlText(UpnpCdsResult& doc)
{
    return didltest::serialized(doc, 0);
}

// Builds a list holding one tag with its value. The value is passed as plain text, without XML
// escapes. The caller owns the returned list; Inputs puts it into a unique_ptr.
inline UpnpCdsTagValueList* TagValues(const char* tag, const char* value)
{
    UpnpCdsTagValueList* list = new UpnpCdsTagValueList(2);
    EXPECT_EQ(0, list->Add(didltest::dup(tag), nullptr, didltest::dup(value)));
    return list;
}

// One row of the table. The service and action names say where the call must arrive, ins and outs
// describe both directions of the exchange, and run does the client's side of it. The in-values
// are plain text: S appears in them unescaped.
struct Case {
    const char* service;
    const char* action;
    Args ins;  // as the device must receive them, in SCPD order
    Args outs; // as the device answers
    // Receives the service to build the action over. The action lives on the stack of the run, so
    // it is gone when the run returns; what it needs beyond that comes from the Inputs object
    // through the captured this pointer.
    std::function<void(UpnpCpService*)> run;
};

// The documents and texts the cases send; they must outlive the cases, whose runs refer to them.
class Inputs
{
  public:
    // The members are initialized in the order of their declaration, so the two documents are
    // parsed before the body looks at them. The text members start empty and are filled in the
    // body.
    Inputs()
        : elements(kDidl), schedule(kSchedule), oldTags(TagValues("dc:title", "Old & <x>")),
          newTags(TagValues("dc:title", "New")), s(S), o(O)
    {
        // Serializing makes sense only for documents that parsed. If one did not, both texts stay
        // empty and the expectations built from them mean nothing, so a test should check Ready
        // before using the cases.
        if (Ready()) {
            elementsText = DidlText(elements);
            scheduleText = XsrsText(schedule);
        }
    }
    // Demands exactly one schedule entry besides a clean status, so a parser that accepts the text
    // but drops the entry is noticed here and not in some later comparison.
    bool Ready() const
    {
        return elements.Status() == 0 && schedule.Status() == 0 && schedule.GetCount() == 1;
    }

    // All 52, grouped by service.
    std::vector<Case> Cases()
    {
        // Builds a fresh vector on every call, but the [&] lambdas capture this, not copies of the
        // members. The vector must not be used after the Inputs object is gone.
        return {
            // ContentDirectory
            {kCds,
             "GetSearchCapabilities",
             {},
             {{"SearchCaps", "dc:title,upnp:class"}},
             [&](UpnpCpService* sv) {
                 // The answer is one comma-separated text, and the getter has to return it split
                 // into two elements.
                 UpnpCpGetSearchCapabilitiesAction a(sv);
                 Call(a, [&] {
                     EXPECT_EQ("dc:title|upnp:class",
                               List(a, &UpnpCpGetSearchCapabilitiesAction::GetSearchCaps));
                 });
             }},
            {kCds,
             "GetSortCapabilities",
             {},
             {{"SortCaps", "dc:date"}},
             [&](UpnpCpService* sv) {
                 UpnpCpGetSortCapabilitiesAction a(sv);
                 // A single entry without any comma must become a list of one.
                 Call(a,
                      [&] { EXPECT_EQ("dc:date", List(a, &UpnpCpGetSortCapabilitiesAction::GetSortCaps)); });
             }},
            {kCds,
             "GetSystemUpdateID",
             {},
             {{"Id", " 4000000000"}},
             [&](UpnpCpService* sv) {
                 // The answer has a leading space, which the number parser has to accept, and a
                 // value above 2147483647, which a signed 32-bit integer could not hold.
                 UpnpCpGetSystemUpdateIDAction a(sv);
                 Call(a, [&] {
                     EXPECT_EQ(4000000000u, a.GetId());
                     // Read a second time on purpose: a number is not handed over like a string or
                     // an object, so the getter must keep returning it.
                     EXPECT_EQ(4000000000u, a.GetId());
                 });
             }},
            {kCds,
             "Browse",
             {{"ObjectID", s},
              {"BrowseFlag", "BrowseDirectChildren"},
              {"Filter", "dc:title,res"},
              {"StartingIndex", "5"},
              {"RequestedCount", "4294967295"},
              {"SortCriteria", "+dc:title"}},
             {{"Result", kDidl}, {"NumberReturned", "1"}, {"TotalMatches", "7"}, {"UpdateID", "3"}},
             [&](UpnpCpService* sv) {
                 // The count is the largest unsigned 32-bit number and must be sent as 4294967295,
                 // not as -1. The flag is given as an enumerator and the two lists as CSV objects,
                 // and the device must receive their text forms.
                 UpnpCpBrowseAction a(sv, S, UPNP_CDS_BROWSE_DIRECT_CHILDREN, VaskCsvString("dc:title,res"),
                                      5, 4294967295u, VaskCsvString("+dc:title"));
                 Call(a, [&] {
                     std::unique_ptr<UpnpCdsResult> r = TakePtr(a, &UpnpCpBrowseAction::GetResult);
                     // The assert protects the dereference below; on a null result it leaves just
                     // this check.
                     ASSERT_TRUE(r);
                     // This count comes from the parsed document, while NumberReturned below comes
                     // from an argument of its own. TotalMatches is 7, so mixing it up with either
                     // of them would show.
                     EXPECT_EQ(1, r->GetCount());
                     EXPECT_EQ(1u, a.GetNumberReturned());
                     EXPECT_EQ(7u, a.GetTotalMatches());
                     EXPECT_EQ(3u, a.GetUpdateID());
                 });
             }},
            {kCds,
             "Search",
             {{"ContainerID", s},
              {"SearchCriteria", "dc:title contains \"x&y\""},
              {"Filter", "*"},
              {"StartingIndex", "0"},
              {"RequestedCount", "1"},
              {"SortCriteria", ""}},
             {{"Result", kDidl}, {"NumberReturned", "1"}, {"TotalMatches", "1"}, {"UpdateID", "0"}},
             [&](UpnpCpService* sv) {
                 // The criteria contain quotes and an ampersand that must arrive unchanged. The
                 // list made from the integer 1 has no elements, as the expected empty
                 // SortCriteria shows; the argument must still be present in the call.
                 UpnpCpSearchAction a(sv, S, "dc:title contains \"x&y\"", VaskCsvString("*"), 0, 1,
                                      VaskCsvString(1));
                 Call(a, [&] {
                     EXPECT_TRUE(TakePtr(a, &UpnpCpSearchAction::GetResult));
                     EXPECT_EQ(1u, a.GetTotalMatches());
                 });
             }},
            {kCds,
             "CreateObject",
             {{"ContainerID", s}, {"Elements", elementsText}},
             {{"ObjectID", o}, {"Result", kDidl}},
             [&](UpnpCpService* sv) {
                 // The action gets the parsed document and not its text, so the device must
                 // receive the serialized form in elementsText, which may differ from the literal
                 // kDidl.
                 UpnpCpCreateObjectAction a(sv, S, elements);
                 Call(a, [&] {
                     EXPECT_EQ(o, TakeStr(a, &UpnpCpCreateObjectAction::GetObjectID));
                     EXPECT_TRUE(TakePtr(a, &UpnpCpCreateObjectAction::GetResult));
                 });
             }},
            {kCds,
             "DestroyObject",
             {{"ObjectID", s}},
             {},
             [&](UpnpCpService* sv) {
                 UpnpCpDestroyObjectAction a(sv, S);
                 // There are no out-arguments, so the check is empty. Call still proves that the
                 // action succeeds once and refuses a second execution.
                 Call(a, [] {});
             }},
            {kCds,
             "UpdateObject",
             {{"ObjectID", s},
              {"CurrentTagValue", "<dc:title>Old &amp; &lt;x&gt;</dc:title>"},
              {"NewTagValue", "<dc:title>New</dc:title>"}},
             {},
             [&](UpnpCpService* sv) {
                 // The tag lists turn into XML fragments with escapes of their own: the value Old
                 // & <x> must arrive as Old &amp; &lt;x&gt; inside its element. As the in-values
                 // are listed as plain text, these escapes belong to the fragment and come on top
                 // of whatever the message needs. The lists are passed by dereferencing, so Inputs
                 // keeps owning them.
                 UpnpCpUpdateObjectAction a(sv, S, *oldTags, *newTags);
                 Call(a, [] {});
             }},
            {kCds,
             "DeleteResource",
             {{"ResourceURI", s}},
             {},
             [&](UpnpCpService* sv) {
                 UpnpCpDeleteResourceAction a(sv, S);
                 Call(a, [] {});
             }},
            {kCds,
             "CreateReference",
             {{"ContainerID", s}, {"ObjectID", "7"}},
             {{"NewID", o}},
             [&](UpnpCpService* sv) {
                 // The two identifiers differ, S for the container and 7 for the object, so
                 // swapping them would be noticed.
                 UpnpCpCreateReferenceAction a(sv, S, "7");
                 Call(a, [&] { EXPECT_EQ(o, TakeStr(a, &UpnpCpCreateReferenceAction::GetNewID)); });
             }},
            {kCds,
             "X_GetTrovelInfo",
             {{"TrackID", s}, {"TrovelMode", "m"}},
             {{"GenreObjectID", "g"},
              {"ArtistObjectID", "ar"},
              {"AlbumObjectID", "al"},
              {"YearObjectID", "y"},
              {"MoodObjectID", "mo"},
              {"TrackObjectID", o},
              {"ContainerIndex", "1"},
              {"TrackIndex", "2"},
              {"TrackCount", "3"}},
             [&](UpnpCpService* sv) {
                 using A = UpnpCpX_GetTrovelInfoAction;
                 A a(sv, S, "m");
                 // The nine answers all differ from one another, so a getter that reads a
                 // neighbouring argument fails its comparison. The six texts are handed over; the
                 // three numbers are merely read.
                 Call(a, [&] {
                     EXPECT_EQ("g", TakeStr(a, &A::GetGenreObjectID));
                     EXPECT_EQ("ar", TakeStr(a, &A::GetArtistObjectID));
                     EXPECT_EQ("al", TakeStr(a, &A::GetAlbumObjectID));
                     EXPECT_EQ("y", TakeStr(a, &A::GetYearObjectID));
                     EXPECT_EQ("mo", TakeStr(a, &A::GetMoodObjectID));
                     EXPECT_EQ(o, TakeStr(a, &A::GetTrackObjectID));
                     EXPECT_EQ(1u, a.GetContainerIndex());
                     EXPECT_EQ(2u, a.GetTrackIndex());
                     EXPECT_EQ(3u, a.GetTrackCount());
                 });
             }},
            // ConnectionManager
            {kCms,
             "GetProtocolInfo",
             {},
             {{"Source", "http-get:*:audio/mpeg:*,http-get:*:image/jpeg:*"}, {"Sink", ""}},
             [&](UpnpCpService* sv) {
                 UpnpCpGetProtocolInfoAction a(sv);
                 Call(a, [&] {
                     // Only the comma separates entries; the colons and asterisks within an entry
                     // must survive.
                     EXPECT_EQ("http-get:*:audio/mpeg:*|http-get:*:image/jpeg:*",
                               List(a, &UpnpCpGetProtocolInfoAction::GetSource));
                     // Here the count is tested directly, because List gives an empty string both
                     // for no elements and for one empty element. An empty answer must yield a
                     // list object without elements, not null.
                     std::unique_ptr<VaskCsvString> sink = TakePtr(a, &UpnpCpGetProtocolInfoAction::GetSink);
                     ASSERT_TRUE(sink);
                     EXPECT_EQ(0, sink->GetCount());
                 });
             }},
            {kCms,
             "GetCurrentConnectionIDs",
             {},
             {{"ConnectionIDs", "0,5"}},
             [&](UpnpCpService* sv) {
                 UpnpCpGetCurrentConnectionIDsAction a(sv);
                 Call(a, [&] {
                     // This list holds unsigned numbers, not strings, so List does not apply to
                     // it. Its element getter returns a status and delivers the number through a
                     // pointer.
                     std::unique_ptr<UpnpCsvUI4> ids =
                         TakePtr(a, &UpnpCpGetCurrentConnectionIDsAction::GetConnectionIDs);
                     ASSERT_TRUE(ids);
                     // An assert rather than an expectation, because the next step reads the
                     // element at index 1.
                     ASSERT_EQ(2, ids->GetCount());
                     unsigned int second = 0;
                     EXPECT_EQ(0, ids->GetElement(1, &second));
                     EXPECT_EQ(5u, second);
                 });
             }},
            {kCms,
             "GetCurrentConnectionInfo",
             {{"ConnectionID", "-1"}},
             {{"RcsID", "-1"},
              {"AVTransportID", "2"},
              {"ProtocolInfo", o},
              {"PeerConnectionManager", "pcm"},
              {"PeerConnectionID", "-5"},
              {"Direction", "Input"},
              {"Status", "UnreliableChannel"}},
             [&](UpnpCpService* sv) {
                 using A = UpnpCpGetCurrentConnectionInfoAction;
                 A a(sv, -1);
                 // The identifiers are signed: -1 and -5 must come back negative, and their
                 // different values tell the two apart. The texts Input and UnreliableChannel must
                 // be turned into enumerators, while the protocol text stays a string.
                 Call(a, [&] {
                     EXPECT_EQ(-1, a.GetRcsID());
                     EXPECT_EQ(2, a.GetAVTransportID());
                     EXPECT_EQ(o, TakeStr(a, &A::GetProtocolInfo));
                     EXPECT_EQ("pcm", TakeStr(a, &A::GetPeerConnectionManager));
                     EXPECT_EQ(-5, a.GetPeerConnectionID());
                     EXPECT_EQ(UPNP_CMS_INPUT, a.GetDirection());
                     EXPECT_EQ(UPNP_CMS_STATUS_UNRELIABLE_CHANNEL, a.GetStatus());
                 });
             }},
            {kCms,
             "PrepareForConnection",
             {{"RemoteProtocolInfo", s},
              {"PeerConnectionManager", "p"},
              {"PeerConnectionID", "-1"},
              {"Direction", "Output"}},
             {{"ConnectionID", "1"}, {"AVTransportID", "2"}, {"RcsID", "3"}},
             [&](UpnpCpService* sv) {
                 // The reverse of the previous case: the enumerator for the direction has to go
                 // out as the text Output. The answers 1, 2 and 3 tell the three identifiers
                 // apart.
                 UpnpCpPrepareForConnectionAction a(sv, S, "p", -1, UPNP_CMS_OUTPUT);
                 Call(a, [&] {
                     EXPECT_EQ(1, a.GetConnectionID());
                     EXPECT_EQ(2, a.GetAVTransportID());
                     EXPECT_EQ(3, a.GetRcsID());
                 });
             }},
            {kCms,
             "ConnectionComplete",
             {{"ConnectionID", "2147483647"}},
             {},
             [&](UpnpCpService* sv) {
                 // The largest signed 32-bit number must be sent without loss.
                 UpnpCpConnectionCompleteAction a(sv, 2147483647);
                 Call(a, [] {});
             }},
            {kCms,
             "X_StartWFD",
             {{"Elements", "*"}},
             {},
             [&](UpnpCpService* sv) {
                 // The constructor takes a long row of values, some of them null pointers, yet the
                 // table lists a single in-argument named Elements. The values therefore do not
                 // become arguments of their own.
                 UpnpCpX_StartWFDAction a(sv, "0", "10.0.0.1", 7236, 1, "src", 0, nullptr, 0, 0, nullptr, 0,
                                          nullptr, 0, 0, nullptr, "on");
                 Call(a, [] {});
             }},
            // AVTransport
            {kAvt,
             "SetAVTransportURI",
             {{"InstanceID", "0"}, {"CurrentURI", s}, {"CurrentURIMetaData", kDidl}},
             {},
             [&](UpnpCpService* sv) {
                 // The metadata is given as a string and must arrive exactly as written, unlike
                 // CreateObject, which takes a parsed document and serializes it.
                 UpnpCpSetAVTransportURIAction a(sv, 0, S, kDidl);
                 Call(a, [] {});
             }},
            {kAvt,
             "SetNextAVTransportURI",
             {{"InstanceID", "1"}, {"NextURI", s}, {"NextURIMetaData", ""}},
             {},
             [&](UpnpCpService* sv) {
                 // Empty metadata must still be sent as an argument with an empty value. The
                 // instance is 1 here, so an action that sent a fixed 0 would fail.
                 UpnpCpSetNextAVTransportURIAction a(sv, 1, S, "");
                 Call(a, [] {});
             }},
            {kAvt,
             "GetMediaInfo",
             {{"InstanceID", "0"}},
             {{"NrTracks", "2"},
              {"MediaDuration", "0:01:00"},
              {"CurrentURI", o},
              {"CurrentURIMetaData", kDidl},
              {"NextURI", ""},
              {"NextURIMetaData", "NOT_IMPLEMENTED"},
              {"PlayMedium", "NETWORK"},
              {"RecordMedium", "NOT_IMPLEMENTED"},
              {"WriteStatus", "PROTECTED"}},
             [&](UpnpCpService* sv) {
                 using A = UpnpCpGetMediaInfoAction;
                 A a(sv, 0);
                 Call(a, [&] {
                     EXPECT_EQ(2u, a.GetNrTracks());
                     EXPECT_EQ("0:01:00", TakeStr(a, &A::GetMediaDuration));
                     EXPECT_EQ(o, TakeStr(a, &A::GetCurrentURI));
                     // The document comes back as a string, equal to the literal to the last byte;
                     // the action must not parse or reformat it.
                     EXPECT_EQ(kDidl, TakeStr(a, &A::GetCurrentURIMetaData));
                     // An empty answer has to be an empty string. A null pointer would show up as
                     // "(null)" and fail.
                     EXPECT_EQ("", TakeStr(a, &A::GetNextURI));
                     // NOT_IMPLEMENTED gets no special treatment in the string getters and is
                     // returned like any other text.
                     EXPECT_EQ("NOT_IMPLEMENTED", TakeStr(a, &A::GetNextURIMetaData));
                     EXPECT_EQ("NETWORK", TakeStr(a, &A::GetPlayMedium));
                     EXPECT_EQ("NOT_IMPLEMENTED", TakeStr(a, &A::GetRecordMedium));
                     // Unlike the media names around it, the write status is delivered as an
                     // enumerator.
                     EXPECT_EQ(UPNP_AVT_MEDIUM_PROTECTED, a.GetWriteStatus());
                 });
             }},
            {kAvt,
             "GetTransportInfo",
             {{"InstanceID", "0"}},
             {{"CurrentTransportState", "PAUSED_PLAYBACK"},
              {"CurrentTransportStatus", "OK"},
              {"CurrentSpeed", "1"}},
             [&](UpnpCpService* sv) {
                 using A = UpnpCpGetTransportInfoAction;
                 A a(sv, 0);
                 Call(a, [&] {
                     // The state is mapped to an enumerator, whereas the status and the speed
                     // below stay text, even though the speed looks like a number.
                     EXPECT_EQ(UPNP_AVT_PAUSED_PLAYBACK, a.GetCurrentTransportState());
                     EXPECT_EQ("OK", TakeStr(a, &A::GetCurrentTransportStatus));
                     EXPECT_EQ("1", TakeStr(a, &A::GetCurrentSpeed));
                 });
             }},
            {kAvt,
             "GetPositionInfo",
             {{"InstanceID", "0"}},
             {{"Track", "1"},
              {"TrackDuration", "0:00:10"},
              {"TrackMetaData", kDidl},
              {"TrackURI", o},
              {"RelTime", "0:00:01"},
              {"AbsTime", "NOT_IMPLEMENTED"},
              {"RelCount", "2147483647"},
              {"AbsCount", "-1"}},
             [&](UpnpCpService* sv) {
                 using A = UpnpCpGetPositionInfoAction;
                 A a(sv, 0);
                 Call(a, [&] {
                     EXPECT_EQ(1u, a.GetTrack());
                     EXPECT_EQ("0:00:10", TakeStr(a, &A::GetTrackDuration));
                     EXPECT_EQ(kDidl, TakeStr(a, &A::GetTrackMetaData));
                     EXPECT_EQ(o, TakeStr(a, &A::GetTrackURI));
                     EXPECT_EQ("0:00:01", TakeStr(a, &A::GetRelTime));
                     EXPECT_EQ("NOT_IMPLEMENTED", TakeStr(a, &A::GetAbsTime));
                     // The two counters are signed and are tested at the largest 32-bit value and
                     // at -1, which an unsigned or narrower type would change.
                     EXPECT_EQ(2147483647, a.GetRelCount());
                     EXPECT_EQ(-1, a.GetAbsCount());
                 });
             }},
            {kAvt,
             "GetDeviceCapabilities",
             {{"InstanceID", "0"}},
             {{"PlayMedia", "NETWORK,HDD"}, {"RecMedia", "NOT_IMPLEMENTED"}, {"RecQualityModes", "a\\,b"}},
             [&](UpnpCpService* sv) {
                 using A = UpnpCpGetDeviceCapabilitiesAction;
                 A a(sv, 0);
                 Call(a, [&] {
                     EXPECT_EQ("NETWORK|HDD", List(a, &A::GetPlayMedia));
                     // Even NOT_IMPLEMENTED arrives as a list with that one element, since this
                     // getter returns a CSV object and not a string.
                     EXPECT_EQ("NOT_IMPLEMENTED", List(a, &A::GetRecMedia));
                     // The device's text is a\,b, written with a doubled backslash in the source.
                     // The backslash makes the comma part of the element, so the result is the one
                     // element a,b and not a|b.
                     EXPECT_EQ("a,b", List(a, &A::GetRecQualityModes));
                 });
             }},
            {kAvt,
             "GetTransportSettings",
             {{"InstanceID", "0"}},
             {{"PlayMode", "NORMAL"}, {"RecQualityMode", o}},
             [&](UpnpCpService* sv) {
                 using A = UpnpCpGetTransportSettingsAction;
                 A a(sv, 0);
                 Call(a, [&] {
                     // The play mode is handed over as text, not as an enumerator, and SetPlayMode
                     // takes it as text as well.
                     EXPECT_EQ("NORMAL", TakeStr(a, &A::GetPlayMode));
                     EXPECT_EQ(o, TakeStr(a, &A::GetRecQualityMode));
                 });
             }},
            {kAvt,
             "Stop",
             {{"InstanceID", "0"}},
             {},
             [&](UpnpCpService* sv) {
                 // The action name is what distinguishes this case from Record, Next and Previous,
                 // which send the same single argument.
                 UpnpCpStopAction a(sv, 0);
                 Call(a, [] {});
             }},
            {kAvt,
             "Play",
             {{"InstanceID", "0"}, {"Speed", "1"}},
             {},
             [&](UpnpCpService* sv) {
                 // The speed is a text argument, so the 1 is passed in quotes, unlike the numeric
                 // instance.
                 UpnpCpPlayAction a(sv, 0, "1");
                 Call(a, [] {});
             }},
            {kAvt,
             "Pause",
             {{"InstanceID", "3"}},
             {},
             [&](UpnpCpService* sv) {
                 // Instance 3 instead of 0 proves that the constructor's value is really the one
                 // sent.
                 UpnpCpPauseAction a(sv, 3);
                 Call(a, [] {});
             }},
            {kAvt,
             "Record",
             {{"InstanceID", "0"}},
             {},
             [&](UpnpCpService* sv) {
                 UpnpCpRecordAction a(sv, 0);
                 Call(a, [] {});
             }},
            {kAvt,
             "Seek",
             {{"InstanceID", "0"}, {"Unit", "REL_TIME"}, {"Target", "0:00:30"}},
             {},
             [&](UpnpCpService* sv) {
                 // The unit goes in as an enumerator and must go out as REL_TIME, while the target
                 // is passed through as text.
                 UpnpCpSeekAction a(sv, 0, UPNP_AVT_SEEK_REL_TIME, "0:00:30");
                 Call(a, [] {});
             }},
            {kAvt,
             "Next",
             {{"InstanceID", "0"}},
             {},
             [&](UpnpCpService* sv) {
                 UpnpCpNextAction a(sv, 0);
                 Call(a, [] {});
             }},
            {kAvt,
             "Previous",
             {{"InstanceID", "0"}},
             {},
             [&](UpnpCpService* sv) {
                 UpnpCpPreviousAction a(sv, 0);
                 Call(a, [] {});
             }},
            {kAvt,
             "SetPlayMode",
             {{"InstanceID", "0"}, {"NewPlayMode", "SHUFFLE"}},
             {},
             [&](UpnpCpService* sv) {
                 // The mode is passed as a string, so the text has to arrive just as it was given.
                 UpnpCpSetPlayModeAction a(sv, 0, "SHUFFLE");
                 Call(a, [] {});
             }},
            {kAvt,
             "SetRecordQualityMode",
             {{"InstanceID", "0"}, {"NewRecordQualityMode", s}},
             {},
             [&](UpnpCpService* sv) {
                 // A free text takes the place of a quality name here, which proves that the
                 // action sends the value as it is.
                 UpnpCpSetRecordQualityModeAction a(sv, 0, S);
                 Call(a, [] {});
             }},
            {kAvt,
             "GetCurrentTransportActions",
             {{"InstanceID", "0"}},
             {{"Actions", "Play,Stop,Seek"}},
             [&](UpnpCpService* sv) {
                 UpnpCpGetCurrentTransportActionsAction a(sv, 0);
                 Call(a, [&] {
                     // The order of the device's list must be kept, since the joined text is
                     // compared as a whole.
                     EXPECT_EQ("Play|Stop|Seek",
                               List(a, &UpnpCpGetCurrentTransportActionsAction::GetActions));
                 });
             }},
            {kAvt,
             "X_PlayURI",
             {{"InstanceID", "0"},
              {"CurrentURI", s},
              {"CurrentURIMetaData", kDidl},
              {"SeekParamList", "a=1"},
              {"PlaySpeed", "2"}},
             {},
             [&](UpnpCpService* sv) {
                 // Four texts in a row could easily be swapped; their distinct values pin each one
                 // to its argument.
                 UpnpCpX_PlayURIAction a(sv, 0, S, kDidl, "a=1", "2");
                 Call(a, [] {});
             }},
            // RenderingControl
            {kRcs,
             "ListPresets",
             {{"InstanceID", "0"}},
             {{"CurrentPresetNameList", "FactoryDefaults,Night\\,Mode"}},
             [&](UpnpCpService* sv) {
                 UpnpCpListPresetsAction a(sv, 0);
                 Call(a, [&] {
                     // Two presets, the second with an escaped comma in its name: it must stay one
                     // element and lose its backslash.
                     EXPECT_EQ("FactoryDefaults|Night,Mode",
                               List(a, &UpnpCpListPresetsAction::GetCurrentPresetNameList));
                 });
             }},
            {kRcs,
             "SelectPreset",
             {{"InstanceID", "0"}, {"PresetName", s}},
             {},
             [&](UpnpCpService* sv) {
                 UpnpCpSelectPresetAction a(sv, 0, S);
                 Call(a, [] {});
             }},
            {kRcs,
             "GetVolume",
             {{"InstanceID", "0"}, {"Channel", "Master"}},
             {{"CurrentVolume", "42"}},
             [&](UpnpCpService* sv) {
                 UpnpCpGetVolumeAction a(sv, 0, "Master");
                 Call(a, [&] { EXPECT_EQ(42u, a.GetCurrentVolume()); });
             }},
            {kRcs,
             "SetVolume",
             {{"InstanceID", "0"}, {"Channel", "LF"}, {"DesiredVolume", "100"}},
             {},
             [&](UpnpCpService* sv) {
                 // The volume goes in as a number and out as decimal text; the channel is another
                 // one than in GetVolume, so a fixed Master would fail.
                 UpnpCpSetVolumeAction a(sv, 0, "LF", 100);
                 Call(a, [] {});
             }},
            {kRcs,
             "GetVolumeDB",
             {{"InstanceID", "0"}, {"Channel", "Master"}},
             {{"CurrentVolume", "-3"}},
             [&](UpnpCpService* sv) {
                 UpnpCpGetVolumeDBAction a(sv, 0, "Master");
                 // The getter has the same name as in the GetVolume case but must deliver a
                 // negative number here, so its value is signed.
                 Call(a, [&] { EXPECT_EQ(-3, a.GetCurrentVolume()); });
             }},
            {kRcs,
             "SetVolumeDB",
             {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "-32768"}},
             {},
             [&](UpnpCpService* sv) {
                 // The smallest signed 16-bit number must keep its sign and all of its digits.
                 UpnpCpSetVolumeDBAction a(sv, 0, "Master", -32768);
                 Call(a, [] {});
             }},
            {kRcs,
             "GetMute",
             {{"InstanceID", "0"}, {"Channel", "Master"}},
             {{"CurrentMute", "True"}},
             [&](UpnpCpService* sv) {
                 UpnpCpGetMuteAction a(sv, 0, "Master");
                 // The device answers with the word True, capital letter included, and it must be
                 // read as true.
                 Call(a, [&] { EXPECT_TRUE(a.GetCurrentMute()); });
             }},
            {kRcs,
             "SetMute",
             {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredMute", "1"}},
             {},
             [&](UpnpCpService* sv) {
                 // In the outgoing direction true must be written as 1, not as a word.
                 UpnpCpSetMuteAction a(sv, 0, "Master", true);
                 Call(a, [] {});
             }},
            // X_ScheduledRecording
            {kXsrs,
             "X_CreateRecordSchedule",
             {{"Elements", scheduleText}},
             {{"RecordScheduleID", o}, {"Result", kSchedule}, {"UpdateID", "9"}},
             [&](UpnpCpService* sv) {
                 using A = UpnpCpX_CreateRecordScheduleAction;
                 // The action is given the parsed schedule, so what arrives is its serialized
                 // text.
                 A a(sv, schedule);
                 Call(a, [&] {
                     EXPECT_EQ(o, TakeStr(a, &A::GetRecordScheduleID));
                     std::unique_ptr<UpnpXSrsResult> r = TakePtr(a, &A::GetResult);
                     ASSERT_TRUE(r);
                     // Compares two serialized forms, so differences in white space between the
                     // literal and the serializer's output do not matter.
                     EXPECT_EQ(scheduleText, XsrsText(*r));
                     EXPECT_EQ(9u, a.GetUpdateID());
                 });
             }},
            {kXsrs,
             "X_GetConflictList",
             {{"Elements", scheduleText}},
             {{"Result", kSchedule}},
             [&](UpnpCpService* sv) {
                 UpnpCpX_GetConflictListAction a(sv, schedule);
                 // Shows that a result is delivered and handed over once; the content of a
                 // returned schedule is compared in the previous case.
                 Call(a, [&] { EXPECT_TRUE(TakePtr(a, &UpnpCpX_GetConflictListAction::GetResult)); });
             }},
            {kXsrs,
             "X_DeleteRecordSchedule",
             {{"RecordScheduleID", s}},
             {},
             [&](UpnpCpService* sv) {
                 UpnpCpX_DeleteRecordScheduleAction a(sv, S);
                 Call(a, [] {});
             }},
            // Fesca
            {kFesca,
             "X_GetDeviceInfo",
             {},
             {{"SingerCapability", "1"}, {"TransportPort", "50000"}},
             [&](UpnpCpService* sv) {
                 UpnpCpX_GetDeviceInfoAction a(sv);
                 Call(a, [&] {
                     EXPECT_EQ(1u, a.GetSingerCapability());
                     // 50000 does not fit in a signed 16-bit integer, so a getter working with
                     // that type would return something else.
                     EXPECT_EQ(50000u, a.GetTransportPort());
                 });
             }},
            {kFesca,
             "X_GetState",
             {},
             {{"FescaState", "SINGING"},
              {"FescaMode", "m"},
              {"FescaSong", o},
              {"SessionID", "5"},
              {"NumberOfListeners", "2"},
              {"ListenerList", "uuid:a,uuid:b\\,c"},
              {"SingerUUID", "uuid:s"},
              {"SingerSessionID", "6"}},
             [&](UpnpCpService* sv) {
                 using A = UpnpCpX_GetStateAction;
                 A a(sv);
                 Call(a, [&] {
                     EXPECT_EQ("SINGING", TakeStr(a, &A::GetFescaState));
                     EXPECT_EQ("m", TakeStr(a, &A::GetFescaMode));
                     EXPECT_EQ(o, TakeStr(a, &A::GetFescaSong));
                     EXPECT_EQ(5u, a.GetSessionID());
                     EXPECT_EQ(2u, a.GetNumberOfListeners());
                     // One list with both kinds of comma: the first separates two listeners, the
                     // second is escaped and belongs to the name uuid:b,c.
                     EXPECT_EQ("uuid:a|uuid:b,c", List(a, &A::GetListenerList));
                     EXPECT_EQ("uuid:s", TakeStr(a, &A::GetSingerUUID));
                     // Differs from the 5 of SessionID, so the two session numbers cannot be
                     // confused unnoticed.
                     EXPECT_EQ(6u, a.GetSingerSessionID());
                 });
             }},
            {kFesca,
             "X_Start",
             {{"FescaMode", s}, {"ListenerList", "uuid:a,uuid:b\\,c"}},
             {{"SingerSessionID", "8"}},
             [&](UpnpCpService* sv) {
                 // The constructor's 4 is not the number of elements: two are added and two are
                 // expected.
                 VaskCsvString listeners(4);
                 listeners.AddElement("uuid:a");
                 // The element is added with a bare comma, and the device must receive it with a
                 // backslash in front. This is the outgoing counterpart of the list read in
                 // X_GetState.
                 listeners.AddElement("uuid:b,c");
                 UpnpCpX_StartAction a(sv, S, listeners);
                 Call(a, [&] { EXPECT_EQ(8u, a.GetSingerSessionID()); });
             }},
            {kFesca,
             "X_Entry",
             {{"SingerSessionID", "8"}, {"ListenerList", "uuid:b\\,c"}},
             {},
             [&](UpnpCpService* sv) {
                 VaskCsvString listeners(2);
                 // A single element containing a comma: without the escape the device would see
                 // two listeners.
                 listeners.AddElement("uuid:b,c");
                 UpnpCpX_EntryAction a(sv, 8, listeners);
                 Call(a, [] {});
             }},
            {kFesca,
             "X_Leave",
             {{"SingerSessionID", "8"}, {"ListenerList", ""}},
             {},
             [&](UpnpCpService* sv) {
                 // A list without elements must still be sent as an empty ListenerList. The
                 // temporary lasts to the end of the declaration, so the constructor may use it
                 // but has no claim on it afterwards.
                 UpnpCpX_LeaveAction a(sv, 8, VaskCsvString(1));
                 Call(a, [] {});
             }},
            {kFesca,
             "X_Abort",
             {{"SingerSessionID", "8"}},
             {},
             [&](UpnpCpService* sv) {
                 UpnpCpX_AbortAction a(sv, 8);
                 Call(a, [] {});
             }},
        };
    }

    // Passed to the CreateObject action as an object; its text is taken once, in the constructor.
    // Changing it later would make elementsText stale.
    UpnpCdsResult elements;
    UpnpXSrsResult schedule;
    // Owned here because TagValues returns a bare pointer; the lists are released together with
    // the Inputs object.
    std::unique_ptr<UpnpCdsTagValueList> oldTags;
    std::unique_ptr<UpnpCdsTagValueList> newTags;
    // String copies of S and O, so that comparisons go by content, where two character pointers
    // would be compared by address.
    const std::string s;
    const std::string o;
    // Empty unless Ready held during construction; Cases copies the expectation for CreateObject
    // from here.
    std::string elementsText;
    std::string scheduleText;
};

} // namespace cases

} // namespace avcptest

#endif
