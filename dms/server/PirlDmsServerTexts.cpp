// The process-wide texts of the media server behind one mutex; every reader gets a copy.
#include "PirlDmsServerTexts.h"

#include <string.h>

#include <initializer_list>
#include <new>

#include "VaskMutex.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace PirlDmsServerTexts
{

namespace
{

// Setters duplicate the incoming text before they take the mutex, then free the old text and store
// the copy under it, so a failed allocation leaves the old value standing. Readers duplicate under
// the same mutex and own the result, so no pointer into the shared state gets out. Records passed
// in belong to the caller, and FreeInfo is the clean-up for both filling and copying them.
// BuildUdn is plain text work and touches no shared state.
enum { HN = 1 }; // the index of hn among the five parts

struct Texts {
    VaskMutex mutex;
    char* documentRoot = nullptr;
    char* udnFormat = nullptr;
    char* udn = nullptr;
    char* info[5] = {nullptr, nullptr, nullptr, nullptr, nullptr}; // av, hn, cn, mn, mv
    char* friendlyName = nullptr;
};

// The function-local static is constructed at the first call, so the texts are usable even while
// other statics are being initialised, and the language makes that construction thread-safe.
Texts& State()
{
    static Texts texts;
    return texts;
}

// slot is a reference into State(), so the caller picks the text and the swap happens here. A null
// text skips the copy and clears the slot.
int replace(char*& slot, const char* text)
{
    char* copy = nullptr;
    if (text != nullptr) {
        copy = vaskUtilStrDup(text);
        if (copy == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    VaskMutexGuard guard(State().mutex);
    delete[] slot;
    slot = copy;
    return VASK_OK;
}

// slot is passed by reference so that the pointer is read only under the lock; passed by value, it
// could be freed by a setter before the duplicate is made.
char* copyOf(char* const& slot)
{
    VaskMutexGuard guard(State().mutex);
    return slot != nullptr ? vaskUtilStrDup(slot) : nullptr;
}

} // namespace

int SetDocumentRoot(const char* root)
{
    return replace(State().documentRoot, root);
}
int SetUdnFormat(const char* format)
{
    return replace(State().udnFormat, format);
}
int SetUdn(const char* udn)
{
    return replace(State().udn, udn);
}

int SetServerInfo(const char* av, const char* hn, const char* cn, const char* mn, const char* mv)
{
    const char* given[5] = {av != nullptr ? av : "", hn, cn != nullptr ? cn : "", mn != nullptr ? mn : "",
                            mv != nullptr ? mv : ""};
    char* copies[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < 5; ++i) {
        // The five copies are made before a stored part changes, so the parts are replaced
        // together or not at all. If the third copy fails, the first two are freed and the other
        // entries are still null, which delete[] accepts.
        if (given[i] != nullptr && (copies[i] = vaskUtilStrDup(given[i])) == nullptr) {
            for (char* c : copies) {
                delete[] c;
            }
            return VASK_ERR_NO_MEMORY;
        }
    }
    VaskMutexGuard guard(State().mutex);
    for (int i = 0; i < 5; ++i) {
        delete[] State().info[i];
        State().info[i] = copies[i];
    }
    return VASK_OK;
}

char* CopyDocumentRoot()
{
    return copyOf(State().documentRoot);
}
char* CopyUdnFormat()
{
    return copyOf(State().udnFormat);
}
char* CopyUdn()
{
    return copyOf(State().udn);
}

void FreeInfo(PometDeviceInformation* info)
{
    if (info == nullptr) {
        return;
    }
    // delete[] runs on whatever the record holds, so on entry its texts must be null or new[]
    // memory. Nulling them makes a second call harmless.
    for (char** field : {&info->av, &info->hn, &info->cn, &info->mn, &info->mv, &info->pa, &info->pl}) {
        delete[] * field;
        *field = nullptr;
    }
}

int FillServerInfo(PometDeviceInformation* info)
{
    if (info == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // Refilling the same record does not leak, but pointers taken from it earlier dangle from here
    // on.
    FreeInfo(info);
    char** fields[5] = {&info->av, &info->hn, &info->cn, &info->mn, &info->mv};
    bool ok = true;
    {
        // One lock covers the five copies, so a concurrent SetServerInfo cannot leave a mix of old
        // and new parts in the record.
        VaskMutexGuard guard(State().mutex);
        // Every part but hn starts as an empty text; hn is absent until given.
        for (int i = 0; i < 5 && ok; ++i) {
            const char* text = State().info[i] != nullptr ? State().info[i] : i == HN ? nullptr : "";
            if (text != nullptr) {
                *fields[i] = vaskUtilStrDup(text);
                // A failed copy ends the loop through its condition, and the shared clean-up below
                // frees what was already made.
                ok = *fields[i] != nullptr;
            }
        }
    }
    if (ok) {
        info->pa = vaskUtilStrDup("");
        info->pl = vaskUtilStrDup("");
        ok = info->pa != nullptr && info->pl != nullptr;
    }
    if (!ok) {
        FreeInfo(info);
        return VASK_ERR_NO_MEMORY;
    }
    return VASK_OK;
}

int CopyInfo(const PometDeviceInformation* from, PometDeviceInformation* to)
{
    if (to == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // to is emptied before from is read, so the two must be different records.
    FreeInfo(to);
    if (from == nullptr) {
        return VASK_OK;
    }
    const char* const src[7] = {from->av, from->hn, from->cn, from->mn, from->mv, from->pa, from->pl};
    char** dst[7] = {&to->av, &to->hn, &to->cn, &to->mn, &to->mv, &to->pa, &to->pl};
    for (int i = 0; i < 7; ++i) {
        // A null source text, as hn may be, stays null in the copy and is no error.
        if (src[i] != nullptr && (*dst[i] = vaskUtilStrDup(src[i])) == nullptr) {
            FreeInfo(to);
            return VASK_ERR_NO_MEMORY;
        }
    }
    return VASK_OK;
}

void BuildUdn(const char* format, const char* value, char* out)
{
    size_t n = 0;
    const size_t limit = UDN_SIZE - 1;
    bool replaced = false;
    // With the format "uuid:%s-%d" and the value "12" the result is "uuid:12-%d": only the first
    // "%s" is replaced. A null format or value counts as empty.
    for (const char* p = format != nullptr ? format : ""; *p != '\0' && n < limit; ++p) {
        if (!replaced && p[0] == '%' && p[1] == 's') {
            replaced = true;
            for (const char* v = value != nullptr ? value : ""; *v != '\0' && n < limit; ++v) {
                out[n++] = *v;
            }
            // This step passes the '%' and the loop's own increment passes the 's'.
            ++p;
            continue;
        }
        out[n++] = *p;
    }
    // n is at most 68 here, so the terminator fits into the 69 bytes.
    out[n] = '\0';
}

void Reset()
{
    // One lock spans all the slots, so the texts are forgotten together; replace would lock for
    // each slot separately.
    VaskMutexGuard guard(State().mutex);
    for (char** slot : {&State().documentRoot, &State().udnFormat, &State().udn}) {
        delete[] * slot;
        *slot = nullptr;
    }
    for (char*& text : State().info) {
        delete[] text;
        text = nullptr;
    }
    delete[] State().friendlyName;
    State().friendlyName = nullptr;
}

int SetFriendlyName(const char* name)
{
    if (name == nullptr) {
        return replace(State().friendlyName, nullptr);
    }
    size_t length = strlen(name);
    // name[length] is the first byte cut off. While it is a continuation byte the cut lies inside
    // a character and moves back: with a three-byte character at offsets 254 to 256, name[255] is
    // a continuation byte, so length drops to 254 and the character is left out whole.
    if (length > FRIENDLY_NAME_MAX) {
        length = FRIENDLY_NAME_MAX;
        // Never half a UTF-8 sequence: the name reaches XML and Java.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    char* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(copy, name, length);
    copy[length] = '\0';
    VaskMutexGuard guard(State().mutex);
    delete[] State().friendlyName;
    State().friendlyName = copy;
    return VASK_OK;
}

char* CopyFriendlyName()
{
    return copyOf(State().friendlyName);
}

} // namespace PirlDmsServerTexts
