// The media server's process-wide texts: the document root, the UDN format and the UDN built
// from it, and the five X-AV-Server-Info parts. The natives set them; the description, the
// specification and the streaming launcher read copies, so a replacement never frees a text
// that a reader still holds.
#ifndef PIRL_DMS_SERVER_TEXTS_H
#define PIRL_DMS_SERVER_TEXTS_H

#include "PometDeviceInformation.h"

namespace PirlDmsServerTexts
{

enum {
    UDN_SIZE = 69, // 68 characters and the terminator
};

// Setters copy the text (null clears it); 0 or 2002 when memory runs out (the old text stays).
int SetDocumentRoot(const char* root);
int SetUdnFormat(const char* format);
int SetUdn(const char* udn);
// hn may be null (no value); the others become empty texts for null.
int SetServerInfo(const char* av, const char* hn, const char* cn, const char* mn, const char* mv);

// Getters return a new copy (delete[]), null while unset or when memory runs out.
char* CopyDocumentRoot();
char* CopyUdnFormat();
char* CopyUdn();

// Frees what the record holds, then fills it with copies of the five parts (av, cn, mn and mv
// are empty texts until set, hn is null until given) and empty pa and pl texts, all under one
// lock. 0 or 2002 (the record is then empty).
int FillServerInfo(PometDeviceInformation* info);
// Frees the seven texts of a record filled by FillServerInfo or CopyInfo and nulls them.
void FreeInfo(PometDeviceInformation* info);
// Copies every text of from into to (which is freed first). 0 or 2002 (to is then empty).
int CopyInfo(const PometDeviceInformation* from, PometDeviceInformation* to);

// The UDN from a format: its first "%s" replaced by value, every other character (each
// other '%' too) copied as it stands, cut to UDN_SIZE - 1 characters. out holds UDN_SIZE bytes.
void BuildUdn(const char* format, const char* value, char* out);

// Forgets every text (for tests and the final tear-down).
void Reset();

// The friendly name, cut to FRIENDLY_NAME_MAX bytes before a character that does not fit whole;
// null forgets it. 0 or 2002 (the old name stays). The copy is new (delete[]), null while unset.
enum { FRIENDLY_NAME_MAX = 255 };
int SetFriendlyName(const char* name);
char* CopyFriendlyName();

} // namespace PirlDmsServerTexts

#endif
