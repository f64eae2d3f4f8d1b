// File and escaping utilities of the UPnP module: whole small files read into memory, file
// copies, the XML form (five predefined entities) and the CSV element form (backslash
// escapes) of texts and back, and the module error number the AV layer sets and reads.
//
// In every conversion size is the capacity of out, terminator included. Nothing is written
// beyond it: a size of 0 writes nothing and gives 7004, a size of 1 writes only the
// terminator. A result that did not fit whole gives 7004 and leaves the converted prefix.
#ifndef UPNP_DA_UTIL_H
#define UPNP_DA_UTIL_H

// Largest file UpnpDaUtilReadAFile accepts, in bytes.
enum { UPNP_DA_UTIL_MAX_FILE_SIZE = 1048576 };

// The whole file in a new NUL-terminated array (delete[]). 0; 7001 cannot be opened; 7002
// larger than the limit, size unknown or short read; 2002 memory. *content is null on failure.
int UpnpDaUtilReadAFile(const char* path, char** content);
// Copies source to destination (created with mode 0664, an existing one truncated). 0; 7001
// source cannot be opened; 7003 destination cannot be opened or written; 7002 read failure.
int UpnpDaUtilCopyAFile(const char* source, const char* destination);

// "<" "&lt;", ">" "&gt;", "&" "&amp;", "'" "&apos;", '"' "&quot;".
int UpnpDaUtilEscapeXML(char* out, const char* in, unsigned long size);
// The length of the XML form without terminator; saturates at the type's maximum.
unsigned int UpnpDaUtilGetEscapedXMLLength(const char* in);
// The length of the XML form of the XML form (each entity's '&' escaped once more), without
// terminator; saturates at the type's maximum.
unsigned int UpnpDaUtilGetDoublyEscapedXMLLength(const char* in);
// The five entities back to their characters; any other "&" (a numeric reference too) is
// copied unchanged. out may be in itself: the result is never longer than the input.
int UpnpDaUtilDeescapeXML(char* out, const char* in, unsigned long size);
// A backslash becomes two, a comma backslash-comma.
int UpnpDaUtilEscapeCSV(char* out, const char* in, int size);
// Two backslashes give one, backslash-comma a comma; any other backslash is copied. out
// may be in itself.
int UpnpDaUtilDeescapeCSV(char* out, const char* in, int size);

// The module error number, kept per thread: a value set is read back on the same thread.
void UpnpDaUtilSetErrno(int value);
void UpnpDaUtilResetErrno();
int UpnpDaUtilErrno();

#endif
