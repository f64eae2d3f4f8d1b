// Argument lookup, number parsing and out-list records of the hosted AV action handlers.
#include "upnpAvDevArgs.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "UpnpAvResult.h"
#include "UpnpAvStatus.h"
#include "UpnpAvUtil.h"
#include "UpnpCdsResult.h"
#include "UpnpCsv.h"
#include "UpnpCsvString.h"
#include "UpnpCsvUI4.h"
#include "UpnpMmFilter.h"
#include "UpnpService.h"
#include "UpnpStateVariable.h"
#include "upnpSoapResponse.h"

namespace upnpAvDev
{

// Converts between the text arguments of an action and typed values for the AV handlers. On the
// way in, required arguments are picked by name and numbers are parsed. On the way out, NewOutList
// makes an array of empty slots and the Set functions turn each value into text and store it as a
// name and value record through put. CdsResultResponse combines these for object lists: it
// measures the answer without its document, drops trailing objects that exceed the remaining room,
// and then fills four records. Failures come back as codes, with any records already made left in
// the list.
int FindArguments(int argc, const Arguments* in, const char* const* names, int count, const char** values)
{
    // Null means not seen yet, which both the duplicate check and the final check for missing
    // names depend on.
    for (int k = 0; k < count; ++k) {
        values[k] = nullptr;
    }
    // A call without arguments is refused even when count is 0.
    if (argc < 1 || in == nullptr) {
        return UPNP_AV_DEV_ERR_BAD_ARGS;
    }
    for (int i = 0; i < argc; ++i) {
        // Unnamed arguments are skipped, and names that are not in the wanted list are ignored.
        if (in[i].name == nullptr) {
            continue;
        }
        for (int k = 0; k < count; ++k) {
            if (strcmp(in[i].name, names[k]) != 0) {
                continue;
            }
            if (values[k] != nullptr) {
                return UPNP_AV_DEV_ERR_BAD_ARGS;
            }
            // A null value becomes an empty text so that the slot counts as seen: a second
            // argument of that name is then refused as a duplicate. The pointers refer into the
            // input, so they are valid only as long as it is.
            values[k] = in[i].value != nullptr ? in[i].value : "";
            break;
        }
    }
    for (int k = 0; k < count; ++k) {
        if (values[k] == nullptr) {
            return UPNP_AV_DEV_ERR_BAD_ARGS;
        }
    }
    return UPNP_AV_OK;
}

int ParseU32(const char* text, uint32_t* value)
{
    unsigned int parsed = 0;
    // Every conversion failure is folded into UPNP_AV_ERR_INVALID, and value is written even then,
    // so callers must check the code first.
    int rc = UpnpAvUtilString2UI4(text, &parsed);
    *value = parsed;
    return rc == UPNP_AV_OK ? UPNP_AV_OK : UPNP_AV_ERR_INVALID;
}

int ParseI32(const char* text, int32_t* value)
{
    int parsed = 0;
    int rc = UpnpAvUtilString2I4(text, &parsed);
    *value = parsed;
    return rc == UPNP_AV_OK ? UPNP_AV_OK : UPNP_AV_ERR_INVALID;
}

// The copy is released with delete[], as put does through its unique_ptr.
char* CopyText(const char* text)
{
    return UpnpAvUtilCreateCopyString(text);
}

namespace
{

template <class List> int listOf(UpnpStateVariable* table, int i, List** list)
{
    *list = nullptr;
    std::unique_ptr<char[]> value(table != nullptr ? table->GetValue(i) : nullptr);
    if (value == nullptr) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    std::unique_ptr<List> parsed(new (std::nothrow) List(value.get()));
    // Only a lack of memory is refused. A list with another parse status is still handed over, and
    // the caller can read that status from it.
    if (parsed == nullptr || parsed->GetStatus() == UPNP_AV_ERR_NO_MEMORY) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    *list = parsed.release();
    return UPNP_AV_OK;
}

} // namespace

int ListOfVariable(UpnpStateVariable* table, int i, UpnpCsvString** list)
{
    return listOf(table, i, list);
}

int ListOfVariable(UpnpStateVariable* table, int i, UpnpCsvUI4** list)
{
    return listOf(table, i, list);
}

// The slots start as null, so a partly filled list shows which records exist. A count of 0 still
// gets one slot, and outCount stays 0 if the allocation fails.
int NewOutList(int count, int* outCount, Arguments*** out)
{
    *outCount = 0;
    *out = new (std::nothrow) Arguments*[count > 0 ? count : 1]();
    if (*out == nullptr) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    *outCount = count;
    return UPNP_AV_OK;
}

namespace
{

// Takes value (a new[] text) into record i; frees it when the record cannot be made.
int put(Arguments** out, int i, const char* name, char* value)
{
    // Ownership is taken before any check, so each early return frees the text. A null value here
    // means that the copy before the call failed, hence the memory code.
    std::unique_ptr<char[]> owned(value);
    if (owned == nullptr) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    std::unique_ptr<Arguments> record(new (std::nothrow) Arguments{nullptr, nullptr});
    if (record == nullptr) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    record->name = CopyText(name);
    if (record->name == nullptr) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    // The text moves into the record only when nothing can fail any more.
    record->value = owned.release();
    out[i] = record.release();
    return UPNP_AV_OK;
}

} // namespace

int SetText(Arguments** out, int i, const char* name, const char* value)
{
    // Checked apart from the copy, so that a null from the caller is reported as invalid and not
    // as a lack of memory.
    if (value == nullptr) {
        return UPNP_AV_ERR_INVALID;
    }
    return put(out, i, name, CopyText(value));
}

int SetU32(Arguments** out, int i, const char* name, uint32_t value)
{
    char text[NUMBER_TEXT_SIZE];
    // The longest text is 4294967295, 10 characters and the terminator.
    snprintf(text, sizeof text, "%u", static_cast<unsigned int>(value));
    return SetText(out, i, name, text);
}

int SetI32(Arguments** out, int i, const char* name, int32_t value)
{
    char text[NUMBER_TEXT_SIZE];
    // The longest text is -2147483648, 11 characters and the terminator.
    snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return SetText(out, i, name, text);
}

int SetList(Arguments** out, int i, const char* name, const UpnpCsv* list)
{
    if (list == nullptr) {
        return UPNP_AV_ERR_INVALID;
    }
    std::unique_ptr<char[]> text(new (std::nothrow) char[LIST_TEXT_SIZE]);
    if (text == nullptr) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    // Keeps the buffer a valid empty text even if Serialize writes nothing.
    text[0] = '\0';
    int rc = list->Serialize(text.get(), LIST_TEXT_SIZE);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    return SetText(out, i, name, text.get());
}

int SetDocument(Arguments** out, int i, const char* name, UpnpAvResult* document, const UpnpMmFilter* filter)
{
    if (document == nullptr) {
        return UPNP_AV_ERR_INVALID;
    }
    int err = UPNP_AV_OK;
    int length = filter != nullptr ? document->GetSerializedLength(filter, 0, &err)
                                   : document->GetSerializedLength(0, &err);
    // The length excludes the terminator, so a length equal to DOCUMENT_TEXT_SIZE is already one
    // byte too many.
    if (length < 0 || err != UPNP_AV_OK || length >= DOCUMENT_TEXT_SIZE) {
        return UPNP_AV_ERR_TRUNCATED;
    }
    std::unique_ptr<char[]> text(new (std::nothrow) char[length + 1]);
    if (text == nullptr) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    int rc = filter != nullptr ? document->Serialize(text.get(), length + 1, filter, 0)
                               : document->Serialize(text.get(), length + 1, 0);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    // put takes over this buffer directly, which avoids a second copy of a large document.
    return put(out, i, name, text.release());
}

namespace
{

// The bytes of the response without the Result's text, counted as the SOAP server counts
// them (the numbers need no escaping).
int responseOverhead(const UpnpService* service, const char* actionName, const char* numberReturned,
                     const char* totalMatches, const char* updateId, unsigned long* overhead)
{
    // Writable arrays, because AddArgument takes non-const pointers. The names must match the
    // records written by CdsResultResponse, or the measured size would differ from the sent one.
    char result[] = "Result";
    char empty[] = "";
    char nr[] = "NumberReturned";
    char tm[] = "TotalMatches";
    char uid[] = "UpdateID";
    upnpSoapResponse response;
    int rc = response.SetServiceType(service->GetServiceType());
    if (rc == UPNP_AV_OK) {
        rc = response.SetActionName(actionName);
    }
    if (rc == UPNP_AV_OK) {
        rc = response.AddArgument(result, empty);
    }
    if (rc == UPNP_AV_OK) {
        rc = response.AddArgument(nr, const_cast<char*>(numberReturned));
    }
    if (rc == UPNP_AV_OK) {
        rc = response.AddArgument(tm, const_cast<char*>(totalMatches));
    }
    if (rc == UPNP_AV_OK) {
        rc = response.AddArgument(uid, const_cast<char*>(updateId));
    }
    if (rc != UPNP_AV_OK) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    char* text = nullptr;
    unsigned long length = 0;
    // A limit of 0 only measures: the length is stored before the text would be made.
    rc = response.Serialize(0, &text, &length);
    delete[] text;
    // The length decides, not rc: with a limit of 0 an error code is expected although the
    // measurement succeeded.
    if (length == 0) {
        return rc != UPNP_AV_OK ? rc : UPNP_AV_ERR_FAILED;
    }
    *overhead = length;
    return UPNP_AV_OK;
}

// Keeps the longest leading run of objects that fits budget bytes escaped; the count kept
// through *kept. 7004 when an object cannot be measured or none fits.
int fitObjects(UpnpCdsResult* result, const UpnpMmFilter* filter, int64_t budget, int* kept)
{
    std::unique_ptr<UpnpCdsResult> empty(new (std::nothrow) UpnpCdsResult(0));
    if (empty == nullptr) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    int err = UPNP_AV_OK;
    // The empty document is the fixed cost that is paid once, before any object is added.
    int64_t used = empty->GetSerializedLength(filter, 1, &err);
    if (used < 0 || err != UPNP_AV_OK) {
        return err == UPNP_AV_ERR_NO_MEMORY ? err : UPNP_AV_ERR_TRUNCATED;
    }
    if (used > budget) {
        return UPNP_AV_ERR_TRUNCATED;
    }
    const int count = result->GetCount();
    int n = 0;
    for (; n < count; ++n) {
        int64_t length = result->GetObjectSerializedLength(n, filter, 1);
        if (length < 0) {
            return UPNP_AV_ERR_TRUNCATED;
        }
        // With a budget of 1000, an empty document of 200 and objects of 300, 400 and 250, used
        // grows to 500 and 900; the third would make 1150, so two are kept.
        if (used + length > budget) {
            break;
        }
        used += length;
    }
    // Keeping none of several objects would look like an empty answer, so it is an error. A result
    // that was empty from the start passes with 0 kept.
    if (n == 0 && count > 0) {
        return UPNP_AV_ERR_TRUNCATED;
    }
    *kept = n;
    return UPNP_AV_OK;
}

} // namespace

int CdsResultResponse(const UpnpService* service, const char* actionName, UpnpCdsResult* result,
                      const UpnpMmFilter* filter, uint32_t numberReturned, uint32_t totalMatches,
                      uint32_t updateId, int* outCount, Arguments*** out)
{
    // The list is made before the other checks, so later failures leave the caller four slots to
    // release, whether filled or null.
    int rc = NewOutList(4, outCount, out);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    if (result == nullptr) {
        return UPNP_AV_ERR_INVALID;
    }
    if (result->Status() != UPNP_AV_OK) {
        return UPNP_AV_ERR_TRUNCATED; // cannot be measured
    }
    // NumberReturned is counted at its widest: it can only shrink to the objects kept.
    const int count = result->GetCount();
    char nr[NUMBER_TEXT_SIZE];
    char tm[NUMBER_TEXT_SIZE];
    char uid[NUMBER_TEXT_SIZE];
    // With numberReturned 5 and 12 objects, "12" is measured; whichever number is sent later has
    // no more digits than that.
    snprintf(nr, sizeof nr, "%u",
             numberReturned > static_cast<uint32_t>(count) ? numberReturned
                                                           : static_cast<unsigned int>(count));
    snprintf(tm, sizeof tm, "%u", totalMatches);
    snprintf(uid, sizeof uid, "%u", updateId);
    unsigned long overhead = 0;
    rc = responseOverhead(service, actionName, nr, tm, uid, &overhead);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    // Must come before the subtraction, which is unsigned and would wrap to a huge budget.
    if (overhead >= SOAP_RESPONSE_LIMIT) {
        return UPNP_AV_ERR_TRUNCATED;
    }
    int64_t budget = static_cast<int64_t>(SOAP_RESPONSE_LIMIT - overhead);
    if (budget > DOCUMENT_TEXT_SIZE - 1) {
        budget = DOCUMENT_TEXT_SIZE - 1; // the service's escaping buffer, terminator included
    }
    int kept = count;
    rc = fitObjects(result, filter, budget, &kept);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    // The count follows the objects kept, but totalMatches stays, so a control point can see that
    // more remain and ask again from a later index.
    if (kept < count) {
        result->TruncateObjects(kept);
        numberReturned = static_cast<uint32_t>(kept);
    }
    // The document is written only after trimming, so the text and NumberReturned describe the
    // same objects.
    rc = SetDocument(*out, 0, "Result", result, filter);
    if (rc == UPNP_AV_OK) {
        rc = SetU32(*out, 1, "NumberReturned", numberReturned);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetU32(*out, 2, "TotalMatches", totalMatches);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetU32(*out, 3, "UpdateID", updateId);
    }
    return rc;
}

} // namespace upnpAvDev
