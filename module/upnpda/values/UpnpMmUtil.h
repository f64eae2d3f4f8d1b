// Conversions of UPnP argument texts to and from booleans and integers, and the string
// copies, trims and quoted-string helpers that the UPnP layer and the layers above share.
// Every string returned here is new[]-allocated and released by the caller with delete[].
#ifndef UPNP_MM_UTIL_H
#define UPNP_MM_UTIL_H

// True for "true", "1" or "yes" in any letter case; false for any other text or null.
bool UpnpMmUtilString2Boolean(const char* text);
// True for the six UPnP boolean forms: "0", "1", "true", "false", "yes", "no" (words in any case).
bool UpnpMmUtilIsBoolean(const char* text);
// "1" or "0" (static texts): the form SOAP booleans are sent in.
const char* UpnpMmUtilBoolean2String(bool value);
int UpnpMmUtilBoolean2Integer(bool value);

// Leading blanks and tabs, then decimal digits to the end. 0 on success; 7000 otherwise. A
// null or empty text, or one whose first character after the blanks and tabs is not a digit
// (a sign included), gives all ones; a later parse failure leaves what the parser left.
int UpnpMmUtilString2UI4(const char* text, unsigned int* out);
int UpnpMmUtilString2UI8(const char* text, unsigned long* out);
// A sign is allowed. A null or empty text gives the type's maximum and 7000; otherwise the
// parse result (7000 on failure, the output then as the parser left it).
int UpnpMmUtilString2I4(const char* text, int* out);
int UpnpMmUtilString2I8(const char* text, long* out);

// A copy; null for null or when memory runs out.
char* UpnpMmUtilCreateCopyString(const char* text);
// An array of n + 1 characters: the first n of text (zero-filled after an earlier end).
char* UpnpMmUtilCreateCopyString(const char* text, unsigned long n);
// True for null, the empty text or one of blanks only (a tab is not white space here).
bool UpnpMmUtilIsWhiteSpace(const char* text);
// Overwrites trailing blanks and tabs with NULs; returns the first character that is neither.
char* UpnpMmUtilTrim(char* text);
// A copy of the text between a leading and a trailing double quote (the trailing one is
// overwritten with NUL in place), or of the whole text when it is not quoted so.
char* UpnpMmUtilParamDup(char* text);

// *position is at an opening double quote; a backslash takes the next character literally.
// Returns the unescaped content length plus 2 (the quotes), sets *status to 0 and moves
// *position past the closing quote. Unterminated (or a backslash last): *status 7000,
// result 0, *position one past the opening quote.
int UpnpMmUtilGetQuotedStringLen(const char** position, int* status);
// Copies the quoted string at *source, quotes included and backslash pairs resolved, to
// *destination (no terminator); both advance. 0 (also at the end of the text), or 7000
// for a backslash as the last character. The destination holds what the length above gave.
int UpnpMmUtilDeescapeQuotedString(const char** source, char** destination);

#endif
