// AV-layer value helpers: boolean and number texts, string copies, trimming and quoted
// strings. They follow the module utilities (UpnpMmUtil.h) and are built on them; the
// number conversions store their own failure values (all ones, or the type's maximum for
// the signed forms) rather than whatever a partial parse left.
#ifndef UPNP_AV_UTIL_H
#define UPNP_AV_UTIL_H

bool UpnpAvUtilString2Boolean(const char* text);  // "true", "1", "yes" in any case
const char* UpnpAvUtilBoolean2String(bool value); // "1" or "0"
int UpnpAvUtilBoolean2Integer(bool value);
// New[] copies: the first n characters, or the whole text; null for null or no memory.
char* UpnpAvUtilCreateCopyString(const char* text, unsigned long n);
char* UpnpAvUtilCreateCopyString(const char* text);
// 0, or 7000 with 4294967295 (all bits set for 64 bits) when the text, after blanks and
// tabs, does not start with a digit or does not convert whole.
int UpnpAvUtilString2UI4(const char* text, unsigned int* value);
int UpnpAvUtilString2UI8(const char* text, unsigned long* value);
// 0, or 7000 with 2147483647 (9223372036854775807 for 64 bits).
int UpnpAvUtilString2I4(const char* text, int* value);
int UpnpAvUtilString2I8(const char* text, long* value);
bool UpnpAvUtilIsWhiteSpace(const char* text); // empty, or blanks only
// Past leading blanks and tabs; trailing ones are cut in place.
char* UpnpAvUtilTrim(char* text);
// A new[] copy; of a text of two or more characters between double quotes, the part
// inside them. The caller's text is never written (it may be a literal).
char* UpnpAvUtilParamDup(const char* text);
// *position at an opening quote: the length with both quotes (a backslash pair counting
// once), *position past the closing quote, *status 0; 0 and 7000 when unterminated.
int UpnpAvUtilGetQuotedStringLen(const char** position, int* status);
// Copies the quoted string quotes included, backslash pairs resolved; 0, or 7000 for a
// backslash at the end.
int UpnpAvUtilDeescapeQuotedString(const char** source, char** destination);

#endif
