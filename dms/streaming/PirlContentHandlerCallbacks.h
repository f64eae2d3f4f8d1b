// The Java objects the streaming side uses, as the app registers them: the factory of Java
// content handlers, the callback object handed to each of them, and one more holder that the
// registration natives keep but nothing reads.
#ifndef PIRL_CONTENT_HANDLER_CALLBACKS_H
#define PIRL_CONTENT_HANDLER_CALLBACKS_H

#include <jni.h>

// Each holder: addCallback 0, 10 when one is held (it is kept), 5 when it cannot be kept, 9
// for null; removeCallback 0, 10 when none is held; getCallback a new local reference (the
// caller deletes it) or null, so a removal during a request never frees an object in use.
// Tag picks the holder: each class below has its own.
template <class Tag> class PirlJavaCallbackHolder
{
  public:
    static int addCallback(JNIEnv* env, jobject obj);
    static int removeCallback(JNIEnv* env);
    static jobject getCallback(JNIEnv* env);
};

class PirlContentHandlerCallback : public PirlJavaCallbackHolder<PirlContentHandlerCallback>
{
};

class PirlDmsContentHandlerFactoryCallback
    : public PirlJavaCallbackHolder<PirlDmsContentHandlerFactoryCallback>
{
};

class PirlDmsContentHandlerCallback : public PirlJavaCallbackHolder<PirlDmsContentHandlerCallback>
{
};

#endif
