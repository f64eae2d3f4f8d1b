// The three holders of the streaming side's Java objects.
#include "PirlContentHandlerCallbacks.h"

#include "PirlJavaObjectHolder.h"

namespace
{
// Each Tag gets its own g_holder, so the three classes share this code but not their objects.
// Adding, removing and getting pass straight to that holder.
template <class Tag> PirlJavaObjectHolder g_holder;
} // namespace

template <class Tag> int PirlJavaCallbackHolder<Tag>::addCallback(JNIEnv* env, jobject obj)
{
    return g_holder<Tag>.Set(env, obj);
}
template <class Tag> int PirlJavaCallbackHolder<Tag>::removeCallback(JNIEnv* env)
{
    return g_holder<Tag>.Clear(env);
}
template <class Tag> jobject PirlJavaCallbackHolder<Tag>::getCallback(JNIEnv* env)
{
    return g_holder<Tag>.NewLocalRef(env);
}

// The member bodies are visible in this source file alone, so other files link against these
// instantiations; a new tag class needs its line here too.
template class PirlJavaCallbackHolder<PirlContentHandlerCallback>;
template class PirlJavaCallbackHolder<PirlDmsContentHandlerFactoryCallback>;
template class PirlJavaCallbackHolder<PirlDmsContentHandlerCallback>;
