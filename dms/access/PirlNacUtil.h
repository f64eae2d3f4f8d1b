// Java records of the media server's access control: the access check the app decides and
// the notification of a decided access (com/tavo/pirl/dlna/PirlNacAccess*Info).
#ifndef PIRL_NAC_UTIL_H
#define PIRL_NAC_UTIL_H

#include <jni.h>

class PirlNacUtil
{
  public:
    // A new local reference, or null on the first failure (a null text included); no Java
    // exception is left pending. Texts that came from the network go through the UTF-8
    // decoder, so malformed bytes never reach the VM.
    static jobject CreateAccessCheckInfoInstance(JNIEnv* env, const char* mac, const char* ip, int port,
                                                 const char* method, const char* uri, const char* localIp,
                                                 int localPort, bool fromLocal, const char* avClientInfo,
                                                 const char* physicalUnitInfo, const char* soapAction);
    static jobject CreateAccessNotifyInfoInstance(JNIEnv* env, int layer, int status,
                                                  const char* avClientInfo, const char* physicalUnitInfo,
                                                  const char* mac, const char* ip);
};

#endif
