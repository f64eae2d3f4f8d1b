// Fesca's six actions behind dlnadmcCallSoapAction: the name and the number of texts are
// checked against the table before anything is sent.
#include "dlnadmcFesca.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "DlnaJniLastError.h"
#include "UpnpCpX_AbortAction.h"
#include "UpnpCpX_EntryAction.h"
#include "UpnpCpX_GetDeviceInfoAction.h"
#include "UpnpCpX_GetStateAction.h"
#include "UpnpCpX_LeaveAction.h"
#include "UpnpCpX_StartAction.h"
#include "UpnpStatus.h"
#include "VaskCsvString.h"
#include "VaskStatus.h"

namespace
{

// Runs one SOAP action chosen by name and returns its results as an array of newly allocated
// texts. CallSoapAction finds the row in kActions, checks the input count and calls the step with
// the same index. Each step converts its texts, executes the action, stores the outcome under the
// UDN and, on success, hands over its output texts or sets the count to 0. UPNP_ERR_INVALID from a
// step replaces whatever error was stored before with an internal error. On success the texts in
// out belong to the caller.
const char kServiceType[] = "urn:schemas-tavo-com:service:Fesca";

enum {
    FESCA_LIST_BYTES_PER_ELEMENT = 69, // a UDN with every character escaped, and its separator
};

typedef int (dlnadmcFesca::*Step)(const char*, UpnpCpService*, const char**, char**, int*);

struct FescaAction {
    const char* name;
    int inCount;
};

// The row number is also the index into steps[] in CallSoapAction, so both tables must keep the
// same order. The row with the null name ends the search in actionIndex.
const FescaAction kActions[] = {
    {"X_GetDeviceInfo", 0}, {"X_GetState", 0}, {"X_Start", 2}, {"X_Entry", 2},
    {"X_Leave", 2},         {"X_Abort", 1},    {nullptr, 0},
};

// A comma-separated list of a text; null and "" are the empty list (Parse makes one empty
// element of ""). Null without memory or for a malformed text.
std::unique_ptr<VaskCsvString> ParseList(const char* text)
{
    std::unique_ptr<VaskCsvString> list;
    if (text == nullptr || text[0] == '\0') {
        list.reset(new (std::nothrow) VaskCsvString(0));
    } else {
        list.reset(new (std::nothrow) VaskCsvString(text));
    }
    // A constructor cannot return an error, so a text that failed to parse shows only in the
    // status.
    if (!list || list->GetStatus() != VASK_OK) {
        return nullptr;
    }
    return list;
}

void StoreOutcome(int rc, UpnpCpGenericAction& action, const char* udn)
{
    if (rc == 0) {
        DlnaJni_SetError(0, nullptr, udn);
    } else {
        DlnaJni_SetError(rc, action.GetErrorDescription(), udn);
    }
}

// Moves the made texts into out; UPNP_ERR_INVALID (and nothing moved) when one is missing.
int HandOver(std::unique_ptr<char[]>* texts, int count, char** out, int* outCount)
{
    // All texts are checked before the first is released. On failure they therefore still belong
    // to the caller's array, which frees them, and out is left untouched.
    for (int i = 0; i < count; ++i) {
        if (!texts[i]) {
            return UPNP_ERR_INVALID;
        }
    }
    for (int i = 0; i < count; ++i) {
        out[i] = texts[i].release();
    }
    *outCount = count;
    return 0;
}

// Turns null into "", so a value the device left out becomes an empty text and does not make
// HandOver fail. Null comes back only without memory.
char* Copy(const char* text)
{
    if (text == nullptr) {
        text = "";
    }
    size_t n = strlen(text) + 1;
    char* copy = new (std::nothrow) char[n];
    if (copy != nullptr) {
        memcpy(copy, text, n);
    }
    return copy;
}

// The row of the action in the table, or -1.
int actionIndex(const char* name)
{
    for (int i = 0; name != nullptr && kActions[i].name != nullptr; ++i) {
        // The comparison is exact, case included: "X_Start" gives 2, "x_start" gives -1.
        if (strcmp(kActions[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

const char* dlnadmcFesca::GetServiceType()
{
    return kServiceType;
}

int dlnadmcFesca::CallSoapAction(const char* udn, UpnpCpService* service, const char* actionName,
                                 const char** in, int inCount, char** out, int* outCount)
{
    static const Step steps[] = {&dlnadmcFesca::callX_GetDeviceInfo, &dlnadmcFesca::callX_GetState,
                                 &dlnadmcFesca::callX_Start,         &dlnadmcFesca::callX_Entry,
                                 &dlnadmcFesca::callX_Leave,         &dlnadmcFesca::callX_Abort};
    const int index = actionIndex(actionName);
    // The count check is what lets the steps read in[0] and in[1] without looking: X_Abort is
    // reached only with one text, X_Start, X_Entry and X_Leave only with two.
    if (index < 0 || index >= static_cast<int>(sizeof steps / sizeof steps[0]) ||
        inCount != kActions[index].inCount || out == nullptr || outCount == nullptr) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return UPNP_ERR_INVALID;
    }
    int rc = (this->*steps[index])(udn, service, in, out, outCount);
    // This also covers an action that succeeded but whose texts could not be made: the step had
    // already stored 0, which must not stand beside a failing return code.
    if (rc == UPNP_ERR_INVALID) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
    }
    return rc;
}

int dlnadmcFesca::callX_GetDeviceInfo(const char* udn, UpnpCpService* service, const char**, char** out,
                                      int* outCount)
{
    UpnpCpX_GetDeviceInfoAction action(service);
    int rc = action.Execute();
    StoreOutcome(rc, action, udn);
    if (rc != 0) {
        return rc;
    }
    // The order in this array is the order the caller sees in out, here the capability and then
    // the port.
    std::unique_ptr<char[]> texts[] = {
        std::unique_ptr<char[]>(ToUnsignedString(action.GetSingerCapability())),
        std::unique_ptr<char[]>(ToUnsignedString(action.GetTransportPort()))};
    return HandOver(texts, 2, out, outCount);
}

int dlnadmcFesca::callX_GetState(const char* udn, UpnpCpService* service, const char**, char** out,
                                 int* outCount)
{
    UpnpCpX_GetStateAction action(service);
    int rc = action.Execute();
    StoreOutcome(rc, action, udn);
    if (rc != 0) {
        return rc;
    }
    // Each getter's result is owned at once, so an early return or a failed allocation further
    // down leaks none of them.
    std::unique_ptr<char[]> state(action.GetFescaState());
    std::unique_ptr<char[]> mode(action.GetFescaMode());
    std::unique_ptr<char[]> song(action.GetFescaSong());
    std::unique_ptr<VaskCsvString> listeners(action.GetListenerList());
    std::unique_ptr<char[]> singer(action.GetSingerUUID());
    // Eight texts in a fixed order, so out needs room for eight. A missing text or list becomes
    // "", which keeps the later positions in place.
    std::unique_ptr<char[]> texts[] = {
        std::unique_ptr<char[]>(state ? state.release() : Copy(nullptr)),
        std::unique_ptr<char[]>(mode ? mode.release() : Copy(nullptr)),
        std::unique_ptr<char[]>(song ? song.release() : Copy(nullptr)),
        std::unique_ptr<char[]>(ToUnsignedString(action.GetSessionID())),
        std::unique_ptr<char[]>(ToUnsignedString(action.GetNumberOfListeners())),
        std::unique_ptr<char[]>(listeners ? UdnListToString(listeners.get()) : Copy(nullptr)),
        std::unique_ptr<char[]>(singer ? singer.release() : Copy(nullptr)),
        std::unique_ptr<char[]>(ToUnsignedString(action.GetSingerSessionID())),
    };
    return HandOver(texts, 8, out, outCount);
}

int dlnadmcFesca::callX_Start(const char* udn, UpnpCpService* service, const char** in, char** out,
                              int* outCount)
{
    // Parsed before the action exists, so a malformed list sends nothing to the device. Being
    // declared first, the list also outlives the action built from it.
    std::unique_ptr<VaskCsvString> listeners = ParseList(in[1]);
    if (!listeners) {
        return UPNP_ERR_INVALID;
    }
    UpnpCpX_StartAction action(service, in[0], *listeners);
    int rc = action.Execute();
    StoreOutcome(rc, action, udn);
    if (rc != 0) {
        return rc;
    }
    std::unique_ptr<char[]> texts[] = {
        std::unique_ptr<char[]>(ToUnsignedString(action.GetSingerSessionID()))};
    return HandOver(texts, 1, out, outCount);
}

int dlnadmcFesca::callX_Entry(const char* udn, UpnpCpService* service, const char** in, char**, int* outCount)
{
    std::unique_ptr<VaskCsvString> listeners = ParseList(in[1]);
    if (!listeners) {
        return UPNP_ERR_INVALID;
    }
    UpnpCpX_EntryAction action(service, ParseSessionId(in[0]), *listeners);
    int rc = action.Execute();
    StoreOutcome(rc, action, udn);
    // There are no output texts, so out is not touched. The count is written only on success, and
    // a caller must look at the return code before reading it.
    if (rc == 0) {
        *outCount = 0;
    }
    return rc;
}

int dlnadmcFesca::callX_Leave(const char* udn, UpnpCpService* service, const char** in, char**, int* outCount)
{
    std::unique_ptr<VaskCsvString> listeners = ParseList(in[1]);
    if (!listeners) {
        return UPNP_ERR_INVALID;
    }
    UpnpCpX_LeaveAction action(service, ParseSessionId(in[0]), *listeners);
    int rc = action.Execute();
    StoreOutcome(rc, action, udn);
    if (rc == 0) {
        *outCount = 0;
    }
    return rc;
}

// Takes the session id alone, with no listener list to parse, so nothing can fail here before the
// action is executed.
int dlnadmcFesca::callX_Abort(const char* udn, UpnpCpService* service, const char** in, char**, int* outCount)
{
    UpnpCpX_AbortAction action(service, ParseSessionId(in[0]));
    int rc = action.Execute();
    StoreOutcome(rc, action, udn);
    if (rc == 0) {
        *outCount = 0;
    }
    return rc;
}

char* dlnadmcFesca::UdnListToString(VaskCsvString* list)
{
    if (list == nullptr) {
        return nullptr;
    }
    // Two elements give 2 * 69 + 1 = 139 bytes, an empty list gives 1, just the terminator.
    unsigned long size = static_cast<unsigned long>(list->GetCount()) * FESCA_LIST_BYTES_PER_ELEMENT + 1;
    for (;;) {
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
        if (!buffer) {
            return nullptr;
        }
        buffer[0] = '\0';
        int rc = list->Serialize(buffer.get(), size);
        if (rc == 0) {
            return buffer.release();
        }
        // Every element at most doubles once escaped, so one doubling past the first guess
        // normally suffices; the bound only stops a list that cannot be serialised at all.
        if (rc != VASK_ERR_BUFFER_TOO_SMALL || size > (1UL << 30)) {
            return nullptr;
        }
        // The test above lets at most 2^30 through, so the doubled size is at most 2^31 and cannot
        // wrap even in a 32-bit unsigned long. The smaller buffer is freed before the next one is
        // made.
        size *= 2;
    }
}

// Reads a decimal number and stops at the first character that is no digit, without reporting an
// error: "12ab" gives 12, while "abc", "" and null give 0.
uint32_t dlnadmcFesca::ParseSessionId(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    while (isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    uint32_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10u + static_cast<uint32_t>(*text - '0'); // wraps modulo 2^32
        ++text;
    }
    // Unsigned subtraction wraps, so a session id written as a signed number maps to the same 32
    // bits: "-1" gives 4294967295.
    return negative ? 0u - value : value;
}

char* dlnadmcFesca::ToUnsignedString(uint32_t value)
{
    // The largest value, 4294967295, takes ten digits and a terminator, so 16 bytes always
    // suffice. Null without memory, which HandOver reports as UPNP_ERR_INVALID.
    char* text = new (std::nothrow) char[16];
    if (text != nullptr) {
        snprintf(text, 16, "%u", value);
    }
    return text;
}
