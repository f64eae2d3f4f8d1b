// Small Java result objects several control-point natives hand back: the counts of a Browse
// or Search, the outcome of a CreateObject and a device's source and sink protocolInfo lists.
// Each returns a new local reference, or null (nothing pending) when the object cannot be made.
#ifndef DLNA_JNI_RESULT_BUILDER_H
#define DLNA_JNI_RESULT_BUILDER_H

#include <jni.h>

// com/tavo/pirl/dlna/CreateObjectResult(objectId, result).
jobject NewCreateObjectResult(JNIEnv* env, jstring objectId, jstring result);

// com/tavo/pirl/dlna/BrowseResult, its setters called in the order of the arguments.
jobject dlnaNewBrowseResult(JNIEnv* env, int result, int numberReturned, int totalMatches, int updateId);

// com/tavo/pirl/dlna/ProtocolInfo with mSource and mSink filled from the texts (device text,
// decoded as standard UTF-8; a null text leaves its element null). A count of 0 gives an
// empty array; a negative count, or a null list with a positive count, gives null.
jobject dlnaCreateProtocolInfo(JNIEnv* env, int sourceCount, const char* const* sources, int sinkCount,
                               const char* const* sinks);

#endif
