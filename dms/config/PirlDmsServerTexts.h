// The media server's process-wide texts: the friendly name, the UDN format and the UDN built
// from it, the document root and the five X-AV-Server-Info parts. Java's natives write them,
// the dispatch thread and HTTP workers read them; all sit under one mutex, and readers get
// copies (shared strings), never pointers into the module.
#ifndef PIRL_DMS_SERVER_TEXTS_H
#define PIRL_DMS_SERVER_TEXTS_H

#include "VaskString.h"

class PirlDmsServerTexts
{
  public:
    // Longest friendly name in bytes, and longest UDN format and UDN in characters.
    static const unsigned int m_FRIENDLY_NAME_MAX = 255;
    static const unsigned int m_UDN_MAX = 68;

    // A copy cut to 255 bytes before the character that does not fit whole; null forgets the
    // name. 0, or 2002 (VASK_ERR_NO_MEMORY; the old name stays).
    static int SetFriendlyName(const char* name);
    // Null until a name is set.
    static VaskString GetFriendlyName();

    // At most 68 characters (a longer format is cut before the character that does not fit).
    // 0 or 2002 (the old format stays).
    static int SetUdnFormat(const char* format);
    static VaskString GetUdnFormat();
    // The UDN: the format with value in place of its first "%s" (nothing else of the format
    // is interpreted), cut to 68 characters. 0 or 2002 (the old UDN stays).
    static int BuildUdn(const char* value);
    static VaskString GetUdn(); // empty until built

    // "/" until set. 0 or 2002.
    static int SetDocumentRoot(const char* root);
    static VaskString GetDocumentRoot();

    // The five parts; a null part other than hn is stored as empty, a null hn as null (no
    // value). 0 or 2002 (nothing changed).
    static int SetServerInfo(const char* av, const char* hn, const char* cn, const char* mn, const char* mv);
    // Copies of the five parts, in the order av, hn, cn, mn, mv.
    static void GetServerInfo(VaskString (&parts)[5]);

    // Back to the state of a freshly loaded library (for tests of the start-up).
    static void Reset();
};

#endif
