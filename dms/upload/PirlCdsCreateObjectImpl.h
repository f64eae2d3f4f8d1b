// CreateObject decided by Java: after the native checks, a Java handler gives the upload
// path, receives every metadata value and accepts or refuses the object. The Java CDS action
// factory from which the handler comes is held by PirlCdsActionFactoryCallback.
#ifndef PIRL_CDS_CREATE_OBJECT_JAVA_IMPL_H
#define PIRL_CDS_CREATE_OBJECT_JAVA_IMPL_H

#include <jni.h>

#include "CdsCreateObjectImpl.h"
#include "VaskMutex.h"

namespace pirldms
{

class PirlCdsCreateObjectImpl : public CdsCreateObjectImpl
{
  public:
    // Keeps a global reference to the handler (may be null: every Java step then gives 2011).
    PirlCdsCreateObjectImpl(jobject handler, VaskImsCdsActionFactory* factory, MsDBManager* db);
    ~PirlCdsCreateObjectImpl() override;

    // The path from Java's getUploadingPath(); 2001 for a failure or a path that is not a
    // plain absolute path fitting size - 1 bytes, 2011 without a handler.
    int GetUploadingPath(char const* upnpClass, int size, char* path) override;
    // The native checks, every field to setMetadata(key, value), then isSupproted(); 0 or 712.
    int SetOptionalProperties(char const* containerId, UpnpCdsObject const* object,
                              MdbDataRegistObject* registObject,
                              MdbDataRegistResource* registResource) override;

    int SetMetadataJava(char const* key, char const* value);
    bool isSupprotedJava();

    // A Java upload path accepted as an import URI and a file below the contents root.
    static bool IsAcceptedPath(char const* path, size_t size);

  private:
    JavaVM* m_vm;
    jobject m_handler; // global reference, owned
};

// The process-wide Java CDS action factory, set and cleared from Java threads.
class PirlCdsActionFactoryCallback
{
  public:
    // 10 when one is registered, 5 when the reference cannot be made, else 0.
    static int addCallback(JNIEnv* env, jobject factory);
    // 10 when none is registered, else 0.
    static int removeCallback(JNIEnv* env);
    // A new local reference to the factory (the caller deletes it), or null.
    static jobject getCallback(JNIEnv* env);

  private:
    static VaskMutex m_mutex;
    static jobject sjPirlCdsActionFactory;
};

} // namespace pirldms

#endif
