// Argument reading and answer building of the renderer action handlers.
#include "upnpRendererDevAction.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "PplString.h"
#include "UpnpAvStatus.h"
#include "UpnpAvUtil.h"
#include "UpnpCsvString.h"
#include "upnpAvDevArgs.h"

// Reads the in-arguments of a renderer action and builds its answer. The constructor keeps the
// service's own fault code, which readArguments returns in place of the parser's when the
// InstanceID is malformed. An upnpRendererOutList remembers its first failure in m_status and
// ignores later additions, so a handler can add arguments without checks and learn the outcome
// from Finish. Until Finish succeeds the list owns its records, afterwards the caller does.
upnpRendererDevAction::upnpRendererDevAction(UpnpService* service, const char* name, int instanceError)
    : upnpAvDevAction(service, name), m_instanceError(instanceError)
{
}

int upnpRendererDevAction::readArguments(int argc, Arguments* in, const char* const* names, int count,
                                         const char** values, unsigned int* id) const
{
    int rc = upnpAvDev::FindArguments(argc, in, names, count, values);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    uint32_t value = 0;
    // values[0] is the InstanceID only because the name tables start with it; *id stays untouched
    // on failure.
    if (upnpAvDev::ParseU32(values[0], &value) != UPNP_AV_OK) {
        return m_instanceError;
    }
    *id = value;
    return UPNP_AV_OK;
}

int upnpRendererDevAction::parseMute(const char* text, bool* mute)
{
    if (PplStrCaseCmp(text, "true") == 0 || PplStrCaseCmp(text, "yes") == 0) {
        *mute = true;
        return UPNP_AV_OK;
    }
    if (PplStrCaseCmp(text, "false") == 0 || PplStrCaseCmp(text, "no") == 0) {
        *mute = false;
        return UPNP_AV_OK;
    }
    // Reached when no word matched: "0" is false, "3" is true and "-1" gives the error, with *mute
    // left as it was.
    int64_t n = 0;
    if (PplStrToInt64(text, &n) != PPL_STATUS_OK || n < 0) {
        return UPNP_AV_DEV_ERR_BAD_ARGS;
    }
    *mute = n > 0;
    return UPNP_AV_OK;
}

int upnpRendererDevAction::parseRange(const char* text, long min, long max, long* value)
{
    int64_t n = 0;
    // The bounds are tested on the 64-bit number, so the narrowing to long below cannot change it.
    if (PplStrToInt64(text, &n) != PPL_STATUS_OK || n < min || n > max) {
        return UPNP_AV_DEV_ERR_BAD_ARGS;
    }
    *value = static_cast<long>(n);
    return UPNP_AV_OK;
}

upnpRendererOutList::~upnpRendererOutList()
{
    for (int i = 0; i < m_count; i++) {
        delete[] m_items[i]->name;
        delete[] m_items[i]->value;
        delete m_items[i];
    }
}

void upnpRendererOutList::add(const char* name, const char* value)
{
    if (m_status != UPNP_AV_OK) {
        return;
    }
    if (m_count >= upnpRendererDevAction::MAX_OUT) {
        m_status = UPNP_AV_ERR_TRUNCATED;
        return;
    }
    std::unique_ptr<Arguments> item(new (std::nothrow) Arguments{nullptr, nullptr});
    if (!item) {
        m_status = UPNP_AV_ERR_NO_MEMORY;
        return;
    }
    item->name = UpnpAvUtilCreateCopyString(name);
    item->value = UpnpAvUtilCreateCopyString(value);
    if (item->name == nullptr || item->value == nullptr) {
        // The unique_ptr frees only the record, so whichever copy did succeed is deleted by hand.
        delete[] item->name;
        delete[] item->value;
        m_status = UPNP_AV_ERR_NO_MEMORY;
        return;
    }
    m_items[m_count++] = item.release();
}

void upnpRendererOutList::Text(const char* name, const char* value)
{
    if (value == nullptr) {
        value = "";
    }
    // 8192 characters pass and 8193 fail; add then sees the status and stores nothing.
    if (m_status == UPNP_AV_OK && strlen(value) > upnpRendererDevAction::MAX_TEXT_LENGTH) {
        m_status = UPNP_AV_ERR_TRUNCATED;
    }
    add(name, value);
}

void upnpRendererOutList::Unsigned(const char* name, unsigned int value)
{
    char text[upnpRendererDevAction::NUMBER_SIZE];
    snprintf(text, sizeof text, "%u", value);
    add(name, text);
}

void upnpRendererOutList::Signed(const char* name, int value)
{
    // -2147483648 has 11 characters and with the terminator fills the 12 bytes exactly.
    char text[upnpRendererDevAction::NUMBER_SIZE];
    snprintf(text, sizeof text, "%d", value);
    add(name, text);
}

void upnpRendererOutList::Volume(const char* name, unsigned int value)
{
    char text[upnpRendererDevAction::VOLUME_SIZE];
    snprintf(text, sizeof text, "%u", value);
    add(name, text);
}

void upnpRendererOutList::VolumeDB(const char* name, int value)
{
    char text[upnpRendererDevAction::VOLUME_SIZE];
    snprintf(text, sizeof text, "%d", value);
    add(name, text);
}

void upnpRendererOutList::List(const char* name, const UpnpCsvString* list)
{
    if (m_status != UPNP_AV_OK) {
        return;
    }
    std::unique_ptr<char[]> text(new (std::nothrow) char[upnpRendererDevAction::LIST_SIZE]);
    if (!text) {
        m_status = UPNP_AV_ERR_NO_MEMORY;
        return;
    }
    text[0] = '\0';
    // Null and empty lists skip Serialize and still add the argument, with an empty text.
    if (list != nullptr && list->GetCount() > 0) {
        int rc = list->Serialize(text.get(), upnpRendererDevAction::LIST_SIZE);
        if (rc != UPNP_AV_OK) {
            m_status = rc;
            return;
        }
    }
    add(name, text.get());
}

int upnpRendererOutList::Finish(int* outCount, Arguments*** out)
{
    *outCount = 0;
    *out = nullptr;
    // A list without arguments leaves *out null with count 0 and returns 0 if nothing failed.
    if (m_status != UPNP_AV_OK || m_count == 0) {
        return m_status;
    }
    Arguments** list = new (std::nothrow) Arguments*[m_count];
    if (list == nullptr) {
        // m_count is still set here, so the destructor frees the records.
        return UPNP_AV_ERR_NO_MEMORY;
    }
    for (int i = 0; i < m_count; i++) {
        list[i] = m_items[i];
    }
    *outCount = m_count;
    *out = list;
    // Gives up ownership; without this the destructor would free records the caller now holds.
    m_count = 0;
    return UPNP_AV_OK;
}
