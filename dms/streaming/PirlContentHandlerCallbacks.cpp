// The three holders of the streaming side's Java objects.
#include "PirlContentHandlerCallbacks.h"

#include "PirlJavaObjectHolder.h"

namespace
{
PirlJavaObjectHolder g_contentHandlerCallback;
PirlJavaObjectHolder g_factoryCallback;
PirlJavaObjectHolder g_dmsContentHandlerCallback;
} // namespace

int PirlContentHandlerCallback::addCallback(JNIEnv* env, jobject obj)
{
    return g_contentHandlerCallback.Set(env, obj);
}
int PirlContentHandlerCallback::removeCallback(JNIEnv* env)
{
    return g_contentHandlerCallback.Clear(env);
}
jobject PirlContentHandlerCallback::getCallback(JNIEnv* env)
{
    return g_contentHandlerCallback.NewLocalRef(env);
}

int PirlDmsContentHandlerFactoryCallback::addCallback(JNIEnv* env, jobject obj)
{
    return g_factoryCallback.Set(env, obj);
}
int PirlDmsContentHandlerFactoryCallback::removeCallback(JNIEnv* env)
{
    return g_factoryCallback.Clear(env);
}
jobject PirlDmsContentHandlerFactoryCallback::getCallback(JNIEnv* env)
{
    return g_factoryCallback.NewLocalRef(env);
}

int PirlDmsContentHandlerCallback::addCallback(JNIEnv* env, jobject obj)
{
    return g_dmsContentHandlerCallback.Set(env, obj);
}
int PirlDmsContentHandlerCallback::removeCallback(JNIEnv* env)
{
    return g_dmsContentHandlerCallback.Clear(env);
}
jobject PirlDmsContentHandlerCallback::getCallback(JNIEnv* env)
{
    return g_dmsContentHandlerCallback.NewLocalRef(env);
}
