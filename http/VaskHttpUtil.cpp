// X-AV information values, RFC 1123 dates, MIME types and the token functions shared by
// the HTTP head parsers.
#include "VaskHttpUtil.h"

#include <new>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "PplString.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// "X-AV-Physical-Unit-Info", ": " and CR LF around the first line of the value.
const size_t kPhysicalUnitLineOverhead = 27;

// HT counts as a control character here. The unsigned parameter lets bytes from 0x80 up pass
// instead of comparing as negative.
bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// True when text holds a control character or one of the characters of forbidden.
bool hasForbidden(const char* text, const char* forbidden)
{
    for (const char* p = text; *p != '\0'; ++p) {
        // An empty forbidden list leaves only the control characters refused. The loop ends before
        // the NUL, which strchr would otherwise find in any list.
        if (isControl(static_cast<unsigned char>(*p)) || strchr(forbidden, *p) != nullptr) {
            return true;
        }
    }
    return false;
}

// Reads one "key = value ;" item at *position. VASK_ERR_ABSENT when the item does not match
// (nothing is read and *position stays); VASK_ERR_NO_MEMORY; 0 with *out a new text and
// *position after the ';' (or at the end). With stripQuotes a value enclosed in double
// quotes loses them. With quotedRun a value that opens with a double quote runs to its
// closing quote before the ';' is looked for, so a quoted value may hold ';'.
int getNextInformation(const char** position, const char* key, size_t keyLength, char** out, bool stripQuotes,
                       bool quotedRun = false)
{
    *out = nullptr;
    const char* p = VaskHttpUtil::SkipSpaces(*position);
    // Only keyLength characters are compared; a longer name such as "avx=1" for the key "av" fails
    // at the '=' test below.
    if (PplStrNCaseCmp(p, key, keyLength) != 0) {
        return VASK_ERR_ABSENT;
    }
    p = VaskHttpUtil::SkipSpaces(p + keyLength);
    if (*p != '=') {
        return VASK_ERR_ABSENT;
    }
    p = VaskHttpUtil::SkipSpaces(p + 1);

    // Stays at the start of the value when quotedRun is off or the quote is never closed; the
    // first ';' then ends the value even inside quotes.
    const char* searchFrom = p;
    if (quotedRun && *p == '"') {
        for (const char* q = p + 1; *q != '\0'; ++q) {
            // An escaped quote does not close the value: in "a\";b" the run goes on to the last
            // quote. The test of q[1] keeps the skip from stepping over the terminator.
            if (*q == '\\' && q[1] != '\0') {
                ++q;
            } else if (*q == '"') {
                searchFrom = q + 1;
                break;
            }
        }
    }
    // Whatever stands between the closing quote and this ';' still belongs to the value.
    const char* valueEnd = strchr(searchFrom, ';');
    const char* next;
    if (valueEnd == nullptr) {
        // The last item may omit its ';'. next then points at the NUL, where a further call finds
        // no key.
        valueEnd = searchFrom + strlen(searchFrom);
        next = valueEnd;
    } else {
        next = valueEnd + 1;
    }
    const char* begin = p;
    const char* end = VaskHttpUtil::TrimEndSpaces(begin, valueEnd);
    // The length test keeps a lone quote from being taken as both the opening and the closing one.
    if (stripQuotes && end - begin >= 2 && *begin == '"' && end[-1] == '"') {
        ++begin;
        --end;
    }
    size_t length = static_cast<size_t>(end - begin);
    // With stripQuotes an empty quoted value has length 0 here and counts as absent, like a
    // missing key.
    if (length < 1 || length > VaskHttpUtil::m_MAX_INFORMATION_LENGTH) {
        return VASK_ERR_ABSENT;
    }
    *out = vaskUtilStrDup(begin, length);
    if (*out == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    *position = next;
    return VASK_OK;
}

// A required item: absent or malformed gives VASK_ERR_MALFORMED.
int getRequired(const char** position, const char* key, char** out, const char* forbidden)
{
    int rc = getNextInformation(position, key, strlen(key), out, true);
    if (rc == VASK_ERR_ABSENT) {
        return VASK_ERR_MALFORMED;
    }
    if (rc != VASK_OK) {
        return rc;
    }
    // Enclosing quotes are gone by now, so a quote found here is a stray one inside the value. The
    // text stays in *out on this failure, and ParsePometDeviceInformation frees it.
    if (strpbrk(*out, forbidden) != nullptr) {
        return VASK_ERR_MALFORMED;
    }
    return VASK_OK;
}

// The items must come in the order av, hn, cn, mn, mv, because each read starts where the last one
// ended. Text after mv is ignored. The fields of info must be null on entry, since they are
// overwritten without being freed.
int parseXavInfo(const char* text, PometDeviceInformation* info)
{
    const char* p = text;
    int rc = getRequired(&p, "av", &info->av, "\" ;");
    if (rc != VASK_OK) {
        return rc;
    }
    // hn is optional: when it is absent p does not move, and cn is looked for at the same place.
    rc = getNextInformation(&p, "hn", 2, &info->hn, true);
    if (rc == VASK_ERR_NO_MEMORY) {
        return rc;
    }
    if (rc == VASK_OK && strpbrk(info->hn, "\";") != nullptr) {
        return VASK_ERR_MALFORMED;
    }
    // The chain stops at the first failure and leaves the texts read so far in info for the caller
    // to free.
    if ((rc = getRequired(&p, "cn", &info->cn, "\";")) != VASK_OK ||
        (rc = getRequired(&p, "mn", &info->mn, "\";")) != VASK_OK ||
        (rc = getRequired(&p, "mv", &info->mv, "\";")) != VASK_OK) {
        return rc;
    }
    return VASK_OK;
}

// A quoted pa loses its quotes and every backslash takes the next character literally.
void unquotePhysicalUnit(char* pa)
{
    // Works in place: out starts one character behind in and never overtakes it, so no character
    // is overwritten before it is read. A text without both quotes is left as it is, backslashes
    // included.
    size_t length = strlen(pa);
    if (length < 2 || pa[0] != '"' || pa[length - 1] != '"') {
        return;
    }
    const char* in = pa + 1;
    const char* end = pa + length - 1;
    char* out = pa;
    while (in < end) {
        // A backslash right before the closing quote has nothing to escape and is kept; without
        // the range test the closing quote would be copied instead.
        if (*in == '\\' && in + 1 < end) {
            ++in;
        }
        *out++ = *in++;
    }
    *out = '\0';
}

int parsePhysicalUnitInfo(const char* text, PometDeviceInformation* info)
{
    const char* p = text;
    // The quotes are left on because unquotePhysicalUnit needs them to tell whether backslashes
    // are escapes. They also let pa="" through the length test, so an empty pa beside a pl can be
    // read back.
    int rc = getNextInformation(&p, "pa", 2, &info->pa, false, true);
    if (rc == VASK_ERR_ABSENT) {
        return VASK_ERR_MALFORMED;
    }
    if (rc != VASK_OK) {
        return rc;
    }
    unquotePhysicalUnit(info->pa);
    // pl is optional; when it is absent the field stays null, and GetPhysicalUnitInfo then falls
    // back to pa.
    rc = getNextInformation(&p, "pl", 2, &info->pl, false);
    return rc == VASK_ERR_NO_MEMORY ? rc : VASK_OK;
}

// Indexed by tm_wday, where 0 is Sunday. Fixed English names keep the date independent of the
// locale, as HTTP requires.
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct MimeEntry {
    const char* extension;
    const char* type;
};

// Extensions are listed without their dot and compared ignoring case.
const MimeEntry kMimeTypes[] = {
    {"xml", "text/xml; charset=\"utf-8\""},
    {"html", "text/html"},
    {"htm", "text/html"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"mpe", "video/mpeg"},
    {"mp3", "video/mpeg"},
    {"mp2", "video/mpeg"},
    {"mp1", "video/mpeg"},
    {"mpga", "video/mpeg"},
    {"wav", "audio/x-wav"},
    {"vfr", "image/x-filmroll"},
    {"vci", "application/x-content-index"},
};

const char kDefaultMimeType[] = "application/octet-stream";

} // namespace

int VaskHttpUtil::CreateXAvInfo(const char* av, const char* hn, const char* cn, const char* mn,
                                const char* mv, char** out)
{
    // *out is set to null before the other checks, so after any later failure the caller holds
    // null and not an old pointer.
    if (out == nullptr) {
        return VASK_ERR_INVALID;
    }
    *out = nullptr;
    if (av == nullptr || cn == nullptr || mn == nullptr || mv == nullptr) {
        return VASK_ERR_INVALID;
    }
    // The values are written without escaping, so the characters the parser uses as delimiters are
    // refused. av goes out unquoted and therefore may not hold a space either.
    if (hasForbidden(av, "\" ;") || (hn != nullptr && hasForbidden(hn, "\";")) || hasForbidden(cn, "\";") ||
        hasForbidden(mn, "\";") || hasForbidden(mv, "\";")) {
        return VASK_ERR_INVALID;
    }
    // Each field is at most the whole budget long, so the length below cannot overflow.
    const size_t limit = m_MAX_XAV_INFO_LENGTH;
    if (strlen(av) > limit || (hn != nullptr && strlen(hn) > limit) || strlen(cn) > limit ||
        strlen(mn) > limit || strlen(mv) > limit) {
        return VASK_ERR_INVALID;
    }
    // The item adds seven characters around hn and a NUL, which fit in the 16 spare bytes. Without
    // hn the item stays empty and the format leaves just one space between av and cn.
    char hnItem[m_MAX_XAV_INFO_LENGTH + 16] = "";
    if (hn != nullptr) {
        snprintf(hnItem, sizeof hnItem, " hn=\"%s\";", hn);
    }
    static const char kFormat[] = "av=%s;%s cn=\"%s\"; mn=\"%s\"; mv=\"%s\";";
    int length = snprintf(nullptr, 0, kFormat, av, hnItem, cn, mn, mv);
    // The limit holds for the whole value, so fields that each passed above can still be too long
    // together.
    if (length < 0 || static_cast<size_t>(length) > limit) {
        return VASK_ERR_INVALID;
    }
    char* value = new (std::nothrow) char[length + 1];
    if (value == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    snprintf(value, static_cast<size_t>(length) + 1, kFormat, av, hnItem, cn, mn, mv);
    *out = value;
    return VASK_OK;
}

int VaskHttpUtil::CreateXAvPhysicalUnitInfo(const char* pa, const char* pl, char** out)
{
    if (out == nullptr) {
        return VASK_ERR_INVALID;
    }
    *out = nullptr;
    if (pa == nullptr) {
        return VASK_ERR_INVALID;
    }
    const bool hasPl = pl != nullptr && *pl != '\0';
    // Nothing to describe is a success with *out null, so a caller must test the text as well as
    // the result.
    if (*pa == '\0' && !hasPl) {
        return VASK_OK;
    }
    // Quotes and backslashes are allowed in pa because they are escaped below. A control character
    // such as CR or LF would break the header line.
    if (hasForbidden(pa, "") || (hasPl && hasForbidden(pl, ""))) {
        return VASK_ERR_INVALID;
    }
    // Counts pa as it will be written: a"b takes 4 characters. Stopping at the line limit keeps
    // the sums below small.
    size_t escaped = 0;
    for (const char* p = pa; *p != '\0'; ++p) {
        escaped += (*p == '\\' || *p == '"') ? 2 : 1;
        if (escaped > m_MAX_XAV_LINE_LENGTH) {
            return VASK_ERR_INVALID;
        }
    }
    const size_t plLength = hasPl ? strlen(pl) : 0;
    if (plLength > m_MAX_XAV_LINE_LENGTH) {
        return VASK_ERR_INVALID;
    }
    const size_t first = 4 + escaped + 2;           // pa="...";
    const size_t second = hasPl ? plLength + 5 : 0; //  pl=...;
    bool fold;
    // One line is preferred. With pa abc and pl QQ== first is 4 + 3 + 2 = 9 and second is 4 + 5 =
    // 9, so the whole line takes 27 + 9 + 9 = 45. Otherwise pl moves to a line of its own, where
    // the 2 added to second stands for that line's CR LF. Without pl second is 0 and both tests of
    // first are the same, so fold is never set.
    if (kPhysicalUnitLineOverhead + first + second <= m_MAX_XAV_LINE_LENGTH) {
        fold = false;
    } else if (kPhysicalUnitLineOverhead + first <= m_MAX_XAV_LINE_LENGTH &&
               second + 2 <= m_MAX_XAV_LINE_LENGTH) {
        fold = true;
    } else {
        return VASK_ERR_INVALID;
    }
    // Only the CR LF inside the value is added; the one that ends the header line is not part of
    // it.
    const size_t total = first + (fold ? 2 : 0) + second;
    char* value = new (std::nothrow) char[total + 1];
    if (value == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    char* w = value;
    memcpy(w, "pa=\"", 4);
    w += 4;
    // Must escape exactly the characters counted twice above, or the writes would no longer match
    // total.
    for (const char* p = pa; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '"') {
            *w++ = '\\';
        }
        *w++ = *p;
    }
    *w++ = '"';
    *w++ = ';';
    // The space that opens " pl=" follows this CR LF and marks the second line as a continuation
    // of the field.
    if (fold) {
        *w++ = '\r';
        *w++ = '\n';
    }
    if (hasPl) {
        memcpy(w, " pl=", 4);
        w += 4;
        memcpy(w, pl, plLength);
        w += plLength;
        *w++ = ';';
    }
    *w = '\0';
    *out = value;
    return VASK_OK;
}

int VaskHttpUtil::BuildPometDeviceInformation(const PometDeviceInformation* info, char** xavInfo,
                                              char** physicalUnitInfo)
{
    // Each output that was given is cleared before the arguments are checked, so the caller finds
    // null in it even when another argument is refused.
    if (xavInfo != nullptr) {
        *xavInfo = nullptr;
    }
    if (physicalUnitInfo != nullptr) {
        *physicalUnitInfo = nullptr;
    }
    if (info == nullptr || xavInfo == nullptr || physicalUnitInfo == nullptr) {
        return VASK_ERR_INVALID;
    }
    int rc = CreateXAvInfo(info->av, info->hn, info->cn, info->mn, info->mv, xavInfo);
    if (rc != VASK_OK) {
        return rc;
    }
    rc = CreateXAvPhysicalUnitInfo(info->pa, info->pl, physicalUnitInfo);
    // Both texts or neither: the first is freed when the second cannot be made.
    if (rc != VASK_OK) {
        delete[] * xavInfo;
        *xavInfo = nullptr;
    }
    return rc;
}

int VaskHttpUtil::ParsePometDeviceInformation(const char* xavInfo, const char* physicalUnitInfo,
                                              PometDeviceInformation* info)
{
    if (info == nullptr) {
        return VASK_ERR_INVALID;
    }
    // The old texts are freed, so on entry each field must be null or a new[] text; an
    // uninitialized pointer would be deleted here.
    FreePometDeviceInformation(info);
    int rc = VASK_OK;
    // A null text skips its half and leaves those fields null; with both null the result is
    // VASK_OK and an empty info.
    if (xavInfo != nullptr) {
        rc = parseXavInfo(xavInfo, info);
    }
    if (rc == VASK_OK && physicalUnitInfo != nullptr) {
        rc = parsePhysicalUnitInfo(physicalUnitInfo, info);
    }
    if (rc != VASK_OK) {
        // A parser that fails midway leaves the texts it had read, and they are released here so
        // that the caller gets an empty info.
        FreePometDeviceInformation(info);
        // Memory shortage is reported as such; every other failure is a malformed value.
        return rc == VASK_ERR_NO_MEMORY ? rc : VASK_ERR_MALFORMED;
    }
    return VASK_OK;
}

void VaskHttpUtil::FreePometDeviceInformation(PometDeviceInformation* info)
{
    if (info == nullptr) {
        return;
    }
    // A text field added to PometDeviceInformation must be listed here too, or it leaks. Each
    // pointer is reset to null, so a second call finds nothing to free.
    char** fields[] = {&info->av, &info->hn, &info->cn, &info->mn, &info->mv, &info->pa, &info->pl};
    for (char** field : fields) {
        delete[] * field;
        *field = nullptr;
    }
}

char* VaskHttpUtil::GetPhysicalUnitInfo(const char* physicalUnitInfo, int* result)
{
    int rc;
    char* out = nullptr;
    PometDeviceInformation info;
    // ParsePometDeviceInformation would accept null as an absent value, so it is refused here
    // first.
    if (physicalUnitInfo == nullptr) {
        rc = VASK_ERR_MALFORMED;
    } else {
        rc = ParsePometDeviceInformation(nullptr, physicalUnitInfo, &info);
    }
    if (rc == VASK_OK) {
        // pl is Base64 text and takes precedence; pa is used as it stands only when there is no
        // pl.
        if (info.pl != nullptr) {
            rc = VaskUtil::Base64DecString(info.pl, &out);
            if (rc != VASK_OK) {
                delete[] out;
                out = nullptr;
            }
        } else {
            out = PplStrDup(info.pa);
            rc = out != nullptr ? VASK_OK : VASK_ERR_NO_MEMORY;
        }
    }
    FreePometDeviceInformation(&info);
    if (result != nullptr) {
        *result = rc;
    }
    return out;
}

char* VaskHttpUtil::GetModelName(const char* xavInfo, int* result)
{
    int rc;
    char* out = nullptr;
    PometDeviceInformation info;
    if (xavInfo == nullptr) {
        rc = VASK_ERR_MALFORMED;
    } else {
        rc = ParsePometDeviceInformation(xavInfo, nullptr, &info);
    }
    if (rc == VASK_OK) {
        // mn is a required item, so it is not null once parsing has succeeded.
        out = PplStrDup(info.mn);
        rc = out != nullptr ? VASK_OK : VASK_ERR_NO_MEMORY;
    }
    FreePometDeviceInformation(&info);
    if (result != nullptr) {
        *result = rc;
    }
    return out;
}

int VaskHttpUtil::CreateDateString(const PplTime* time, char* buffer, int size)
{
    // Keeps room below from wrapping: size - 2 would be negative and turn into a huge size_t.
    if (size < 2) {
        return VASK_ERR_BUFFER_TOO_SMALL;
    }
    if (time == nullptr || buffer == nullptr) {
        return VASK_ERR_INVALID;
    }
    buffer[0] = '\0';
    time_t seconds = static_cast<time_t>(time->sec);
    PplTm tm;
    int rc = PplGmTime(&seconds, &tm);
    if (rc != 0) {
        return rc;
    }
    // Both values index the name tables below.
    if (tm.tm_wday < 0 || tm.tm_wday > 6 || tm.tm_mon < 0 || tm.tm_mon > 11) {
        return VASK_ERR_FAILURE;
    }
    char date[64];
    int length =
        snprintf(date, sizeof date, "%s, %02d %s %04d %02d:%02d:%02d GMT", kWeekdays[tm.tm_wday], tm.tm_mday,
                 kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (length < 0) {
        return VASK_ERR_FAILURE;
    }
    // Two bytes are held back, one of them for the NUL. A date such as "Sun, 06 Nov 1994 08:49:37
    // GMT" has 29 characters and so needs a size of 31.
    size_t room = static_cast<size_t>(size) - 2;
    size_t n = static_cast<size_t>(length) < room ? static_cast<size_t>(length) : room;
    memcpy(buffer, date, n);
    buffer[n] = '\0';
    // A shortened date stays in the buffer, terminated, along with the error: a size of 20 keeps
    // the first 18 characters.
    return n < static_cast<size_t>(length) ? VASK_ERR_CREATE : VASK_OK;
}

int VaskHttpUtil::CreateDateString(char* buffer, int size)
{
    PplTime now;
    // When the clock cannot be read the buffer is left untouched, without even a NUL.
    if (PplGetTimeOfDay(&now) != 0) {
        return VASK_ERR_CREATE;
    }
    return CreateDateString(&now, buffer, size);
}

const char* VaskHttpUtil::CreateMimeTypeString(const char* fileName)
{
    if (fileName == nullptr) {
        return kDefaultMimeType;
    }
    // Only the part after the last dot counts, so "a.xml.bak" gets the default type. A dot in a
    // directory name yields an extension with a slash in it, which matches no entry.
    const char* dot = strrchr(fileName, '.');
    if (dot == nullptr) {
        return kDefaultMimeType;
    }
    for (const MimeEntry& entry : kMimeTypes) {
        if (PplStrCaseCmp(dot + 1, entry.extension) == 0) {
            return entry.type;
        }
    }
    return kDefaultMimeType;
}

const char* VaskHttpUtil::GetNextColon(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        // The search stays within one header line. Reading p[1] is within the text because p[0] is
        // not the NUL; a lone CR or LF is passed over.
        if (p[0] == '\r' && p[1] == '\n') {
            return nullptr;
        }
        if (*p == ':') {
            return p;
        }
    }
    return nullptr;
}

const char* VaskHttpUtil::GetNextSpace(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        // Stops at the end of the line as GetNextColon does, so a space on a following line is not
        // reported.
        if (p[0] == '\r' && p[1] == '\n') {
            return nullptr;
        }
        if (VaskHttpUtil::IsSpace(*p)) {
            return p;
        }
    }
    return nullptr;
}

const char* VaskHttpUtil::SkipSpaces(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    while (VaskHttpUtil::IsSpace(*text)) {
        ++text;
    }
    return text;
}

const char* VaskHttpUtil::TrimEndSpaces(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    return TrimEndSpaces(text, text + strlen(text));
}

const char* VaskHttpUtil::TrimEndSpaces(const char* begin, const char* end)
{
    // Testing end > begin first keeps end[-1] inside the range; a range of only spaces gives
    // begin.
    while (end > begin && VaskHttpUtil::IsSpace(end[-1])) {
        --end;
    }
    return end;
}

// An empty text returns true, since no character is refused; a sign or a space makes it false.
bool VaskHttpUtil::IsDisit(const char* text)
{
    if (text == nullptr) {
        return false;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    return true;
}

int VaskHttpUtil::ParseDecimal(const char* text, size_t length, int64_t* value)
{
    // value may be null when only the check is wanted; otherwise it reads 0 after any failure.
    if (value != nullptr) {
        *value = 0;
    }
    if (text == nullptr || length == 0) {
        return VASK_ERR_MALFORMED;
    }
    int64_t n = 0;
    bool overflow = false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') {
            return VASK_ERR_MALFORMED;
        }
        // After an overflow n is no longer used, but the loop goes on, so a later character that
        // is no digit still gives VASK_ERR_MALFORMED and not VASK_ERR_RANGE. 9223372036854775807
        // is the largest value that passes; one more overflows in the addition.
        if (!overflow && (__builtin_mul_overflow(n, 10, &n) || __builtin_add_overflow(n, c - '0', &n))) {
            overflow = true;
        }
    }
    if (overflow) {
        return VASK_ERR_RANGE;
    }
    if (value != nullptr) {
        *value = n;
    }
    return VASK_OK;
}
