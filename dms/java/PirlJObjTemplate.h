// Copies a native record to a Java object of a named class and back, field by field and by
// name. Instances override the two member transfers; the array forms are built on them. Class
// and field IDs are looked up at every call; the templates live on the stack for one conversion.
#ifndef PIRL_JOBJ_TEMPLATE_H
#define PIRL_JOBJ_TEMPLATE_H

#include <jni.h>

#include <memory>
#include <new>

#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "VaskString.h"

// Converts between native records of type T and Java objects, one at a time or as whole arrays.
// The base class does the lookups, allocation, reference handling and clean-up, while a subclass
// supplies SetJObjMember and GetJObjMember to move the fields. NewJObjArray builds each element
// through NewJObj; NewObjArray calls GetJObjMember directly on the slots of one native array.
// Conversions are all or nothing: the first failure drops what was built and returns null. The
// class name is the only state.
template <typename T> class PirlJObjTemplate
{
  public:
    explicit PirlJObjTemplate(const char* className) : m_className(className) {}
    virtual ~PirlJObjTemplate() = default;

    // A new Java object (local reference) filled from record, or null.
    virtual jobject NewJObj(JNIEnv* env, T* record)
    {
        if (env == nullptr || record == nullptr) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "invalid argument.");
            return nullptr;
        }
        PirlLocalRef<jclass> cls(env, env->FindClass(m_className.CStr()));
        if (!cls) {
            PirlJniUtil::ClearException(env);
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s.class is not found.\n", m_className.CStr());
            return nullptr;
        }
        jmethodID init = env->GetMethodID(cls.get(), "<init>", "()V");
        if (init == nullptr) {
            PirlJniUtil::ClearException(env);
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: Constructor of RADUpnpDevice is not found.\n");
            return nullptr;
        }
        jobject obj = env->NewObject(cls.get(), init);
        if (obj == nullptr || PirlJniUtil::ClearException(env)) {
            if (obj != nullptr) {
                env->DeleteLocalRef(obj);
            }
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "no memory.\n");
            return nullptr;
        }
        // The member transfers take non-const references, so they need a named variable rather
        // than the value get() returns.
        jclass c = cls.get();
        int ret = SetJObjMember(env, c, obj, record);
        if (ret != 0) {
            env->DeleteLocalRef(obj);
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "SetJObjMember() failed. ret=%d\n", ret);
            return nullptr;
        }
        return obj;
    }

    // A new Java array (local reference) of count objects made from records, or null.
    virtual jobjectArray NewJObjArray(JNIEnv* env, T* records, unsigned long count)
    {
        // An empty list is refused, so callers get null rather than a Java array of length 0. The
        // upper bound is the largest jsize; a greater count would not survive the cast below.
        if (env == nullptr || records == nullptr || count == 0 || count > 0x7fffffffUL) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "invalid argument.");
            return nullptr;
        }
        jobjectArray array;
        {
            // The class reference is needed only to create the array, and this block drops it
            // before the loop, where NewJObj finds the class again for each element.
            PirlLocalRef<jclass> cls(env, env->FindClass(m_className.CStr()));
            if (!cls) {
                PirlJniUtil::ClearException(env);
                PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s is not found.\n", m_className.CStr());
                return nullptr;
            }
            array = env->NewObjectArray(static_cast<jsize>(count), cls.get(), nullptr);
            if (array == nullptr) {
                PirlJniUtil::ClearException(env);
                PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "no memory\n");
                return nullptr;
            }
        }
        for (unsigned long i = 0; i < count; ++i) {
            jobject element = NewJObj(env, &records[i]);
            if (element == nullptr) {
                env->DeleteLocalRef(array);
                PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "no memory\n");
                return nullptr;
            }
            env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
            // The array keeps the element alive, so its local reference can go at once. Otherwise
            // 500 records would hold 500 local references until the native call returned.
            env->DeleteLocalRef(element);
        }
        return array;
    }

    // A new record (delete) filled from obj, or null.
    virtual T* NewObj(JNIEnv* env, jobject& obj)
    {
        if (env == nullptr) {
            return nullptr;
        }
        // The unique_ptr owns the record until release(), so each early return below frees it.
        std::unique_ptr<T> record(new (std::nothrow) T());
        if (!record) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "no memory\n");
            return nullptr;
        }
        if (obj == nullptr) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s is not found.\n", m_className.CStr());
            return nullptr;
        }
        // The object's own class is used, so an instance of a subclass can be read too;
        // m_className serves only the log messages here.
        PirlLocalRef<jclass> cls(env, env->GetObjectClass(obj));
        if (!cls) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s is not found.\n", m_className.CStr());
            return nullptr;
        }
        jclass c = cls.get();
        int ret = GetJObjMember(env, c, obj, record.get());
        if (ret != 0) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "GetJObjMember() failed. ret=%d\n", ret);
            return nullptr;
        }
        return record.release();
    }

    // A new array of records (delete[]) filled from array, or null; a Java array of length 0
    // gives an empty, non-null array. count (when given) receives the array's length.
    virtual T* NewObjArray(JNIEnv* env, jobjectArray& array) { return NewObjArray(env, array, nullptr); }
    // One bad element fails the whole array: with 3 elements and a null at index 1, the result is
    // null and *count is left as it was.
    T* NewObjArray(JNIEnv* env, jobjectArray& array, long* count)
    {
        if (env == nullptr || array == nullptr) {
            return nullptr;
        }
        jsize n = env->GetArrayLength(array);
        // new T[0] gives a non-null pointer, which lets an empty Java array be told from a
        // failure. The array form of unique_ptr matches the delete[] that callers must use.
        std::unique_ptr<T[]> records(new (std::nothrow) T[n > 0 ? n : 0]);
        if (!records) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "no memory\n");
            return nullptr;
        }
        for (jsize i = 0; i < n; ++i) {
            // Scoped to one pass, like the class reference below, so local references do not pile
            // up with the array's length.
            PirlLocalRef<jobject> element(env, env->GetObjectArrayElement(array, i));
            if (PirlJniUtil::ClearException(env) || !element) {
                PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s is not found.\n", m_className.CStr());
                return nullptr;
            }
            PirlLocalRef<jclass> cls(env, env->GetObjectClass(element.get()));
            if (!cls) {
                PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s is not found.\n", m_className.CStr());
                return nullptr;
            }
            jclass c = cls.get();
            jobject e = element.get();
            int ret = GetJObjMember(env, c, e, &records[i]);
            if (ret != 0) {
                PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "GetJObjMember() failed. ret=%d\n", ret);
                return nullptr;
            }
        }
        // Written only after the last element succeeded, so a caller that starts its count at 0
        // still has 0 after a failure.
        if (count != nullptr) {
            *count = n;
        }
        return records.release();
    }

    // Overrides of both transfers return 0 for success; another value makes the caller discard the
    // object or records and log the code.
    virtual int SetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, T* record) = 0;
    virtual int GetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, T* record) = 0;

    PirlJObjTemplate(const PirlJObjTemplate&) = delete;
    PirlJObjTemplate& operator=(const PirlJObjTemplate&) = delete;

  protected:
    VaskString m_className;
};

#endif
