// The media server's clients in Java (com/tavo/pirl/dlna/ClientInfo): built from a table
// entry, read back into fixed buffers for the table, and the mode conversions.
#ifndef PIRL_CLIENT_INFO_UTIL_H
#define PIRL_CLIENT_INFO_UTIL_H

#include <jni.h>

#include "VaskNacT.h"

class PirlClientInfoUtil
{
  public:
    // Sizes of Parse's buffers, terminator included.
    static const unsigned int m_MAC_SIZE = 21;
    static const unsigned int m_IP_SIZE = 16;
    static const unsigned int m_FRIENDLY_NAME_SIZE = 129;
    static const unsigned int m_AV_CLIENT_INFO_SIZE = 257;

    // A new local reference, or null (logged); a null text gives a null field. The texts go
    // through the UTF-8 decoder.
    static jobject CreateInstance(JNIEnv* env, int mode, const char* mac, const char* ip,
                                  const char* friendlyName, const char* avClientInfo);
    // Reads the object into the buffers (texts cut on a whole character). 0; 3 when a field
    // or a value is missing; 9 when a buffer is missing.
    static int Parse(JNIEnv* env, jobject client, int* mode, char* mac, char* ip, char* friendlyName,
                     char* avClientInfo);

    // 0 to allowed, 1 to pending, 2 to denied, anything else none.
    static int ConvertPirlAccessModeToVaskNacState(int mode);
    // The reverse; -1 for none.
    static int ConvertToVaskNacStateToPirlAccessMode(VaskNacState state);
    static bool IsAccessModeAll(int mode) { return mode == 100; }

    // Removes every occurrence of separator from text, in place.
    static void RemoveSeparator(char* text, char separator);
};

#endif
