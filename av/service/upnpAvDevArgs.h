// What every hosted AV action handler shares: finding its in-arguments by name, reading
// their numbers, and filling the out-list that the service escapes, answers and frees.
// Out-values are plain copies here; the service escapes each of them once.
#ifndef UPNP_AV_DEV_ARGS_H
#define UPNP_AV_DEV_ARGS_H

#include <cstdint>

#include "UpnpArgument.h"

class UpnpAvResult;
class UpnpCdsResult;
class UpnpCsv;
class UpnpMmFilter;
class UpnpCsvString;
class UpnpCsvUI4;
class UpnpService;
class UpnpStateVariable;

namespace upnpAvDev
{

enum {
    NUMBER_TEXT_SIZE = 12,        // "%u" and "%d" with their terminator
    LIST_TEXT_SIZE = 65536,       // a serialised CSV list with its terminator
    DOCUMENT_TEXT_SIZE = 204800,  // a document placed into an argument, with its terminator
    SOAP_RESPONSE_LIMIT = 200704, // what the SOAP server still sends
};

// values[k] points at the value of names[k] inside in (borrowed; "" for a null value).
// 402 for fewer than one argument, a known name given twice, or one that is missing;
// unknown names are skipped.
int FindArguments(int argc, const Arguments* in, const char* const* names, int count, const char** values);
// Decimal u32 after leading blanks; decimal i32. 0, or 7000 for anything else.
int ParseU32(const char* text, uint32_t* value);
int ParseI32(const char* text, int32_t* value);
// A new[] copy, null without memory (or for null).
char* CopyText(const char* text);

// New lists parsed from the current value of variable i; 2002 when the copy or the list
// cannot be made.
int ListOfVariable(UpnpStateVariable* table, int i, UpnpCsvString** list);
int ListOfVariable(UpnpStateVariable* table, int i, UpnpCsvUI4** list);

// A zeroed list of count records: on a failure half-way the service frees what exists.
int NewOutList(int count, int* outCount, Arguments*** out);
// Record i of the list: the name and the value copied. 0, or 2002 (7000 for a null value).
int SetText(Arguments** out, int i, const char* name, const char* value);
int SetU32(Arguments** out, int i, const char* name, uint32_t value);
int SetI32(Arguments** out, int i, const char* name, int32_t value);
// The list serialised into LIST_TEXT_SIZE bytes; 7004 when it does not fit, 7000 for null.
int SetList(Arguments** out, int i, const char* name, const UpnpCsv* list);
// The document written without escaping; filter null writes it whole. 7004 when it cannot
// be measured or does not fit DOCUMENT_TEXT_SIZE with its terminator; 7000 for null.
int SetDocument(Arguments** out, int i, const char* name, UpnpAvResult* document, const UpnpMmFilter* filter);

// The four out-arguments of Browse and Search. The Result keeps the longest leading run of
// objects whose escaped document fits the SOAP response beside the other arguments; the
// others are deleted and NumberReturned becomes the objects kept. 7004 when not even the
// first object fits.
int CdsResultResponse(const UpnpService* service, const char* actionName, UpnpCdsResult* result,
                      const UpnpMmFilter* filter, uint32_t numberReturned, uint32_t totalMatches,
                      uint32_t updateId, int* outCount, Arguments*** out);

} // namespace upnpAvDev

#endif
