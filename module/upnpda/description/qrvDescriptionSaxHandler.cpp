// Extension elements of the maker's devices: the table rows, the values kept, and the
// block checks whose failure (4312) ends the reading of the document.
#include "qrvDescriptionSaxHandler.h"

#include <string.h>

#include <memory>
#include <new>

#include "PplSaxAttr.h"
#include "PplString.h"
#include "UpnpStatus.h"
#include "VaskCsvString.h"
#include "VaskUtil.h"

namespace
{

using Row = VaskXmlSchemaElement::nodeDesc;
// Short names for the type column of the table. A T row ends with its text handed to LeaveElement
// as a new[] buffer; an E row is a container.
const VaskXmlSchemaElement::nodeType E = VaskXmlSchemaElement::TYPE_ELEMENT;
const VaskXmlSchemaElement::nodeType T = VaskXmlSchemaElement::TYPE_TEXT;
using B = upnpDescriptionSaxHandler;
using Q = qrvDescriptionSaxHandler;

// The prefix as the extension row names spell it ("av:videoRoot"); Initialize registers it
// together with the namespace below. A changed prefix needs the row names changed with it.
const char kAvPrefix[] = "av";
const char kAvNamespace[] = "urn:schemas-tavo-com:av";

// The standard rows with the extension rows in their fixed places: the extension children
// of device after presentationURL, then their own children, then the icon, service and
// embedded device groups.
const Row kRows[Q::m_ROWS] = {
    {B::ID_ROOT, 0, "root", E, 1, 1, 3, 0},
    {B::ID_SPEC_VERSION, B::ID_ROOT, "specVersion", E, 1, 1, 2, 0},
    {B::ID_MAJOR, B::ID_SPEC_VERSION, "major", T, 1, 1, 0, 0},
    {B::ID_MINOR, B::ID_SPEC_VERSION, "minor", T, 1, 1, 0, 0},
    {B::ID_URL_BASE, B::ID_ROOT, "URLBase", T, 0, 1, 0, 0},
    {B::ID_DEVICE, B::ID_ROOT, "device", E, 1, 1, 31, 0},
    {B::ID_X_DLNACAP, B::ID_DEVICE, "dlna:X_DLNACAP", T, 0, 1, 0, 0},
    {B::ID_X_DLNADOC, B::ID_DEVICE, "dlna:X_DLNADOC", T, 0, 0, 0, 0},
    {B::ID_UDN, B::ID_DEVICE, "UDN", T, 1, 1, 0, 0},
    {B::ID_DEVICE_TYPE, B::ID_DEVICE, "deviceType", T, 1, 1, 0, 0},
    {B::ID_FRIENDLY_NAME, B::ID_DEVICE, "friendlyName", T, 0, 1, 0, 0},
    {B::ID_MANUFACTURER, B::ID_DEVICE, "manufacturer", T, 1, 1, 0, 0},
    {B::ID_MANUFACTURER_URL, B::ID_DEVICE, "manufacturerURL", T, 0, 1, 0, 0},
    {B::ID_MODEL_DESCRIPTION, B::ID_DEVICE, "modelDescription", T, 0, 1, 0, 0},
    {B::ID_MODEL_NAME, B::ID_DEVICE, "modelName", T, 1, 1, 0, 0},
    {B::ID_MODEL_NUMBER, B::ID_DEVICE, "modelNumber", T, 0, 1, 0, 0},
    {B::ID_MODEL_URL, B::ID_DEVICE, "modelURL", T, 0, 1, 0, 0},
    {B::ID_SERIAL_NUMBER, B::ID_DEVICE, "serialNumber", T, 0, 1, 0, 0},
    {B::ID_UPC, B::ID_DEVICE, "UPC", T, 0, 1, 0, 0},
    {B::ID_ICON_LIST, B::ID_DEVICE, "iconList", E, 0, 1, 1, 0},
    {B::ID_SERVICE_LIST, B::ID_DEVICE, "serviceList", E, 0, 1, 1, 0},
    {B::ID_DEVICE_LIST, B::ID_DEVICE, "deviceList", E, 0, 1, 1, 0},
    {B::ID_PRESENTATION_URL, B::ID_DEVICE, "presentationURL", T, 1, 1, 0, 0},
    {Q::ID_QRV_DEVICE_INFO, B::ID_DEVICE, "av:X_QRV_DeviceInfo", E, 0, 1, 4, 0},
    {Q::ID_STANDARD_CDS, B::ID_DEVICE, "av:standardCDS", T, 0, 0, 0, 0},
    {Q::ID_STANDARD_DMR, B::ID_DEVICE, "av:X_StandardDMR", T, 0, 0, 0, 0},
    {Q::ID_VIDEO_ROOT, B::ID_DEVICE, "av:videoRoot", T, 0, 1, 0, 0},
    {Q::ID_MUSIC_ROOT, B::ID_DEVICE, "av:musicRoot", T, 0, 1, 0, 0},
    {Q::ID_PHOTO_ROOT, B::ID_DEVICE, "av:photoRoot", T, 0, 1, 0, 0},
    {Q::ID_AGGREGATION_FLAGS, B::ID_DEVICE, "av:aggregationFlags", T, 0, 1, 0, 0},
    {Q::ID_KOPL_DEVICE_INFO, B::ID_DEVICE, "av:X_KOPL_DeviceInfo", E, 0, 1, 2, 0},
    {Q::ID_MUSIC_TROVEL, B::ID_DEVICE, "av:X_MusicTrovel", E, 0, 1, 2, 0},
    {Q::ID_MAX_BGM_COUNT, B::ID_DEVICE, "av:X_MaxBGMCount", T, 0, 1, 0, 0},
    {Q::ID_KOPL_CODE_LIST, B::ID_DEVICE, "av:X_KOPLCodeList", E, 0, 1, 1, 0},
    {Q::ID_PROTOCOL_VERSION, Q::ID_QRV_DEVICE_INFO, "av:X_QRV_Integration_Protocol_Version", T, 1, 1, 0, 0},
    {Q::ID_MEDIA_TYPE_CODE, Q::ID_QRV_DEVICE_INFO, "av:X_QRV_MediaTypeCode", T, 1, 1, 0, 0},
    {Q::ID_DEVICE_CAPABILITIES, Q::ID_QRV_DEVICE_INFO, "av:X_QRV_DeviceCapabilities", T, 1, 1, 0, 0},
    {Q::ID_DEVICE_DETAIL_CAPABILITIES, Q::ID_QRV_DEVICE_INFO, "av:X_QRV_DeviceDetailCapabilities", E, 1, 1, 3,
     0},
    {Q::ID_MUSIC_FUNCTION_CODE, Q::ID_DEVICE_DETAIL_CAPABILITIES, "av:X_MusicFunctionCode", T, 1, 1, 0, 0},
    {Q::ID_PHOTO_FUNCTION_CODE, Q::ID_DEVICE_DETAIL_CAPABILITIES, "av:X_PhotoFunctionCode", T, 1, 1, 0, 0},
    {Q::ID_VIDEO_FUNCTION_CODE, Q::ID_DEVICE_DETAIL_CAPABILITIES, "av:X_VideoFunctionCode", T, 1, 1, 0, 0},
    {Q::ID_KOPL_VERSION, Q::ID_KOPL_DEVICE_INFO, "av:X_KOPL_Version", T, 1, 1, 0, 0},
    {Q::ID_KOPL_CATEGORY_LIST, Q::ID_KOPL_DEVICE_INFO, "av:X_KOPL_CategoryList", E, 1, 1, 1, 0},
    {Q::ID_KOPL_CATEGORY, Q::ID_KOPL_CATEGORY_LIST, "av:X_KOPL_Category", E, 1, 0, 2, 0},
    {Q::ID_CATEGORY_INFO, Q::ID_KOPL_CATEGORY, "av:X_CategoryInfo", T, 1, 1, 0, 0},
    {Q::ID_BLASTER_PORT, Q::ID_KOPL_CATEGORY, "av:X_BlasterPort", T, 1, 1, 0, 0},
    {Q::ID_TROVEL_VERSION, Q::ID_MUSIC_TROVEL, "av:X_TrovelVersion", T, 1, 1, 0, 0},
    {Q::ID_TROVEL_MODE, Q::ID_MUSIC_TROVEL, "av:X_TrovelMode", T, 1, 0, 0, 0},
    {Q::ID_KOPL_CODE, Q::ID_KOPL_CODE_LIST, "av:X_KOPLCode", T, 1, 0, 0, 0},
    {Q::ID_VIDEO_AUTO_SYNC_CONTAINER, B::ID_DEVICE, "av:videoAutoSyncContainer", T, 0, 1, 0, 0},
    {Q::ID_WAKEUP_ON_LAN, B::ID_DEVICE, "av:X_WakeupOnLAN", T, 0, 1, 0, 0},
    {Q::ID_VIDEO_LIVE_TUNER_CONTAINER, B::ID_DEVICE, "av:videoLiveTunerContainer", T, 0, 1, 0, 0},
    {B::ID_ICON, B::ID_ICON_LIST, "icon", E, 0, 0, 5, 0},
    {B::ID_MIMETYPE, B::ID_ICON, "mimetype", T, 1, 1, 0, 0},
    {B::ID_WIDTH, B::ID_ICON, "width", T, 1, 1, 0, 0},
    {B::ID_HEIGHT, B::ID_ICON, "height", T, 1, 1, 0, 0},
    {B::ID_DEPTH, B::ID_ICON, "depth", T, 1, 1, 0, 0},
    {B::ID_URL, B::ID_ICON, "url", T, 1, 1, 0, 0},
    {B::ID_SERVICE, B::ID_SERVICE_LIST, "service", E, 0, 0, 5, 0},
    {B::ID_SERVICE_TYPE, B::ID_SERVICE, "serviceType", T, 1, 1, 0, 0},
    {B::ID_SERVICE_ID, B::ID_SERVICE, "serviceId", T, 1, 1, 0, 0},
    {B::ID_SCPD_URL, B::ID_SERVICE, "SCPDURL", T, 1, 1, 0, 0},
    {B::ID_CONTROL_URL, B::ID_SERVICE, "controlURL", T, 1, 1, 0, 0},
    {B::ID_EVENT_SUB_URL, B::ID_SERVICE, "eventSubURL", T, 1, 1, 0, 0},
    {B::ID_DEVICE, B::ID_DEVICE_LIST, "device", E, 1, 32, 31, 0},
};
// 65 rows: the 36 standard ones and 29 extensions. The child count in both device rows is 31, the
// 17 standard children plus 14 extension children, so a new child of device has to raise both
// counts as well as m_ROWS.
VaskXmlSchemaTree::Shared s_tree(kRows, Q::m_ROWS);

// Decides which class handles an element. This works as a range test because the extension ids run
// from 35 to 63 without a gap; a new id has to extend that run, and no id of the base may fall
// inside it.
bool isExtension(int id)
{
    return id >= Q::ID_QRV_DEVICE_INFO && id <= Q::ID_VIDEO_LIVE_TUNER_CONTAINER;
}

// "1." followed by a digit from 1 to 9: a protocol version that needs device capabilities.
bool needsCapabilities(const char* version)
{
    // The length test comes first, so the three character reads stay inside the text. "1.1" and
    // "1.9" match; "1.0", "2.1" and the four-character "1.10" do not.
    return strlen(version) == 3 && version[0] == '1' && version[1] == '.' && version[2] >= '1' &&
           version[2] <= '9';
}

} // namespace

// Until SetParam supplies a record, m_info is null, and both element callbacks drop extension
// elements instead of writing to it.
qrvDescriptionSaxHandler::qrvDescriptionSaxHandler() : m_info(nullptr), m_pendingCommand(nullptr) {}

qrvDescriptionSaxHandler::~qrvDescriptionSaxHandler()
{
    // Still set when reading ended between the start and the end of a code element, since
    // leaveKoplCode is what normally takes the text.
    delete[] m_pendingCommand;
}

// Replaces the base's version so that the 65-row table is installed instead of the 36-row one.
// SetParam calls it, so a caller of SetParam has no need to.
int qrvDescriptionSaxHandler::Initialize()
{
    int result = SetDesc(s_tree);
    if (result != VASK_OK) {
        return result;
    }
    RegisterNameSpace(kAvPrefix, kAvNamespace);
    // The outcome of the namespace registration is read from the abort state of the parser, and an
    // abort here is reported as a memory failure.
    return IsAborted() ? VASK_ERR_NO_MEMORY : VASK_OK;
}

// Must run before the document is read. The caller keeps ownership of the record, the array and
// the url, and all of them have to stay valid until reading ends.
void qrvDescriptionSaxHandler::SetParam(UpnpDeviceExt* devices, QrvDDExtInfo* info, int* count,
                                        const char* url, int* status)
{
    int result = Initialize();
    upnpDescriptionSaxHandler::SetParam(devices, count, url, status);
    m_info = info;
    // Stored last on purpose: the base's SetParam redirects the status pointer to the caller's
    // variable and writes 0 there, so a result stored earlier would be lost. A failed Initialize
    // thus stops both element callbacks from the first element on.
    setStatus(result);
}

// Judges the collected values, not the elements themselves, so it gives a meaningful answer only
// after the children of the block have ended. LeaveElement calls it at the end of X_QRV_DeviceInfo
// and turns false into 4312.
bool qrvDescriptionSaxHandler::checkRequiredTag()
{
    const QrvDDExtInfo* info = m_info;
    if (info == nullptr || info->protocolVersion == nullptr) {
        return false;
    }
    // A comma makes the value a list, in which one element from 1.1 to 1.9 is enough to require
    // the capabilities: "1.0,1.2" needs them, "1.0,2.0" does not. A value without a comma is
    // compared with "1.1" as a whole.
    if (strchr(info->protocolVersion, ',') != nullptr) {
        VaskCsvString versions(info->protocolVersion);
        if (versions.GetStatus() == VASK_OK) {
            const int n = versions.GetCount();
            for (int i = 0; i < n; ++i) {
                const char* element = versions.GetElement(i);
                if (element != nullptr && needsCapabilities(element)) {
                    if (info->deviceCapabilities == nullptr) {
                        return false;
                    }
                    // One matching version settles the question, so the rest of the list is not
                    // examined.
                    break;
                }
            }
        }
    } else if (strcmp(info->protocolVersion, "1.1") == 0 && info->deviceCapabilities == nullptr) {
        return false;
    }
    if (info->mediaTypeCode == nullptr) {
        return false;
    }
    // Bit mask of the media kinds: 1 music, 2 photo, 4 video. Each bit that is set requires the
    // matching function code. For "5" the music and video codes must be present and the photo code
    // may be missing; for "0" none is required.
    int32_t media = 0;
    (void)PplStrToInt32(info->mediaTypeCode, &media); // the leading number
    if (((media & 1) != 0 && info->musicFunctionCode == nullptr) ||
        ((media & 2) != 0 && info->photoFunctionCode == nullptr) ||
        ((media & 4) != 0 && info->videoFunctionCode == nullptr)) {
        return false;
    }
    return true;
}

// Prepares what the matching LeaveElement will fill in: empty list entries for a category, the
// command attribute for a code. The other extension elements need nothing at their start.
int qrvDescriptionSaxHandler::EnterElement(int id, const char* name, PplSaxAttrList* attributes)
{
    if (!isExtension(id)) {
        return upnpDescriptionSaxHandler::EnterElement(id, name, attributes);
    }
    if (!isParseContinue() || m_info == nullptr) {
        return 0;
    }
    // Null strings mark the two values as not yet given. Adding both here keeps the lists the same
    // length and lets the two child elements come in either order. With two categories already
    // counted, the new entries sit at index 2 of both lists.
    if (id == ID_KOPL_CATEGORY) {
        // Entry number (category count) of both lists is this category's.
        if (!m_info->categoryInfoList->add(VaskString(VaskString::NONE)) ||
            !m_info->blasterPortList->add(VaskString(VaskString::NONE))) {
            setStatus(VASK_ERR_NO_MEMORY);
        }
    } else if (id == ID_KOPL_CODE && attributes != nullptr) {
        // The attribute is seen only at the start of the element and the text only at its end, so
        // the command is copied and held until leaveKoplCode joins the two. The first attribute
        // named "command" is used.
        const int n = attributes->Length();
        for (int i = 0; i < n; ++i) {
            PplSaxAttr* attribute = attributes->GetAttribute(i);
            if (attribute != nullptr && strcmp(attribute->GetName(), "command") == 0) {
                // Frees a leftover command, if there is one, before the pointer is overwritten;
                // delete[] on null does nothing.
                delete[] m_pendingCommand;
                m_pendingCommand = vaskUtilStrDup(attribute->GetValue());
                if (m_pendingCommand == nullptr) {
                    setStatus(VASK_ERR_NO_MEMORY);
                }
                break;
            }
        }
    }
    return 0;
}

// The list receives a string built from text, and the caller goes on owning and freeing the buffer
// itself.
void qrvDescriptionSaxHandler::appendText(VaskArrayListT<VaskString>* list, int32_t* count, const char* text)
{
    VaskString value(text);
    if (value.IsNull() || !list->add(value)) {
        setStatus(VASK_ERR_NO_MEMORY);
        return;
    }
    // Raised only after a successful add, so the count does not include an entry that is missing
    // from the list.
    ++*count;
}

// Fills the entry of the open category in one of the two parallel lists. Takes ownership of text,
// which is released on every path because the list keeps a VaskString instead of the buffer.
void qrvDescriptionSaxHandler::setCategoryEntry(VaskArrayListT<VaskString>* list, char* text)
{
    std::unique_ptr<char[]> owned(text);
    const int index = m_info->categoryCount;
    // The open category's entry has index categoryCount, because the count is raised only when the
    // category ends. Without such an entry the value is dropped.
    if (index < 0 || index >= list->size()) {
        return;
    }
    // A second value of the same kind within one category: the first is kept, and the duplicate
    // status still lets reading go on.
    if (!list->get(index).IsNull()) {
        setStatus(UPNP_ERR_DESC_DUPLICATE);
        return;
    }
    VaskString value(owned.get());
    if (value.IsNull()) {
        setStatus(VASK_ERR_NO_MEMORY);
        return;
    }
    list->get(index) = value;
}

// Builds one code entry from the text, which it takes over, and the command saved by EnterElement.
// A code without that attribute gets a null command.
void qrvDescriptionSaxHandler::leaveKoplCode(char* text)
{
    std::unique_ptr<char[]> owned(text);
    // Both buffers get an owner before the first allocation that can fail, so the early return
    // below frees them. Clearing the member then prevents a second delete in the destructor.
    std::unique_ptr<char[]> command(m_pendingCommand);
    m_pendingCommand = nullptr; // taken by this code, never carried to the next
    X_KOPLCode* code = new (std::nothrow) X_KOPLCode{nullptr, nullptr};
    if (code == nullptr) {
        setStatus(VASK_ERR_NO_MEMORY);
        return;
    }
    code->command = command.release();
    code->code = owned.release();
    // The entry holds plain pointers by now, so a failed add has to free both texts and the struct
    // by hand. After a successful add they belong to the record's list.
    if (!m_info->koplCodeList->add(code)) {
        delete[] code->code;
        delete[] code->command;
        delete code;
        setStatus(VASK_ERR_NO_MEMORY);
        return;
    }
    ++m_info->koplCodeCount;
}

// Stores the text of a finished extension element, or checks a finished block. The children of a
// block end before the block does, so their values are already in the record when the check runs.
int qrvDescriptionSaxHandler::LeaveElement(int id, const char* name, const char* text)
{
    // Has to come before the text gets an owner here: the base's LeaveElement takes ownership of
    // the same buffer, and two owners would delete it twice.
    if (!isExtension(id)) {
        return upnpDescriptionSaxHandler::LeaveElement(id, name, text);
    }
    // Owned before the status test, so the text of a skipped element is freed too.
    std::unique_ptr<char[]> owned(const_cast<char*>(text));
    if (!isParseContinue() || m_info == nullptr) {
        return 0;
    }
    QrvDDExtInfo* info = m_info;
    // Single-value elements only select their destination in the switch; the hand-over is done
    // once, after it. The remaining cases do their work in place and leave this null.
    char** field = nullptr;
    switch (id) {
    case ID_PROTOCOL_VERSION:
        field = &info->protocolVersion;
        break;
    case ID_MEDIA_TYPE_CODE:
        field = &info->mediaTypeCode;
        break;
    case ID_DEVICE_CAPABILITIES:
        field = &info->deviceCapabilities;
        break;
    case ID_MUSIC_FUNCTION_CODE:
        field = &info->musicFunctionCode;
        break;
    case ID_PHOTO_FUNCTION_CODE:
        field = &info->photoFunctionCode;
        break;
    case ID_VIDEO_FUNCTION_CODE:
        field = &info->videoFunctionCode;
        break;
    case ID_VIDEO_ROOT:
        field = &info->videoRoot;
        break;
    case ID_MUSIC_ROOT:
        field = &info->musicRoot;
        break;
    case ID_PHOTO_ROOT:
        field = &info->photoRoot;
        break;
    case ID_AGGREGATION_FLAGS:
        field = &info->aggregationFlags;
        break;
    case ID_KOPL_VERSION:
        field = &info->koplVersion;
        break;
    case ID_TROVEL_VERSION:
        field = &info->trovelVersion;
        break;
    case ID_MAX_BGM_COUNT:
        field = &info->maxBGMCount;
        break;
    case ID_VIDEO_AUTO_SYNC_CONTAINER:
        field = &info->videoAutoSyncContainer;
        break;
    case ID_WAKEUP_ON_LAN:
        field = &info->wakeupOnLAN;
        break;
    case ID_VIDEO_LIVE_TUNER_CONTAINER:
        field = &info->videoLiveTunerContainer;
        break;
    case ID_STANDARD_CDS:
        appendText(info->standardCDSList, &info->standardCDSCount, owned.get());
        break;
    case ID_STANDARD_DMR:
        appendText(info->standardDMRList, &info->standardDMRCount, owned.get());
        break;
    case ID_TROVEL_MODE:
        appendText(info->trovelModeList, &info->trovelModeCount, owned.get());
        break;
    case ID_QRV_DEVICE_INFO:
        if (!checkRequiredTag()) {
            setStatus(UPNP_ERR_DESC_EXTENSION);
        }
        break;
    case ID_KOPL_DEVICE_INFO:
        if (info->koplVersion == nullptr) {
            setStatus(UPNP_ERR_DESC_EXTENSION);
        }
        break;
    // Only categories that carried at least one value are counted, so a list made up of empty
    // categories fails here as well.
    case ID_KOPL_CATEGORY_LIST:
        if (info->categoryCount == 0) {
            setStatus(UPNP_ERR_DESC_EXTENSION);
        }
        break;
    case ID_MUSIC_TROVEL:
        if (info->trovelVersion == nullptr || info->trovelModeCount == 0) {
            setStatus(UPNP_ERR_DESC_EXTENSION);
        }
        break;
    case ID_KOPL_CODE_LIST:
        if (info->koplCodeCount == 0) {
            setStatus(UPNP_ERR_DESC_EXTENSION);
        }
        break;
    // Closes the entries opened by EnterElement. One value is enough to count the category, and
    // the other stays a null string, so the indexes of both lists keep matching. If neither came,
    // both entries are removed; otherwise the next category's entries would land at index + 1
    // while its values went to index.
    case ID_KOPL_CATEGORY: {
        const int index = info->categoryCount;
        if (index < info->categoryInfoList->size() && index < info->blasterPortList->size()) {
            if (!info->categoryInfoList->get(index).IsNull() || !info->blasterPortList->get(index).IsNull()) {
                ++info->categoryCount;
            } else {
                info->categoryInfoList->removeAt(index);
                info->blasterPortList->removeAt(index);
            }
        }
        break;
    }
    case ID_CATEGORY_INFO:
        setCategoryEntry(info->categoryInfoList, owned.release());
        break;
    case ID_BLASTER_PORT:
        setCategoryEntry(info->blasterPortList, owned.release());
        break;
    case ID_KOPL_CODE:
        leaveKoplCode(owned.release());
        break;
    default:
        break;
    }
    // setContent takes over the buffer: it keeps the first value and treats a repeated element as
    // a duplicate. Text that no field wanted is freed on return.
    if (field != nullptr && owned != nullptr) {
        setContent(owned.release(), field);
    }
    return 0;
}
