// The media server's content-handler factory over the Java factory.
#include "IntegratedContentHandlerFactoryImpl.h"

#include <new>

#include "ErrorHandlerImpl.h"
#include "Orvek.h"
#include "OrvekInit.h"
#include "PirlContentHandlerCallbacks.h"
#include "PirlContentHandlerImpl.h"
#include "PirlJniUtil.h"

// Turns a request's URL into a handler by asking Java, or into a fixed 404 while there is no
// document root. The Java route gets a JNI environment for the current thread, lets the registered
// factory make the handler object, gives that object the registered callback and wraps a global
// reference to it. The wrapper owns that reference from then on. A step that fails clears its
// pending exception and ends the route with null.
OrvekContentHandler* IntegratedContentHandlerFactoryImpl::CreateContentHandler(const char* url)
{
    Orvek* orvek = Orvek::GetInstance();
    OrvekInit* init = orvek != nullptr ? orvek->GetDevInit() : nullptr;
    if (init == nullptr || init->GetDocRoot() == nullptr) {
        return new (std::nothrow) ErrorHandlerImpl("404");
    }
    return CreateContentHandlerJava(url);
}

namespace
{

OrvekContentHandler* createWith(JNIEnv* env, const char* url)
{
    // getCallback gives a reference of this call's own, so the factory stays usable even if the
    // app removes it meanwhile.
    PirlLocalRef<jobject> factory(env, PirlDmsContentHandlerFactoryCallback::getCallback(env));
    if (!factory) {
        return nullptr;
    }
    PirlLocalRef<jstring> jurl(env, PirlJniUtil::NewJStringUTF8s(env, url));
    PirlLocalRef<jclass> factoryClass(env, env->GetObjectClass(factory.get()));
    // JNI allows few calls while an exception is pending, so it is cleared before returning to
    // code that goes on using the thread.
    if (!jurl || !factoryClass) {
        PirlJniUtil::ClearException(env);
        return nullptr;
    }
    jmethodID create =
        env->GetMethodID(factoryClass.get(), "createContentHandler",
                         "(Ljava/lang/String;)Lcom/tavo/pirl/dlna/dms/streaming/PirlContentHandler;");
    if (create == nullptr) {
        PirlJniUtil::ClearException(env);
        return nullptr;
    }
    PirlLocalRef<jobject> handler(env, env->CallObjectMethod(factory.get(), create, jurl.get()));
    // ClearException stands first so that it runs even when the handler is null; an exception and
    // a null result both mean no handler.
    if (PirlJniUtil::ClearException(env) || !handler) {
        return nullptr;
    }
    PirlLocalRef<jobject> callback(env, PirlContentHandlerCallback::getCallback(env));
    PirlLocalRef<jclass> handlerClass(env, env->GetObjectClass(handler.get()));
    // The callback is required: with none registered, the handler Java has just made is given up.
    if (!callback || !handlerClass) {
        PirlJniUtil::ClearException(env);
        return nullptr;
    }
    jmethodID setCallback =
        env->GetMethodID(handlerClass.get(), "setCallback",
                         "(Lcom/tavo/pirl/dlna/dms/streaming/PirlContentHandlerCallback;)V");
    if (setCallback == nullptr) {
        PirlJniUtil::ClearException(env);
        return nullptr;
    }
    env->CallVoidMethod(handler.get(), setCallback, callback.get());
    if (PirlJniUtil::ClearException(env)) {
        return nullptr;
    }
    // A local reference ends with this thread's attachment at the latest, while the wrapper is
    // used by later calls, so it needs a global one.
    jobject global = env->NewGlobalRef(handler.get());
    if (global == nullptr) {
        PirlJniUtil::ClearException(env);
        return nullptr;
    }
    PirlContentHandlerImpl* wrapper = new (std::nothrow) PirlContentHandlerImpl(url, global);
    if (wrapper == nullptr || !wrapper->IsMemoryAllocated()) {
        delete wrapper; // releases the reference itself when it was made
        // Without a wrapper nothing owns the reference, so it is deleted by hand; doing so in the
        // other case too would delete it twice.
        if (wrapper == nullptr) {
            env->DeleteGlobalRef(global);
        }
        return nullptr;
    }
    return wrapper;
}

} // namespace

OrvekContentHandler* IntegratedContentHandlerFactoryImpl::CreateContentHandlerJava(const char* url)
{
    JavaVM* vm = PirlJniUtil::GetVM();
    if (vm == nullptr || url == nullptr) {
        return nullptr;
    }
    int attached = 0;
    JNIEnv* env = PirlJniUtil::GetJNIEnv(vm, &attached);
    if (env == nullptr) {
        return nullptr;
    }
    // createWith is a function of its own, so its reference holders are destroyed before the
    // thread is detached below, while env is still valid.
    OrvekContentHandler* handler = createWith(env, url);
    // Only an attachment made by this call is undone; a thread that arrived attached stays so.
    if (attached != 0) {
        PirlJniUtil::DetachVM();
    }
    return handler;
}
