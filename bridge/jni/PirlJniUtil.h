// The helpers every native uses: the VM and the calling thread's environment, strings in
// both directions, and the fields and setters of Java objects looked up by name at each call
// (nothing is cached). Status results are 0, or PIRL_ERR_FAILED, _NOMEM, _INVALID_ARG.
#ifndef PIRL_JNI_UTIL_H
#define PIRL_JNI_UTIL_H

#include <jni.h>

#include "PirlError.h"
#include "VaskString.h"

// A Java string of text in standard UTF-8 (as it comes from the network). Every byte that
// does not begin a well-formed sequence becomes U+FFFD, so malformed input never reaches the
// VM; a limit above 0 reads at most that many bytes. Null for a null text or on failure.
jstring NewStringUTF8s(JNIEnv* env, const char* text, int limit);

class PirlJniUtil
{
  public:
    static JavaVM* GetVM();
    // The thread's environment, attaching the thread when it has none (*attached becomes 1);
    // null when that fails. A thread that was attached here detaches with DetachVM when done.
    static JNIEnv* GetJNIEnv(JavaVM* vm, int* attached);
    static JNIEnv* GetJNIEnv(int* attached);
    static int DetachVM(); // 0, or 1 without a VM or when the VM refuses

    static const char* GetErrorString(pirl_error_t code);
    static void ThrowError(JNIEnv* env, pirl_error_t code);

    // True when a Java exception was pending; it is cleared, so JNI calls may go on.
    static bool ClearException(JNIEnv* env);

    // Standard UTF-8 copies of Java strings, released with delete[]: a lone surrogate becomes
    // U+FFFD, a string holding U+0000 gives PIRL_ERR_INVALID_ARG. The same holds for every
    // getter below that copies a string.
    static int NewCString(JNIEnv* env, jstring s, char** out);
    static int CreateCString(JNIEnv* env, jstring s, char** out); // null or "" -> new ""
    static int GetCString(JNIEnv* env, jobject s, VaskString& out);
    // Our own constants only (the text must be modified UTF-8); network text goes through
    // NewJStringUTF8s.
    static jstring NewJString(JNIEnv* env, const char* text);
    static jstring NewJStringUTF8s(JNIEnv* env, const char* text);
    static jobjectArray CreateStringArray(JNIEnv* env, int n);
    // A new object of the class by its "()V" constructor and, in *objectClass, a new local
    // reference to the object's class (both deleted by the caller). Null, with the failed step
    // logged as a warning and nothing pending, when any step fails.
    static jobject NewDefaultObject(JNIEnv* env, const char* className, jclass* objectClass);
    static int ConvertJBool2Int(jboolean value) { return value != JNI_FALSE ? 1 : 0; }

    // Setters: "...2JObj" calls the Java method `name`, "...2JObjField" stores the field.
    static int SetCString2JObj(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* value);
    static int SetCString2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name,
                                    const char* value);
    static int SetCString2JObjFieldUTF8s(JNIEnv* env, jclass cls, jobject obj, const char* name,
                                         const char* value);
    static int SetInt2JObj(JNIEnv* env, jclass cls, jobject obj, const char* name, int value);
    static int SetInt2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, int value);
    static int SetLong2JObj(JNIEnv* env, jclass cls, jobject obj, const char* name, jlong value);
    static int SetLong2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, jlong value);
    static int SetBool2JObj(JNIEnv* env, jclass cls, jobject obj, const char* name, int value);
    static int SetBool2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, int value);
    static int SetJObj2JObj(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* sig,
                            jobject value);
    static int SetJObj2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* sig,
                                 jobject value);
    static int SetIntArray2JObj(JNIEnv* env, jclass cls, jobject obj, const char* name, const int* values,
                                int count);
    static int SetIntArray2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name,
                                     const int* values, int count);
    static int SetStrArray2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name,
                                     const char* const* values, int count);

    // Getters. The int and long field getters return 3 for a missing field, which callers
    // cannot tell from a stored 3.
    static int GetJIntFromJObj(JNIEnv* env, jclass cls, jobject obj, const char* name);
    static int GetJIntFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name);
    static jlong GetJLongFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name);
    static int GetBoolFromJObj(JNIEnv* env, jclass cls, jobject obj, const char* name);
    static int GetBoolFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name);
    static jobject GetJObjFromJObj(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* sig);
    static jobject GetJObjFromJObjFiled(JNIEnv* env, jclass cls, jobject obj, const char* name,
                                        const char* sig);
    // *count: the buffer's capacity on entry, the array's length after success.
    static int GetIntArrayFromJObj(JNIEnv* env, jclass cls, jobject obj, const char* name, int* buffer,
                                   int* count);
    static int GetIntArrayFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, int* buffer,
                                        int* count);
    // *out: a new array of new strings (delete[] each, then the array).
    static int GetStrArrayFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, char*** out,
                                        int* count);
    // At most size - 1 bytes and a NUL; a longer value is cut (and logged) before the
    // character that does not fit whole.
    static int GetStrFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, char* buffer,
                                   unsigned size);
};

// Deletes a local reference when it goes out of scope.
template <typename T> class PirlLocalRef
{
  public:
    PirlLocalRef(JNIEnv* env, T ref) : m_env(env), m_ref(ref) {}
    ~PirlLocalRef()
    {
        if (m_ref != nullptr) {
            m_env->DeleteLocalRef(m_ref);
        }
    }
    T get() const { return m_ref; }
    T release()
    {
        T ref = m_ref;
        m_ref = nullptr;
        return ref;
    }
    explicit operator bool() const { return m_ref != nullptr; }
    PirlLocalRef(const PirlLocalRef&) = delete;
    PirlLocalRef& operator=(const PirlLocalRef&) = delete;

  private:
    JNIEnv* m_env;
    T m_ref;
};

// A String[] of n texts from text(i) (a const char*), through the UTF-8 decoder; a null text
// stays a null element. Null when the array or an element cannot be made (the exception is
// cleared; *noArray, when given, is set when the array itself could not be made).
template <class Text> jobjectArray PirlNewStringArray(JNIEnv* env, int n, Text text, bool* noArray = nullptr)
{
    PirlLocalRef<jobjectArray> array(env, PirlJniUtil::CreateStringArray(env, n));
    if (!array) {
        PirlJniUtil::ClearException(env);
        if (noArray != nullptr) {
            *noArray = true;
        }
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        const char* value = text(i);
        if (value == nullptr) {
            continue;
        }
        PirlLocalRef<jstring> element(env, NewStringUTF8s(env, value, 0));
        if (!element) {
            PirlJniUtil::ClearException(env);
            return nullptr;
        }
        env->SetObjectArrayElement(array.get(), i, element.get());
        if (PirlJniUtil::ClearException(env)) {
            return nullptr;
        }
    }
    return array.release();
}

// A local-reference frame for a loop that makes many references: everything made inside is
// released when the frame ends, except the one result passed to Pop.
class PirlLocalFrame
{
  public:
    PirlLocalFrame(JNIEnv* env, jint capacity) : m_env(env), m_pushed(env->PushLocalFrame(capacity) == 0)
    {
        if (!m_pushed) {
            PirlJniUtil::ClearException(env);
        }
    }
    ~PirlLocalFrame()
    {
        if (m_pushed) {
            m_env->PopLocalFrame(nullptr);
        }
    }
    bool ok() const { return m_pushed; }
    // Ends the frame early and hands result (a reference of the frame) out as a new local one.
    jobject Pop(jobject result)
    {
        if (!m_pushed) {
            return result;
        }
        m_pushed = false;
        return m_env->PopLocalFrame(result);
    }
    PirlLocalFrame(const PirlLocalFrame&) = delete;
    PirlLocalFrame& operator=(const PirlLocalFrame&) = delete;

  private:
    JNIEnv* m_env;
    bool m_pushed;
};

#endif
